// The Menu screen's frame and what the App does for the menu pages: starting matches,
// hosting and joining, watching replays, storing the name, changing options and keys.
#pragma once

#include "ui/menu_request.h"

struct Game;
struct MenuState;
struct Preferences;
struct MenuKeys;
struct MenuRawInput;

// One frame of the Menu screen: the run ticket of a selected SOLO or CO-OP fetched, the page's
// step with its request carried out, the floating texts aged. A page the Game asks for is
// shown by the caller afterwards (ApplyMenuReturn). dt in seconds.
void RunMenuScreen(Game& game, Preferences& prefs, MenuState& menu, float dt, const MenuKeys& keys,
                   const MenuRawInput& raw);
// Carries out what a menu page asked for.
void CarryOutMenuRequest(Game& game, Preferences& prefs, MenuState& menu, MenuRequest request);
