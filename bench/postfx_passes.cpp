// Per-pass cost of the post-processing chain, full against reduced effects, on a
// busy co-op frame, a boss frame and the explosion gallery (which moves on one frame
// between measured frames, an explosion every 60, so its medians cover whole
// explosions). Every pass is followed by glFinish, so its wall time includes the
// GPU's work (on a software renderer: the CPU's) and its CPU time counts every
// thread of the process (the driver's rasteriser threads too). A second table times
// whole frames as the game draws them, without glFinish between passes. The two
// chains alternate frame by frame, so both see the same machine load.
//
// Usage: bench_postfx_passes [frames] [window WxH] [scene]   (default 40, 1280x720,
//        every scene; needs a display; Xvfb works). A scene argument runs only the
//        scenes whose title contains it ("co-op", "boss", "explosion").
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_scenes.h"
#include "bench_util.h"
#include "bench_window.h"
#include "platform/gpu.h"
#include "render/draw_frame.h"
#include "ui/screen.h"

namespace {

double Seconds(clockid_t clock) {
    timespec ts;
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

struct Stamp {
    double wall, cpu;
    static Stamp Now() { return {Seconds(CLOCK_MONOTONIC), Seconds(CLOCK_PROCESS_CPUTIME_ID)}; }
};

constexpr int kSteps = 5;
const char* const kStepNames[kSteps] = {"scene (DrawFrame)", "bright pass", "tight bloom blur", "wide bloom blur",
                                        "composite"};

// Milliseconds per frame of each step, wall and CPU.
struct Samples {
    std::vector<double> wall[kSteps + 1], cpu[kSteps + 1];  // the last entry is the sum
    std::vector<double> frameWall, frameCpu;                // whole frames without glFinish
    long long allocations = 0;
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

void Record(std::vector<double>& wall, std::vector<double>& cpu, const Stamp& a, const Stamp& b) {
    wall.push_back((b.wall - a.wall) * 1000.0);
    cpu.push_back((b.cpu - a.cpu) * 1000.0);
}

float Aberration(const Game& game) { return 0.02f * game.fx.shake * game.fx.shake + 0.0015f; }

void TimedFrame(bench::DrawnGame& scene, Samples& out) {
    Stamp t[kSteps + 1];
    BeginDrawing();
    t[0] = Stamp::Now();
    scene.postfx.BeginScene();
    DrawFrame({scene.game, scene.menu, scene.prefs});
    scene.postfx.EndScene();
    FinishGpuWork();
    t[1] = Stamp::Now();
    scene.postfx.BrightPass();
    FinishGpuWork();
    t[2] = Stamp::Now();
    scene.postfx.TightBloomPasses();
    FinishGpuWork();
    t[3] = Stamp::Now();
    scene.postfx.WideBloomPasses();
    FinishGpuWork();
    t[4] = Stamp::Now();
    scene.postfx.FinalPass(Aberration(scene.game), scene.game.fx.flash, scene.game.clock, nullptr);
    FinishGpuWork();
    t[5] = Stamp::Now();
    EndDrawing();
    for (int s = 0; s < kSteps; ++s) Record(out.wall[s], out.cpu[s], t[s], t[s + 1]);
    Record(out.wall[kSteps], out.cpu[kSteps], t[0], t[kSteps]);
}

// A frame as RenderFrame draws it, buffer swap included.
void PlainFrame(bench::DrawnGame& scene, Samples& out, bool measure) {
    const long long before = allocationCount;
    const Stamp a = Stamp::Now();
    BeginDrawing();
    scene.postfx.BeginScene();
    DrawFrame({scene.game, scene.menu, scene.prefs});
    scene.postfx.EndScene();
    scene.postfx.Composite(Aberration(scene.game), scene.game.fx.flash, scene.game.clock, nullptr);
    EndDrawing();
    const Stamp b = Stamp::Now();
    if (!measure) return;
    Record(out.frameWall, out.frameCpu, a, b);
    out.allocations += allocationCount - before;
}

// step, when given, moves the scene on by one frame before each measured frame.
void RunScene(const char* title, bench::DrawnGame& scene, int frames, void (*step)(Game&, int) = nullptr) {
    Samples samples[2];  // full, reduced
    for (int warm = 0; warm < 4; ++warm) {
        for (int mode = 0; mode < 2; ++mode) {
            scene.postfx.SetReduced(mode == 1);
            PlainFrame(scene, samples[mode], false);
        }
    }
    for (int i = 0; i < frames; ++i) {
        if (step != nullptr) step(scene.game, i);
        for (int mode = 0; mode < 2; ++mode) {
            scene.postfx.SetReduced(mode == 1);
            TimedFrame(scene, samples[mode]);
            PlainFrame(scene, samples[mode], true);
        }
    }
    std::printf("\n%s, %d frames per chain (median ms per frame)\n", title, frames);
    std::printf("%-22s %10s %10s %12s %12s\n", "pass (glFinish after)", "full wall", "full CPU", "reduced wall",
                "reduced CPU");
    for (int s = 0; s <= kSteps; ++s) {
        std::printf("%-22s %10.2f %10.2f %12.2f %12.2f\n", s < kSteps ? kStepNames[s] : "sum of passes",
                    Median(samples[0].wall[s]), Median(samples[0].cpu[s]), Median(samples[1].wall[s]),
                    Median(samples[1].cpu[s]));
    }
    std::printf("%-22s %10.2f %10.2f %12.2f %12.2f\n", "whole frame, no finish", Median(samples[0].frameWall),
                Median(samples[0].frameCpu), Median(samples[1].frameWall), Median(samples[1].frameCpu));
    std::printf("reduced / full, whole-frame CPU: %.2f; allocations per frame: full %.2f, reduced %.2f\n",
                Median(samples[1].frameCpu) / Median(samples[0].frameCpu),
                static_cast<double>(samples[0].allocations) / frames,
                static_cast<double>(samples[1].allocations) / frames);
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(5, std::atoi(argv[1])) : 40;
    int width = kCanvasWidth, height = kCanvasHeight;
    if (argc > 2 && std::sscanf(argv[2], "%dx%d", &width, &height) != 2) {
        std::fprintf(stderr, "window size must be WxH, e.g. 1600x900\n");
        return 2;
    }
    if (!OpenBenchWindow("Lumivex post-processing passes")) return 1;
    SetWindowSize(width, height);
    std::printf("renderer: %s, window %dx%d\n", GetGpuRendererName(), GetScreenWidth(), GetScreenHeight());
    const std::string only = argc > 3 ? argv[3] : "";
    auto wanted = [&](const std::string& title) { return title.find(only) != std::string::npos; };
    if (wanted("busy co-op frame (level 7)")) {
        auto scene = bench::BusyCoopGame();
        RunScene("busy co-op frame (level 7)", *scene, frames);
    }
    if (wanted("boss frame (level 8)")) {
        auto scene = bench::BossGame(8, 9.0f);
        RunScene("boss frame (level 8)", *scene, frames);
    }
    if (wanted("explosion gallery (one a second, frame by frame)")) {
        auto scene = bench::NewGame();
        scene->game.StartGame(GameMode::Solo, NetRole::None);
        RunScene("explosion gallery (one a second, frame by frame)", *scene, frames, bench::ExplosionGalleryStep);
    }
    CloseWindow();
    return 0;
}
