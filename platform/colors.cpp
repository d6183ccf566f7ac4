// Colour helpers with raylib's formulas.
#include <cmath>

#include "platform/raylib.h"

namespace {

unsigned char AlphaByte(float alpha) {
    if (alpha < 0) alpha = 0;
    if (alpha > 1) alpha = 1;
    return (unsigned char)(255.0f * alpha);
}

}  // namespace

// Hue in degrees 0..360, saturation and value 0..1.
Vector3 ColorToHSV(Color color) {
    Vector3 hsv;
    float r = color.r / 255.0f, g = color.g / 255.0f, b = color.b / 255.0f;
    float min = std::fmin(r, std::fmin(g, b));
    float max = std::fmax(r, std::fmax(g, b));
    float delta = max - min;
    hsv.z = max;
    if (delta < 0.00001f) return hsv;  // grey: no hue, no saturation
    if (max > 0) {
        hsv.y = delta / max;
    } else {
        hsv.x = NAN;  // black: raylib leaves the hue undefined
        return hsv;
    }
    if (r >= max) hsv.x = (g - b) / delta;
    else if (g >= max) hsv.x = 2.0f + (b - r) / delta;
    else hsv.x = 4.0f + (r - g) / delta;
    hsv.x *= 60.0f;
    if (hsv.x < 0) hsv.x += 360.0f;
    return hsv;
}

Color Fade(Color color, float alpha) { return ColorAlpha(color, alpha); }

Color ColorAlpha(Color color, float alpha) {
    color.a = AlphaByte(alpha);
    return color;
}
