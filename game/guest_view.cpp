// The guest's view of the host's world: snapshot reassembly, event intake, and the
// interpolated world 85 ms in the host's past with the events replayed at host time.
#include <algorithm>
#include <cmath>

#include "fx/emitters.h"
#include "game/game.h"
#include "game/online.h"
#include "match/match.h"
#include "match/player.h"
#include "persist/settings.h"
#include "world/level.h"
#include "core/vector_math.h"

namespace {

constexpr uint32_t kFragmentWindow = 60;
constexpr float kClockJump = 0.3f;
constexpr float kEventLead = 0.01f;
static_assert(kMaxShownBullets == kMaxEnemyBullets, "the guest shows as many bullets as the host holds");

float Lerp(float a, float b, float t) { return a + (b - a) * t; }
Vector2 Lerp(Vector2 a, Vector2 b, float t) { return {Lerp(a.x, b.x, t), Lerp(a.y, b.y, t)}; }

// From a towards b the short way round.
float LerpAngle(float a, float b, float t) { return a + wm::AngleDiff(b, a) * t; }

// Past the cap the oldest held events are given up, as if applied.
void TrimHeldEvents(SyncState& s) {
    while (s.events.size() > kMaxHeldEvents) {
        s.lastAppliedEvent = s.events.front().seq;
        s.events.pop_front();
    }
}

// Events of a snapshot are taken in sequence; ones already held are skipped, and a gap the
// host will never fill (it dropped them) is jumped. The cap holds at intake, since snapshots
// that fail after their event section, or a render clock that never reaches the events, would
// otherwise let them pile up.
void TakeEvents(SyncState& s, const SnapshotPayload& snap) {
    uint32_t expected = s.events.empty() ? s.lastAppliedEvent : s.events.back().seq;
    if (expected + 1 < snap.firstSeq) expected = snap.firstSeq - 1;
    for (const QueuedEvent& e : snap.events) {
        if (e.seq != expected + 1) continue;
        QueuedEvent& held = s.events.emplace_back(e);
        if (held.event.op == EventOp::Banner) held.event.value = std::min(held.event.value, kMaxBannerHundredths);
        expected = e.seq;
    }
    TrimHeldEvents(s);
}

// Host times drive the render clock and get multiplied by wire velocities, so a time that is
// not finite, or so large that float seconds no longer resolve a frame, makes the snapshot unusable.
bool UsableTime(float t) { return std::fabs(t) <= kMaxHostTime; }

bool EventTimesUsable(const SnapshotPayload& snap) {
    const SnapHeader& h = snap.header;
    if (!UsableTime(h.hostTime) || !UsableTime(h.phaseTimer) || !UsableTime(h.phaseElapsed)) return false;
    return std::all_of(snap.events.begin(), snap.events.end(), [](const QueuedEvent& e) { return UsableTime(e.time); });
}

// A snapshot past what a real level holds is cut back to it, black holes first, so what it
// costs to show stays a level's cost; names get the rule of typed names.
void BoundToLevel(SnapshotPayload& snap) {
    size_t holes = 0;
    std::erase_if(snap.enemies, [&](const SnapEnemy& e) {
        return e.kind == static_cast<uint8_t>(EnemyKind::BlackHole) && ++holes > kMaxShownBlackHoles;
    });
    if (snap.enemies.size() > kMaxShownEnemies) snap.enemies.resize(kMaxShownEnemies);
    if (snap.shots.size() > kMaxShownShots) snap.shots.resize(kMaxShownShots);
    if (snap.bullets.size() > kMaxShownBullets) snap.bullets.resize(kMaxShownBullets);
    for (SnapPlayer& p : snap.players) p.name = SanitizeName(p.name);
}

// A buffer for a completed payload at the end of the ring; when the ring is full the oldest
// payload gives way, undecoded.
std::vector<uint8_t>& ParkSlot(SyncState& s) {
    if (s.parkedCount == s.parked.size()) {
        s.parkedFirst = (s.parkedFirst + 1) % s.parked.size();
        --s.parkedCount;
    }
    std::vector<uint8_t>& slot = s.parked[(s.parkedFirst + s.parkedCount) % s.parked.size()];
    ++s.parkedCount;
    slot.clear();
    return slot;
}

// Snapshot seq is complete: partials up to it are done with, and its payload waits for the
// end of the frame's datagrams.
std::vector<uint8_t>& CompleteSnapshot(SyncState& s, uint32_t seq) {
    s.fragments.erase(s.fragments.begin(), s.fragments.upper_bound(seq));
    s.lastSnapshotSeq = seq;
    return ParkSlot(s);
}

void DecodeSnapshot(Game& game, const std::vector<uint8_t>& bytes) {
    SyncState& s = game.net.sync;
    // Dropped snapshots come back as the decoding target, so their arrays are reused.
    DecodedSnapshot& decoded = s.spare;
    const SnapshotReadResult result = ReadSnapshotPayload(bytes.data(), bytes.size(), decoded.payload);
    if (!result.eventsOk || !EventTimesUsable(decoded.payload)) return;
    TakeEvents(s, decoded.payload);
    if (!result.ok || (decoded.payload.boss.active && !UsableTime(decoded.payload.boss.clock))) return;
    BoundToLevel(decoded.payload);
    decoded.hostTime = decoded.payload.header.hostTime;
    decoded.recvTime = game.net.netClock;
    if (!s.renderClockStarted) {
        s.renderClock = decoded.hostTime - kRenderDelay;
        s.renderClockStarted = true;
    }
    s.snapshots.push_back(std::move(decoded));
    while (s.snapshots.size() > kMaxSnapshots) {
        s.spare = std::move(s.snapshots.front());
        s.snapshots.pop_front();
    }
}

void AdvanceRenderClock(Game& game, float dt) {
    SyncState& s = game.net.sync;
    const DecodedSnapshot& n = s.snapshots.back();
    const float target = game.net.netClock - n.recvTime + n.hostTime - kRenderDelay;
    const float ahead = s.renderClock + dt;
    const float next = ahead + std::min(2 * dt, 1.0f) * (target - ahead);
    // Written so that a clock gone wrong in any way (not a number included) jumps to the target.
    s.renderClock = std::fabs(target - next) <= kClockJump ? next : target;
}

// A winner byte from the peer names slot 0 or 1, or nobody.
int32_t WireSlot(int32_t slot) { return slot == 0 || slot == 1 ? slot : -1; }

void CopyHeader(Game& game, const SnapHeader& h, float renderClock, float hostTime) {
    GuestView& v = game.guestView;
    // Unknown mode or phase bytes leave the ones shown.
    if (h.mode <= static_cast<uint8_t>(GameMode::Versus)) game.mode = static_cast<GameMode>(h.mode);
    if (h.levelPhase <= static_cast<uint8_t>(LevelPhase::Cleared)) v.level.phase = static_cast<LevelPhase>(h.levelPhase);
    v.level.level = h.level;
    v.level.phaseTimer = h.phaseTimer;
    v.level.phaseElapsed = h.phaseElapsed + (renderClock - hostTime);
    v.level.stage = h.stage;
    v.level.hue = h.hue;
    v.level.modifiers = h.modifiers;
    v.level.waveIndex = h.waveIndex;
    v.level.waveCount = h.waveCount;
    v.level.bossNumber = BossNumberOfLevel(h.level);
    v.level.roundWinner = WireSlot(h.roundWinner);
    v.level.matchWinner = WireSlot(h.matchWinner);
    v.levelName = h.levelName;
}

void CopyPlayers(Game& game, const DecodedSnapshot& a, const DecodedSnapshot& b, float t) {
    for (int slot = 0; slot < 2; ++slot) {
        const SnapPlayer& pb = b.payload.players[slot];
        const SnapPlayer& pa = a.payload.players[slot];
        Player& p = game.guestView.players[slot];
        p.active = pb.active;
        p.out = pb.out;
        p.respawnTimer = pb.respawnTimer;
        p.lives = pb.lives;
        p.bombs = pb.bombs;
        p.multiplier = pb.multiplier;
        p.roundWins = pb.roundWins;
        p.score = pb.score;
        p.name = pb.name;
        if (slot == game.localSlot) continue;
        p.alive = pb.alive;
        p.invulnerable = pb.invulnerable;
        p.vel = pb.vel;
        if (pa.spawnCount == pb.spawnCount && pa.alive) {
            p.pos = Lerp(pa.pos, pb.pos, t);
            p.aim = AngleDirection(LerpAngle(DirectionAngle(pa.aim), DirectionAngle(pb.aim), t));
        } else {
            p.pos = pb.pos;
            p.aim = pb.aim;
        }
    }
}

// Indexes a's enemies by id for this frame; a repeated id keeps its first enemy.
void IndexEnemies(SyncState& s, const std::vector<SnapEnemy>& a) {
    if (s.enemyIds.empty()) s.enemyIds.resize(65536);
    if (++s.enemyIdStamp == 0) {
        // The stamp wrapped: old stamps could read as current.
        std::fill(s.enemyIds.begin(), s.enemyIds.end(), SyncState::EnemySlot{});
        s.enemyIdStamp = 1;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        SyncState::EnemySlot& slot = s.enemyIds[a[i].id];
        if (slot.stamp == s.enemyIdStamp) continue;
        slot = {s.enemyIdStamp, static_cast<uint16_t>(i)};
    }
}

const SnapEnemy* FindEnemy(const SyncState& s, const std::vector<SnapEnemy>& a, uint16_t id) {
    const SyncState::EnemySlot& slot = s.enemyIds[id];
    return slot.stamp == s.enemyIdStamp ? &a[slot.index] : nullptr;
}

void CopyEnemies(Game& game, const SnapshotPayload& a, const SnapshotPayload& b, float t) {
    static_assert(kMaxShownEnemies <= 65536, "enemy indexes are 16 bits");
    SyncState& s = game.net.sync;
    IndexEnemies(s, a.enemies);
    game.guestView.enemies.clear();
    for (const SnapEnemy& eb : b.enemies) {
        if (eb.kind >= kEnemyKindCount) continue;  // not a kind this game knows
        Enemy& e = game.guestView.enemies.emplace_back();
        e.id = eb.id;
        e.kind = static_cast<EnemyKind>(eb.kind);
        e.isChild = eb.isChild;
        e.radius = eb.radius;
        e.hitFlash = eb.hitFlash;
        e.state = eb.state;
        e.aim = eb.aim;
        e.color = EnemyKindColor(eb.kind);
        e.clock = eb.id * 0.37f + game.clock;
        if (const SnapEnemy* ea = FindEnemy(s, a.enemies, eb.id)) {
            e.pos = Lerp(ea->pos, eb.pos, t);
            e.age = Lerp(ea->age, eb.age, t);
            e.angle = LerpAngle(ea->angle, eb.angle, t);
        } else {
            e.pos = eb.pos;
            e.age = eb.age;
            e.angle = eb.angle;
        }
    }
}

void CopyProjectiles(Game& game, const SnapshotPayload& b, float ahead) {
    game.guestView.shots.clear();
    for (const SnapShot& s : b.shots) {
        if (s.owner > 1) continue;  // owned by no slot
        game.guestView.shots.push_back(PlayerShot{s.id, {s.pos.x + s.vel.x * ahead, s.pos.y + s.vel.y * ahead}, s.vel, 0, true,
                                        s.owner, static_cast<int16_t>(s.tag)});
    }
    game.guestView.bullets.resize(b.bullets.size());
    for (size_t i = 0; i < b.bullets.size(); ++i) {
        const SnapBullet& s = b.bullets[i];
        EnemyBullet& e = game.guestView.bullets[i];
        e = EnemyBullet{};
        e.pos = {s.pos.x + s.vel.x * ahead, s.pos.y + s.vel.y * ahead};
        e.vel = s.vel;
        e.radius = s.radius;
        e.age = std::max(0.0f, s.age + ahead);
        e.kind = s.kind;
    }
}

void CopyBoss(Game& game, const SnapBoss& a, const SnapBoss& b, float t) {
    Boss& boss = game.guestView.boss;
    boss.active = b.active && b.kind <= static_cast<uint8_t>(BossKind::TwinPrisms);
    if (!boss.active) {
        boss.parts.clear();
        return;
    }
    boss.kind = b.kind;
    boss.number = b.number;
    boss.planNumber = b.planNumber;
    boss.name = b.name;
    boss.color = b.color;
    boss.pos = b.pos;
    boss.vel = b.vel;
    boss.angle = b.angle;
    boss.radius = b.radius;
    boss.hp = b.hp;
    boss.maxHp = b.maxHp;
    boss.phase = b.phase;
    boss.phaseCount = b.phaseCount;
    boss.hitFlash = b.hitFlash;
    boss.stagger = b.stagger ? 1.0f : 0.0f;
    boss.deathTimer = b.deathTimer;
    boss.clock = b.clock;
    boss.pattern = b.pattern;
    boss.beamState = b.beamState;
    boss.centre = b.centre;
    boss.ringAngle = b.ringAngle;
    boss.dashState = b.dashState;
    boss.dashDir = b.dashDir;
    boss.parts.resize(b.parts.size());
    for (size_t i = 0; i < b.parts.size(); ++i) {
        const SnapBossPart& q = b.parts[i];
        BossPart& p = boss.parts[i];
        p = BossPart{};
        p.pos = q.pos;
        p.angle = q.angle;
        p.radius = q.radius;
        p.hp = q.hp;
        p.maxHp = q.maxHp;
        p.alive = q.alive;
        p.hitFlash = q.hitFlash;
        p.flag = q.flag;
        p.aim = q.aim;
    }
    if (!a.active || a.kind != b.kind) return;
    boss.pos = Lerp(a.pos, b.pos, t);
    boss.centre = Lerp(a.centre, b.centre, t);
    boss.clock = Lerp(a.clock, b.clock, t);
    boss.angle = LerpAngle(a.angle, b.angle, t);
    boss.ringAngle = LerpAngle(a.ringAngle, b.ringAngle, t);
    if (a.parts.size() != b.parts.size()) return;
    for (size_t i = 0; i < b.parts.size(); ++i) {
        boss.parts[i].pos = Lerp(a.parts[i].pos, b.parts[i].pos, t);
        boss.parts[i].angle = LerpAngle(a.parts[i].angle, b.parts[i].angle, t);
    }
}

// The host's events reach the screen when the shown time gets to them; the guest's own
// volleys and shot ends were already shown by its prediction. One frame applies at most a
// frame's budget of them (counted in events and in the sparks they made); the rest keep
// their order and wait for the next frames.
void ReplayEvents(Game& game) {
    SyncState& s = game.net.sync;
    const uint32_t sparksBefore = game.particles.added;
    size_t applied = 0;
    while (!s.events.empty() && s.events.front().time <= s.renderClock + kEventLead && applied < kMaxEventsPerFrame &&
           game.particles.added - sparksBefore < kEventSparksPerFrame) {
        ++applied;
        const QueuedEvent q = std::move(s.events.front());
        s.events.pop_front();
        s.lastAppliedEvent = q.seq;
        s.trace.GuestEvent(q);
        const bool own = q.event.type == game.localSlot &&
                         (q.event.op == EventOp::ShotExpired || q.event.op == EventOp::PlayerFired);
        if (!own) applyEvent(PresentationOf(game), q.event);
    }
    TrimHeldEvents(s);
}

}  // namespace

