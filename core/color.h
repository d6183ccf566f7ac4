// Colour from hue, saturation and value, with raylib's formula; the boss's body colour
// comes from it, so it belongs to the simulation as much as to drawing.
#pragma once

#include "core/vector2.h"

// Hue in degrees (any value; taken modulo 360), saturation and value 0..1; alpha 255.
Color ColorFromHSV(float hue, float saturation, float value);
