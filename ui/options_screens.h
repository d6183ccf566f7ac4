// The options page (page 5), the keyboard controls page (page 6) and the
// photosensitivity notice (page 7). Drawing only, from the menu state and the settings.
#pragma once

struct Game;
struct MenuState;
struct Preferences;

void DrawOptionsPage(const Game& game, const Preferences& prefs, const MenuState& menu);
void DrawControlsPage(const Game& game, const Preferences& prefs, const MenuState& menu);
void DrawNoticePage(const Game& game);
