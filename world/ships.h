// The players' ships as the world sees them: the record the rules step, aim at and hit,
// and the queries over both slots. Their behaviour (steering, fire, bombs, respawn) is
// the match's, in match/player.h.
#pragma once

#include <cstdint>
#include <string>

#include "core/vector2.h"

struct Player {
    Vector2 pos{};              // ship centre, kept inside [18, 1262] x [18, 702]
    Vector2 vel{};              // units per second
    Vector2 aim{1, 0};          // last aiming direction (unit, or zero)
    float fireCooldown = 0;     // seconds to the next volley; may go negative
    float invulnerable = 0;     // seconds; the ship cannot be hit while positive
    bool alive = false;
    bool active = false;        // the slot takes part in the match
    bool out = false;           // all lives lost; no respawn until a level clear
    float respawnTimer = 0;
    int32_t lives = 3;          // including the current ship, at most 6
    int32_t bombs = 3;
    int32_t multiplier = 1;     // 1..30
    int32_t chainKills = 0;     // kills since the ship was last destroyed
    int32_t nextLifeIndex = 0;  // next extra-life threshold, 0..8
    int32_t score = 0;
    int32_t roundWins = 0;
    int32_t spawnCount = 0;     // +1 at every match start, versus round start and respawn
    std::string name;
};

// Both slots, indexed by slot.
using Players = Player[2];

// Active and alive: the ship acts, is hit and draws enemies.
inline bool ShipInPlay(const Player& p) { return p.active && p.alive; }
// Active and not out: alive, or waiting to respawn.
inline bool StillInMatch(const Player& p) { return p.active && !p.out; }
// Some ship is in play.
inline bool AnyShipInPlay(const Players& players) { return ShipInPlay(players[0]) || ShipInPlay(players[1]); }
// A black hole at hole pulls the ship's velocity toward it over dt seconds, from 1 to 400 units
// away. The host's enemy step and the guest's prediction both pull with it.
void PullShipIntoHole(Player& p, Vector2 hole, float dt);
// A player shot at shot stops at this ship (a versus rival): alive, not invulnerable, within 15.
bool ShotHitsShip(Vector2 shot, const Player& ship);
// The active, alive ship nearest to point (slot 0 wins ties), or -1 with distance 1e9.
int nearestPlayer(const Players& players, Vector2 point, float* distance = nullptr);
// The active players' scores, saturated.
int32_t TotalScore(const Players& players);
// The slot's name, or "P1" / "P2" when it is empty.
std::string PlayerDisplayName(const Players& players, int slot);
