// The online session.
#pragma once

#include <cstdint>
#include <string>

#include "game/modes.h"

struct NetSession {
    std::string peerName;  // the other player's name
    float netClock = 0;    // counts up by the frame time on every tick
    std::string gameCode;  // from "create", or typed by the guest; shown on the hosting page
    GameMode onlineMode = GameMode::Coop;  // Coop or Versus
    float sinceHeard = 0;    // seconds since the peer was last heard (HUD ping line)
    float smoothedRtt = 0;   // measured round-trip time in seconds (HUD ping line)
};
