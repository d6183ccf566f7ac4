// The guest's own ship and shots, moved at once from the local input instead of
// waiting a round trip, and the input stream that tells the host what it did.
#include <algorithm>
#include <cmath>

#include "game/game.h"
#include "game/online.h"
#include "match/player.h"
#include "match/shots.h"

namespace {

// Age in seconds a predicted shot must pass before a snapshot whose host has taken its volley, yet
// holds no shot of it, may remove it.
constexpr float kUntakenGrace = 0.05f;

// The volley as the host will fire it, shown at once; the host learns of it from the next inputs.
void FirePredicted(Game& game, int slot, Vector2 dir) {
    SyncState& s = game.net.sync;
    const Player& ship = game.guestView.players[slot];
    // The number wraps from 65535 to 1 and skips 0. Both shots, the pending entry and the next
    // input's lastShot all carry it.
    s.volleyCounter = s.volleyCounter == 65535 ? 1 : static_cast<uint16_t>(s.volleyCounter + 1);
    // There are two shots per volley, one on each side, both tagged with the volley number, which
    // HostHoldsVolley matches against the host's shot tags.
    for (int side : {-1, 1}) {
        const VolleyShot v = VolleyShotAt(ship.pos, dir, ship.vel, side);
        PredictedShot shot;
        shot.pos = v.pos;
        shot.vel = v.vel;
        shot.owner = static_cast<uint8_t>(slot);
        shot.number = s.volleyCounter;
        s.predictedShots.push_back(shot);
    }
    // The oldest volleys drop once kMaxPendingVolleys are held. Each input re-sends the newest of
    // these, and the host skips numbers it has already taken.
    s.pendingVolleys.push_back({s.volleyCounter, ship.pos, dir});
    while (s.pendingVolleys.size() > kMaxPendingVolleys) s.pendingVolleys.pop_front();
    GameEvent fired;
    fired.op = EventOp::PlayerFired;
    fired.type = static_cast<uint8_t>(slot);
    fired.pos = ship.pos;
    fired.dir = dir;
    // Shown now; at replay the host's PlayerFired for the local slot is skipped, so it doesn't
    // show twice.
    applyEvent(PresentationOf(game), fired);
}

// Whether the shot ran into something that stops it on the host too. The host's boss test is
// finer (turret arcs, the tail); the guest only needs a shot to vanish where the host's does.
bool ShotBlocked(const GuestView& view, GameMode mode, const PredictedShot& shot) {
    // Any enemy in the view stops the shot, whatever its kind.
    for (const Enemy& e : view.enemies) {
        if (ShotHitsEnemy(shot.pos, e)) return true;
    }
    const Boss& boss = view.boss;
    // A boss with a running death timer stops nothing. TwinPrisms get no core test and Hexacore no
    // part test.
    if (boss.active && !(boss.deathTimer > 0)) {
        const auto kind = static_cast<BossKind>(boss.kind);
        if (kind != BossKind::TwinPrisms && ShotHitsBossCore(boss, shot.pos)) return true;
        if (kind != BossKind::Hexacore) {
            for (const BossPart& p : boss.parts) {
                if (p.alive && ShotHitsBossPart(p, shot.pos)) return true;
            }
        }
    }
    // Only in Versus, against the other slot's ship.
    return mode == GameMode::Versus && ShotHitsShip(shot.pos, view.players[1 - shot.owner]);
}

// A single host shot with the same owner and tag keeps the whole volley.
bool HostHoldsVolley(const SnapshotPayload& snap, const PredictedShot& shot) {
    for (const SnapShot& s : snap.shots) {
        if (s.owner == shot.owner && s.tag == shot.number) return true;
    }
    return false;
}

void StepPredictedShots(Game& game, float dt) {
    SyncState& s = game.net.sync;
    // Null until a snapshot is decoded. Until then shots end only by leaving the arena, by age or
    // by being blocked.
    const SnapshotPayload* newest = s.snapshots.empty() ? nullptr : &s.snapshots.back().payload;
    for (PredictedShot& shot : s.predictedShots) {
        if (!shot.alive) continue;
        shot.age += dt;
        shot.pos.x += shot.vel.x * dt;
        shot.pos.y += shot.vel.y * dt;
        // The end position is clamped into the arena, so a shot at x = -3 reports 0. Blocked shots
        // below vanish with no event.
        if (ShotLeftArena(shot.pos) || shot.age > kShotLifetime) {
            shot.alive = false;
            GameEvent expired;
            expired.op = EventOp::ShotExpired;
            expired.type = shot.owner;
            expired.pos = {std::clamp(shot.pos.x, 0.0f, kArenaWidth), std::clamp(shot.pos.y, 0.0f, kArenaHeight)};
            applyEvent(PresentationOf(game), expired);
        } else if (ShotBlocked(game.guestView, game.mode, shot)) {
            shot.alive = false;
        } else if (newest && !VolleyNewer(shot.number, newest->header.lastGuestShot)) {
            // Taken by the host: the host's copy decides; without one the volley died there.
            if (!HostHoldsVolley(*newest, shot) && shot.age > kUntakenGrace) shot.alive = false;
        }
    }
    // Dead shots are removed after the loop, so the loop never removes from the vector it walks.
    std::erase_if(s.predictedShots, [](const PredictedShot& shot) { return !shot.alive; });
}

}  // namespace

