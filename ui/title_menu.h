// The title menu (menu page 0): the hue-cycling name, the five items with the
// context line of the selected one, the control help, over a ring of polygons.
#pragma once

#include "platform/raylib.h"

struct Game;

// One centred menu line at canvas y. Selected lines pulse larger between two
// breathing arrows; unselected ones are muted (color is used only when selected).
void DrawMenuItem(const char* text, float y, bool selected, float clock, Color color);
void DrawTitleMenu(const Game& game);
