// Draw-scene benchmark of the 2D renderer: five scenes drawn into a 1280 x 720 render
// texture. Prints, per scene, the median and p90 milliseconds of CPU submission per
// frame, the same with glFinish, vertices and draw calls per frame, the vertex
// generation alone (flushes replaced by a counting sink) and heap allocations per frame.
//
// The scenes use raylib's calls only, so this file also builds against raylib itself
// (define BENCH_WITH_RAYLIB); the counters then read "n/a".
//
// Usage: bench_draw_scenes [frames] [scene]   (needs a display; Xvfb works)
// With a scene number only that scene runs and no screenshots are written.
#ifdef BENCH_WITH_RAYLIB
#include <GL/gl.h>
#include <raylib.h>
#else
#include <epoxy/gl.h>

#include "platform/raylib.h"
#include "platform/render_stats.h"
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "bench_util.h"
#include "bench_window.h"

namespace {

// Size of the render texture every scene draws into; the scene coordinates are generated inside
// it.
constexpr int kWidth = 1280, kHeight = 720;

// Small deterministic generator so every implementation draws the same scenes.
struct Lcg {
    // Fixed start state, so MakeScenes yields identical shapes on every run and in either build.
    uint64_t state = 0x2545F4914F6CDD1DULL;
    float Next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // Takes the 24 bits at positions 40 to 63 and divides by 2^24, giving a value in [0, 1) in
        // steps of 2^-24.
        return (float)((state >> 40) & 0xFFFFFF) / 16777216.0f;
    }
    float Range(float lo, float hi) { return lo + (hi - lo) * Next(); }
};

// Random hue at full brightness and 0.8 saturation, using one draw.
Color Hue(Lcg& rng, unsigned char alpha) {
    Color c = ColorFromHSV(rng.Range(0, 360), 0.8f, 1.0f);
    c.a = alpha;
    return c;
}

struct Streak {
    Vector2 a, b;
    float width;
    Color color;
};
struct Hexagon {
    Vector2 centre;
    float radius, rotation;
    Color color;
};
struct RingShape {
    Vector2 centre;
    float inner, outer;
    Color color;
};

// All geometry is generated once before timing, so the measured frames only draw.
struct SceneData {
    std::vector<Streak> streaks;
    std::vector<Vector2> grid;  // 33 x 19 nodes, slightly displaced
    std::vector<Hexagon> hexagons;
    std::vector<RingShape> rings;
    std::vector<Hexagon> polys;
};

// The draws come in a fixed order from one generator: moving or adding any Range call shifts every
// later shape. A streak takes seven draws: x, y, angle, length, width, alpha, hue.
SceneData MakeScenes() {
    Lcg rng;
    SceneData d;
    for (int i = 0; i < 30000; i++) {
        Vector2 a{rng.Range(0, kWidth), rng.Range(0, kHeight)};
        float angle = rng.Range(0, 2 * PI), length = rng.Range(5, 26);
        d.streaks.push_back({a, {a.x + std::cos(angle) * length, a.y + std::sin(angle) * length}, rng.Range(1, 3),
                             Hue(rng, (unsigned char)rng.Range(60, 255))});
    }
    // 33 x 19 nodes 40 px apart, each jittered by up to 3 px and stored row by row, so node (x, y)
    // sits at grid[y * 33 + x].
    for (int y = 0; y < 19; y++)
        for (int x = 0; x < 33; x++) d.grid.push_back({x * 40.0f + rng.Range(-3, 3), y * 40.0f + rng.Range(-3, 3)});
    // Hexagon centres stay 30 px from the edges; their rotation is in radians.
    for (int i = 0; i < 400; i++)
        d.hexagons.push_back({{rng.Range(30, kWidth - 30), rng.Range(30, kHeight - 30)}, rng.Range(10, 28),
                              rng.Range(0, 2 * PI), Hue(rng, 255)});
    // Each pass makes one ring, 2 to 5 px thick, and one polygon, whose rotation is in degrees as
    // DrawPoly takes it.
    for (int i = 0; i < 300; i++) {
        float inner = rng.Range(8, 40);
        d.rings.push_back({{rng.Range(0, kWidth), rng.Range(0, kHeight)}, inner, inner + rng.Range(2, 5),
                           Hue(rng, 200)});
        d.polys.push_back({{rng.Range(0, kWidth), rng.Range(0, kHeight)}, rng.Range(5, 20), rng.Range(0, 360),
                           Hue(rng, 200)});
    }
    return d;
}

// ---- The scenes, raylib calls only ------------------------------------------------------------

