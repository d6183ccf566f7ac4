// The ship's outline, shared by the ships in the arena and the HUD's ship icons.
#pragma once

#include "core/vector2.h"

// The ship placed on the canvas: a closed four-point body, two engine strokes and the core's centre.
struct ShipShape {
    Vector2 body[4];
    Vector2 engines[2][2];
    Vector2 core;
};

// Places the ship's local points (units, nose along +x) with at(x, y), which maps them to the canvas.
template <class Place>
ShipShape PlaceShip(Place at) {
    return {{at(17, 0), at(-11, -11), at(-5, 0), at(-11, 11)},
            {{at(-4, -6), at(-14, -16)}, {at(-4, 6), at(-14, 16)}},
            at(2, 0)};
}

// Radius of the ship's core in local units.
inline constexpr float kShipCoreRadius = 3.0f;
