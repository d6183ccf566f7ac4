// Generated levels and the level flow.
//
// Index: name tables, generators (generateLevel, generateBoss, pickEnemyKind,
// modifierLabel), startLevel and the level flow, wave release, formations,
// levelCleared.

#include "world/level.h"

#include <algorithm>
#include <cmath>

#include "core/rng.h"
#include "world/arena.h"
#include "world/boss.h"
#include "world/world.h"
#include "core/vector_math.h"

namespace {

constexpr const char* kAdjectives[20] = {
    "LUMI",   "CRIMSON", "VOID",    "PRISM",  "STATIC",   "SOLAR",     "GHOST", "IRON",    "VIOLET", "BROKEN",
    "SILENT", "HOLLOW",  "BURNING", "FROZEN", "ELECTRIC", "SHATTERED", "DEEP",  "TWISTED", "PALE",   "RADIANT",
};
constexpr const char* kNouns[20] = {
    "GRID",  "NEBULA", "VORTEX", "HIVE",  "CIRCUIT", "LATTICE", "SPIRAL",  "CORE",    "MAZE",   "STORM",
    "DRIFT", "SIGNAL", "ORBIT",  "PULSE", "FIELD",   "ABYSS",   "CASCADE", "HORIZON", "ENGINE", "GARDEN",
};
// Entry i is the label of modifier bit i; modifierLabel walks bits 0 to 4.
constexpr const char* kModifierLabels[5] = {"FAST ENEMIES", "ARMORED", "SWARM", "GUNNERS", "BLACK HOLES"};

struct BossKindInfo {
    const char* name;
    float hp;
    float hue;
};
// Name, base hit points and hue of each boss kind; generateBoss picks one by (number - 1) mod 3.
constexpr BossKindInfo kBossKinds[3] = {{"HEXACORE", 240, 18}, {"SERPENT", 190, 160}, {"TWIN PRISMS", 280, 290}};

// The splitmix64 finaliser: spreads neighbouring seeds over the whole state.
uint64_t SplitMix64(uint64_t x) {
    // The mix is a pure function of its input, so the same level seed and stage always give the
    // same generator state.
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

int SlotsInUse(World& world) {
    const int n = (world.players[0].active ? 1 : 0) + (world.players[1].active ? 1 : 0);
    // Only the active flag counts, and the result is at least 1, so generators always size for one
    // player or more.
    return std::max(1, n);
}

// Spawn markers stay this far inside the walls.
constexpr float kMarkerMargin = 40.0f;

void AddMarker(World& world, float delay, EnemyKind kind, Vector2 pos) {
    // Markers are pulled into the 40-unit margin: a ring of radius 300 around a ship at x = 100
    // puts its left markers at x = 40.
    pos.x = wm::Clamp(pos.x, kMarkerMargin, kArenaWidth - kMarkerMargin);
    pos.y = wm::Clamp(pos.y, kMarkerMargin, kArenaHeight - kMarkerMargin);
    world.markers.push_back({delay, kind, pos});
}

// A point at a random direction from centre, spread over a disc of the given radius.
Vector2 DiscPoint(Rng& rng, Vector2 centre, float radius) {
    const float a = rng.uniform() * wm::kTau;
    // The square root spreads the points evenly over the disc's area; without it they would crowd
    // the centre.
    const float len = std::sqrt(rng.uniform()) * radius;
    return wm::Add(centre, wm::Scale(wm::Dir(a), len));
}

void ResetVersusRound(World& world) {
    ClearArena(world);
    const Vector2 starts[2] = {{320, 360}, {960, 360}};
    for (int slot = 0; slot < 2; ++slot) {
        Player& p = world.players[slot];
        p.pos = starts[slot];
        p.aim = StartAim(slot);
        p.alive = true;
        p.out = false;
        p.vel = {0, 0};
        p.respawnTimer = 0;
        // Each ship gets 2.6 s of invulnerability, three lives and the versus bomb count.
        p.invulnerable = 2.6f;
        p.lives = 3;
        p.bombs = kVersusBombs;
        p.spawnCount += 1;
    }
    // Spawn events go out only after both ships are placed.
    for (int slot = 0; slot < 2; ++slot) {
        emitEvent(world, EventOp::PlayerSpawned, world.players[slot].pos, static_cast<uint8_t>(slot));
    }
}

}  // namespace

void ClearArena(World& world) {
    // Markers are not cleared here; startLevel clears them itself.
    world.enemies.clear();
    world.spawnBuffer.clear();
    world.shots.clear();
    world.bullets.clear();
    world.boss = Boss{};
}

// ---- Generators -------------------------------------------------------------

EnemyKind pickEnemyKind(Rng& rng, int32_t s, uint8_t modifiers) {
    struct Entry {
        EnemyKind kind;
        float weight;
    };
    Entry table[6];
    int n = 0;
    // The Gunners modifier both unlocks gunners at stage index 0 and raises their weight from 12
    // to 30.
    const bool gunners = (modifiers & kModGunners) != 0;
    table[n++] = {EnemyKind::Wanderer, 40};
    table[n++] = {EnemyKind::Chaser, 34};
    if (s >= 1) table[n++] = {EnemyKind::Dodger, 22};
    if (s >= 2) table[n++] = {EnemyKind::Splitter, 16};
    if (s >= 3 || gunners) table[n++] = {EnemyKind::Gunner, gunners ? 30.0f : 12.0f};
    if (s >= 4) table[n++] = {EnemyKind::Dasher, 14};
    float sum = 0;
    for (int i = 0; i < n; ++i) sum += table[i].weight;
    // Weighted pick: at stage index 0 with no modifiers the weights 40 and 34 sum to 74; a draw of
    // 0.5 gives r = 37, a Wanderer, while a draw of 0.6 gives 44.4, which passes the 40 and lands
    // on the Chaser.
    float r = rng.uniform() * sum;
    for (int i = 0; i < n; ++i) {
        if (r < table[i].weight) return table[i].kind;
        r -= table[i].weight;
    }
    // Reached only if rounding leaves r at or above the total weight.
    return EnemyKind::Wanderer;
}

std::string modifierLabel(uint8_t modifiers) {
    std::string out;
    for (int bit = 0; bit < 5; ++bit) {
        // Bits above 4 are ignored, and no bits give an empty string.
        if (!(modifiers & (1u << bit))) continue;
        if (!out.empty()) out += "  ";
        out += kModifierLabels[bit];
    }
    return out;
}

namespace {

// The count and interval of a wave of its formation and kind; b is the wave's
// rounded base size.
void SizeWave(WaveSpec& w, int32_t b) {
    if (w.formation == Formation::Spiral) {
        // Spiral waves have at least 10 members: b = 9 gives l = 13, so 13 of most kinds, 6
        // dashers or 4 gunners.
        const int32_t l = std::max(b + 4, 10);
        if (w.kind == EnemyKind::Gunner) {
            w.count = b > 7 ? l / 3 : 3;
        } else if (w.kind == EnemyKind::Dasher) {
            w.count = l / 2;
        } else {
            w.count = l;
        }
        w.interval = 0.09f;
    } else {
        switch (w.formation) {
            case Formation::Ring:
                w.count = std::max(b + 2, 8);
                w.interval = 0.02f;
                break;
            case Formation::Corners:
                // Corner counts are multiples of four so each corner gets the same number: b = 9
                // gives 12.
                w.count = std::max((b / 4) * 4 + 4, 8);
                w.interval = 0.06f;
                break;
            case Formation::Wall:
                w.count = std::max(b, 6);
                w.interval = 0.07f;
                break;
            case Formation::Cluster:
                w.count = std::max(b + 3, 8);
                w.interval = 0.03f;
                break;
            case Formation::Swarm:
                w.count = std::max(b, 8);
                w.interval = 0.22f;
                break;
            default:
                w.count = b;
                w.interval = 0.12f;
                break;
        }
        // Gunner and dasher waves are cut down: a count of 12 gives 4 gunners, 10 gives 5 dashers,
        // and smaller counts give 3 gunners or 4 dashers.
        if (w.kind == EnemyKind::Gunner) w.count = w.count > 11 ? w.count / 3 : 3;
        if (w.kind == EnemyKind::Dasher) w.count = w.count > 9 ? w.count / 2 : 4;
    }
}

// The level's name (noun drawn before adjective) and hue.
void NameLevel(Rng& rng, LevelPlan& plan) {
    // The order of draws fixes which name a seed produces; changing it renames every level.
    const char* noun = kNouns[rng.next() % 20];
    const char* adjective = kAdjectives[rng.next() % 20];
    plan.name = std::string(adjective) + " " + noun;
    plan.hue = rng.uniform() * 360.0f;
    // The uniform draw can round up to 1.0; keep the hue inside [0, 360).
    if (plan.hue >= 360.0f) plan.hue -= 360.0f;
}

// Up to two chances of a random modifier bit, from s = 2 and from s = 8.
uint8_t DrawModifiers(Rng& rng, int32_t s) {
    uint8_t mods = 0;
    if (s > 1) {
        // The first chance starts at stage index 2: 0.43 there, rising by 0.04 a stage to at most
        // 0.8; the bit is drawn only when the chance succeeds.
        const float p = std::min(0.8f, 0.35f + 0.04f * static_cast<float>(s));
        if (p > rng.uniform()) mods |= static_cast<uint8_t>(1u << (rng.next() % 5));
    }
    if (s > 7) {
        // The second chance, from stage index 8, starts at 0.49; it may pick the same bit again,
        // leaving a single modifier.
        const float p = std::min(0.6f, 0.25f + 0.03f * static_cast<float>(s));
        if (p > rng.uniform()) mods |= static_cast<uint8_t>(1u << (rng.next() % 5));
    }
    return mods;
}

// Speed, fire and hit-point multipliers of stage s + 1 with its modifiers.
void SetDifficulty(LevelPlan& plan, int32_t s, uint8_t mods) {
    // Stage index 10 gives 1.35, the cap 1.6 is reached at index 18, and Fast Enemies adds 0.22 on
    // top of the cap.
    plan.speedMul = std::min(1.6f, 1.0f + 0.035f * static_cast<float>(s)) + ((mods & kModFastEnemies) ? 0.22f : 0.0f);
    plan.fireMul = std::min(2.4f, 1.0f + 0.07f * static_cast<float>(s));
    // Armored adds one hit point, and the stage adds one from index 12 and two from index 24.
    plan.hpBonus = ((mods & kModArmored) ? 1 : 0) + (s <= 11 ? 0 : (s <= 23 ? 1 : 2));
}

// A wave's kinds, formation and count; base is its rounded size before the
// formation, and the last wave is a ring or corners, 30% larger.
WaveSpec MakeWave(Rng& rng, int32_t s, uint8_t mods, int32_t base, bool last) {
    WaveSpec w;
    w.kind = pickEnemyKind(rng, s, mods);
    uint64_t choices = 3;
    if (s >= 1) {
        // From stage index 1, 45% of waves swap every second, third or fourth member for a second
        // kind, which may equal the first.
        if (rng.uniform() < 0.45f) {
            w.altKind = pickEnemyKind(rng, s, mods);
            w.altEvery = static_cast<int32_t>(rng.next() % 3) + 2;
        }
        // The number of formations to choose from grows with the stage: 3 at index 0, then 4, 5, 6
        // for indices 3 and 4, and 7 after.
        choices = s == 1 ? 4 : (s == 2 ? 5 : (s <= 4 ? 6 : 7));
    }

    int32_t formation;
    if (last) {
        rng.next();  // the formation draw of ordinary waves, unused here
        formation = rng.uniform() < 0.5f ? 1 : 2;
    } else {
        formation = static_cast<int32_t>(rng.next() % choices);
    }
    w.formation = static_cast<Formation>(formation);
    SizeWave(w, base);
    // The 30% is truncated: a count of 12 becomes 15.
    if (last) w.count = static_cast<int32_t>(static_cast<float>(w.count) * 1.3f);
    return w;
}

// Black-hole waves inserted at random places after the first wave.
void InsertBlackHoleWaves(Rng& rng, LevelPlan& plan, int32_t s, uint8_t mods, float f) {
    // No holes up to stage index 4, one up to 13, two after; the Black Holes modifier makes it two
    // early on, or one more later.
    int holes = s <= 4 ? 0 : (s <= 13 ? 1 : 2);
    if (mods & kModBlackHoles) holes = s <= 4 ? 2 : holes + 1;
    for (int h = 0; h < holes; ++h) {
        WaveSpec w;
        w.formation = Formation::BlackHole;
        w.kind = EnemyKind::BlackHole;
        w.altKind = EnemyKind::Chaser;
        w.altEvery = 0;
        // Each hole comes with a ring of chasers: 6 at f = 1, and never fewer than 4.
        w.count = std::max(4, static_cast<int32_t>(f * 6.0f));
        w.interval = 0.15f;
        const uint64_t n = plan.waves.size();
        // The insertion index lies in [1, n - 1], so a hole wave never comes first and never
        // displaces the final ring or corners wave from last place.
        const uint64_t at = rng.next() % (n - 1) + 1;
        plan.waves.insert(plan.waves.begin() + static_cast<std::ptrdiff_t>(at), w);
    }
}

}  // namespace

LevelPlan generateLevel(int32_t stage, uint64_t seed, int players, bool versus) {
    const int32_t s = stage - 1;
    Rng rng;
    // Each stage gets its own stream from the level seed, so the same seed and stage always
    // produce the same plan.
    rng.seed(SplitMix64(seed + static_cast<uint64_t>(static_cast<int64_t>(stage) + 1) * 0x9E3779B97F4A7C15ull));

    LevelPlan plan;
    plan.stage = stage;
    NameLevel(rng, plan);
    const uint8_t mods = DrawModifiers(rng, s);
    plan.modifiers = mods;
    const bool swarm = (mods & kModSwarm) != 0;
    SetDifficulty(plan, s, mods);

    // Wave sizes scale with players and the Swarm modifier, and versus shrinks them to 55%.
    float f = players >= 2 ? (swarm ? 2.1f : 1.5f) : (swarm ? 1.4f : 1.0f);
    if (versus) f *= 0.55f;

    // Stage index 4 gives 7 waves, the cap is 12, and Swarm adds one more.
    const int32_t waveCount = std::min(5 + s / 2, 12) + (swarm ? 1 : 0);
    for (int32_t i = 0; i < waveCount; ++i) {
        const float raw = std::min(28.0f, 6.0f + 1.1f * static_cast<float>(s) + 0.6f * static_cast<float>(i));
        // Size grows with stage and with wave position, capped at 28 before scaling: stage index
        // 4, wave 3 and f = 1.5 give 12.2 × 1.5 = 18.3, rounded to 18.
        const int32_t base = static_cast<int32_t>(std::roundf(raw * f));
        plan.waves.push_back(MakeWave(rng, s, mods, base, i == waveCount - 1));
    }
    // Hole waves are drawn after all ordinary waves, so adding them leaves the ordinary waves'
    // draws unchanged.
    InsertBlackHoleWaves(rng, plan, s, mods, f);
    return plan;
}

BossPlan generateBoss(int32_t number, int players) {
    const int32_t m = number - 1;
    // The double modulo keeps the kind in 0 to 2 even when number is below 1.
    const int kind = ((m % 3) + 3) % 3;
    // Each boss number adds 42% of the base hit points.
    const float g = 1.0f + 0.42f * static_cast<float>(m);
    const float e = players >= 2 ? 1.65f : 1.0f;
    const BossKindInfo& info = kBossKinds[kind];
    BossPlan plan;
    plan.kind = static_cast<uint8_t>(kind);
    plan.number = number;
    plan.planNumber = number;
    // Products in float, left to right, then truncated: the first two-player
    // HEXACORE has exactly 396 hit points this way.
    const float hp = info.hp * g * e;
    plan.hp = static_cast<int32_t>(hp);
    plan.hue = info.hue;
    plan.name = info.name;
    // From the fourth boss on, the name gets a mark: number 4 is MK2, number 7 is MK3.
    if (number > 3) plan.name += " MK" + std::to_string(m / 3 + 1);
    return plan;
}

// ---- startLevel and the level flow -----------------------------------------

void startLevel(World& world, int32_t n) {
    WorldState& w = world.state;
    world.level = n;
    world.levelPhase = LevelPhase::Intro;
    world.phaseElapsed = 0;
    w.waveIndex = 0;
    w.waveElapsed = 0;
    w.lastWaveCount = 0;
    w.waveCycles = 0;
    world.roundWinner = -1;
    w.lastBossHitter = -1;
    w.bossHitCooldown = 0;
    world.markers.clear();
    // A new level never carries a boss over (one can still be alive when a
    // versus round ends by the players' lives).
    world.boss = Boss{};

    const bool versus = world.mode == GameMode::Versus;
    // A boss level's plan carries only stage, name and hue, with no waves; the boss itself appears
    // when the intro ends.
    if (IsBossLevel(n)) {
        w.bossPlan = generateBoss(BossNumberOfLevel(n), SlotsInUse(world));
        LevelPlan plan;
        plan.stage = StageOfLevel(n);
        plan.name = w.bossPlan.name;
        plan.hue = 230;
        world.plan = std::move(plan);
        world.phaseTimer = 3.4f;
        GameEvent e;
        e.op = EventOp::BossLevelStart;
        emitEvent(world, e);
    } else {
        world.plan = generateLevel(StageOfLevel(n), world.levelSeed, SlotsInUse(world), versus);
        world.phaseTimer = 2.6f;
        GameEvent e;
        e.op = EventOp::LevelStart;
        emitEvent(world, e);
    }
    // The versus reset runs after the plan is set and clears the arena again.
    if (versus) ResetVersusRound(world);
}

LevelFlowOutcome updateLevelFlow(World& world, float dt) {
    WorldState& w = world.state;
    world.phaseTimer -= dt;
    world.phaseElapsed += dt;
    const bool versus = world.mode == GameMode::Versus;
    switch (world.levelPhase) {
        case LevelPhase::Intro:
            if (world.phaseTimer <= 0) {
                world.levelPhase = LevelPhase::Playing;
                world.phaseTimer = 0;
                // A large elapsed value is above any wait limit, so updateWaves releases the first
                // wave on the first playing step.
                w.waveElapsed = 100;
                if (IsBossLevel(world.level)) spawnBoss(world);
            }
            break;
        case LevelPhase::Playing: {
            if (IsBossLevel(world.level)) break;  // the boss ends the level
            updateWaves(world, dt);
            // A level is done only when every wave is released, no marker or buffered spawn
            // remains and no enemy lives.
            const bool done = w.waveIndex >= static_cast<int32_t>(world.plan.waves.size()) && world.markers.empty() &&
                              world.spawnBuffer.empty() && AliveEnemyCount(world.enemies) == 0;
            if (!done) break;
            if (versus) {
                w.waveIndex = 0;
                // Versus replays the waves from the start, with 1.5 s of extra wait, and each
                // cycle raises the level's speed by 0.08 up to 2.0; only enemies spawned
                // afterwards are faster.
                w.waveElapsed = -1.5f;
                world.plan.speedMul = std::min(2.0f, world.plan.speedMul + 0.08f);
                w.waveCycles += 1;
                break;
            }
            return LevelFlowOutcome::Cleared;
        }
        case LevelPhase::Cleared:
            if (world.phaseTimer > 0) break;
            if (versus && world.matchWinner >= 0) {
                // The huge timer keeps the Cleared phase from running out again after the match is
                // over.
                world.phaseTimer = 1e9f;
                return LevelFlowOutcome::MatchOver;
            }
            startLevel(world, world.level + 1);
            break;
    }
    return LevelFlowOutcome::Continue;
}

void updateWaves(World& world, float dt) {
    WorldState& w = world.state;
    // Waves pause entirely while no ship is in play.
    if (IsBossLevel(world.level) || world.levelPhase != LevelPhase::Playing || !AnyShipInPlay(world.players)) return;
    if (w.waveIndex >= static_cast<int32_t>(world.plan.waves.size())) return;
    w.waveElapsed += dt;
    const int alive = static_cast<int>(world.markers.size()) + AliveEnemyCount(world.enemies);
    // The next wave may come early once few enemies remain: at most 2 after a wave under 12,
    // otherwise a quarter of it, so 5 after a wave of 20.
    const int q = w.lastWaveCount < 12 ? 2 : w.lastWaveCount / 4;
    // The longest wait shrinks with the stage: 8.5 s at stage 10, never below 5 s.
    const float maxWait = std::max(5.0f, 10.0f - 0.15f * static_cast<float>(world.plan.stage));
    if (w.waveElapsed >= maxWait || (w.waveElapsed > 1.6f && alive <= q)) {
        const WaveSpec spec = world.plan.waves[static_cast<size_t>(w.waveIndex)];
        spawnWave(world, spec);
        // The remembered count is the spec's count; a black-hole wave's extra hole marker is not
        // included.
        w.lastWaveCount = spec.count;
        w.waveIndex += 1;
        w.waveElapsed = 0;
    }
}

// ---- Formations -------------------------------------------------------------

void spawnWave(World& world, const WaveSpec& spec) {
    Rng& rng = world.rng;
    int candidates[2];
    int fighting = 0;
    for (int slot = 0; slot < 2; ++slot) {
        if (ShipInPlay(world.players[slot])) candidates[fighting++] = slot;
    }
    Vector2 target = kArenaCentre;
    // Waves aim at a random ship in play, or at the arena centre when none is; the draw happens
    // only when there is a ship.
    if (fighting > 0) target = world.players[candidates[rng.next() % static_cast<uint64_t>(fighting)]].pos;

    const int count = spec.count;
    auto kindOf = [&](int j) {
        // Members altEvery - 1, 2 × altEvery - 1 and so on take the second kind: with altEvery 3
        // those are members 2, 5 and 8.
        return spec.altEvery > 0 && j % spec.altEvery == spec.altEvery - 1 ? spec.altKind : spec.kind;
    };
    const float interval = spec.interval;

    switch (spec.formation) {
        case Formation::Scatter:
            for (int j = 0; j < count; ++j) AddMarker(world, j * interval, kindOf(j), pickSpawnPoint(world, 280));
            break;
        case Formation::Ring: {
            const float phase = rng.uniform() * wm::kTau;
            for (int j = 0; j < count; ++j) {
                // Ring markers are evenly spaced 300 units around the target from a random start
                // angle; AddMarker pulls those beyond the walls inside.
                const float a = phase + static_cast<float>(j) * wm::kTau / static_cast<float>(count);
                AddMarker(world, j * interval, kindOf(j), wm::Add(target, wm::Scale(wm::Dir(a), 300)));
            }
            GameEvent e;
            e.op = EventOp::Banner;
            e.type = kBannerAlarm;
            e.aux = 34;
            e.value = 140;
            e.pos = {640, 270};
            e.text = "INCOMING";
            emitEvent(world, e);
            break;
        }
        case Formation::Corners: {
            const Vector2 corners[4] = {
                {70, 70}, {kArenaWidth - 70, 70}, {70, kArenaHeight - 70}, {kArenaWidth - 70, kArenaHeight - 70}};
            for (int j = 0; j < count; ++j) {
                const Vector2 p = DiscPoint(rng, corners[j % 4], 40);
                // Members go to the corners in turn, jittered within 40 units, and appear in
                // groups of four: at interval 0.06, member 5 appears after 0.24 s.
                AddMarker(world, static_cast<float>((j / 4) * 4) * interval, kindOf(j), p);
            }
            break;
        }
        case Formation::Wall: {
            rng.next();  // kept so wave placements draw the same count as before
            // The wall farthest from the target is chosen, with ties going to left, right, top,
            // then bottom.
            const float dl = target.x, dr = kArenaWidth - target.x, dt = target.y, db = kArenaHeight - target.y;
            int side = 0;
            float best = dl;
            if (dr > best) side = 1, best = dr;
            if (dt > best) side = 2, best = dt;
            if (db > best) side = 3, best = db;
            for (int j = 0; j < count; ++j) {
                // Markers sit at evenly spaced fractions along the wall: a count of 6 puts them at
                // 1/12, 3/12, and so on.
                const float t = (static_cast<float>(j) + 0.5f) / static_cast<float>(count);
                Vector2 p;
                switch (side) {
                    case 0: p = {50, kArenaHeight * t}; break;
                    case 1: p = {kArenaWidth - 50, kArenaHeight * t}; break;
                    case 2: p = {kArenaWidth * t, 50}; break;
                    default: p = {kArenaWidth * t, kArenaHeight - 50}; break;
                }
                AddMarker(world, j * interval, kindOf(j), p);
            }
            break;
        }
        case Formation::Cluster:
        case Formation::Swarm: {
            const bool cluster = spec.formation == Formation::Cluster;
            // Cluster and Swarm share a centre at least 380 units from the ships; clusters spread
            // over 80 units, swarms over 20.
            const Vector2 centre = pickSpawnPoint(world, 380);
            for (int j = 0; j < count; ++j) {
                AddMarker(world, j * interval, kindOf(j), DiscPoint(rng, centre, cluster ? 80.0f : 20.0f));
            }
            break;
        }
        case Formation::Spiral: {
            const Vector2 centre = pickSpawnPoint(world, 320);
            const float phase = rng.uniform() * wm::kTau;
            for (int j = 0; j < count; ++j) {
                // Each spiral marker turns 0.6 rad further and sits 11 units further out: member 0
                // at 30 units, member 10 at 140.
                const float a = phase + 0.6f * static_cast<float>(j);
                const float len = 30.0f + 11.0f * static_cast<float>(j);
                AddMarker(world, j * interval, kindOf(j), wm::Add(centre, wm::Scale(wm::Dir(a), len)));
            }
            break;
        }
        case Formation::BlackHole: {
            const Vector2 centre = pickSpawnPoint(world, 360);
            // The hole appears at once, and its escort ring of the second kind, 95 units out,
            // starts 0.6 s later: at interval 0.15, member 3 appears after 1.05 s.
            AddMarker(world, 0, spec.kind, centre);
            for (int j = 0; j < count; ++j) {
                const float a = static_cast<float>(j) * wm::kTau / static_cast<float>(count);
                AddMarker(world, j * interval + 0.6f, spec.altKind, wm::Add(centre, wm::Scale(wm::Dir(a), 95)));
            }
            break;
        }
    }
}