void DrawStreaks(const SceneData& d) {
    BeginBlendMode(BLEND_ADDITIVE);
    for (const Streak& s : d.streaks) DrawLineEx(s.a, s.b, s.width, s.color);
    EndBlendMode();
}

void DrawGrid(const SceneData& d) {
    BeginBlendMode(BLEND_ADDITIVE);
    Color line{40, 60, 140, 160};
    // Each node links to its right and lower neighbours, skipping those past the last column or
    // row: 32 * 19 + 33 * 18 = 1202 lines.
    for (int y = 0; y < 19; y++)
        for (int x = 0; x < 33; x++) {
            Vector2 p = d.grid[y * 33 + x];
            if (x + 1 < 33) DrawLineEx(p, d.grid[y * 33 + x + 1], 1.0f, line);
            if (y + 1 < 19) DrawLineEx(p, d.grid[(y + 1) * 33 + x], 1.0f, line);
        }
    EndBlendMode();
}

void DrawGlowHexagons(const SceneData& d) {
    struct Layer {
        float width;
        unsigned char alpha;
    } constexpr layers[3] = {{7.0f, 40}, {3.5f, 90}, {1.5f, 255}};
    BeginBlendMode(BLEND_ADDITIVE);
    for (const Hexagon& h : d.hexagons) {
        // The corners are computed once and shared by all three layers.
        Vector2 corners[6];
        for (int i = 0; i < 6; i++) {
            float a = h.rotation + i * (PI / 3);
            corners[i] = {h.centre.x + std::cos(a) * h.radius, h.centre.y + std::sin(a) * h.radius};
        }
        for (const Layer& layer : layers) {
            Color c = h.color;
            c.a = layer.alpha;
            for (int i = 0; i < 6; i++) {
                DrawLineEx(corners[i], corners[(i + 1) % 6], layer.width, c);
                DrawCircleV(corners[i], layer.width * 0.5f, c);
            }
        }
    }
    EndBlendMode();
}

void DrawRingsAndPolys(const SceneData& d) {
    BeginBlendMode(BLEND_ADDITIVE);
    // Full 360-degree rings in 48 segments each.
    for (const RingShape& r : d.rings) DrawRing(r.centre, r.inner, r.outer, 0, 360, 48, r.color);
    for (const Hexagon& p : d.polys) DrawPoly(p.centre, 6, p.radius, p.rotation, p.color);
    EndBlendMode();
}

// Scene 4 draws the four others in turn, the grid beneath.
void DrawEverything(const SceneData& d) {
    DrawGrid(d);
    DrawStreaks(d);
    DrawGlowHexagons(d);
    DrawRingsAndPolys(d);
}

struct Scene {
    const char* name;
    void (*draw)(const SceneData&);
};

// A scene number on the command line indexes this table.
constexpr Scene kScenes[] = {
    {"0 streaks", DrawStreaks},
    {"1 grid", DrawGrid},
    {"2 glow hexagons", DrawGlowHexagons},
    {"3 rings + polys", DrawRingsAndPolys},
    {"4 all", DrawEverything},
};

// Monotonic clock in seconds, unaffected by wall-clock changes.
double Now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

struct Percentiles {
    double median, p90;
};

// Sorts ms in place. The median index is size / 2 and the p90 index ceil(0.9 * size) - 1, capped
// at the last: with 40 frames, 20 and 35. Needs at least one entry.
Percentiles Summarise(std::vector<double>& ms) {
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, (size_t)std::ceil(ms.size() * 0.9) - 1)]};
}

struct Measurement {
    Percentiles submit, finished;
    // Left at -1 when the render statistics are not compiled in.
    double drawCalls = -1, vertices = -1;
    double allocations = 0;
};

