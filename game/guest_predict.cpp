// The guest's own ship and shots, moved at once from the local input instead of
// waiting a round trip, and the input stream that tells the host what it did.
#include <algorithm>
#include <cmath>

#include "game/game.h"
#include "game/online.h"
#include "match/player.h"
#include "match/shots.h"

namespace {

constexpr float kUntakenGrace = 0.05f;

float LengthSq(Vector2 v) { return v.x * v.x + v.y * v.y; }
float Distance(Vector2 a, Vector2 b) { return std::sqrt(LengthSq({a.x - b.x, a.y - b.y})); }

Vector2 ClampToArena(Vector2 p, float margin) {
    return {std::clamp(p.x, margin, kArenaWidth - margin), std::clamp(p.y, margin, kArenaHeight - margin)};
}

void PullIntoBlackHoles(const Game& game, Player& ship, float dt) {
    for (const Enemy& e : game.match.world.enemies) {
        if (!e.alive || e.kind != EnemyKind::BlackHole || e.age < kMaterialiseTime) continue;
        const Vector2 to{e.pos.x - ship.pos.x, e.pos.y - ship.pos.y};
        const float d = std::sqrt(LengthSq(to));
        if (d <= 1 || d >= 400) continue;
        const float pull = 95000.0f / (100.0f + d) * dt;
        ship.vel.x += to.x / d * pull;
        ship.vel.y += to.y / d * pull;
    }
}

void FirePredicted(Game& game, int slot, const PlayerInput& input) {
    SyncState& s = game.net.sync;
    Player& ship = game.match.world.players[slot];
    ship.fireCooldown = kFireInterval;
    const Vector2 dir = VolleyDirection(ship, input, LengthSq(input.aim) > 0.01f, game.match.world.rng);
    s.volleyCounter = s.volleyCounter == 65535 ? 1 : static_cast<uint16_t>(s.volleyCounter + 1);
    const Vector2 side{-dir.y, dir.x};
    for (float k : {-1.0f, 1.0f}) {
        PredictedShot shot;
        shot.pos = {ship.pos.x + dir.x * 14 + side.x * 6 * k, ship.pos.y + dir.y * 14 + side.y * 6 * k};
        shot.vel = {ship.vel.x * 0.2f + dir.x * kShotSpeed, ship.vel.y * 0.2f + dir.y * kShotSpeed};
        shot.owner = static_cast<uint8_t>(slot);
        shot.number = s.volleyCounter;
        s.predictedShots.push_back(shot);
    }
    s.pendingVolleys.push_back({s.volleyCounter, ship.pos, dir});
    while (s.pendingVolleys.size() > kMaxPendingVolleys) s.pendingVolleys.pop_front();
    GameEvent fired;
    fired.op = EventOp::PlayerFired;
    fired.type = static_cast<uint8_t>(slot);
    fired.pos = ship.pos;
    fired.dir = dir;
    applyEvent(PresentationOf(game), fired);
    ship.vel.x -= dir.x * kRecoil;
    ship.vel.y -= dir.y * kRecoil;
}

// Whether the shot ran into something that stops it on the host too.
bool ShotBlocked(const Game& game, const PredictedShot& shot) {
    for (const Enemy& e : game.match.world.enemies) {
        if (e.alive && e.age >= kMaterialiseTime && Distance(shot.pos, e.pos) < e.radius + 4) return true;
    }
    const Boss& boss = game.match.world.boss;
    if (boss.active && !(boss.deathTimer > 0)) {
        const auto kind = static_cast<BossKind>(boss.kind);
        if (kind != BossKind::TwinPrisms && Distance(shot.pos, boss.pos) < boss.radius + 4) return true;
        if (kind != BossKind::Hexacore) {
            for (const BossPart& p : boss.parts) {
                if (p.alive && Distance(shot.pos, p.pos) < p.radius + 4) return true;
            }
        }
    }
    if (game.mode == GameMode::Versus) {
        const Player& rival = game.match.world.players[1 - shot.owner];
        if (rival.alive && !(rival.invulnerable > 0) && Distance(shot.pos, rival.pos) < 15) return true;
    }
    return false;
}

bool HostHoldsVolley(const SnapshotPayload& snap, const PredictedShot& shot) {
    for (const SnapShot& s : snap.shots) {
        if (s.owner == shot.owner && s.tag == shot.number) return true;
    }
    return false;
}

void StepPredictedShots(Game& game, float dt) {
    SyncState& s = game.net.sync;
    const SnapshotPayload* newest = s.snapshots.empty() ? nullptr : &s.snapshots.back().payload;
    for (PredictedShot& shot : s.predictedShots) {
        if (!shot.alive) continue;
        shot.age += dt;
        shot.pos.x += shot.vel.x * dt;
        shot.pos.y += shot.vel.y * dt;
        if (ShotLeftArena(shot.pos) || shot.age > kShotLifetime) {
            shot.alive = false;
            GameEvent expired;
            expired.op = EventOp::ShotExpired;
            expired.type = shot.owner;
            expired.pos = ClampToArena(shot.pos, 0);
            applyEvent(PresentationOf(game), expired);
        } else if (ShotBlocked(game, shot)) {
            shot.alive = false;
        } else if (newest && !VolleyNewer(shot.number, newest->header.lastGuestShot)) {
            // Taken by the host: the host's copy decides; without one the volley died there.
            if (!HostHoldsVolley(*newest, shot) && shot.age > kUntakenGrace) shot.alive = false;
        }
    }
    std::erase_if(s.predictedShots, [](const PredictedShot& shot) { return !shot.alive; });
}

}  // namespace

