// World drawing: one complete frame into the scene texture (background grid,
// every entity under the shaking camera, then the interface of the screen), and
// the per-frame render that runs it through the post-processing chain.
#pragma once

#include "platform/raylib.h"

struct Game;

// Draws the frame; call between PostFx::BeginScene and PostFx::EndScene. Reads the
// game only; the shake takes the frame's three numbers from the feedback.
void DrawFrame(const Game& game);
// BeginDrawing, DrawFrame into the scene texture, bloom and composite, EndDrawing. In
// a frame of an automated run that writes a screenshot the composite goes through the
// capture texture.
void RenderFrame(Game& game);
// Shake and flash as the screen shows them, after the player's settings.
struct ScreenFeedback {
    float shake = 0;       // camera jitter amount, 0..1
    float aberration = 0;  // the composite's colour aberration strength
    float flash = 0;       // the composite's white flash
};
// Levels are the settings as factors 0..1: shakeLevel scales the shake (and so its jitter
// and its share of the aberration), flashLevel the flash and the whole aberration. At
// 1 and 1 the values are exactly the unscaled ones.
ScreenFeedback ScaledFeedback(float shake, float flash, float shakeLevel, float flashLevel);
ScreenFeedback ScaledFeedback(const Game& game);
// The camera for a shake amount 0..1 and three uniform numbers u, v, w in [0, 1).
Camera2D ShakeCamera(float shake, float u, float v, float w);
// The player ship: a dart pointing along angle (radians) with two engine strokes and a core dot.
void DrawShip(Vector2 position, float angle, float scale, Color color, Color coreColor, float alpha);
