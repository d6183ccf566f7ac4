// The whole frame: the world under the shake camera, then the interface of the screen
// (HUD, banners, menus, end screens, the frame-rate overlay and the menus' pointer).
#pragma once

struct Game;

// Draws the frame; call between PostFx::BeginScene and PostFx::EndScene. Reads the game only.
void DrawFrame(const Game& game);