void Game::PredictOwnShip(float dt, const PlayerInput& input) {
    SyncState& s = net.sync;
    const int slot = localSlot;
    Player& ship = match.world.players[slot];
    const SnapPlayer* mine = s.snapshots.empty() ? nullptr : &s.snapshots.back().payload.players[slot];
    if (mine) {
        if (mine->spawnCount != s.ownSpawnCount) {
            s.ownSpawnCount = mine->spawnCount;
            ship.vel = {0, 0};
            ship.fireCooldown = 0;
            ship.pos = mine->pos;
            ship.aim = mine->aim;
        }
        ship.alive = mine->alive;
        ship.invulnerable = mine->invulnerable;
    }

    if (ship.alive && screen == Screen::Playing) {
        ship.fireCooldown -= dt;
        SteerShip(ship, input.move, dt);
        PullIntoBlackHoles(*this, ship, dt);
        MoveShip(ship, dt);
        AimShip(ship, input);
        if (input.fire && ship.fireCooldown <= 0 && match.world.levelPhase != LevelPhase::Cleared) FirePredicted(*this, slot, input);
        if (input.bomb) {
            const int32_t bombs = mine ? mine->bombs : ship.bombs;
            if (bombs < 1) {
                playSound(audio, SndBlip, 0.4f, 0.5f);
            } else {
                s.bombCounter = static_cast<uint8_t>(s.bombCounter + 1);
            }
        }
    }
    StepPredictedShots(*this, dt);
}

void SendGuestInput(Game& game, float dt) {
    SyncState& s = game.net.sync;
    s.inputTimer += dt;
    if (s.inputTimer < kInputPeriod || !LinkExists(game)) return;
    s.inputTimer = 0;
    s.inputSeq += 1;
    const Player& ship = game.match.world.players[game.localSlot];
    GuestInputMsg& msg = s.input;
    msg.inputSeq = s.inputSeq;
    msg.eventAck = s.events.empty() ? s.lastAppliedEvent : s.events.back().seq;
    msg.pos = ship.pos;
    msg.vel = ship.vel;
    msg.aim = DirectionAngle(ship.aim);
    msg.alive = ship.alive;
    msg.bombCounter = s.bombCounter;
    msg.lastShot = s.volleyCounter;
    msg.volleys.clear();
    const size_t count = std::min(kMaxSentVolleys, s.pendingVolleys.size());
    for (size_t i = s.pendingVolleys.size() - count; i < s.pendingVolleys.size(); ++i) {
        const PendingVolley& v = s.pendingVolleys[i];
        msg.volleys.push_back({v.number, v.origin, DirectionAngle(v.direction)});
    }
    s.writer.clear();
    EncodeGuestInput(s.writer, msg);
    SendDatagram(game, s.writer.bytes);
}
