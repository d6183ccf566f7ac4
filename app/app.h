// App: the running program. It owns the Game (match, presentation and online play) and
// what belongs to the program alone: the command line, the automated run, the player's
// stored preferences, the pointer and the menus and their gamepad repeat, the
// post-processing chain and its choice. Start-up, the
// frame step and shutdown are its own.
#pragma once

#include "app/autotest.h"
#include "app/options.h"
#include "game/game.h"
#include "input/input.h"
#include "persist/preferences.h"
#include "platform/raylib.h"
#include "render/effects_quality.h"
#include "render/postfx.h"
#include "ui/menu.h"

struct App {
    // Opens the subsystems, loads the saved data and, for an automated run, starts it (app/startup.cpp).
    void Init(const GameOptions& opts);
    // One frame of the program (app/frame.cpp).
    void Frame();
    // Saves what changed and closes the subsystems in reverse order (app/startup.cpp).
    void Shutdown();

    Game game;
    Preferences prefs;  // options, key bindings and effects quality (persist/preferences.h)
    MenuState menu;     // the menu pages, their text entry and the SCORES page
    GameOptions options;
    AutotestState autotest;
    Vector2 mouse{};            // canvas coordinates
    bool mouseAimLatch = true;  // the keyboard-and-mouse ship aims at the pointer
    MenuKeyRepeat menuRepeat;
    PostFx postfx;
    FrameBudgetWatch frameBudget;  // the automatic quality's judge of frame times
    EffectsQuality chainQuality = kDefaultEffectsQuality;  // the setting the chain in use was chosen for
};
