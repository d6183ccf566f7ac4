// The players' ships: the per-step update, bombs, destruction, respawn and the
// nearest-player query used by enemies and bosses.
#pragma once

#include <cstdint>
#include <string>

#include "platform/raylib.h"
#include "world/arena.h"

struct Game;
struct PlayerInput;

struct Player {
    Vector2 pos{};              // ship centre, kept inside [18, 1262] x [18, 702]
    Vector2 vel{};              // units per second
    Vector2 aim{1, 0};          // last aiming direction (unit, or zero)
    float fireCooldown = 0;     // seconds to the next volley; may go negative
    float invulnerable = 0;     // seconds; the ship cannot be hit while positive
    float thrusterEmission = 0; // thruster particles owed to the effects; one is emitted per whole unit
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

// The ship's movement rule, shared by the host's step and the guest's prediction.
inline constexpr float kShipSpeed = 410.0f;    // units per second at full stick
inline constexpr float kShipResponse = 13.0f;  // per second, easing of the velocity toward the stick
inline constexpr float kShipMargin = 18.0f;    // ship centres stay this far inside the walls
inline constexpr float kFireInterval = 0.1f;   // seconds between volleys
inline constexpr float kFireSpread = 0.025f;   // radians either way, random per volley
inline constexpr float kRecoil = 9.0f;         // units per second lost against each volley

// Velocity eases toward move x kShipSpeed.
void SteerShip(Player& p, Vector2 move, float dt);
// Position advances by the velocity and is clamped to the arena; the velocity is kept.
void MoveShip(Player& p, float dt);
// The aim follows the input's aim, else the direction of movement; true when the input aims.
bool AimShip(Player& p, const PlayerInput& input);
// A volley's direction: the input's aim when it aims, else the ship's, turned by a random
// spread drawn from the shared generator.
Vector2 VolleyDirection(const Player& p, const PlayerInput& input, bool aiming);

// One step of a ship steered on this machine: respawn countdown, movement, aim, fire.
void PlayerStep(Game& game, int slot, float dt, const PlayerInput& input);
// Detonates a bomb if the ship has one, is alive and the level is not cleared; else a click.
void UseBomb(Game& game, int slot);
// A hit. killer is the rival slot for a versus hit, -1 otherwise. No effect with the god option.
void DestroyPlayer(Game& game, int slot, int killer);
void RespawnPlayer(Game& game, int slot);
// Between levels: every active slot that is out comes back with one life.
void ReturnOutPlayers(Game& game);
// The safest of a fixed grid of 45 points for the slot.
Vector2 ChooseSpawnPoint(const Game& game, int slot);
// Active and alive: the ship acts, is hit and draws enemies.
inline bool ShipInPlay(const Player& p) { return p.active && p.alive; }
// Active and not out: alive, or waiting to respawn.
inline bool StillInMatch(const Player& p) { return p.active && !p.out; }
// Some ship is in play.
bool AnyShipInPlay(const Game& game);
// The active, alive ship nearest to point (slot 0 wins ties), or -1 with distance 1e9.
int nearestPlayer(const Game& game, Vector2 point, float* distance = nullptr);
Color PlayerColor(int slot);
Color PlayerCoreColor(int slot);
// The slot's name, or "P1" / "P2" when it is empty.
std::string PlayerDisplayName(const Game& game, int slot);
// Resets a slot to the start-of-match values (Game::StartGame).
void ResetPlayerForMatch(Game& game, int slot, bool active, Vector2 pos, const std::string& name);
