// The guest's per-frame link work and step under a hostile host, timed per frame (CPU time of
// the frame thread) over 60 frames. Bounded, flat times show that nothing held grows with
// the attack, and each attack is compared with an honest busy frame.
//
// Floods of 4000 datagrams a frame (the most one frame handles): snapshot fragments with
// falling numbers (each a new partial of 255 fragments), snapshots cut short after 40 banner
// events each (due far ahead, or at once), and random bytes behind a valid type byte (any but
// Bye, which ends the session).
// Snapshots a host could send at its own 30 Hz: the honest busy scene (a full level, a bomb's
// worth of destructions in every snapshot); black holes by the thousand; thousands of heavy
// events due at once; thousands of enemies whose ids change in every snapshot.
// The honest busy scene's frames 51-60, with the particle pool full, are the busy frame the
// attacks compare with.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <deque>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/frame.h"
#include "game/game.h"
#include "net/sync.h"
#include "net/wire.h"
#include "persist/highscores.h"

namespace {

constexpr int kFrames = 60;
constexpr float kDt = 1.0f / 60.0f;

using Maker = std::function<void(uint32_t frame, int i, std::vector<uint8_t>& out)>;
// Appends what arrives in one frame.
using FrameMaker = std::function<void(uint32_t frame, float now, std::deque<std::vector<uint8_t>>& inbox)>;

std::vector<uint8_t> FragmentDatagram(uint32_t seq, uint8_t index, uint8_t count, const std::vector<uint8_t>& payload) {
    NetWriter w;
    w.writeU8(static_cast<uint8_t>(MsgType::Snapshot));
    w.writeU32(seq);
    w.writeU8(index);
    w.writeU8(count);
    w.writeBytes(payload.data(), payload.size());
    return w.bytes;
}

constexpr uint32_t kEventsPerDatagram = 40;  // so a snapshot fits one fragment

// Header, players and banner events, then nothing: the events count, the snapshot fails.
std::vector<uint8_t> EventsOnlyPayload(uint32_t firstSeq, float time) {
    SnapshotPayload snap;
    snap.header.hostTime = time;
    snap.header.screen = static_cast<uint8_t>(Screen::Playing);
    NetWriter w;
    WriteSnapHeader(w, snap.header);
    WriteSnapPlayer(w, snap.players[0]);
    WriteSnapPlayer(w, snap.players[1]);
    WriteSnapEventsHead(w, firstSeq, kEventsPerDatagram);
    for (size_t i = 0; i < kEventsPerDatagram; ++i) {
        QueuedEvent e;
        e.time = time;
        e.event.op = EventOp::Banner;
        e.event.aux = 40;
        e.event.value = 2000000000;
        e.event.text = "FLOOD";
        WriteSnapEvent(w, e);
    }
    return w.bytes;
}

struct Result {
    std::string name;
    std::vector<double> ms;
    size_t partials = 0, events = 0, texts = 0;
};

// CPU time of this thread: the frame's own cost, whatever else the machine runs.
double ThreadMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

Result Attack(const std::string& name, const FrameMaker& make) {
    auto owner = std::make_unique<Game>();
    Game& game = *owner;
    std::deque<std::vector<uint8_t>> inbox;
    game.run.automated = true;
    game.net.netState = NetState::Connected;
    game.net.onlineMode = GameMode::Coop;
    game.net.sync.port.send = [](const std::vector<uint8_t>&) {};
    game.net.sync.port.receive = [&](std::vector<uint8_t>& out) {
        if (inbox.empty()) return false;
        out = std::move(inbox.front());
        inbox.pop_front();
        return true;
    };
    game.StartGame(GameMode::Coop, NetRole::Guest);

    HighScores scores;  // a guest enters none
    Result result{name, {}};
    std::vector<uint8_t> datagram;
    for (uint32_t frame = 0; frame < kFrames; ++frame) {
        make(frame, game.net.netClock + kDt, inbox);
        const double start = ThreadMs();
        game.clock += kDt;
        game.net.netClock += kDt;
        game.net.realClock += kDt;
        NetLinkWork(game, kDt);
        PlayerInput inputs[2] = {};
        RunMatchScreen(game, scores, kDt, MenuKeys{}, inputs);
        result.ms.push_back(ThreadMs() - start);
        inbox.clear();
    }
    result.partials = game.net.sync.fragments.size();
    result.events = game.net.sync.events.size();
    result.texts = game.floatingTexts.size();
    return result;
}

Result Flood(const std::string& name, const Maker& make) {
    std::vector<uint8_t> datagram;
    return Attack(name, [&](uint32_t frame, float, std::deque<std::vector<uint8_t>>& inbox) {
        for (int i = 0; i < kMaxDatagramsPerFrame; ++i) {
            make(frame, i, datagram);
            inbox.push_back(datagram);
        }
    });
}

// A whole snapshot taken at `now`, in as many fragments as it needs.
void PushSnapshot(std::deque<std::vector<uint8_t>>& inbox, uint32_t seq, const SnapshotPayload& snap) {
    NetWriter payload, scratch;
    WriteSnapshotPayload(payload, snap);
    SendSnapshotFragments(seq, payload.bytes, scratch, [&](const std::vector<uint8_t>& d) { inbox.push_back(d); });
}

SnapshotPayload PlayingSnapshot(float now) {
    SnapshotPayload snap;
    snap.header.hostTime = now;
    snap.header.screen = static_cast<uint8_t>(Screen::Playing);
    snap.header.mode = static_cast<uint8_t>(GameMode::Coop);
    snap.header.levelPhase = static_cast<uint8_t>(LevelPhase::Playing);
    snap.header.level = 3;
    for (SnapPlayer& p : snap.players) {
        p.active = p.alive = true;
        p.pos = {640, 360};
        p.lives = 3;
    }
    return snap;
}

// Enemies done materialising, scattered over the arena; ids start at firstId.
void AddEnemies(SnapshotPayload& snap, size_t count, EnemyKind kind, uint16_t firstId, std::mt19937& rng) {
    for (size_t i = 0; i < count; ++i) {
        SnapEnemy e;
        e.id = static_cast<uint16_t>(firstId + i);
        e.kind = static_cast<uint8_t>(kind);
        e.pos = {static_cast<float>(40 + rng() % 1200), static_cast<float>(40 + rng() % 640)};
        e.radius = kind == EnemyKind::BlackHole ? 20 : 14;
        e.age = 0.8f;
        snap.enemies.push_back(e);
    }
}

void AddEvents(SnapshotPayload& snap, uint32_t firstSeq, size_t count, EventOp op, float time, std::mt19937& rng) {
    snap.firstSeq = firstSeq;
    for (size_t i = 0; i < count; ++i) {
        QueuedEvent q;
        q.time = time;
        q.event.op = op;
        q.event.type = op == EventOp::EnemyDestroyed ? static_cast<uint8_t>(EnemyKind::Chaser) : 0;
        q.event.value = 50;
        q.event.pos = {static_cast<float>(40 + rng() % 1200), static_cast<float>(40 + rng() % 640)};
        snap.events.push_back(q);
    }
}

// The largest snapshot that fits 255 fragments with nothing else in it: its enemy count.
constexpr size_t kMostEnemies = 23000;

}  // namespace

