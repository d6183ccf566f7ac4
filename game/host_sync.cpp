// The host's side of a match: the 30 Hz snapshot with the unacknowledged events,
// and taking over the guest's ship, volleys and bombs from its inputs.
#include <algorithm>
#include <cmath>

#include "game/game.h"
#include "game/online.h"
#include "match/player.h"
#include "match/shots.h"
#include "net/wire.h"
#include "persist/highscores.h"

namespace {

constexpr float kGuestMaxSpeed = 1025.0f;

// The derivation of kVolleyOriginTolerance: the slowest frame and two lost inputs at the ship's
// top speed, plus the rounding and muzzle margin.
constexpr float kVolleyWindow = 3.0f / 15.0f;
constexpr float kDerivedTolerance = kGuestShipTopSpeed * kVolleyWindow + 16.0f;
static_assert(kVolleyOriginTolerance > kDerivedTolerance - 1 && kVolleyOriginTolerance < kDerivedTolerance + 1);

SnapHeader& FillHeader(const Game& game, SnapHeader& h) {
    h.hostTime = game.net.netClock;
    h.screen = static_cast<uint8_t>(game.screen);
    h.mode = static_cast<uint8_t>(game.mode);
    h.levelPhase = static_cast<uint8_t>(game.match.world.levelPhase);
    h.paused = game.paused;
    h.level = game.match.world.level;
    h.phaseTimer = game.match.world.phaseTimer;
    h.phaseElapsed = game.match.world.phaseElapsed;
    h.stage = game.match.world.plan.stage;
    h.hue = game.match.world.plan.hue;
    h.modifiers = game.match.world.plan.modifiers;
    h.levelName = game.match.world.plan.name;
    h.waveIndex = std::clamp(game.match.world.state.waveIndex, 0, 255);
    h.waveCount = static_cast<int32_t>(std::min<size_t>(game.match.world.plan.waves.size(), 255));
    h.roundWinner = game.match.world.roundWinner;
    h.matchWinner = game.match.world.matchWinner;
    h.lastGuestShot = game.net.sync.lastGuestVolley;
    return h;
}

void FillPlayer(const Player& p, SnapPlayer& s) {
    s.active = p.active;
    s.alive = p.alive;
    s.out = p.out;
    s.pos = p.pos;
    s.vel = p.vel;
    s.aim = p.aim;
    s.invulnerable = p.invulnerable;
    s.respawnTimer = p.respawnTimer;
    s.lives = p.lives;
    s.bombs = p.bombs;
    s.multiplier = p.multiplier;
    s.roundWins = p.roundWins;
    s.score = p.score;
    s.spawnCount = p.spawnCount;
    s.name = p.name;
}

void FillBoss(const Boss& b, SnapBoss& s) {
    s.active = b.active;
    s.parts.clear();
    if (!b.active) return;
    s.kind = b.kind;
    s.number = b.number;
    s.planNumber = b.planNumber;
    s.name = b.name;
    s.color = b.color;
    s.pos = b.pos;
    s.vel = b.vel;
    s.angle = b.angle;
    s.radius = b.radius;
    s.hp = b.hp;
    s.maxHp = b.maxHp;
    s.phase = b.phase;
    s.phaseCount = b.phaseCount;
    s.hitFlash = b.hitFlash;
    s.stagger = b.stagger > 0;
    s.deathTimer = b.deathTimer;
    s.clock = b.clock;
    s.pattern = b.pattern;
    s.beamState = b.beamState;
    s.centre = b.centre;
    s.ringAngle = b.ringAngle;
    s.dashState = b.dashState;
    s.dashDir = b.dashDir;
    for (const BossPart& p : b.parts) {
        SnapBossPart& q = s.parts.emplace_back();
        q.pos = p.pos;
        q.angle = p.angle;
        q.radius = p.radius;
        q.hp = p.hp;
        q.maxHp = p.maxHp;
        q.alive = p.alive;
        q.hitFlash = p.hitFlash;
        q.flag = p.flag;
        q.aim = p.aim;
    }
}

// Drops what the guest has acknowledged and, past the cap, the oldest; the guest skips the gap.
void TrimEventQueue(Game& game) {
    std::deque<QueuedEvent>& queue = game.outbox.events;
    while (!queue.empty() && queue.front().seq <= game.net.sync.eventAck) queue.pop_front();
    while (queue.size() > kMaxQueuedEvents) queue.pop_front();
}

void FillPayload(Game& game, SnapshotPayload& snap) {
    FillHeader(game, snap.header);
    for (int slot = 0; slot < 2; ++slot) FillPlayer(game.match.world.players[slot], snap.players[slot]);

    TrimEventQueue(game);
    const std::deque<QueuedEvent>& queue = game.outbox.events;
    snap.firstSeq = queue.empty() ? game.outbox.nextSeq : queue.front().seq;
    snap.events.clear();
    const size_t count = std::min(kMaxSnapshotEvents, queue.size());
    for (size_t i = 0; i < count; ++i) snap.events.push_back(queue[i]);

    snap.enemies.clear();
    for (const Enemy& e : game.match.world.enemies) {
        if (!e.alive) continue;
        SnapEnemy& s = snap.enemies.emplace_back();
        s.id = e.id;
        s.kind = static_cast<uint8_t>(e.kind);
        s.isChild = e.isChild;
        s.pos = e.pos;
        s.angle = e.angle;
        s.radius = e.radius;
        s.age = e.age;
        s.hitFlash = e.hitFlash;
        s.state = e.state;
        s.aim = e.aim;
    }
    snap.shots.clear();
    for (const PlayerShot& p : game.match.world.shots) {
        if (!p.alive) continue;
        snap.shots.push_back({p.id, p.owner, static_cast<uint16_t>(p.tag), p.pos, p.vel});
    }
    snap.bullets.clear();
    for (const EnemyBullet& b : game.match.world.bullets) {
        if (!b.alive) continue;
        snap.bullets.push_back({b.pos, b.vel, b.kind, b.radius, b.age});
    }
    FillBoss(game.match.world.boss, snap.boss);
}

// The guest's volleys oldest first on the wrapping number circle (at most eight, so an insertion sort).
void SortVolleys(std::vector<VolleyEntry>& volleys) {
    for (size_t i = 1; i < volleys.size(); ++i) {
        for (size_t j = i; j > 0 && VolleyNewer(volleys[j - 1].number, volleys[j].number); --j)
            std::swap(volleys[j - 1], volleys[j]);
    }
}

// Moves the guest's ship towards its reported position as far as it could have come since the
// last report the host took (see kGuestMoveSlack). Returns true for a report made before the
// guest saw where the host last put the ship: it is ignored, uncounted.
bool MoveGuestShip(SyncState& s, Player& ship, const GuestInputMsg& msg, double now) {
    const float elapsed = static_cast<float>(std::max(0.0, now - s.reachClock));
    s.reachClock = now;
    if (!s.reachSeen || ship.spawnCount != s.reachSpawn) {
        s.reachSeen = true;
        s.reachSpawn = ship.spawnCount;
        s.catchingUp = true;
        // The guest may have flown on from the new place since the host put the ship there.
        const double since = s.movedSpawn == ship.spawnCount ? std::max(0.0, now - s.movedAt) : 0.0;
        s.shipReach = kGuestMoveSlack + kGuestShipTopSpeed * static_cast<float>(since);
    } else {
        // While catching up the credit is not capped: the guest may have moved on from the new
        // place for as long as the host has waited.
        const float carried = s.catchingUp ? s.shipReach : std::min(s.shipReach, kGuestMoveSlack);
        s.shipReach = carried + kGuestShipTopSpeed * elapsed;
    }
    // Distance alone cannot tell: a stale report can lie within reach of the new place and
    // would pull the ship back to where the guest no longer is.
    if (s.catchingUp && s.movedSpawn == ship.spawnCount && msg.eventAck < s.moveSeq && now - s.movedAt < kGuestCatchUpGrace)
        return true;
    s.catchingUp = false;
    const Vector2 want = IntoShipArea(msg.pos);
    const float dx = want.x - ship.pos.x, dy = want.y - ship.pos.y;
    const float dist = std::sqrt(dx * dx + dy * dy);
    if (dist <= s.shipReach) {
        ship.pos = want;
        s.shipReach -= dist;
        return false;
    }
    ++s.clampedMoves;
    const float k = s.shipReach / dist;
    ship.pos = {ship.pos.x + dx * k, ship.pos.y + dy * k};
    s.shipReach = 0;
    return false;
}

void TakeGuestShip(Game& game, int g, const GuestInputMsg& msg) {
    SyncState& s = game.net.sync;
    Player& ship = game.match.world.players[g];
    const double now = game.net.realClock;
    bool stale = false;
    if (ship.alive) {
        stale = MoveGuestShip(s, ship, msg, now);
        Vector2 vel = msg.vel;
        const float speed = std::sqrt(vel.x * vel.x + vel.y * vel.y);
        if (speed > kGuestMaxSpeed) vel = {vel.x * kGuestMaxSpeed / speed, vel.y * kGuestMaxSpeed / speed};
        ship.vel = vel;
        ship.aim = AngleDirection(msg.aim);
    }

    // The guest fires no faster than its ship's cadence: each volley is due one fire interval
    // after the one before, and may come at most a few intervals early (inputs arrive in
    // clumps). Volleys beyond that, or from where the ship is not, are taken but not fired.
    // The cadence runs on real time: a host slower than the game's longest frame step still
    // receives every honest volley.
    if (!s.volleySeen) {
        s.lastGuestVolley = msg.volleys.empty() ? msg.lastShot : static_cast<uint16_t>(msg.volleys.front().number - 1);
        s.volleySeen = true;
        s.volleyDue = now;
    }
    std::vector<VolleyEntry>& volleys = s.input.volleys;
    SortVolleys(volleys);
    for (const VolleyEntry& v : volleys) {
        if (!VolleyNewer(v.number, s.lastGuestVolley)) continue;
        s.lastGuestVolley = v.number;
        if (!ship.alive || game.match.world.levelPhase == LevelPhase::Cleared) continue;
        const Vector2 origin = IntoShipArea(v.origin);
        const float dx = origin.x - ship.pos.x, dy = origin.y - ship.pos.y;
        const bool away = !(dx * dx + dy * dy <= kVolleyOriginTolerance * kVolleyOriginTolerance);
        const bool early = s.volleyDue - now > kGuestVolleyAllowance * kFireInterval;
        if (away || early) {
            // Fired before the guest saw the host move its ship: not suspect, only too late.
            if (early || !stale) ++s.droppedVolleys;
            continue;
        }
        s.volleyDue = std::max(s.volleyDue, now) + kFireInterval;
        FireVolley(game.match, g, AngleDirection(v.direction), origin, static_cast<int16_t>(v.number));
    }
    // Volleys that fell out of the guest's window are gone; later ones count from its newest.
    if (VolleyNewer(msg.lastShot, s.lastGuestVolley)) s.lastGuestVolley = msg.lastShot;

    if (s.bombSeen) {
        while (s.lastBombCounter != msg.bombCounter) {
            ++s.lastBombCounter;
            UseBomb(game.match, g);
        }
    } else {
        s.lastBombCounter = msg.bombCounter;
        s.bombSeen = true;
    }
}

}  // namespace

