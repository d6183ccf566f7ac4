// The warping background grid: a spring mesh behind the arena that explosions
// push, black holes and bosses pull, and that glows where it is stretched.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/raylib.h"

struct GridNode {
    Vector2 rest{};  // never changes
    Vector2 disp{};  // displacement from rest
    Vector2 vel{};   // velocity of the displacement
};

inline constexpr Color kGridBaseDefault{18, 22, 70, 255};
inline constexpr Color kGridHotDefault{90, 110, 255, 255};
// The hue of the default colours, where the easing starts from before the first level.
inline constexpr float kGridHueDefault = 232.7f;

struct Grid {
    int32_t cols = 0;
    int32_t rows = 0;
    float spacing = 40;
    std::vector<GridNode> nodes;         // row-major: node (row i, column j) at i * cols + j
    Color baseColor = kGridBaseDefault;  // an unstretched line
    Color hotColor = kGridHotDefault;    // a fully stretched line
    float hue = kGridHueDefault;         // displayed hue, eased toward the level's
};

// Lays the mesh out over width x height with the given spacing, all at rest.
void buildGrid(Grid& grid, float width, float height, float spacing);
// Radial kick: positive force pushes nodes away from pos, negative pulls them in.
void gridImpulse(Grid& grid, Vector2 pos, float force, float radius);
// Directional kick, full strength at pos, fading to nothing at radius.
void gridPush(Grid& grid, Vector2 pos, Vector2 vec, float radius);
// Integrates the springs over dt seconds in sub-steps of at most 1/120 s; returns the sub-step count.
int updateGrid(Grid& grid, float dt);
// Draws the lattice with normal alpha blending, thicker and hotter where stretched.
// flareLevel (0..1, the player's flash setting) scales that heat: a big kick lights up
// much of the screen at once, so at 0 the lattice still warps but never flares.
void drawGrid(const Grid& grid, float flareLevel);
// Eases the displayed hue toward levelHue the short way round (dt is the real frame time)
// and derives the line colours from it.
void easeGridHue(Grid& grid, float levelHue, float dt);
// Back to the colours shown before the first game.
void resetGridColors(Grid& grid);
