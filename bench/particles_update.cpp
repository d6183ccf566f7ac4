// updateParticles on a full pool of 30000 particles with two black-hole attractors:
// median and p90 microseconds per call (target: median under 300).
//
// Usage: bench_particles_update [calls]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "fx/particles.h"
#include "core/rng.h"

#include "bench_random.h"

int main(int argc, char** argv) {
    const int calls = argc > 1 ? std::max(10, std::atoi(argv[1])) : 2000;
    Rng rng;
    rng.seed(1234);
    ParticlePool pool;
    for (int i = 0; i < kMaxParticles; ++i) {
        Particle p;
        p.pos = {RandomIn(rng, 0, 1280), RandomIn(rng, 0, 720)};
        p.vel = {RandomIn(rng, -400, 400), RandomIn(rng, -400, 400)};
        p.color = {255, 120, 60, 255};
        p.life = p.maxLife = 1e6f;  // the pool stays full for the whole run
        p.size = 1;
        p.drag = 1.4f + 1.2f * rng.uniform();
        addParticle(pool, p);
    }
    const Attractor holes[2] = {{{400, 300}, 2500000, 420}, {{900, 450}, 3000000, 420}};
    const Rectangle arena{0, 0, 1280, 720};
    std::vector<double> us;
    us.reserve(static_cast<size_t>(calls));
    for (int i = 0; i < calls; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        updateParticles(pool, 1.0f / 60.0f, holes, arena);
        const auto t1 = std::chrono::steady_clock::now();
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    std::sort(us.begin(), us.end());
    std::printf("updateParticles, %zu particles, 2 attractors, %d calls: median %.1f us, p90 %.1f us, min %.1f us\n",
                pool.items.size(), calls, us[us.size() / 2], us[us.size() * 9 / 10], us.front());
    return 0;
}
