// The online session.
#pragma once

#include <string>

struct NetSession {
    std::string peerName;  // the other player's name
    float netClock = 0;    // counts up by the frame time on every tick
};
