// The plain value types shared by the simulation and the platform layer: a 2D point or
// direction and an 8-bit RGBA colour. The platform layer's raylib names use these.
#pragma once

struct Vector2 {
    float x = 0, y = 0;
};
struct Color {
    unsigned char r = 0, g = 0, b = 0, a = 0;
};
