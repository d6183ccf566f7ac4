// Starting a match, the order of one world step, level clears and versus rounds.
#include "match/match.h"

#include <algorithm>

#include "core/vector_math.h"
#include "match/player.h"
#include "match/scoring.h"
#include "match/shots.h"

namespace {

// Seconds with no ship left in the match, outside versus, before match.over is set; lastStandTimer
// restarts at 0 whenever any ship is back in.
constexpr float kLastStandDelay = 2.2f;
// The phaseTimer a versus round's end sets; it is longer than the 3.2 seconds of a level clear.
constexpr float kRoundPause = 3.6f;
// Round wins that decide versus: the third round a slot takes sets matchWinner to that slot.
constexpr int kRoundsToWin = 3;

// Erases every item whose alive is false and keeps the others in order. The passes of a step only
// mark items dead, so their references and indices stay valid until this runs at the end of
// StepMatch.
template <typename T>
void RemoveDead(std::vector<T>& items) {
    std::erase_if(items, [](const T& item) { return !item.alive; });
}

}  // namespace

void StartMatch(Match& match, const MatchConfig& config, uint64_t seed) {
    match.config = config;
    World& world = match.world;
    // The generator is seeded before levelSeed is drawn from it, so levelSeed depends on the seed
    // alone.
    world.rng.seed(seed);
    world.mode = config.mode;
    // A host steers config.slot and runs only the timers of the other slot, which its guest
    // steers; e.g. a host in slot 0 gets remoteSlot 1. Offline it is -1, so both slots run
    // PlayerStep.
    world.remoteSlot = config.role == NetRole::Host ? 1 - config.slot : -1;
    // OR with 1 keeps levelSeed odd and never 0.
    world.levelSeed = world.rng.next() | 1ull;
    world.events.clear();
    match.over = false;
    match.refusedBombs = 0;
    match.time = TimeScale{};
    match.worldDt = 0;
    // Offline a match follows from its config, seed and inputs alone, so its replay plays again;
    // online the ids run on across restarts, so a late snapshot of the last match never names
    // one of this match's enemies or shots.
    if (config.role == NetRole::None) {
        match.nextShotId = 1;
        world.state.nextEnemyId = 1;
    }

    // Both slots are reset even in Solo, where ResetPlayerForMatch leaves slot 1 inactive and not
    // alive.
    for (int slot = 0; slot < 2; ++slot) ResetPlayerForMatch(world.players[slot], slot, config.mode, config.names[slot]);

    world.enemies.clear();
    world.spawnBuffer.clear();
    world.shots.clear();
    world.bullets.clear();
    world.markers.clear();
    world.boss = Boss{};
    world.roundWinner = -1;
    world.matchWinner = -1;
    match.lastStandTimer = 0;

    // A startStage of 0 starts stage 1; one above kMaxStage starts kMaxStage.
    startLevel(world, std::clamp(config.startStage, 1, kMaxStage));
}

