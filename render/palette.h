// Interface and slot colours, and the two colour helpers every drawing Part uses.
#pragma once

#include "platform/raylib.h"

inline constexpr Color kTextWhite{225, 235, 255, 255};
inline constexpr Color kMuted{110, 120, 170, 255};
inline constexpr Color kGold{255, 215, 80, 255};
inline constexpr Color kCyan{80, 240, 255, 255};
inline constexpr Color kLime{190, 255, 70, 255};
inline constexpr Color kAlarmRed{255, 60, 70, 255};
inline constexpr Color kClearGreen{70, 255, 130, 255};
inline constexpr Color kSlotColors[2] = {{80, 240, 255, 255}, {190, 255, 70, 255}};

// Alpha byte from a factor: f x 255 clamped to 0..255, truncated.
inline unsigned char AlphaFromFactor(float f) {
    float v = f * 255.0f;
    if (!(v > 0.0f)) return 0;
    if (v > 255.0f) return 255;
    return static_cast<unsigned char>(v);
}
inline Color WithAlpha(Color c, float f) {
    c.a = AlphaFromFactor(f);
    return c;
}
// Each of r, g, b becomes (255 - v) x k + v, truncated.
inline Color Whiten(Color c, float k) {
    auto w = [k](unsigned char v) { return static_cast<unsigned char>((255 - v) * k + v); };
    return {w(c.r), w(c.g), w(c.b), c.a};
}
