// The queries over both ships.
#include "world/ships.h"

#include <cmath>

#include "core/player_name.h"
#include "core/vector_math.h"

int nearestPlayer(const Players& players, Vector2 point, float* distance) {
    int best = -1;
    float bestSq = 0;
    for (int slot = 0; slot < 2; ++slot) {
        const Player& p = players[slot];
        if (!ShipInPlay(p)) continue;
        const float d2 = wm::DistanceSq(p.pos, point);
        if (best < 0 || d2 < bestSq) {
            best = slot;
            bestSq = d2;
        }
    }
    if (distance) *distance = best < 0 ? 1e9f : std::sqrt(bestSq);
    return best;
}

std::string PlayerDisplayName(const Players& players, int slot) {
    const std::string& name = players[slot].name;
    if (!name.empty()) return name;
    return SlotName(slot);
}