void Game::PredictOwnShip(float dt, const PlayerInput& input) {
    SyncState& s = net.sync;
    const int slot = localSlot;
    Player& ship = guestView.players[slot];
    const SnapPlayer* mine = s.snapshots.empty() ? nullptr : &s.snapshots.back().payload.players[slot];
    if (mine) {
        // A new spawn count means the host placed the ship, so its position and aim are taken and
        // velocity and cooldown are zeroed. An own spawn count of -1 makes the first snapshot
        // always do this.
        if (mine->spawnCount != s.ownSpawnCount) {
            s.ownSpawnCount = mine->spawnCount;
            ship.vel = {0, 0};
            ship.fireCooldown = 0;
            ship.pos = mine->pos;
            ship.aim = mine->aim;
        }
        // Life and invulnerability always follow the host, spawn or not.
        ship.alive = mine->alive;
        ship.invulnerable = mine->invulnerable;
    }

    if (ship.alive && screen == Screen::Playing) {
        ShipStepRules rules;
        // The host also fires nothing for the guest once the level is cleared.
        rules.canFire = guestView.level.phase != LevelPhase::Cleared;
        rules.pullingHoles = &guestView.enemies;
        StepShip(ship, input, dt, guestView.rng, rules, [&](Vector2 dir) { FirePredicted(*this, slot, dir); });
        if (input.bomb) {
            // The bomb count comes from the host when a snapshot exists. The counter wraps at 256,
            // and the host fires one bomb per step until its count matches.
            const int32_t bombs = mine ? mine->bombs : ship.bombs;
            if (bombs < 1) {
                playSound(audio, SndBlip, 0.4f, 0.5f);
            } else {
                s.bombCounter = static_cast<uint8_t>(s.bombCounter + 1);
            }
        }
    }
    // Shots keep moving while the ship is dead or off the playing screen.
    StepPredictedShots(*this, dt);
}

void SendGuestInput(Game& game, float dt) {
    SyncState& s = game.net.sync;
    s.inputTimer += dt;
    // Without a link the timer keeps growing, so the send happens on the first frame a link
    // exists. Resetting to zero drops leftover time.
    if (s.inputTimer < kInputPeriod || !LinkExists(game)) return;
    s.inputTimer = 0;
    // The host ignores any input whose sequence is not above the last one it took.
    s.inputSeq += 1;
    const Player& ship = game.guestView.players[game.localSlot];
    GuestInputMsg& msg = s.input;
    msg.inputSeq = s.inputSeq;
    // Held events that are not yet replayed are acknowledged too, which lets the host trim its
    // queue.
    msg.eventAck = s.events.empty() ? s.lastAppliedEvent : s.events.back().seq;
    msg.pos = ship.pos;
    msg.vel = ship.vel;
    msg.aim = DirectionAngle(ship.aim);
    msg.alive = ship.alive;
    msg.bombCounter = s.bombCounter;
    // The newest number is sent even after its volley leaves the sent window, so the host counts
    // on from it.
    msg.lastShot = s.volleyCounter;
    msg.volleys.clear();
    const size_t count = std::min(kMaxSentVolleys, s.pendingVolleys.size());
    // Only the newest are sent, oldest first: with a cap of 3 and 5 pending, indices 2 to 4.
    for (size_t i = s.pendingVolleys.size() - count; i < s.pendingVolleys.size(); ++i) {
        const PendingVolley& v = s.pendingVolleys[i];
        msg.volleys.push_back({v.number, v.origin, DirectionAngle(v.direction)});
    }
    s.writer.clear();
    EncodeGuestInput(s.writer, msg);
    SendDatagram(game, s.writer.bytes);
}