// Frames of one scene: CPU time until the last flush has been handed to GL, then until
// glFinish returns. The first frames warm caches and the driver and are not counted.
Measurement Run(const Scene& scene, const SceneData& data, RenderTexture2D target, int frames, bool finish) {
    constexpr int kWarmup = 5;
    std::vector<double> submit, finished;
    submit.reserve(frames);
    finished.reserve(frames);
    Measurement m;
    long long allocationsBefore = 0;
#ifndef BENCH_WITH_RAYLIB
    RenderStats statsBefore{};
#endif
    for (int f = 0; f < kWarmup + frames; f++) {
        // The counters are sampled as the first measured frame begins, so warm-up allocations and
        // draws are left out.
        if (f == kWarmup) {
            allocationsBefore = allocationCount;
#ifndef BENCH_WITH_RAYLIB
            statsBefore = GetRenderStats();
#endif
        }
        double t0 = Now();
        BeginTextureMode(target);
        ClearBackground(BLACK);
        scene.draw(data);
        EndTextureMode();
        // Taken after EndTextureMode, once the batch has been handed to GL.
        double t1 = Now();
        // Without finish, t2 follows t1 at once and both times nearly match.
        if (finish) glFinish();
        double t2 = Now();
        if (f >= kWarmup) {
            submit.push_back((t1 - t0) * 1000);
            finished.push_back((t2 - t0) * 1000);
        }
    }
    // allocationCount is the process-wide counter from bench_util.h, so allocations inside raylib
    // and the GL driver count too.
    m.allocations = (double)(allocationCount - allocationsBefore) / frames;
#ifndef BENCH_WITH_RAYLIB
    RenderStats after = GetRenderStats();
    m.drawCalls = (double)(after.drawCalls - statsBefore.drawCalls) / frames;
    m.vertices = (double)(after.vertices - statsBefore.vertices) / frames;
#endif
    m.submit = Summarise(submit);
    m.finished = Summarise(finished);
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    int frames = argc > 1 ? std::atoi(argv[1]) : 40;
    // At least one frame, so Summarise never gets an empty list.
    if (frames < 1) frames = 1;
    // -1 runs every scene; a number n runs only kScenes[n % 5], so 7 selects scene 2.
    int only = argc > 2 ? std::atoi(argv[2]) : -1;
    if (!OpenBenchWindow("draw scenes")) return 1;
    RenderTexture2D target = LoadRenderTexture(kWidth, kHeight);
    SceneData data = MakeScenes();

    std::printf("%-16s %9s %9s %9s %9s %9s %8s %9s %9s %9s %9s\n", "scene", "submit", "submit", "finish", "finish",
                "vertices", "draws", "gen only", "gen only", "allocs", "allocs");
    std::printf("%-16s %9s %9s %9s %9s %9s %8s %9s %9s %9s %9s\n", "", "med ms", "p90 ms", "med ms", "p90 ms",
                "/frame", "/frame", "med ms", "p90 ms", "GL/frame", "gen/frame");
    for (const Scene& scene : kScenes) {
        if (only >= 0 && &scene != &kScenes[only % 5]) continue;
        Measurement gl = Run(scene, data, target, frames, true);
        // Stays zeroed in the raylib build, so its generation columns print zeros.
        Measurement gen{};
#ifndef BENCH_WITH_RAYLIB
        // A second run with flushes going to a counting sink instead of GL, four times the frames
        // and no glFinish, times vertex generation alone.
        SetRenderCountingSink(true);
        gen = Run(scene, data, target, frames * 4, false);
        SetRenderCountingSink(false);
#endif
        std::printf("%-16s %9.3f %9.3f %9.3f %9.3f %9.0f %8.1f %9.3f %9.3f %9.2f %9.2f\n", scene.name, gl.submit.median,
                    gl.submit.p90, gl.finished.median, gl.finished.p90, gl.vertices, gl.drawCalls, gen.submit.median,
                    gen.submit.p90, gl.allocations, gen.allocations);
    }

    // Screenshots for a human to look at: the whole of scene 4, and the glow hexagons
    // and rings seen through a zoomed camera.
    struct Shot {
        const char* file;
        void (*draw)(const SceneData&);
        Camera2D camera;
    } shots[] = {
        {"draw_scenes.png", DrawEverything, Camera2D{}},
        {"draw_scenes_zoom.png", DrawGlowHexagons, Camera2D{{640, 360}, {400, 300}, 0, 4}},
        {"draw_scenes_rings.png", DrawRingsAndPolys, Camera2D{{640, 360}, {640, 360}, 15, 3}},
    };
    for (const Shot& shot : shots) {
        // Any scene number skips all the screenshots.
        if (only >= 0) break;
        BeginTextureMode(target);
        ClearBackground(BLACK);
        // Camera2D holds offset, target, rotation and zoom: the zoom shot puts (400, 300) at the
        // centre at 4x; the rings shot turns the view 15 degrees at 3x.
        BeginMode2D(shot.camera);
        shot.draw(data);
        EndMode2D();
        EndTextureMode();
        Image image = LoadImageFromTexture(target.texture);
        // Render texture rows come back bottom-up, so the image is flipped before export.
        ImageFlipVertical(&image);
        ExportImage(image, shot.file);
        UnloadImage(image);
    }

    UnloadRenderTexture(target);
    CloseWindow();
    return 0;
}
