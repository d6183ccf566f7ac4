// The match: one game's rules and records, from its start to its end. It knows nothing
// of menus, effects, drawing, files or the network: its owner hands it a config, a
// seed and each step's inputs, and presents the events each step leaves in
// world.events. Same config, seed, inputs and step times give the same match.
#pragma once

#include <cstdint>
#include <string>

#include "core/modes.h"
#include "core/player_input.h"
#include "core/player_name.h"
#include "match/time_scale.h"
#include "world/world.h"

// What a match is started with.
struct MatchConfig {
    GameMode mode = GameMode::Solo;
    NetRole role = NetRole::None;  // None or Host: an online guest shows the host's match, never runs one
    int32_t slot = 0;              // the slot steered on this machine
    int32_t startStage = 1;        // clamped to 1..kMaxStage
    bool godMode = false;          // ships are never destroyed
    std::string names[2] = {SlotName(0), SlotName(1)};
};

struct Match {
    MatchConfig config;
    World world;  // the arena, the players, the level flow, the generator and the step's events
    uint16_t nextShotId = 1;  // next player-shot id; wraps from 65535 to 1, never 0
    float lastStandTimer = 0;  // seconds since no ship was left in the match
    bool over = false;          // the match has ended: the last ship is out or versus is decided
    uint8_t refusedBombs = 0;   // bit per slot: a bomb asked for this step found none to use
    TimeScale time;             // hit-stop and slow motion, from this match's events
    float worldDt = 0;          // the world time of the last StepMatchFrame, for the effects
};

// Resets the match and seeds its generator; on a host or offline the first level begins.
void StartMatch(Match& match, const MatchConfig& config, uint64_t seed);
// One world step. inputs[slot] for both slots; an online host's guest slot only runs its
// timers (its movement and fire arrive from the guest). Clears the previous step's events
// first: they stay readable until then.
void StepMatch(Match& match, float dt, const PlayerInput inputs[2]);
// One frame of real time dt (seconds, after the frame clamp): the world time step follows from
// hit-stop and slow motion, which the step's events start. Recording, watching and verifying a
// replay step the match this way, so the frame time is all a replay stores.
void StepMatchFrame(Match& match, float dt, const PlayerInput inputs[2]);
// The level bonus, phase Cleared, bullets removed, players who were out return.
void levelCleared(Match& match);
// Versus: the round's winner (0, 1, or 2 for a draw) takes the round; three rounds win.
void RoundOver(Match& match, int winner);
// Empties the arena when the match is left.
void ClearMatch(Match& match);
// The active players' scores, saturated.
int32_t TotalScore(const Match& match);
