// Temporary empty bodies for operations whose owners have not landed yet.
// Whoever implements one of these deletes its entry here. This file goes away
// once it is empty.

#include "game/game.h"

// net/
std::string Game::NetStatusText() const { return {}; }
void Game::NetTick(float) {}
void Game::HostOnlineGame(GameMode) {}
void Game::JoinOnlineGame(const std::string&) {}
void Game::CloseOnlineSession(bool) {}
void Game::LeaveOnlineMatch() {}
void Game::GuestStep(float, const PlayerInput&, const MenuKeys&) {}
void Game::HostSendStep(float) {}
void Game::ClearGuestSnapshots() {}