void TakeSnapshotFragment(Game& game, const SnapshotFragment& f) {
    SyncState& s = game.net.sync;
    // Only numbers a little ahead of the newest complete snapshot: a peer counting down or
    // leaping ahead cannot pile up partials.
    if (f.index >= f.count || f.seq <= s.lastSnapshotSeq || f.seq - s.lastSnapshotSeq > kSnapshotSeqWindow) return;
    auto found = s.fragments.find(f.seq);
    if (found == s.fragments.end() && f.count == 1) {
        // Whole in one datagram: complete at once, without a partial.
        CompleteSnapshot(s, f.seq).assign(f.payload, f.payload + f.payloadSize);
        return;
    }
    if (found == s.fragments.end()) {
        // Partials far behind go first; the map is ordered, so this touches only what it removes.
        const uint32_t stale = f.seq > kFragmentWindow ? f.seq - kFragmentWindow : 0;
        s.fragments.erase(s.fragments.begin(), s.fragments.lower_bound(stale));
        if (s.fragments.size() >= kMaxPartialSnapshots) {
            if (f.seq < s.fragments.begin()->first) return;  // older than every partial held
            s.fragments.erase(s.fragments.begin());
        }
        found = s.fragments.emplace(f.seq, PartialSnapshot{}).first;
    }
    PartialSnapshot& partial = found->second;
    if (partial.count == 0) {
        partial.count = f.count;
        partial.slots.assign(f.count, {});
        partial.filled.assign(f.count, false);
    }
    if (partial.count != f.count || partial.filled[f.index]) return;
    partial.slots[f.index].assign(f.payload, f.payload + f.payloadSize);
    partial.filled[f.index] = true;
    partial.received += 1;
    if (partial.received < partial.count) return;
    // The partial goes with the completion, so its slots are moved out first.
    std::vector<std::vector<uint8_t>> slots = std::move(partial.slots);
    std::vector<uint8_t>& joined = CompleteSnapshot(s, f.seq);
    for (const std::vector<uint8_t>& slot : slots) joined.insert(joined.end(), slot.begin(), slot.end());
}

