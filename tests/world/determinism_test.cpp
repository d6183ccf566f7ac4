// A scripted solo match over several levels, boss included, played twice from
// the same seed and inputs, must end in exactly the same world.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "game/game.h"
#include "core/rng.h"

namespace {

// 64-bit FNV-1a over the raw bytes of each value added. The hash depends on the order of the Add
// calls, so two runs only match when every field matches byte for byte in the same sequence.
struct Hasher {
    uint64_t h = 0xCBF29CE484222325ull;
    template <typename T>
    void Add(const T& v) {
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &v, sizeof(T));
        for (unsigned char b : bytes) {
            h ^= b;
            h *= 0x100000001B3ull;
        }
    }
    // Vector2 is hashed as x then y through the float overload.
    void Add(Vector2 v) {
        Add(v.x);
        Add(v.y);
    }
};

// Aims at the nearest live enemy (or the boss), circles slowly, always fires.
PlayerInput Script(const Game& game, int step) {
    PlayerInput in;
    const Player& p = game.players[0];
    // The target defaults to the boss when it is active and to (640,360) otherwise. The loop then
    // replaces it with the live enemy at the smallest squared distance.
    Vector2 target = game.boss.active ? game.boss.pos : Vector2{640, 360};
    float best = 1e18f;
    for (const Enemy& e : game.enemies) {
        if (!e.alive) continue;
        const float d = (e.pos.x - p.pos.x) * (e.pos.x - p.pos.x) + (e.pos.y - p.pos.y) * (e.pos.y - p.pos.y);
        if (d < best) best = d, target = e.pos;
    }
    const float dx = target.x - p.pos.x, dy = target.y - p.pos.y;
    const float len = std::sqrt(dx * dx + dy * dy);
    // Aim is only set when the target is more than 1e-3 away, so the normalising division never
    // uses a near-zero length.
    if (len > 1e-3f) in.aim = {dx / len, dy / len};
    // Movement at 0.6 stick strength circles as the angle grows 0.01 rad per step, one lap in
    // about 628 steps.
    const float a = static_cast<float>(step) * 0.01f;
    in.move = {0.6f * std::cos(a), 0.6f * std::sin(a)};
    in.fire = true;
    // One bomb every 1500 steps, at steps 700, 2200, 3700 and so on.
    in.bomb = step % 1500 == 700;
    return in;
}

struct Outcome {
    uint64_t hash;
    int32_t level;
    bool sawBoss;
};

// The shared generator is seeded before StartGame so the whole match draws from that seed. The
// loop runs at most 9000 steps (150 s at 60 Hz) and stops as soon as the screen leaves Playing.
Outcome PlayMatch(uint64_t seed) {
    auto owner = std::make_unique<Game>();
    Game& game = *owner;
    game.options.god = true;
    game.options.autotest = true;
    game.options.stage = 2;
    SharedRng().seed(seed);
    game.StartGame(GameMode::Solo, NetRole::None);
    bool sawBoss = false;
    const float dt = 1.0f / 60;
    for (int step = 0; step < 60 * 150 && game.screen == Screen::Playing; ++step) {
        // The second slot gets a default input every step.
        const PlayerInput inputs[2] = {Script(game, step), PlayerInput{}};
        game.Update(dt, inputs);
        sawBoss = sawBoss || game.boss.active;
    }
    // The hash covers level flow, the wave counters, each player, each enemy, bullets, shots,
    // markers and the boss.
    Hasher h;
    h.Add(game.level);
    h.Add(game.levelPhase);
    h.Add(game.phaseTimer);
    h.Add(game.world.waveIndex);
    h.Add(game.world.nextEnemyId);
    for (const Player& p : game.players) {
        h.Add(p.pos);
        h.Add(p.score);
        h.Add(p.lives);
        h.Add(p.bombs);
    }
    for (const Enemy& e : game.enemies) {
        h.Add(e.id);
        h.Add(e.kind);
        h.Add(e.pos);
        h.Add(e.vel);
        h.Add(e.hp);
    }
    for (const EnemyBullet& b : game.bullets) h.Add(b.pos);
    for (const PlayerShot& s : game.shots) h.Add(s.pos);
    for (const SpawnMarker& m : game.markers) h.Add(m.pos);
    h.Add(game.boss.active);
    h.Add(game.boss.hp);
    h.Add(game.boss.pos);
    return {h.h, game.level, sawBoss};
}

}  // namespace

// Two runs with one seed must hash equal and reach the same level, at least level 4 with a boss
// seen. A seed one higher must give a different hash.
TEST(WorldDeterminism, SameSeedAndInputsGiveTheSameMatch) {
    const Outcome a = PlayMatch(0x5EED1234);
    const Outcome b = PlayMatch(0x5EED1234);
    EXPECT_EQ(a.hash, b.hash);
    EXPECT_EQ(a.level, b.level);
    EXPECT_GE(a.level, 4);  // the script clears ordinary levels and meets the first boss
    EXPECT_TRUE(a.sawBoss);
    const Outcome c = PlayMatch(0x5EED1235);
    EXPECT_NE(a.hash, c.hash);
}
