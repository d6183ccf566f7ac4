// The queries over both ships.
#include "world/ships.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/player_name.h"
#include "core/vector_math.h"

void PullShipIntoHole(Player& p, Vector2 hole, float dt) {
    const Vector2 to = wm::Sub(hole, p.pos);
    const float d = wm::Length(to);
    // The pull grows as the ship nears the hole: dividing by d makes "to" a unit vector, so at d =
    // 100 the velocity gains 95000 / 200 = 475 units per second times dt.
    if (d > 1 && d < 400) p.vel = wm::Add(p.vel, wm::Scale(to, 95000.0f / (100.0f + d) * dt / d));
}

bool ShotHitsShip(Vector2 shot, const Player& ship) {
    // 225 is 15 squared, so the distance is compared without a square root.
    return ship.alive && ship.invulnerable <= 0 && wm::DistanceSq(shot, ship.pos) < 225.0f;
}

int nearestPlayer(const Players& players, Vector2 point, float* distance) {
    int best = -1;
    float bestSq = 0;
    for (int slot = 0; slot < 2; ++slot) {
        const Player& p = players[slot];
        if (!ShipInPlay(p)) continue;
        const float d2 = wm::DistanceSq(p.pos, point);
        // The strict "<" keeps the earlier slot on equal distances.
        if (best < 0 || d2 < bestSq) {
            best = slot;
            bestSq = d2;
        }
    }
    // Only the winner's distance takes a square root.
    if (distance) *distance = best < 0 ? 1e9f : std::sqrt(bestSq);
    return best;
}

std::string PlayerDisplayName(const Players& players, int slot) {
    const std::string& name = players[slot].name;
    if (!name.empty()) return name;
    return SlotName(slot);
}

int32_t TotalScore(const Players& players) {
    // Summing in 64 bits keeps two large scores from overflowing before the clamp.
    int64_t total = 0;
    for (const Player& p : players) {
        if (p.active) total += p.score;
    }
    return static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX));
}