void TakeParkedSnapshots(Game& game) {
    SyncState& s = game.net.sync;
    while (s.parkedCount > 0) {
        const std::vector<uint8_t>& bytes = s.parked[s.parkedFirst];
        s.parkedFirst = (s.parkedFirst + 1) % s.parked.size();
        --s.parkedCount;
        DecodeSnapshot(game, bytes);
    }
}

void StartGuestView(GuestView& view, const MatchConfig& config, uint64_t seed) {
    view = GuestView{};
    for (int slot = 0; slot < 2; ++slot) ResetPlayerForMatch(view.players[slot], slot, config.mode, config.names[slot]);
    view.rng.seed(seed);
}

void Game::ClearGuestSnapshots() {
    net.sync.ownSpawnCount = -1;
    net.sync.predictedShots.clear();
}

void Game::ApplySnapshots(float dt) {
    SyncState& s = net.sync;
    if (s.snapshots.empty()) return;
    AdvanceRenderClock(*this, dt);

    size_t bi = s.snapshots.size() - 1;
    for (size_t i = 0; i < s.snapshots.size(); ++i) {
        if (s.snapshots[i].hostTime >= s.renderClock) {
            bi = i;
            break;
        }
    }
    const size_t ai = bi == 0 ? 0 : bi - 1;
    s.snapshots.erase(s.snapshots.begin(), s.snapshots.begin() + static_cast<std::ptrdiff_t>(ai));
    const DecodedSnapshot& a = s.snapshots[0];
    const DecodedSnapshot& b = s.snapshots[bi - ai];
    float t = 1;
    if (std::fabs(b.hostTime - a.hostTime) > 1e-4f)
        t = std::clamp((s.renderClock - a.hostTime) / (b.hostTime - a.hostTime), 0.0f, 1.0f);

    const Screen shown = static_cast<Screen>(b.payload.header.screen);
    if (screen != Screen::GameOver) {
        if (shown == Screen::GameOver) {
            screen = Screen::GameOver;
            gameOverTimer = kGameOverInputDelay;
            newRecord = false;
        } else if (shown == Screen::Playing) {
            screen = Screen::Playing;
        }
    } else if (shown == Screen::Playing) {
        // The host started a rematch.
        StartGame(mode, NetRole::Guest);
        if (netRole != NetRole::Guest) return;
        screen = Screen::Playing;
    }

    CopyHeader(*this, b.payload.header, s.renderClock, b.hostTime);
    CopyPlayers(*this, a, b, t);
    CopyEnemies(*this, a.payload, b.payload, t);
    CopyProjectiles(*this, b.payload, s.renderClock - b.hostTime);
    CopyBoss(*this, a.payload.boss, b.payload.boss, t);
    ReplayEvents(*this);
}

void Game::GuestStep(float dt, const PlayerInput& input, const MenuKeys&) {
    ApplySnapshots(dt);
    if (netRole != NetRole::Guest) return;
    PredictOwnShip(dt, input);
    net.sync.trace.GuestFrame(screen == Screen::Playing, net.sync, guestView.players, guestView.enemies);
    EmitterStep(PresentationOf(*this), dt);
    ParticleStep(PresentationOf(*this), dt);
    updateFloatingTexts(floatingTexts, dt);
    SendGuestInput(*this, dt);
}
