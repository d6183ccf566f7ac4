// Glow drawing primitives.
#include "render/glow.h"

#include <algorithm>
#include <cmath>

#include "core/palette.h"
#include "core/vector_math.h"

namespace {

// Sets the size of the corner array in DrawGlowPolygon; the polygons drawn here have 3, 4 or 6
// sides, all within it.
constexpr int kMaxPolygonSides = 6;

// One layer: all segments first, then a round cap at every point.
void DrawLayer(const Vector2* points, int count, bool closed, Color color, float width, float capRadius) {
    // An open line of count points has count - 1 segments; closed adds the last-to-first one
    // through the modulo index.
    const int segments = closed ? count : count - 1;
    for (int i = 0; i < segments; ++i) DrawLineEx(points[i], points[(i + 1) % count], width, color);
    for (int i = 0; i < count; ++i) DrawCircleV(points[i], capRadius, color);
}

void DrawLayers(const Vector2* points, int count, bool closed, Color color, float thickness, unsigned char haloA,
                unsigned char bodyA, unsigned char coreA) {
    // Layers go widest first so the core stays on top: halo 2.8x thickness, body 1x, core 0.4x,
    // each cap radius half its width so caps meet the line edges.
    DrawLayer(points, count, closed, Color{color.r, color.g, color.b, haloA}, 2.8f * thickness, 1.4f * thickness);
    DrawLayer(points, count, closed, Color{color.r, color.g, color.b, bodyA}, thickness, 0.5f * thickness);
    Color core = Whiten(color, 0.7f);
    core.a = coreA;
    DrawLayer(points, count, closed, core, 0.4f * thickness, 0.2f * thickness);
}

void DrawGlowPolygon(int sides, Vector2 center, float radius, float angle, Color color, float thickness, float alpha,
                     float fillAlpha) {
    if (fillAlpha > 0.0f) {
        // DrawPoly takes degrees; 57.295776 is 180 / pi.
        DrawPoly(center, sides, radius, angle * 57.295776f, WithAlpha(color, alpha * fillAlpha));
    }
    Vector2 corners[kMaxPolygonSides];
    for (int j = 0; j < sides; ++j) {
        // Corners are spaced tau / sides apart from angle, so a square's corners lie at angle,
        // +90, +180 and +270 degrees.
        const float a = angle + static_cast<float>(j) * wm::kTau / static_cast<float>(sides);
        corners[j] = {center.x + radius * std::cos(a), center.y + radius * std::sin(a)};
    }
    DrawGlowPolyline(corners, sides, true, color, thickness, alpha);
}

}  // namespace

void DrawGlowPolyline(const Vector2* points, int count, bool closed, Color color, float thickness, float alpha) {
    // At alpha 1 the bytes are 0.22 x 255 = 56.1 -> 56, 255 and 0.9 x 255 = 229.5 -> 229, the
    // constants DrawGlowPolylineSolid passes.
    DrawLayers(points, count, closed, color, thickness, AlphaFromFactor(0.22f * alpha), AlphaFromFactor(alpha),
               AlphaFromFactor(0.9f * alpha));
}

void DrawGlowPolylineSolid(const Vector2* points, int count, bool closed, Color color, float thickness) {
    DrawLayers(points, count, closed, color, thickness, 56, 255, 229);
}

void DrawGlowSquare(Vector2 center, float radius, float angle, Color color, float thickness, float alpha,
                    float fillAlpha) {
    DrawGlowPolygon(4, center, radius, angle, color, thickness, alpha, fillAlpha);
}

void DrawGlowTriangle(Vector2 center, float radius, float angle, Color color, float thickness, float alpha,
                      float fillAlpha) {
    DrawGlowPolygon(3, center, radius, angle, color, thickness, alpha, fillAlpha);
}

void DrawGlowHexagon(Vector2 center, float radius, float angle, Color color, float thickness, float alpha,
                     float fillAlpha) {
    DrawGlowPolygon(6, center, radius, angle, color, thickness, alpha, fillAlpha);
}

void DrawGlowRing(Vector2 center, float radius, Color color, float width, float alpha) {
    // The ring bands match the polyline layers: halo 2.8 widths across, body 1, core 0.4, each
    // with 48 segments.
    DrawRing(center, radius - 1.4f * width, radius + 1.4f * width, 0.0f, 360.0f, 48, WithAlpha(color, 0.22f * alpha));
    DrawRing(center, radius - 0.5f * width, radius + 0.5f * width, 0.0f, 360.0f, 48, WithAlpha(color, alpha));
    DrawRing(center, radius - 0.2f * width, radius + 0.2f * width, 0.0f, 360.0f, 48,
             WithAlpha(Whiten(color, 0.7f), 0.9f * alpha));
}

void DrawMovingDashes(Vector2 start, Vector2 direction, float length, unsigned char r, unsigned char g, unsigned char b,
                      float alpha, float time) {
    constexpr float kDash = 18.0f, kPeriod = 30.0f, kSpeed = 120.0f, kWidth = 2.5f;
    // phase runs 0..30, so the pattern steps back by 120 x time modulo one period: at time 0.1 it
    // is 12, and the first dash starts at -12 and is clipped to 0..6.
    const float phase = std::fmod(kSpeed * time, kPeriod);
    // Returns when no dash can reach past the start; a zero length draws nothing, so the later
    // division by length never sees zero.
    if (!(length > -phase)) return;
    float o = -phase;
    do {
        const float from = std::max(o, 0.0f);
        const float to = std::min(o + kDash, length);
        // Clipping can leave a dash empty, so only spans with from < to draw; alpha falls linearly
        // from alpha at the start to 0 at length.
        if (from < to) {
            DrawLineEx({start.x + direction.x * from, start.y + direction.y * from},
                       {start.x + direction.x * to, start.y + direction.y * to}, kWidth,
                       Color{r, g, b, AlphaFromFactor((1.0f - from / length) * alpha)});
        }
        // The loop ends once the next dash would start at or past length.
        o += kPeriod;
    } while (o < length);
}
