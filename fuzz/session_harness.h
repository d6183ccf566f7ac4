// A whole online session under a stranger's datagrams: one Game as host or guest, fed the
// records of a fuzz input (raw datagrams, and well-formed messages built from the input's
// bytes so they get past the headers), with frames stepped in between. After every frame the
// invariants must hold: every container under its cap, every position finite, on the host no
// more guest shots than a legitimate guest could have in the air, and no frame costing more
// than a fixed multiple of the busiest honest frame (measured once, in this build).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <memory>
#include <vector>

#include "app/frame.h"
#include "fuzz/session_input.h"
#include "game/game.h"
#include "game/online.h"
#include "match/player.h"
#include "match/shots.h"
#include "net/sync.h"
#include "net/wire.h"
#include "persist/highscores.h"

namespace session_fuzz {

inline void Require(bool condition) {
    if (!condition) std::abort();
}

inline bool Finite(Vector2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// A legitimate guest fires one volley per fire interval and each shot lives kShotLifetime.
inline constexpr size_t kMaxLegitGuestShots =
    2 * (static_cast<size_t>(kShotLifetime / kFireInterval) + static_cast<size_t>(kGuestVolleyAllowance) + 2);
// Frames one input may step, so a run stays short.
inline constexpr int kMaxFrames = 300;

// A frame may cost this many times the busiest honest guest frame: above what the host's own
// world costs in its busiest honest frames and the noise of a shared machine (8 times was
// reached), far below what an unbounded peer could make a frame cost (hundreds of times).
inline constexpr double kFrameBudgetMultiple = 16;
// Records of one kind a snapshot may carry when the builder goes for the largest ones: as many
// enemies as the largest payload holds.
inline constexpr size_t kMostRecords = kMaxSnapshotPayload / 12;

// CPU time of this thread, seconds: other processes on the machine do not count.
inline double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

inline void PushWhole(std::deque<std::vector<uint8_t>>& inbox, uint32_t seq, const SnapshotPayload& snap) {
    NetWriter payload, scratch;
    WriteSnapshotPayload(payload, snap);
    SendSnapshotFragments(seq, payload.bytes, scratch, [&](const std::vector<uint8_t>& d) { inbox.push_back(d); });
}

// One frame of a game on its link, as the frame step runs it.
inline void StepFrame(Game& game, float dt) {
    game.clock += dt;
    game.net.netClock += dt;
    game.net.realClock += dt;
    NetLinkWork(game, dt);
    if (game.net.netState == NetState::Idle) return;
    PlayerInput inputs[2] = {};
    HighScores scores;
    RunMatchScreen(game, scores, dt, MenuKeys{}, inputs);
}

// The busiest honest frame of a guest, CPU seconds: a host sending a full level (300 enemies,
// three black holes, both ships' shots, the bullet cap) with a bomb's worth of destructions
// in every snapshot, until the particle pool is full.
inline double HonestWorstFrame() {
    auto owner = std::make_unique<Game>();
    Game& game = *owner;
    std::deque<std::vector<uint8_t>> inbox;
    game.run.automated = true;
    game.net.netState = NetState::Connected;
    game.net.sync.port.send = [](const std::vector<uint8_t>&) {};
    game.net.sync.port.receive = [&](std::vector<uint8_t>& out) {
        if (inbox.empty()) return false;
        out = std::move(inbox.front());
        inbox.pop_front();
        return true;
    };
    game.StartGame(GameMode::Coop, NetRole::Guest);
    double worst = 0;
    for (uint32_t frame = 0; frame < 60; ++frame) {
        if (frame % 2 == 0) {
            const float now = game.net.netClock + 1.0f / 60;
            SnapshotPayload snap;
            snap.header.hostTime = now;
            snap.header.screen = static_cast<uint8_t>(Screen::Playing);
            snap.header.mode = static_cast<uint8_t>(GameMode::Coop);
            snap.header.levelPhase = static_cast<uint8_t>(LevelPhase::Playing);
            for (SnapPlayer& p : snap.players) p.active = p.alive = true;
            for (uint16_t i = 0; i < 303; ++i) {
                SnapEnemy e;
                e.id = static_cast<uint16_t>(1 + i);
                e.kind = static_cast<uint8_t>(i < 3 ? EnemyKind::BlackHole : EnemyKind::Chaser);
                e.pos = {40.0f + static_cast<float>(i * 37 % 1200), 40.0f + static_cast<float>(i * 53 % 640)};
                e.radius = 16;
                e.age = 0.8f;
                snap.enemies.push_back(e);
            }
            for (uint16_t i = 0; i < 120; ++i) snap.shots.push_back({i, static_cast<uint8_t>(i % 2), 0, {640, 360}, {950, 0}});
            for (size_t i = 0; i < kMaxEnemyBullets; ++i) snap.bullets.push_back({{640, 360}, {200, 0}, 0, 5, 1});
            snap.firstSeq = 1 + frame / 2 * 40;
            for (uint16_t i = 0; i < 40; ++i) {
                QueuedEvent q;
                q.time = now;
                q.event.op = i < 30 ? EventOp::EnemyDestroyed : EventOp::ScorePopup;
                q.event.type = static_cast<uint8_t>(EnemyKind::Chaser);
                q.event.value = 50;
                q.event.pos = snap.enemies[i].pos;
                snap.events.push_back(q);
            }
            PushWhole(inbox, 1 + frame / 2, snap);
        }
        const double start = ThreadSeconds();
        StepFrame(game, 1.0f / 60);
        worst = std::max(worst, ThreadSeconds() - start);
    }
    return worst;
}

inline double FrameBudget() {
    static const double budget = [] {
        const double honest = HonestWorstFrame();
        std::fprintf(stderr, "session fuzz: busiest honest frame %.2f ms, frame budget %.2f ms\n", honest * 1e3,
                     kFrameBudgetMultiple * honest * 1e3);
        return kFrameBudgetMultiple * honest;
    }();
    return budget;
}
class Session {
public:
    explicit Session(bool hosting) : host(hosting) { FrameBudget(); }

    void Run(const uint8_t* data, size_t size) {
        SessionInput in(data, size);
        Open(in.u8());
        while (!in.done() && frames < kMaxFrames && game.net.netState != NetState::Idle) {
            switch (static_cast<SessionOp>(in.u8() % kSessionOps)) {
                case SessionOp::Raw: {
                    in.bytes(in.u16(), scratch);
                    Push(scratch);
                    break;
                }
                case SessionOp::Step: {
                    const int count = 1 + in.u8() % 8;
                    const float dt = static_cast<float>(1 + in.u8() % 64) / 960.0f;
                    for (int i = 0; i < count; ++i) Frame(dt);
                    break;
                }
                case SessionOp::Fragment: Fragment(in); break;
                case SessionOp::Snapshot: Snapshot(in); break;
                case SessionOp::Input: Input(in); break;
                case SessionOp::Flood: {
                    const int copies = 16 * in.u8();
                    for (int i = 0; i < copies; ++i) inbox.push_back(last);
                    break;
                }
                case SessionOp::Control: Control(in); break;
                case SessionOp::Burst: Burst(in); break;
            }
        }
        // Whatever is still queued is handled.
        while (!inbox.empty() && frames < kMaxFrames + 4 && game.net.netState != NetState::Idle) Frame(1.0f / 60);
    }

private:
    bool host;
    std::unique_ptr<Game> owner = std::make_unique<Game>();
    Game& game = *owner;
    std::deque<std::vector<uint8_t>> inbox;
    std::vector<uint8_t> last;
    std::vector<uint8_t> scratch;
    NetWriter writer;
    int frames = 0;
    double frameStartClock = 0;  // the link's real clock before the frame now being stepped
    // The guest's ship on the host: where it last moved, when, and its spawn then.
    Vector2 shipAt{};
    double shipSince = 0;
    int32_t shipSpawn = 0;
    bool shipTracked = false;

    void Open(uint8_t flags) {
        game.seeds.seed(7);
        game.particles.rng.seed(7);
        const GameMode mode = flags & 1 ? GameMode::Versus : GameMode::Coop;
        game.run.automated = true;
        game.profile.playerName = host ? "HOST" : "GUEST";
        NetSession& net = game.net;
        net.netState = NetState::Handshake;
        net.onlineMode = mode;
        net.isHost = host;
        net.sync.port.send = [](const std::vector<uint8_t>&) {};
        net.sync.port.receive = [this](std::vector<uint8_t>& out) {
            if (inbox.empty()) return false;
            out = std::move(inbox.front());
            inbox.pop_front();
            return true;
        };
        // Either greeted already, or still in the handshake that the datagrams must finish.
        if (flags & 2) {
            net.netState = NetState::Connected;
            game.StartGame(mode, host ? NetRole::Host : NetRole::Guest);
        }
    }

    void Push(const std::vector<uint8_t>& datagram) {
        last = datagram;
        inbox.push_back(datagram);
    }

    void Frame(float dt) {
        ++frames;
        frameStartClock = game.net.realClock;
        const double start = ThreadSeconds();
        StepFrame(game, dt);
        const double spent = ThreadSeconds() - start;
        if (game.net.netState == NetState::Idle) return;
        if (spent > FrameBudget()) {
            std::fprintf(stderr, "frame %d took %.1f ms, over the budget of %.1f ms\n", frames, spent * 1e3,
                         FrameBudget() * 1e3);
            std::abort();
        }
        Check();
        if (host && game.netRole == NetRole::Host) CheckGuestShipMoves();
    }

    // The guest's ship on the host moves no further than it could fly since it last moved,
    // plus the slack for uneven inputs, whatever the guest reports; the host's own moves of it
    // (respawns, rounds, rematches) start a new count.
    void CheckGuestShipMoves() {
        const Player& ship = game.match.world.players[1 - game.localSlot];
        const double now = game.net.realClock;
        if (!ship.alive || !shipTracked || ship.spawnCount != shipSpawn) {
            shipTracked = ship.alive;
            shipSpawn = ship.spawnCount;
            shipAt = ship.pos;
            // The host put it there at the earliest when this frame began (or, at a match
            // start, before the first frame): the guest may have flown on from then.
            shipSince = frameStartClock;
            return;
        }
        const float moved = std::hypot(ship.pos.x - shipAt.x, ship.pos.y - shipAt.y);
        if (moved == 0) return;
        Require(moved <= kGuestMoveSlack + kGuestShipTopSpeed * static_cast<float>(now - shipSince) + 0.05f);
        shipAt = ship.pos;
        shipSince = now;
    }

    void Check() const {
        const SyncState& s = game.net.sync;
        Require(s.fragments.size() <= kMaxPartialSnapshots);
        Require(s.snapshots.size() <= kMaxSnapshots);
        Require(s.events.size() <= kMaxHeldEvents);
        Require(s.pendingVolleys.size() <= kMaxPendingVolleys);
        Require(game.floatingTexts.size() <= kMaxFloatingTexts);
        Require(game.particles.items.size() <= static_cast<size_t>(kMaxParticles));
        Require(!s.renderClockStarted || std::isfinite(s.renderClock));
        const ShownWorld world = ShownWorldOf(game);
        for (const Player& p : world.players) Require(Finite(p.pos) && Finite(p.vel) && Finite(p.aim));
        for (const Enemy& e : world.enemies) Require(Finite(e.pos));
        for (const PlayerShot& shot : world.shots) Require(Finite(shot.pos) && Finite(shot.vel));
        for (const EnemyBullet& b : world.bullets) Require(Finite(b.pos));
        Require(Finite(world.boss.pos) && Finite(world.boss.centre));
        for (const BossPart& part : world.boss.parts) Require(Finite(part.pos));
        for (const FloatingText& t : game.floatingTexts) Require(Finite(t.pos) && t.life <= 5.0f);
        for (const Particle& p : game.particles.items) Require(Finite(p.pos));
        if (host && game.netRole == NetRole::Host) {
            const int guestSlot = 1 - game.localSlot;
            size_t guestShots = 0;
            for (const PlayerShot& shot : game.match.world.shots) guestShots += shot.alive && shot.owner == guestSlot;
            Require(guestShots <= kMaxLegitGuestShots);
        }
    }

    // A time the host could send, or any float at all.
    float Time(SessionInput& in) {
        const uint8_t pick = in.u8();
        if (pick < 200) return game.net.netClock + static_cast<float>(static_cast<int8_t>(in.u8())) / 40.0f;
        return in.f32();
    }

    Vector2 Pos(SessionInput& in) {
        return {static_cast<float>(static_cast<int16_t>(in.u16())) / 8, static_cast<float>(static_cast<int16_t>(in.u16())) / 8};
    }

    Vector2 Vec(SessionInput& in) {
        return {static_cast<float>(static_cast<int8_t>(in.u8())) * 8, static_cast<float>(static_cast<int8_t>(in.u8())) * 8};
    }

    std::string Text(SessionInput& in, size_t most) {
        in.bytes(in.u8() % (most + 1), scratch);
        return std::string(scratch.begin(), scratch.end());
    }

    // Near the guest's newest complete snapshot, or anywhere.
    uint32_t SnapshotSeq(SessionInput& in) {
        const uint8_t pick = in.u8();
        const uint32_t newest = game.net.sync.lastSnapshotSeq;
        if (pick < 160) return newest + 1 + in.u8() % 4;
        if (pick < 220) return newest - in.u8();
        return in.u32();
    }

    void Fragment(SessionInput& in) {
        writer.clear();
        writer.writeU8(static_cast<uint8_t>(MsgType::Snapshot));
        writer.writeU32(SnapshotSeq(in));
        writer.writeU8(in.u8());
        writer.writeU8(in.u8());
        in.bytes(in.u16() % (kFragmentBytes + 1), scratch);
        writer.writeBytes(scratch.data(), scratch.size());
        Push(writer.bytes);
    }

    void Snapshot(SessionInput& in) {
        SnapshotPayload snap;
        SnapHeader& h = snap.header;
        h.hostTime = Time(in);
        h.screen = in.u8() % 4;
        h.mode = in.u8() % 4;
        h.levelPhase = in.u8() % 4;
        h.level = in.u8();
        h.phaseTimer = Time(in) - game.net.netClock;
        h.phaseElapsed = Time(in) - game.net.netClock;
        h.levelName = Text(in, 16);
        h.waveIndex = in.u8();
        h.waveCount = in.u8();
        h.roundWinner = static_cast<int8_t>(in.u8());
        h.matchWinner = static_cast<int8_t>(in.u8());
        h.lastGuestShot = in.u16();
        for (SnapPlayer& p : snap.players) {
            const uint8_t flags = in.u8();
            p.active = flags & 1;
            p.alive = flags & 2;
            p.out = flags & 4;
            p.pos = Pos(in);
            p.vel = Vec(in);
            p.invulnerable = in.u8() / 20.0f;
            p.lives = in.u8() % 8;
            p.bombs = in.u8() % 8;
            p.spawnCount = static_cast<int8_t>(in.u8());
        }
        const SyncState& s = game.net.sync;
        const uint32_t held = s.events.empty() ? s.lastAppliedEvent : s.events.back().seq;
        const uint8_t seqPick = in.u8();
        snap.firstSeq = seqPick < 200 ? held + 1 - seqPick % 8 : in.u32();
        snap.events.resize(in.u8() % (kMaxSnapshotEvents + 1));
        for (QueuedEvent& e : snap.events) {
            e.event.op = static_cast<EventOp>(in.u8() % (kEventOpCount + 2));
            e.event.type = in.u8();
            e.event.aux = in.u8();
            e.event.value = in.u8() < 128 ? in.u8() * 10 : static_cast<int32_t>(in.u32());
            e.time = Time(in);
            e.event.pos = Pos(in);
            e.event.dir = {1, 0};
            if (e.event.op == EventOp::Banner) e.event.text = Text(in, 40);
        }
        const size_t enemies = Count(in, 255);
        snap.enemies.resize(std::min<size_t>(enemies, 16 + in.u8()));
        for (SnapEnemy& e : snap.enemies) {
            e.id = in.u16();
            e.kind = in.u8() % 9;
            e.pos = Pos(in);
            e.radius = in.u8() / 4.0f;
            e.age = in.u8() / 200.0f;
        }
        Repeat(snap.enemies, enemies, [](SnapEnemy& e, size_t i) { e.id = static_cast<uint16_t>(e.id + i); });
        const size_t shots = Count(in, 63);
        snap.shots.resize(std::min<size_t>(shots, 16));
        for (SnapShot& shot : snap.shots) {
            shot.id = in.u16();
            shot.owner = in.u8() % 3;
            shot.tag = in.u16();
            shot.pos = Pos(in);
            shot.vel = Vec(in);
        }
        Repeat(snap.shots, shots, [](SnapShot& shot, size_t i) { shot.tag = static_cast<uint16_t>(shot.tag + i); });
        const size_t bullets = Count(in, 63);
        snap.bullets.resize(std::min<size_t>(bullets, 16));
        for (SnapBullet& b : snap.bullets) {
            b.pos = Pos(in);
            b.vel = Vec(in);
            b.kind = in.u8() % 4;
        }
        Repeat(snap.bullets, bullets, [](SnapBullet&, size_t) {});
        SnapBoss& boss = snap.boss;
        boss.active = in.u8() & 1;
        if (boss.active) {
            boss.kind = in.u8() % 4;
            boss.pos = Pos(in);
            boss.centre = Pos(in);
            boss.radius = in.u8();
            boss.hp = static_cast<int32_t>(in.u32());
            boss.maxHp = static_cast<int32_t>(in.u32());
            boss.clock = Time(in) - game.net.netClock;
            boss.parts.resize(in.u8() % 16);
            for (SnapBossPart& part : boss.parts) part.pos = Pos(in);
        }
        writer.clear();
        WriteSnapshotPayload(writer, snap);
        const uint32_t seq = SnapshotSeq(in);
        const uint8_t dropMask = in.u8() < 200 ? 0 : in.u8();
        size_t index = 0;
        NetWriter fragments;
        SendSnapshotFragments(seq, writer.bytes, fragments, [&](const std::vector<uint8_t>& datagram) {
            if (!(dropMask >> (index++ % 8) & 1)) Push(datagram);
        });
    }

    // A few records, or now and then as many as the largest snapshot carries.
    size_t Count(SessionInput& in, size_t few) {
        const uint8_t pick = in.u8();
        if (pick < 232) return pick % (few + 1);
        return in.u16() % (kMostRecords + 1);
    }

    // Fills `records` up to `count` by repeating the ones read, each copy changed by `vary`.
    template <typename T, typename Vary>
    static void Repeat(std::vector<T>& records, size_t count, Vary vary) {
        const size_t read = records.size();
        if (read == 0) return;
        for (size_t i = read; i < count; ++i) {
            records.push_back(records[i % read]);
            vary(records.back(), i);
        }
    }

    // Snapshots back to back, each with the most events a snapshot carries, numbered on from
    // the newest the guest holds and all due now: the longest burst a host can make.
    void Burst(SessionInput& in) {
        const int snapshots = 1 + in.u8() % 32;
        const auto op = static_cast<EventOp>(in.u8() % kEventOpCount);
        const uint8_t type = in.u8();
        const uint8_t aux = in.u8();
        const SyncState& s = game.net.sync;
        uint32_t firstSeq = (s.events.empty() ? s.lastAppliedEvent : s.events.back().seq) + 1;
        uint32_t seq = s.lastSnapshotSeq;
        for (int k = 0; k < snapshots; ++k) {
            SnapshotPayload snap;
            snap.header.hostTime = game.net.netClock;
            snap.header.screen = static_cast<uint8_t>(Screen::Playing);
            snap.header.mode = static_cast<uint8_t>(GameMode::Coop);
            snap.header.levelPhase = static_cast<uint8_t>(LevelPhase::Playing);
            snap.firstSeq = firstSeq;
            snap.events.resize(kMaxSnapshotEvents);
            for (QueuedEvent& e : snap.events) {
                e.time = game.net.netClock;
                e.event.op = op;
                e.event.type = type;
                e.event.aux = aux;
                e.event.value = 500;
                e.event.pos = {640, 360};
                e.event.dir = {1, 0};
                e.event.text = "BURST";
            }
            firstSeq += kMaxSnapshotEvents;
            PushWhole(inbox, ++seq, snap);
        }
        if (!inbox.empty()) last = inbox.back();
    }

    void Input(SessionInput& in) {
        const SyncState& s = game.net.sync;
        writer.clear();
        writer.writeU8(static_cast<uint8_t>(MsgType::GuestInput));
        const uint8_t seqPick = in.u8();
        writer.writeU32(seqPick < 220 ? s.inputSeq + 1 + seqPick % 3 : in.u32());
        writer.writeU32(in.u8() < 200 ? game.outbox.nextSeq - in.u8() : in.u32());
        writer.writePos(Pos(in));
        writer.writeVec(Vec(in));
        writer.writeU16(in.u16());
        writer.writeU8(in.u8());
        writer.writeU8(in.u8() < 220 ? s.lastBombCounter + in.u8() % 3 : in.u8());
        // Volley numbers just past the newest taken, or anywhere.
        const uint16_t base = s.lastGuestVolley;
        const size_t count = in.u8() % (kMaxAcceptedVolleys + 1);
        const bool anywhere = in.u8() >= 220;
        writer.writeU16(anywhere ? in.u16() : static_cast<uint16_t>(base + count));
        writer.writeU8(static_cast<uint32_t>(count));
        for (size_t i = 0; i < count; ++i) {
            writer.writeU16(anywhere ? in.u16() : static_cast<uint16_t>(base + 1 + i));
            writer.writePos(Pos(in));
            writer.writeU16(in.u16());
        }
        Push(writer.bytes);
    }

    void Control(SessionInput& in) {
        writer.clear();
        switch (in.u8() % 5) {
            case 0: EncodeHello(writer, Text(in, 20)); break;
            case 1: EncodeWelcome(writer, in.u8() % 4, Text(in, 20)); break;
            case 2: EncodePing(writer, in.f32()); break;
            case 3: EncodePong(writer, in.u8() < 128 ? game.net.netClock - 0.05f : in.f32()); break;
            case 4:
                if (in.u8() != 0xB7) return;  // a goodbye ends the run, so it is rare
                EncodeBye(writer);
                break;
        }
        Push(writer.bytes);
    }
};

}  // namespace session_fuzz
