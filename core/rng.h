// The random generator: xorshift128+ on two 64-bit words. Each owner holds its own: the
// match (world.rng), the effects (particles.rng), the match seeds and the autopilot.
#pragma once

#include <cstdint>

struct Rng {
    uint64_t s0 = 0x9E3779B97F4A7C15ull;
    uint64_t s1 = 0xD1B54A32D192ED03ull;

    uint64_t next() {
        uint64_t t = s0;
        const uint64_t s = s1;
        s0 = s;
        t ^= t << 23;
        s1 = t ^ s ^ (t >> 17) ^ (s >> 26);
        return s1 + s0;
    }
    // Uniform in [0, 1]: the top 53 bits as a double in [0, 1), rounded to float. Doubles
    // within 2^-25 of 1 round up, so 1.0f itself comes out about once in 2^25 draws.
    float uniform() { return static_cast<float>(static_cast<double>(next() >> 11) * 0x1.0p-53); }
    void seed(uint64_t x) {
        s0 = x ^ 0x9E3779B97F4A7C15ull;
        s1 = (x << 21) ^ 0xD1B54A32D192ED03ull;
        for (int i = 0; i < 8; ++i) next();
    }
};

// The shared instance, left to the audio synthesis alone: it sets a fixed state before
// each sound it makes where no generator of its own is given.
Rng& SharedRng();
