/*
 * Folds part of the match's state into one 64-bit FNV-1a value: the level flow, the generator's
 * state, both id counters, each player's motion and scoring, each enemy, each bullet, shot and
 * marker position, and the boss. Each value is hashed by its raw bytes in a fixed order. So any
 * change in a hashed field changes the result, down to one bit of a float, as does the order of
 * elements in the vectors. Fields left out, such as invulnerable or fireCooldown, do not.
 */
#include "match/match_hash.h"

#include <cstring>

#include "match/match.h"

namespace {

// FNV-1a over the bytes of each value.
struct Hasher {
    // The FNV-1a 64-bit offset basis; 0x100000001B3 below is the FNV 64-bit prime.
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
    // A Vector2 is hashed as its two floats, x then y; this overload is chosen over the template
    // for an exact Vector2.
    void Add(Vector2 v) {
        Add(v.x);
        Add(v.y);
    }
};

}  // namespace

uint64_t MatchHash(const Match& match) {
    const World& world = match.world;
    Hasher h;
    h.Add(world.level);
    h.Add(world.levelPhase);
    h.Add(world.phaseTimer);
    h.Add(world.state.waveIndex);
    h.Add(world.state.nextEnemyId);
    h.Add(world.rng.s0);
    h.Add(world.rng.s1);
    h.Add(match.nextShotId);
    for (const Player& p : world.players) {
        h.Add(p.pos);
        h.Add(p.vel);
        h.Add(p.score);
        h.Add(p.lives);
        h.Add(p.bombs);
        h.Add(p.multiplier);
    }
    // Elements are hashed in vector order; RemoveDead keeps that order, so host and replay must
    // build these vectors identically.
    for (const Enemy& e : world.enemies) {
        h.Add(e.id);
        h.Add(e.kind);
        h.Add(e.pos);
        h.Add(e.vel);
        h.Add(e.hp);
    }
    for (const EnemyBullet& b : world.bullets) h.Add(b.pos);
    for (const PlayerShot& s : world.shots) h.Add(s.pos);
    for (const SpawnMarker& m : world.markers) h.Add(m.pos);
    h.Add(world.boss.active);
    h.Add(world.boss.hp);
    h.Add(world.boss.pos);
    return h.h;
}