void TakeGuestInput(Game& game, const uint8_t* data, size_t size) {
    SyncState& s = game.net.sync;
    GuestInputMsg& msg = s.input;
    if (!DecodeGuestInput(data, size, msg)) return;
    if (s.inputSeen && s.inputSeq >= msg.inputSeq) return;
    s.inputSeen = true;
    s.inputSeq = msg.inputSeq;
    s.eventAck = std::max(s.eventAck, msg.eventAck);
    if (game.screen != Screen::Playing) return;
    TakeGuestShip(game, 1 - game.localSlot, msg);
    game.PresentMatchEvents();
}

void NoteHostMovedGuestShip(Game& game, uint32_t firstSeq) {
    SyncState& s = game.net.sync;
    const Player& ship = game.match.world.players[1 - game.localSlot];
    if (ship.spawnCount == s.movedSpawn) return;
    s.movedSpawn = ship.spawnCount;
    s.moveSeq = firstSeq;
    s.movedAt = game.net.realClock;
}

void Game::HostSendStep(float dt, const HighScores& scores) {
    SyncState& s = net.sync;
    s.trace.HostFrame(screen == Screen::Playing, net.netClock, match.world.players, match.world.enemies, outbox.events);
    s.snapshotTimer += dt;
    if (s.snapshotTimer >= kSnapshotPeriod) {
        s.snapshotTimer = std::min(kSnapshotPeriod, s.snapshotTimer - kSnapshotPeriod);
        SendSnapshot(scores);
    }
}

void Game::SendSnapshot(const HighScores& scores) {
    if (!LinkConnected(*this)) return;
    SyncState& s = net.sync;
    FillPayload(*this, s.outgoing);
    s.outgoing.header.bestScore = BestScore(scores, mode);
    s.writer.clear();
    WriteSnapshotPayload(s.writer, s.outgoing);
    s.snapshotSeq += 1;
    SendSnapshotFragments(s.snapshotSeq, s.writer.bytes, s.scratch,
                          [this](const std::vector<uint8_t>& datagram) { SendDatagram(*this, datagram); });
}
