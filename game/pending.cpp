// Temporary empty bodies for operations whose owners have not landed yet.
// Whoever implements one of these deletes its entry here. This file goes away
// once it is empty.

#include "game/game.h"

// net/
void NetLinkWork(Game&, float) {}
void ResetConnectedState(Game&) {}
void Game::GuestStep(float, const PlayerInput&, const MenuKeys&) {}
void Game::HostSendStep(float) {}
void Game::ClearGuestSnapshots() {}

