// The online pages of the menu: the online menu with the name and code fields
// and the live list of open games (page 1); the hosting, joining and message
// screens (pages 2, 3, 4). Drawing only, from the menu state and the session.
#pragma once

struct Game;
struct MenuState;

void DrawOnlineMenu(const Game& game, const MenuState& menu);
void DrawOnlineStatusScreen(const Game& game, const MenuState& menu);
