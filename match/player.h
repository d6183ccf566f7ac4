// The players' ships: the per-step update, bombs, destruction and respawn.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include <vector>

#include "core/modes.h"
#include "core/player_input.h"
#include "core/rng.h"
#include "core/vector2.h"
#include "world/arena.h"
#include "world/enemies.h"
#include "world/ships.h"

struct Match;

// The ship's movement rule, shared by the host's step and the guest's prediction.
inline constexpr float kShipSpeed = 410.0f;    // units per second at full stick
inline constexpr float kShipResponse = 13.0f;  // per second, easing of the velocity toward the stick
inline constexpr float kShipMargin = 18.0f;    // ship centres stay this far inside the walls
inline constexpr float kFireInterval = 0.1f;   // seconds between volleys
inline constexpr float kFireSpread = 0.025f;   // radians either way, random per volley
inline constexpr float kRecoil = 9.0f;         // units per second lost against each volley

// The point nearest p where a ship's centre may be.
inline Vector2 IntoShipArea(Vector2 p) {
    return {std::clamp(p.x, kShipMargin, kArenaWidth - kShipMargin), std::clamp(p.y, kShipMargin, kArenaHeight - kShipMargin)};
}

// Velocity eases toward move x kShipSpeed.
void SteerShip(Player& p, Vector2 move, float dt);
// Position advances by the velocity and is clamped to the arena; the velocity is kept.
void MoveShip(Player& p, float dt);
// The aim follows the input's aim, else the direction of movement; true when the input aims.
bool AimShip(Player& p, const PlayerInput& input);
// A volley's direction: the input's aim when it aims, else the ship's, turned by a random
// spread drawn from rng.
Vector2 VolleyDirection(const Player& p, const PlayerInput& input, bool aiming, Rng& rng);

// Where the guest's prediction differs from the host's step of the same ship.
struct ShipStepRules {
    bool canFire = true;  // the level is not cleared
    // The black holes that pull the ship inside its step: the guest's shown ones. Null on the
    // host, whose holes pull in the enemies' step.
    const std::vector<Enemy>* pullingHoles = nullptr;
};

// One step of an alive ship, the host's and the guest's prediction alike: fire cooldown,
// steering, the pull of rules.pullingHoles, movement, aim and, when a volley goes, fire(dir)
// with the ship still at its velocity before the recoil. Spread draws from rng.
template <typename Fire>
void StepShip(Player& p, const PlayerInput& input, float dt, Rng& rng, const ShipStepRules& rules, Fire&& fire) {
    p.fireCooldown -= dt;
    SteerShip(p, input.move, dt);
    if (rules.pullingHoles) PullShipIntoHoles(p, *rules.pullingHoles, dt);
    MoveShip(p, dt);
    const bool aiming = AimShip(p, input);
    if (!(input.fire && p.fireCooldown <= 0 && rules.canFire)) return;
    p.fireCooldown = kFireInterval;
    const Vector2 d = VolleyDirection(p, input, aiming, rng);
    fire(d);
    p.vel.x -= d.x * kRecoil;
    p.vel.y -= d.y * kRecoil;
}

// One step of a ship steered on this machine: respawn countdown, movement, aim, fire.
void PlayerStep(Match& match, int slot, float dt, const PlayerInput& input);
// Detonates a bomb if the ship has one, is alive and the level is not cleared; else marks the
// slot in match.refusedBombs (its owner clicks for a local ship).
void UseBomb(Match& match, int slot);
// A hit. killer is the rival slot for a versus hit, -1 otherwise. No effect with the god option.
void DestroyPlayer(Match& match, int slot, int killer);
void RespawnPlayer(Match& match, int slot);
// Between levels: every active slot that is out comes back with one life.
void ReturnOutPlayers(Match& match);
// The safest of a fixed grid of 45 points for the slot.
Vector2 ChooseSpawnPoint(const Match& match, int slot);
// Where a slot's ship starts a match.
Vector2 MatchStartPosition(GameMode mode, int slot);
// Resets a slot to the start-of-match values: the match's and the guest view's ships alike.
void ResetPlayerForMatch(Player& p, int slot, GameMode mode, const std::string& name);
