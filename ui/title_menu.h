// The title menu (menu page 0): the hue-cycling name, the six items with the
// context line of the selected one, the control help, over a ring of polygons.
#pragma once

#include "platform/raylib.h"

struct Game;
struct MenuState;
struct Preferences;

// One centred menu line at canvas y. Selected lines pulse larger between two
// breathing arrows; unselected ones are muted (color is used only when selected).
void DrawMenuItem(const char* text, float y, bool selected, float clock, Color color);
// The same centred on canvas x.
void DrawMenuItemAt(const char* text, float x, float y, bool selected, float clock, Color color);
// The colour of a selected menu line: whitened, its alpha pulsing with the clock.
Color SelectedItemColor(Color color, float clock);
void DrawTitleMenu(const Game& game, const Preferences& prefs, const MenuState& menu);