void StepMatch(Match& match, float dt, const PlayerInput inputs[2]) {
    World& world = match.world;
    world.events.clear();
    match.refusedBombs = 0;

    // Level flow runs first. A clear found here sets phase Cleared before the ships step, so in
    // this same step PlayerStep forbids fire and UseBomb refuses bombs.
    const LevelFlowOutcome flow = updateLevelFlow(world, dt);
    if (flow == LevelFlowOutcome::MatchOver) match.over = true;
    if (flow == LevelFlowOutcome::Cleared) levelCleared(match);

    for (int slot = 0; slot < 2; ++slot) {
        Player& p = world.players[slot];
        if (!p.active) continue;
        if (slot != world.remoteSlot) {
            PlayerStep(match, slot, dt, inputs[slot]);
            if (inputs[slot].bomb) UseBomb(match, slot);
        } else {
            // The guest's ship: movement and fire arrive from the guest; only timers run here.
            p.invulnerable = std::max(0.0f, p.invulnerable - dt);
            // The same respawn countdown PlayerStep runs for a dead ship; an out ship has
            // respawnTimer 0 and waits.
            if (!p.alive && !p.out && p.respawnTimer > 0) {
                p.respawnTimer -= dt;
                if (p.respawnTimer <= 0) RespawnPlayer(match, slot);
            }
        }
    }

    updateSpawnMarkers(world, dt);
    updateEnemies(world, dt);
    const BossOutcome bossOutcome = updateBoss(world, dt);
    // Both flags may be set in one step. levelCleared sets phase Cleared, so a RoundOver after it
    // returns at its guard and changes nothing.
    if (bossOutcome.levelCleared) levelCleared(match);
    if (bossOutcome.roundOver) RoundOver(match, bossOutcome.winner);
    updatePlayerShots(match, dt);
    updateEnemyBullets(match, dt);
    ResolveCollisions(match);

    // The dead are removed only after every pass, including the collision pass, which walks shots
    // by index.
    mergeSpawnBuffer(world);
    RemoveDead(world.enemies);
    RemoveDead(world.shots);
    RemoveDead(world.bullets);

    world.state.bossHitCooldown = std::max(0.0f, world.state.bossHitCooldown - dt);

    // Outside versus, e.g. at 1/60 s per step, about 133 steps with no ship in the match end it.
    if (world.mode != GameMode::Versus) {
        bool anyIn = false;
        for (const Player& p : world.players) anyIn |= StillInMatch(p);
        if (anyIn) {
            match.lastStandTimer = 0;
        } else {
            match.lastStandTimer += dt;
            if (match.lastStandTimer > kLastStandDelay) match.over = true;
        }
    } else if (world.levelPhase != LevelPhase::Cleared) {
        if (world.players[0].out) {
            RoundOver(match, world.players[1].out ? 2 : 1);
        } else if (world.players[1].out) {
            RoundOver(match, 0);
        }
    }
}

void StepMatchFrame(Match& match, float dt, const PlayerInput inputs[2]) {
    const bool online = match.config.role != NetRole::None;
    // Real time becomes world time before the step, so effects the step's events start change
    // later frames only. worldDt is kept for the effects.
    match.worldDt = AdvanceTimeScale(match.time, dt, online);
    StepMatch(match, match.worldDt, inputs);
    StartTimeEffects(match.time, match.world.events, match.config.mode, online);
}

void levelCleared(Match& match) {
    World& world = match.world;
    const bool boss = IsBossLevel(world.level);
    world.levelPhase = LevelPhase::Cleared;
    world.phaseTimer = 3.2f;
    // Example: a boss level with bossPlan.number 2 pays 10000, stage 3 pays 3000. Only ships still
    // in the match get it, and AddScore pays nothing in versus.
    const int32_t bonus = boss ? world.state.bossPlan.number * 5000 : world.plan.stage * 1000;
    for (int slot = 0; slot < 2; ++slot) {
        const Player& p = world.players[slot];
        if (StillInMatch(p)) AddScore(match, slot, bonus, wm::Sub(p.pos, {0, 40}));
    }
    world.bullets.clear();
    GameEvent e;
    e.op = EventOp::LevelCleared;
    e.type = boss ? 1 : 0;
    emitEvent(world, e);
    // Runs after the LevelCleared event, so each returning ship's PlayerSpawned and PlayerReturned
    // follow it in world.events.
    ReturnOutPlayers(match);
}

void RoundOver(Match& match, int winner) {
    World& world = match.world;
    // Only the first end of a round counts, and none while the phase is Cleared. A draw (2) gives
    // no slot a win.
    if (world.roundWinner >= 0 || world.levelPhase == LevelPhase::Cleared) return;
    world.roundWinner = winner;
    if (winner == 0 || winner == 1) {
        world.players[winner].roundWins += 1;
        if (world.players[winner].roundWins >= kRoundsToWin) world.matchWinner = winner;
    }
    world.levelPhase = LevelPhase::Cleared;
    world.phaseTimer = kRoundPause;
    world.bullets.clear();
    GameEvent e;
    e.op = EventOp::RoundOver;
    e.type = static_cast<uint8_t>(winner);
    emitEvent(world, e);
}

// Scores, lives and config stay; only the arena is emptied and both ships marked not alive.
void ClearMatch(Match& match) {
    World& world = match.world;
    world.enemies.clear();
    world.shots.clear();
    world.bullets.clear();
    world.markers.clear();
    world.boss = Boss{};
    world.players[0].alive = false;
    world.players[1].alive = false;
}

int32_t TotalScore(const Match& match) { return TotalScore(match.world.players); }