int main() {
    const std::vector<uint8_t> piece(kFragmentBytes, 0xAB);
    std::mt19937 rng(17);
    std::vector<Result> results;

    results.push_back(Flood("falling fragment numbers", [&](uint32_t frame, int i, std::vector<uint8_t>& out) {
        // Counting down through the accepted window again and again, each number a new snapshot.
        const uint32_t n = frame * kMaxDatagramsPerFrame + static_cast<uint32_t>(i);
        out = FragmentDatagram(kSnapshotSeqWindow - n % kSnapshotSeqWindow, static_cast<uint8_t>(n / kSnapshotSeqWindow),
                               255, piece);
    }));
    results.push_back(Flood("events, snapshot cut short", [&](uint32_t frame, int i, std::vector<uint8_t>& out) {
        const uint32_t n = frame * kMaxDatagramsPerFrame + static_cast<uint32_t>(i);
        out = FragmentDatagram(1 + n, 0, 1, EventsOnlyPayload(1 + n * kEventsPerDatagram, 1e6f));
    }));
    results.push_back(Flood("banners due at once", [&](uint32_t frame, int i, std::vector<uint8_t>& out) {
        const uint32_t n = frame * kMaxDatagramsPerFrame + static_cast<uint32_t>(i);
        out = FragmentDatagram(1 + n, 0, 1, EventsOnlyPayload(1 + n * kEventsPerDatagram, 0.0f));
    }));
    std::mt19937 scene(23);
    // Snapshots at the host's 30 Hz: every second frame.
    auto every30Hz = [](uint32_t frame) { return frame % 2 == 0; };
    results.push_back(Attack("honest busy", [&](uint32_t frame, float now, std::deque<std::vector<uint8_t>>& inbox) {
        if (!every30Hz(frame)) return;
        // The busiest real scene: a full level of enemies with three black holes, both ships'
        // shots, the bullet cap, and a bomb with sixty destructions in every snapshot.
        SnapshotPayload snap = PlayingSnapshot(now);
        AddEnemies(snap, 300, EnemyKind::Chaser, 1, scene);
        AddEnemies(snap, 3, EnemyKind::BlackHole, 400, scene);
        for (uint16_t i = 0; i < 120; ++i) snap.shots.push_back({i, static_cast<uint8_t>(i % 2), 0, {640, 360}, {950, 0}});
        for (size_t i = 0; i < kMaxEnemyBullets; ++i) snap.bullets.push_back({{640, 360}, {200, 0}, 0, 5, 1});
        AddEvents(snap, 1 + frame / 2 * 81, 60, EventOp::EnemyDestroyed, now, scene);
        snap.events.front().event.op = EventOp::BombDetonated;
        for (size_t i = 0; i < 21; ++i) {
            QueuedEvent popup = snap.events[i];
            popup.event.op = EventOp::ScorePopup;
            snap.events.push_back(popup);
        }
        PushSnapshot(inbox, 1 + frame / 2, snap);
    }));
    for (size_t holes : {size_t{1000}, size_t{3000}, kMostEnemies}) {
        results.push_back(Attack(std::to_string(holes) + " black holes", [&, holes](uint32_t frame, float now, std::deque<std::vector<uint8_t>>& inbox) {
            if (!every30Hz(frame)) return;
            SnapshotPayload snap = PlayingSnapshot(now);
            AddEnemies(snap, holes, EnemyKind::BlackHole, 1, scene);
            PushSnapshot(inbox, 1 + frame / 2, snap);
        }));
    }
    for (EventOp op : {EventOp::BossDestroyed, EventOp::PlayerDestroyed}) {
        float due = 0;
        results.push_back(Attack(op == EventOp::BossDestroyed ? "3000 BossDestroyed at once" : "3000 PlayerDestroyed at once",
                                 [&](uint32_t frame, float now, std::deque<std::vector<uint8_t>>& inbox) {
            // 25 snapshots of 120 events, all due at once, in the first two frames (no more than
            // one frame decodes of them each): 3000 held.
            if (frame == 0) due = now;
            if (frame > 1) return;
            const uint32_t first = frame == 0 ? 0 : 12, end = frame == 0 ? 12 : 25;
            static_assert(12 <= kMaxSnapshotsPerFrame && 13 <= kMaxSnapshotsPerFrame);
            for (uint32_t k = first; k < end; ++k) {
                SnapshotPayload snap = PlayingSnapshot(due);
                AddEvents(snap, 1 + k * kMaxSnapshotEvents, kMaxSnapshotEvents, op, due, scene);
                PushSnapshot(inbox, 1 + k, snap);
            }
        }));
    }
    for (size_t count : {size_t{3000}, size_t{8000}, kMostEnemies}) {
        results.push_back(Attack(std::to_string(count) + " enemies, new ids", [&, count](uint32_t frame, float now, std::deque<std::vector<uint8_t>>& inbox) {
            if (!every30Hz(frame)) return;
            // Every snapshot numbers its enemies afresh, in reverse, so no id sits where it did.
            SnapshotPayload snap = PlayingSnapshot(now);
            AddEnemies(snap, count, EnemyKind::Wanderer, static_cast<uint16_t>(frame * 7919), scene);
            if (frame % 4 == 0) std::reverse(snap.enemies.begin(), snap.enemies.end());
            PushSnapshot(inbox, 1 + frame / 2, snap);
        }));
    }
    results.push_back(Flood("random bytes", [&](uint32_t, int, std::vector<uint8_t>& out) {
        out.resize(8 + rng() % 1100);
        for (uint8_t& b : out) b = static_cast<uint8_t>(rng());
        out[0] = static_cast<uint8_t>(1 + rng() % 6);  // any type but Bye, which would end the session
    }));

    std::printf("%-30s %10s %10s %10s %10s %9s %7s %6s\n", "attack", "median ms", "frames1-10",
                "frames51-60", "max ms", "partials", "events", "texts");
    for (const Result& r : results) {
        const std::vector<double> early(r.ms.begin(), r.ms.begin() + 10);
        const std::vector<double> late(r.ms.end() - 10, r.ms.end());
        std::printf("%-30s %10.2f %10.2f %10.2f %10.2f %9zu %7zu %6zu\n", r.name.c_str(), Median(r.ms), Median(early),
                    Median(late), *std::max_element(r.ms.begin(), r.ms.end()), r.partials, r.events, r.texts);
    }
    return 0;
}
