// World drawing: the background grid and every entity under the shaking camera, and the
// screen feedback (shake, flash) after the player's settings.
#pragma once

#include <optional>

#include "platform/raylib.h"

struct Game;
struct GameSettings;

// Clears the scene and draws the world under the shake camera (scaled by the player's
// settings), with the mouse-aim crosshair at the given canvas point if any. Reads the game
// only; the shake takes the frame's three numbers from the feedback.
void DrawWorld(const Game& game, const GameSettings& settings, std::optional<Vector2> crosshair = std::nullopt);
// Shake and flash as the screen shows them, after the player's settings.
struct ScreenFeedback {
    float shake = 0;       // camera jitter amount, 0..1
    float aberration = 0;  // the composite's colour aberration strength
    float flash = 0;       // the composite's white flash
    float flare = 1;       // the other large-area brightness changes: grid flare, flare sparks
};
// Levels are the settings as factors 0..1: shakeLevel scales the shake (and so its jitter
// and its share of the aberration), flashLevel the flash, the whole aberration and every
// other large-area brightness change. At 1 and 1 the values are exactly the unscaled ones.
ScreenFeedback ScaledFeedback(float shake, float flash, float shakeLevel, float flashLevel);
ScreenFeedback ScaledFeedback(const Game& game, const GameSettings& settings);
// The camera for a shake amount 0..1 and three uniform numbers u, v, w in [0, 1).
Camera2D ShakeCamera(float shake, float u, float v, float w);
// The player ship: a dart pointing along angle (radians) with two engine strokes and a core dot.
void DrawShip(Vector2 position, float angle, float scale, Color color, Color coreColor, float alpha);
