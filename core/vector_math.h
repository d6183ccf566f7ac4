// Small 2D vector helpers shared by the simulation's rules.
#pragma once

#include <cmath>

#include "core/vector2.h"

namespace wm {

// kTau is twice kPi, one full turn, which AngleDiff wraps by.
inline constexpr float kPi = 3.14159265358979f;
inline constexpr float kTau = 6.28318530717959f;

inline Vector2 Add(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
inline Vector2 Sub(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
inline Vector2 Scale(Vector2 a, float k) { return {a.x * k, a.y * k}; }
inline float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
inline float LengthSq(Vector2 a) { return a.x * a.x + a.y * a.y; }
inline float Length(Vector2 a) { return std::sqrt(LengthSq(a)); }
inline float DistanceSq(Vector2 a, Vector2 b) { return LengthSq(Sub(a, b)); }
inline float Distance(Vector2 a, Vector2 b) { return Length(Sub(a, b)); }
inline Vector2 Dir(float angle) { return {std::cos(angle), std::sin(angle)}; }
inline float Angle(Vector2 v) { return std::atan2(v.y, v.x); }
// A standard 2D rotation by a radians: rotating {1, 0} by kPi / 2 gives about {0, 1}.
inline Vector2 Rotate(Vector2 v, float a) {
    const float c = std::cos(a), s = std::sin(a);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}
// v / |v|, or fallback when |v| <= minLength.
inline Vector2 UnitOr(Vector2 v, Vector2 fallback, float minLength = 1e-6f) {
    const float len = Length(v);
    // A NaN length fails the comparison too, so NaN input also returns fallback.
    return len > minLength ? Vector2{v.x / len, v.y / len} : fallback;
}
// Exponential approach factor 1 - e^(-rate dt).
inline float Approach(float rate, float dt) { return 1.0f - std::exp(-rate * dt); }
// t is not clamped, so t outside 0..1 extrapolates past a or b.
inline Vector2 Lerp(Vector2 a, Vector2 b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }
// A NaN v fails both comparisons and comes back unchanged.
inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
// Signed difference a - b wrapped into (-pi, pi].
inline float AngleDiff(float a, float b) {
    // fmod keeps the sign of a - b, so d starts in (-tau, tau) and one fold is enough; a = 3, b =
    // -3 gives d = 6, above pi, so 6 - tau, about -0.283.
    float d = std::fmod(a - b, kTau);
    if (d <= -kPi) d += kTau;
    if (d > kPi) d -= kTau;
    return d;
}

}  // namespace wm
