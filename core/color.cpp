#include "core/color.h"

#include <cmath>

namespace {

// One channel of the HSV -> RGB conversion; n is 5 for red, 3 for green and 1 for blue.
unsigned char HsvChannel(float n, float hue, float saturation, float value) {
    float k = std::fmod(n + hue / 60.0f, 6.0f);
    float t = 4.0f - k;
    k = (t < k) ? t : k;
    k = (k < 1) ? k : 1;
    k = (k > 0) ? k : 0;
    return (unsigned char)((value - value * saturation * k) * 255.0f);
}

}  // namespace

Color ColorFromHSV(float hue, float saturation, float value) {
    return Color{HsvChannel(5.0f, hue, saturation, value), HsvChannel(3.0f, hue, saturation, value),
                 HsvChannel(1.0f, hue, saturation, value), 255};
}
