// Interface, slot and shot colours, and the colour helpers shared by drawing and effects.
#pragma once

#include "core/vector2.h"

inline constexpr Color kTextWhite{225, 235, 255, 255};
inline constexpr Color kMuted{110, 120, 170, 255};
inline constexpr Color kGold{255, 215, 80, 255};
inline constexpr Color kCyan{80, 240, 255, 255};
inline constexpr Color kLime{190, 255, 70, 255};
inline constexpr Color kAlarmRed{255, 60, 70, 255};
inline constexpr Color kClearGreen{70, 255, 130, 255};
// Per slot: the ship's hull and core, and the streak and hot tip of its shots.
inline constexpr Color kShipColors[2] = {kCyan, kLime};
inline constexpr Color kShipCoreColors[2] = {{220, 255, 255, 255}, {240, 255, 205, 255}};
inline constexpr Color kShotColors[2] = {{255, 240, 120, 255}, {150, 255, 170, 255}};
inline constexpr Color kShotCoreColors[2] = {{255, 255, 220, 255}, {230, 255, 235, 255}};
// A slot's ship colours; anything but 1 is slot 0.
inline constexpr Color PlayerColor(int slot) { return kShipColors[slot == 1 ? 1 : 0]; }
inline constexpr Color PlayerCoreColor(int slot) { return kShipCoreColors[slot == 1 ? 1 : 0]; }

// c with its alpha byte replaced.
inline constexpr Color Rgb(Color c, unsigned char a) { return {c.r, c.g, c.b, a}; }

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
// Per-channel blend from a to b by t, alpha included, truncated.
inline Color Blend(Color a, Color b, float t) {
    auto ch = [t](unsigned char x, unsigned char y) {
        return static_cast<unsigned char>(static_cast<float>(x) + (static_cast<float>(y) - static_cast<float>(x)) * t);
    };
    return {ch(a.r, b.r), ch(a.g, b.g), ch(a.b, b.b), ch(a.a, b.a)};
}
// Each of r, g, b becomes (255 - v) x k + v, truncated.
inline Color Whiten(Color c, float k) {
    auto w = [k](unsigned char v) { return static_cast<unsigned char>((255 - v) * k + v); };
    return {w(c.r), w(c.g), w(c.b), c.a};
}
