// Real frame rate per scene: the game's own frame step (App::Frame, autopilot,
// effects, buffer swap) in a visible window, timed from one buffer swap to the next.
// Scenes: automated solo, co-op and versus games, each boss fight (timed from the
// boss's arrival), and an explosion gallery (a black hole and a ship blowing up
// every second of game time in a solo game). Prints per scene the median and 90th
// percentile of the swap intervals and the share of frames within 16.7 ms (60 fps),
// and the CPU milliseconds per frame of all the process's threads (on a busy machine
// the swap intervals measure the machine; the CPU time still measures the game).
// The game steps 1/60 s per frame from fixed seeds, so every run draws the same frames
// whatever the machine's speed; the seconds per scene are game seconds (60 frames each).
//
// Usage: bench_frame_rate [seconds per scene] [window WxH] [full|reduced|auto] [scene]
//        default: 8 s, 1280x720, reduced, every scene   (needs a display; Xvfb works)
// A scene argument runs only the scenes whose name contains it (e.g. "serpent"), for profiling.
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "bench_scenes.h"
#include "game/game.h"
#include "game/presentation.h"
#include "platform/gpu.h"

namespace {

double Seconds(clockid_t clock) {
    timespec ts;
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double NowSeconds() { return Seconds(CLOCK_MONOTONIC); }

// CPU time of every thread of the process (the renderer's threads too).
double CpuSeconds() { return Seconds(CLOCK_PROCESS_CPUTIME_ID); }

struct Scene {
    const char* name;
    GameMode mode;
    int stage;
    bool waitForBoss;
    bool explosions;
};

constexpr Scene kScenes[] = {
    {"solo", GameMode::Solo, 1, false, false},        {"co-op", GameMode::Coop, 1, false, false},
    {"versus", GameMode::Versus, 1, false, false},    {"boss hexacore (4)", GameMode::Solo, 4, true, false},
    {"boss serpent (8)", GameMode::Solo, 8, true, false}, {"boss prisms (12)", GameMode::Solo, 12, true, false},
    {"explosion gallery", GameMode::Solo, 1, false, true},
};

// Loading and the first shader runs are not judged.
constexpr double kWarmUp = 2.0;

double Percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(q * static_cast<double>(v.size() - 1))];
}

void RunScene(const Scene& scene, double seconds, EffectsQuality quality) {
    GameOptions options;
    options.autotest = true;
    options.screenshots = false;
    options.god = true;
    options.mode = scene.mode;
    options.stage = scene.stage;
    options.seconds = 1e6f;
    options.quality = quality;
    // The same scene every run: a fixed seed, and 1/60 s of game time per frame.
    options.seed = 1;
    options.frameStep = 1.0f / 60.0f;
    auto app = std::make_unique<App>();
    app->Init(options);
    Game* game = &app->game;
    game->particles.rng.seed(2);
    app->autotest.rng.seed(3);
    std::vector<double> intervals, cpu;
    intervals.reserve(static_cast<size_t>(seconds * 60) + 1);
    cpu.reserve(static_cast<size_t>(seconds * 60) + 1);
    // Game time throughout: every run measures the same frames, whatever the machine's speed.
    const float start = game->clock;
    float measureFrom = start + static_cast<float>(kWarmUp);
    double last = NowSeconds(), lastCpu = CpuSeconds();
    float nextExplosion = measureFrom;
    int explosion = 0;
    bool bossSeen = !scene.waitForBoss;
    while (!WindowShouldClose()) {
        if (scene.explosions && game->clock >= nextExplosion) {
            bench::Explode(*game, bench::ExplosionSpot(explosion));
            ++explosion;
            nextExplosion += 1.0f;
        }
        app->Frame();
        const double now = NowSeconds(), nowCpu = CpuSeconds();
        if (!bossSeen && game->match.world.boss.active) {
            bossSeen = true;
            measureFrom = std::max(measureFrom, game->clock);
        }
        if (bossSeen && game->clock > measureFrom) {
            intervals.push_back((now - last) * 1000.0);
            cpu.push_back((nowCpu - lastCpu) * 1000.0);
        }
        last = now;
        lastCpu = nowCpu;
        if (bossSeen && game->clock > measureFrom + static_cast<float>(seconds)) break;
        if (game->clock > start + static_cast<float>(kWarmUp + seconds) + 60.0f) break;  // a boss that never came
    }
    const double median = Percentile(intervals, 0.5), p90 = Percentile(intervals, 0.9);
    const auto within = std::count_if(intervals.begin(), intervals.end(), [](double ms) { return ms <= 16.7; });
    std::printf("%-20s %7zu %10.2f %8.2f %8.2f %11.1f%% %9.2f %8.2f\n", scene.name, intervals.size(), median, p90,
                median > 0 ? 1000.0 / median : 0.0,
                intervals.empty() ? 0.0 : 100.0 * static_cast<double>(within) / static_cast<double>(intervals.size()),
                Percentile(cpu, 0.5), Percentile(cpu, 0.9));
    std::fflush(stdout);
    app->Shutdown();
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 8.0;
    int width = 1280, height = 720;
    if (argc > 2 && std::sscanf(argv[2], "%dx%d", &width, &height) != 2) {
        std::fprintf(stderr, "window size must be WxH, e.g. 1600x900\n");
        return 2;
    }
    EffectsQuality quality = EffectsQuality::Reduced;
    if (argc > 3 && !ParseEffectsQuality(argv[3], quality)) {
        std::fprintf(stderr, "quality must be full, reduced or auto\n");
        return 2;
    }
    const char* only = argc > 4 ? argv[4] : "";
    // Settings of the person running this stay out of it.
    char dataDir[] = "/tmp/lumivex_frame_rate_XXXXXX";
    if (mkdtemp(dataDir) == nullptr) return 1;
    setenv("XDG_DATA_HOME", dataDir, 1);

    SetTraceLogLevel(LOG_WARNING);
    SetConfigFlags(FLAG_VSYNC_HINT);
    InitWindow(width, height, "Lumivex frame rate");
    if (!IsWindowReady()) {
        std::fprintf(stderr, "no window (is DISPLAY set?)\n");
        return 1;
    }
    SetTargetFPS(240);
    std::printf("renderer: %s, window %dx%d, %s effects, %.0f s per scene\n", GetGpuRendererName(), width, height,
                EffectsQualityName(quality), seconds);
    std::printf("%-20s %7s %10s %8s %8s %12s %9s %8s\n", "scene", "frames", "median ms", "p90 ms", "fps", "<=16.7 ms",
                "CPU med", "CPU p90");
    for (const Scene& scene : kScenes) {
        if (std::strstr(scene.name, only) != nullptr) RunScene(scene, seconds, quality);
    }
    CloseWindow();
    rmdir(dataDir);
    return 0;
}
