// The whole frame: the world under the shake camera, then the interface of the screen
// (HUD, banners, menus, end screens, the frame-rate overlay and the menus' pointer).
#pragma once

#include "platform/raylib.h"

struct Game;
struct MenuState;
struct Preferences;

// What a frame shows besides the Game: the menus, the program's pointer and post-processing chain.
struct FrameView {
    const Game& game;
    const MenuState& menu;
    const Preferences& prefs;
    Vector2 mouse{};            // canvas coordinates
    bool mouseAimLatch = true;  // the keyboard-and-mouse ship aims at the pointer
    bool effectsReduced = false;  // the reduced post-processing chain is in use
};

// Draws the frame; call between PostFx::BeginScene and PostFx::EndScene. Reads the game and the menus only.
void DrawFrame(const FrameView& view);
