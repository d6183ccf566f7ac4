// The host taking guest inputs, and the guest reassembling snapshots, one message at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "fx/emitters.h"
#include "match/player.h"
#include "match/shots.h"
#include "tests/net/sync_link.h"

namespace {

// A host in a running co-op match whose guest ship (slot 1) can be steered by hand-made inputs.
class HostInputs : public ::testing::Test {
protected:
    LinkedGames link;
    Game& host = link.host;

    void SetUp() override {
        link.Open(GameMode::Coop);
        // Only the hand-made inputs below reach the host.
        link.toHost.drop = [](const std::vector<uint8_t>& b) { return IsType(b, MsgType::GuestInput); };
        link.Run(0.1f);
        ASSERT_EQ(host.netRole, NetRole::Host);
        host.match.world.levelPhase = LevelPhase::Playing;
        host.match.world.enemies.clear();
        host.match.world.markers.assign(1, SpawnMarker{1e9f, EnemyKind::Wanderer, {50, 50}});
        host.match.world.shots.clear();
        host.outbox.events.clear();
        // Where the first input finds the guest's ship, so it starts from where the inputs say.
        host.match.world.players[1].pos = {300, 300};
    }

    void Send(uint32_t seq, std::vector<uint16_t> volleys, uint16_t lastShot, uint8_t bombs = 0,
              Vector2 pos = {300, 300}, Vector2 vel = {}) {
        GuestInputMsg msg;
        msg.inputSeq = seq;
        msg.eventAck = host.outbox.nextSeq - 1;  // a guest that has seen all the host did
        msg.pos = pos;
        msg.vel = vel;
        msg.alive = true;
        msg.bombCounter = bombs;
        msg.lastShot = lastShot;
        for (uint16_t n : volleys) msg.volleys.push_back({n, {300, 300}, 0});
        NetWriter w;
        EncodeGuestInput(w, msg);
        host.HandleNetMessage(w.bytes.data(), w.bytes.size());
    }

    std::vector<int16_t> GuestTags() const {
        std::vector<int16_t> tags;
        for (const PlayerShot& s : host.match.world.shots) {
            if (s.owner == 1) tags.push_back(s.tag);
        }
        return tags;
    }

    int Bombs() const {
        int n = 0;
        for (const QueuedEvent& q : host.outbox.events) n += q.event.op == EventOp::BombDetonated;
        return n;
    }
};

TEST_F(HostInputs, VolleysAreTakenOnceInWrapAroundOrder) {
    Send(1, {}, 65533);
    // Out of order on the wire, and the newest wraps past 65535 to 1.
    Send(2, {1, 65534, 65535}, 1);
    EXPECT_EQ(GuestTags(), (std::vector<int16_t>{-2, -2, -1, -1, 1, 1}));
    EXPECT_EQ(host.net.sync.lastGuestVolley, 1);
    // A repeat of volleys already taken fires nothing.
    Send(3, {65535, 1}, 1);
    EXPECT_EQ(GuestTags().size(), 6u);
}

TEST_F(HostInputs, LostInputsStillDeliverVolleysAndBombs) {
    host.match.world.players[1].bombs = 3;
    Send(1, {}, 7, 0);  // the first input only sets the baselines
    // Inputs 2 and 3 are lost; input 4 repeats their volleys and carries the bomb counter.
    Send(4, {8, 9, 10}, 10, 3);
    EXPECT_EQ(GuestTags(), (std::vector<int16_t>{8, 8, 9, 9, 10, 10}));
    EXPECT_EQ(Bombs(), 3);
    EXPECT_EQ(host.match.world.players[1].bombs, 0);
}

TEST_F(HostInputs, MoreThanSixLostVolleysAreSkipped) {
    Send(1, {}, 5);
    Send(2, {13, 14}, 20);
    EXPECT_EQ(GuestTags(), (std::vector<int16_t>{13, 13, 14, 14}));
    EXPECT_EQ(host.net.sync.lastGuestVolley, 20);
}

TEST_F(HostInputs, OlderInputAfterNewerIsIgnored) {
    host.net.realClock += 1.0;
    Send(5, {}, 0, 0, {400, 400});
    Send(4, {}, 0, 0, {100, 100});
    EXPECT_EQ(host.match.world.players[1].pos.x, 400);
    EXPECT_EQ(host.net.sync.inputSeq, 5u);
}

TEST_F(HostInputs, ReportedShipIsClampedToArenaAndSpeed) {
    Send(1, {}, 0);
    host.net.realClock += 1.0;
    Send(2, {}, 0, 0, {-50, 2000}, {3000, 0});
    EXPECT_EQ(host.match.world.players[1].pos.x, 18);
    EXPECT_EQ(host.match.world.players[1].pos.y, 702);
    EXPECT_NEAR(host.match.world.players[1].vel.x, 1025, 0.01);
    EXPECT_EQ(host.match.world.players[1].vel.y, 0);
}

TEST_F(HostInputs, AcknowledgedEventsLeaveTheQueue) {
    GameEvent e;
    e.op = EventOp::Banner;
    for (int i = 0; i < 5; ++i) emitEvent(host, e);
    const uint32_t third = host.outbox.events[2].seq;
    GuestInputMsg msg;
    msg.inputSeq = 1;
    msg.eventAck = third;
    NetWriter w;
    EncodeGuestInput(w, msg);
    host.HandleNetMessage(w.bytes.data(), w.bytes.size());
    host.SendSnapshot(HighScores{});
    ASSERT_EQ(host.outbox.events.size(), 2u);
    EXPECT_EQ(host.outbox.events.front().seq, third + 1);
}

// A guest in its match, fed snapshots straight into reassembly.
class GuestSnapshots : public ::testing::Test {
protected:
    LinkedGames link;
    Game& guest = link.guest;

    void SetUp() override {
        link.Open(GameMode::Coop);
        guest.net.netState = NetState::Connected;
        guest.StartGame(GameMode::Coop, NetRole::Guest);
    }

    static SnapshotPayload Playing(float hostTime) {
        SnapshotPayload snap;
        snap.header.hostTime = hostTime;
        snap.header.screen = static_cast<uint8_t>(Screen::Playing);
        snap.header.mode = static_cast<uint8_t>(GameMode::Coop);
        return snap;
    }

    static std::vector<std::vector<uint8_t>> Datagrams(uint32_t seq, const std::vector<uint8_t>& payload) {
        NetWriter scratch;
        std::vector<std::vector<uint8_t>> out;
        SendSnapshotFragments(seq, payload, scratch, [&](const std::vector<uint8_t>& d) { out.push_back(d); });
        return out;
    }

    static std::vector<std::vector<uint8_t>> Datagrams(uint32_t seq, const SnapshotPayload& snap) {
        NetWriter w;
        WriteSnapshotPayload(w, snap);
        return Datagrams(seq, w.bytes);
    }

    // A received snapshot in which the guest's ship is alive and nothing else is in the arena;
    // the newest snapshot, for the test to change further.
    SnapshotPayload& OwnShipInAnEmptyArena() {
        for (const auto& f : Fragments(1, 1.0f)) Feed(f);
        SnapshotPayload& newest = guest.net.sync.snapshots.back().payload;
        newest.players[1].alive = true;
        newest.enemies.clear();
        guest.guestView.enemies.clear();
        return newest;
    }

    // Two fragments: enough enemies to fill more than one datagram.
    std::vector<std::vector<uint8_t>> Fragments(uint32_t seq, float hostTime) {
        SnapshotPayload snap = Playing(hostTime);
        snap.enemies.resize(150);
        for (size_t i = 0; i < snap.enemies.size(); ++i) snap.enemies[i].id = static_cast<uint16_t>(i + 1);
        return Datagrams(seq, snap);
    }

    void FeedAll(const std::vector<std::vector<uint8_t>>& datagrams) {
        for (const auto& d : datagrams) Feed(d);
    }

    // One datagram as the link work takes it, the snapshot it completes decoded after it.
    void Feed(const std::vector<uint8_t>& d) {
        guest.HandleNetMessage(d.data(), d.size());
        TakeParkedSnapshots(guest);
    }
};

TEST_F(GuestSnapshots, OutOfOrderCompletionDropsTheOlderSnapshot) {
    const auto s11 = Fragments(11, 1.0f);
    const auto s12 = Fragments(12, 1.1f);
    ASSERT_EQ(s11.size(), 2u);
    Feed(s11[0]);
    Feed(s12[1]);
    Feed(s12[1]);  // a duplicate counts once
    EXPECT_TRUE(guest.net.sync.snapshots.empty());
    Feed(s12[0]);
    ASSERT_EQ(guest.net.sync.snapshots.size(), 1u);
    EXPECT_EQ(guest.net.sync.lastSnapshotSeq, 12u);
    EXPECT_TRUE(guest.net.sync.fragments.empty());
    Feed(s11[1]);
    EXPECT_EQ(guest.net.sync.snapshots.size(), 1u);
    EXPECT_FLOAT_EQ(guest.net.sync.snapshots.back().hostTime, 1.1f);
    EXPECT_FLOAT_EQ(guest.net.sync.renderClock, 1.1f - 0.085f);
}

TEST_F(GuestSnapshots, StalePartialsGoOnceSixtyNewerArrive) {
    Feed(Fragments(100, 1.0f)[0]);
    Feed(Fragments(160, 2.0f)[0]);
    EXPECT_EQ(guest.net.sync.fragments.count(100), 1u);
    Feed(Fragments(161, 2.1f)[0]);
    EXPECT_EQ(guest.net.sync.fragments.count(100), 0u);
    EXPECT_EQ(guest.net.sync.fragments.size(), 2u);
}

TEST_F(GuestSnapshots, BombWithoutBombsOnlyClicks) {
    auto frags = Fragments(1, 1.0f);
    for (const auto& f : frags) Feed(f);
    guest.net.sync.snapshots.back().payload.players[1].alive = true;
    guest.net.sync.snapshots.back().payload.players[1].bombs = 0;
    PlayerInput bomb;
    bomb.bomb = true;
    guest.PredictOwnShip(1.0f / 60, bomb);
    EXPECT_EQ(guest.net.sync.bombCounter, 0);
    guest.net.sync.snapshots.back().payload.players[1].bombs = 2;
    guest.PredictOwnShip(1.0f / 60, bomb);
    EXPECT_EQ(guest.net.sync.bombCounter, 1);
}

TEST_F(GuestSnapshots, OwnVolleyShowsAtOnceAndGoesWhenTheHostHasNoCopy) {
    SnapshotPayload& newest = OwnShipInAnEmptyArena();
    PlayerInput fire;
    fire.fire = true;
    fire.aim = {1, 0};
    guest.PredictOwnShip(1.0f / 60, fire);
    ASSERT_EQ(guest.net.sync.predictedShots.size(), 2u);
    const uint16_t number = guest.net.sync.predictedShots[0].number;
    ASSERT_EQ(guest.net.sync.pendingVolleys.size(), 1u);

    // The host reports the volley taken but holds no shot of it (the ship died there first).
    newest.header.lastGuestShot = number;
    PlayerInput idle;
    guest.PredictOwnShip(0.02f, idle);
    EXPECT_EQ(guest.net.sync.predictedShots.size(), 2u);
    guest.PredictOwnShip(0.02f, idle);
    EXPECT_EQ(guest.net.sync.predictedShots.size(), 0u);
}

// The prediction is the host's ship step: from the same ship, input and spread, the guest's ship
// and its shots go where the host's go; and the black holes it shows pull it inside the step.
TEST_F(GuestSnapshots, PredictionStepsTheShipAsTheHostDoes) {
    OwnShipInAnEmptyArena();
    PlayerInput idle;
    guest.PredictOwnShip(0, idle);  // the ship takes the snapshot's spawn
    Player& ship = guest.guestView.players[1];
    ship.pos = {400, 300};

    Game& host = link.host;
    host.StartGame(GameMode::Coop, NetRole::None);
    host.match.world.players[1] = ship;
    host.match.world.shots.clear();
    PlayerInput input;
    input.move = {0.8f, -0.6f};
    input.aim = {0.6f, 0.8f};
    input.fire = true;
    const float dt = 1.0f / 60;
    for (int frame = 0; frame < 20; ++frame) {
        guest.guestView.rng = host.match.world.rng;
        PlayerStep(host.match, 1, dt, input);
        updatePlayerShots(host.match, dt);
        guest.PredictOwnShip(dt, input);
        const Player& h = host.match.world.players[1];
        ASSERT_EQ(ship.pos.x, h.pos.x) << frame;
        ASSERT_EQ(ship.pos.y, h.pos.y) << frame;
        ASSERT_EQ(ship.vel.x, h.vel.x) << frame;
        ASSERT_EQ(ship.vel.y, h.vel.y) << frame;
        ASSERT_EQ(ship.aim.x, h.aim.x) << frame;
        ASSERT_EQ(ship.fireCooldown, h.fireCooldown) << frame;
    }
    const std::vector<PlayerShot>& shots = host.match.world.shots;
    const std::vector<PredictedShot>& predicted = guest.net.sync.predictedShots;
    ASSERT_EQ(predicted.size(), shots.size());
    ASSERT_GE(shots.size(), 4u);
    for (size_t i = 0; i < shots.size(); ++i) {
        EXPECT_EQ(predicted[i].pos.x, shots[i].pos.x) << i;
        EXPECT_EQ(predicted[i].pos.y, shots[i].pos.y) << i;
        EXPECT_EQ(predicted[i].vel.x, shots[i].vel.x) << i;
        EXPECT_EQ(predicted[i].vel.y, shots[i].vel.y) << i;
    }

    Enemy hole;
    hole.kind = EnemyKind::BlackHole;
    hole.age = kMaterialiseTime;
    hole.pos = {ship.pos.x, ship.pos.y + 200};
    guest.guestView.enemies.push_back(hole);
    const float vy = ship.vel.y;
    guest.PredictOwnShip(dt, idle);
    EXPECT_GT(ship.vel.y, vy * std::exp(-13 * dt) + 1.0f);
}

// Many snapshots completing in one frame (a burst after a stall, or a flood): the newest few are
// decoded, in order, and the newest one's events cover what the older ones carried.
TEST_F(GuestSnapshots, OneFrameDecodesOnlyTheNewestSnapshots) {
    const uint32_t burst = 40;
    for (uint32_t seq = 1; seq <= burst; ++seq) {
        SnapshotPayload snap = Playing(1.0f + 0.033f * static_cast<float>(seq));
        // As an honest host repeats them: from the oldest unacknowledged, growing.
        snap.firstSeq = 1;
        for (uint32_t i = 0; i < seq; ++i) {
            QueuedEvent& q = snap.events.emplace_back();
            q.time = snap.header.hostTime;
            q.event.op = EventOp::ScorePopup;
        }
        for (const auto& d : Datagrams(seq, snap)) guest.HandleNetMessage(d.data(), d.size());
    }
    EXPECT_TRUE(guest.net.sync.snapshots.empty());
    TakeParkedSnapshots(guest);
    const SyncState& s = guest.net.sync;
    ASSERT_EQ(s.snapshots.size(), kMaxSnapshotsPerFrame);
    for (size_t i = 0; i < s.snapshots.size(); ++i)
        EXPECT_FLOAT_EQ(s.snapshots[i].hostTime, 1.0f + 0.033f * static_cast<float>(burst - kMaxSnapshotsPerFrame + 1 + i));
    ASSERT_EQ(s.events.size(), burst);
    EXPECT_EQ(s.events.front().seq, 1u);
    EXPECT_EQ(s.events.back().seq, burst);
    EXPECT_EQ(s.lastSnapshotSeq, burst);
}

// ---- A peer that breaks the rules ---------------------------------------------------------

TEST_F(HostInputs, GuestVolleysAreFiredNoFasterThanTheShipsCadence) {
    Send(1, {}, 0);
    // A flood within one frame: eight new volleys per input, a thousand inputs.
    uint16_t number = 0;
    for (uint32_t seq = 2; seq < 1002; ++seq) {
        std::vector<uint16_t> volleys;
        for (int i = 0; i < 8; ++i) volleys.push_back(++number);
        Send(seq, volleys, number);
    }
    EXPECT_LE(GuestTags().size(), 2 * (1 + static_cast<size_t>(kGuestVolleyAllowance)));
    EXPECT_EQ(host.net.sync.lastGuestVolley, number);

    // Ten seconds of 60 inputs a second, each with eight new volleys: the ship's own rate.
    host.match.world.shots.clear();
    for (int frame = 0; frame < 600; ++frame) {
        host.net.realClock += 1.0 / 60;
        std::vector<uint16_t> volleys;
        for (int i = 0; i < 8; ++i) volleys.push_back(++number);
        Send(1002 + static_cast<uint32_t>(frame), volleys, number);
    }
    EXPECT_LE(GuestTags().size(), 2 * (101 + static_cast<size_t>(kGuestVolleyAllowance)));
}

TEST_F(HostInputs, HonestVolleysInClumpsAreAllFired) {
    Send(1, {}, 0);
    // One volley every six frames, but the inputs arrive in clumps of up to twenty frames.
    std::vector<uint16_t> window;
    uint16_t number = 0;
    uint32_t seq = 1;
    for (int frame = 1; frame <= 1200; ++frame) {
        host.net.realClock += 1.0 / 60;
        if (frame % 6 == 0) {
            window.push_back(++number);
            if (window.size() > 6) window.erase(window.begin());
        }
        if (frame % 20 == 0) Send(++seq, window, number);
    }
    EXPECT_EQ(GuestTags().size(), 2u * number);
}

TEST_F(HostInputs, VolleysFromOutsideTheArenaStartAtItsEdge) {
    Send(1, {}, 0);
    host.net.realClock += 2.0;
    GuestInputMsg msg;
    msg.inputSeq = 2;
    msg.pos = {1300, -30};
    msg.alive = true;
    msg.lastShot = 1;
    msg.volleys.push_back({1, {4000, -4000}, 0});
    NetWriter w;
    EncodeGuestInput(w, msg);
    host.HandleNetMessage(w.bytes.data(), w.bytes.size());
    ASSERT_EQ(GuestTags().size(), 2u);
    for (const PlayerShot& shot : host.match.world.shots) {
        EXPECT_LT(shot.pos.x, kArenaWidth + 20);  // at most the muzzle offset past the ship's edge
        EXPECT_GT(shot.pos.y, -20);
    }
}

// A volley starts where the guest's ship is, as the host has it, give or take the movement one
// slow frame and two lost inputs allow; from anywhere else it is dropped and counted.
TEST_F(HostInputs, VolleysFromWhereTheShipIsNotAreDropped) {
    Send(1, {}, 0);
    const Vector2 ship{300, 300};
    struct Case {
        Vector2 origin;
        bool fired;
    } cases[] = {
        {{300, 300}, true},
        {{300 + kVolleyOriginTolerance - 1, 300}, true},
        {{300, 300 - kVolleyOriginTolerance + 1}, true},
        {{300 + kVolleyOriginTolerance + 1, 300}, false},
        {{1262, 702}, false},  // parked ship, shot from the far corner
    };
    uint16_t number = 0;
    uint32_t seq = 1;
    uint32_t dropped = 0;
    for (const Case& c : cases) {
        host.match.world.shots.clear();
        host.net.realClock += 1.0;  // the cadence is never what drops these
        GuestInputMsg msg;
        msg.inputSeq = ++seq;
        msg.pos = ship;
        msg.alive = true;
        msg.lastShot = ++number;
        msg.volleys.push_back({number, c.origin, 0});
        NetWriter w;
        EncodeGuestInput(w, msg);
        host.HandleNetMessage(w.bytes.data(), w.bytes.size());
        dropped += c.fired ? 0 : 1;
        EXPECT_EQ(GuestTags().size(), c.fired ? 2u : 0u) << c.origin.x << "," << c.origin.y;
        EXPECT_EQ(host.net.sync.droppedVolleys, dropped);
    }
}

// The guest's ship, as the host has it, covers at most the top speed x the real time since the
// last report, plus the slack for uneven arrivals; a report beyond moves it that far and counts.
TEST_F(HostInputs, ReportedMovesAreHeldToWhatTheShipCouldCover) {
    Send(1, {}, 0);
    const Vector2 home{300, 300};
    struct Case {
        double elapsed;
        float distance;
        bool reached;
    } cases[] = {
        {0.0, kGuestMoveSlack - 1, true},
        {0.0, kGuestMoveSlack + 1, false},
        {0.1, kGuestMoveSlack + 0.1f * kGuestShipTopSpeed - 1, true},
        {0.1, kGuestMoveSlack + 0.1f * kGuestShipTopSpeed + 1, false},
        {2.0, 900, true},
    };
    uint32_t seq = 1;
    uint32_t clamped = 0;
    const Player& ship = host.match.world.players[1];
    for (const Case& c : cases) {
        // Back home after a long while: the carried credit is full, and only that.
        host.net.realClock += 5.0;
        Send(++seq, {}, 0, 0, home);
        ASSERT_EQ(ship.pos.x, home.x);
        host.net.realClock += c.elapsed;
        Send(++seq, {}, 0, 0, {home.x + c.distance, home.y});
        clamped += c.reached ? 0 : 1;
        const float want = c.reached ? c.distance : kGuestMoveSlack + static_cast<float>(c.elapsed) * kGuestShipTopSpeed;
        EXPECT_NEAR(ship.pos.x - home.x, want, 0.07f) << c.elapsed << " s, " << c.distance;  // the wire's 1/8 steps
        EXPECT_EQ(ship.pos.y, home.y);
        EXPECT_EQ(host.net.sync.clampedMoves, clamped);
    }
}

// A thousand inputs in one frame, each a step further: together they move the ship no further
// than one report could, and a volley from the far end is dropped.
TEST_F(HostInputs, InputsInOneFrameShareOneFramesMovement) {
    Send(1, {}, 0);
    for (uint32_t seq = 2; seq < 1002; ++seq) Send(seq, {}, 0, 0, {300 + static_cast<float>(seq % 8) * 20, 300});
    host.net.realClock += 1.0 / 60;
    for (uint32_t seq = 1002; seq < 2002; ++seq) Send(seq, {}, 0, 0, {300 + static_cast<float>(seq - 1000) * 5, 300});
    EXPECT_LE(host.match.world.players[1].pos.x, 300 + kGuestMoveSlack + kGuestShipTopSpeed / 60 + 0.01f);
    EXPECT_GT(host.net.sync.clampedMoves, 900u);
    GuestInputMsg msg;
    msg.inputSeq = 2002;
    msg.pos = msg.volleys.emplace_back(VolleyEntry{1, {1200, 300}, 0}).origin;
    msg.alive = true;
    msg.lastShot = 1;
    NetWriter w;
    EncodeGuestInput(w, msg);
    host.HandleNetMessage(w.bytes.data(), w.bytes.size());
    EXPECT_TRUE(GuestTags().empty());
}

// When the host puts the guest's ship somewhere itself, the guest keeps reporting the old place
// until its snapshots show the move: reports that do not acknowledge the move's event wait,
// uncounted, with their volleys from the old place, wherever they are, even within reach of the
// new place; the first report that does is taken, and one from where the ship cannot be is clamped.
TEST_F(HostInputs, AfterTheHostMovesTheShipStaleReportsWait) {
    Send(1, {}, 0);
    Player& ship = host.match.world.players[1];
    uint32_t seq = 1;
    uint16_t number = 0;
    auto report = [&](Vector2 pos, uint32_t ack, bool fire) {
        GuestInputMsg msg;
        msg.inputSeq = ++seq;
        msg.eventAck = ack;
        msg.pos = pos;
        msg.alive = true;
        if (fire) msg.volleys.push_back({++number, pos, 0});
        msg.lastShot = number;
        NetWriter w;
        EncodeGuestInput(w, msg);
        host.HandleNetMessage(w.bytes.data(), w.bytes.size());
    };
    auto respawn = [&] {
        RespawnPlayer(host.match, 1);
        host.PresentMatchEvents();
        return ship.pos;
    };

    const uint32_t before = host.outbox.nextSeq - 1;
    const Vector2 spawn = respawn();
    const Vector2 far{spawn.x < 640 ? 1200.0f : 80.0f, spawn.y};
    const Vector2 near{spawn.x + kGuestMoveSlack - 20, spawn.y};  // within reach, yet from before the move
    while (host.net.realClock - host.net.sync.movedAt < kGuestCatchUpGrace - 0.05) {
        host.net.realClock += 1.0 / 60;
        report(seq % 2 ? far : near, before, seq % 12 == 1);
    }
    EXPECT_EQ(ship.pos.x, spawn.x);
    EXPECT_EQ(ship.pos.y, spawn.y);
    EXPECT_TRUE(GuestTags().empty());
    EXPECT_EQ(host.net.sync.clampedMoves, 0u);
    EXPECT_EQ(host.net.sync.droppedVolleys, 0u);

    // The guest saw the move and has flown on from there since.
    const Vector2 flown{spawn.x + (spawn.x < 640 ? 200.0f : -200.0f), spawn.y};
    report(flown, host.outbox.nextSeq - 1, true);
    EXPECT_EQ(ship.pos.x, flown.x);
    EXPECT_EQ(GuestTags().size(), 2u);
    EXPECT_EQ(host.net.sync.clampedMoves, 0u);

    // Seen at once, yet reported from the far side: clamped and counted, its volley not fired.
    const Vector2 again = respawn();
    const float across = std::hypot(far.x - again.x, far.y - again.y);
    ASSERT_GT(across, kGuestMoveSlack + kGuestShipTopSpeed / 60);
    host.net.realClock += 1.0 / 60;
    report(far, host.outbox.nextSeq - 1, true);
    EXPECT_EQ(host.net.sync.clampedMoves, 1u);
    EXPECT_EQ(host.net.sync.droppedVolleys, 1u);
    EXPECT_NEAR(std::hypot(ship.pos.x - again.x, ship.pos.y - again.y), kGuestMoveSlack + kGuestShipTopSpeed / 60, 0.1f);
}

TEST_F(HostInputs, BombCounterJumpsDetonateOnlyTheBombsHeld) {
    host.match.world.players[1].bombs = 3;
    Send(1, {}, 0, 0);
    Send(2, {}, 0, 255);
    Send(3, {}, 0, 254);
    EXPECT_EQ(Bombs(), 3);
    EXPECT_EQ(host.match.world.players[1].bombs, 0);
}

// Winner, mode, phase, kind and owner bytes that name nothing this game knows.
TEST_F(GuestSnapshots, BytesNamingNothingAreIgnored) {
    struct Case {
        int32_t winner;
        int32_t want;
    };
    const Case cases[] = {{127, -1}, {100, -1}, {2, -1}, {-2, -1}, {-1, -1}, {0, 0}, {1, 1}};
    uint32_t seq = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.winner);
        SnapshotPayload snap = Playing(10.0f * static_cast<float>(seq + 1));  // each one far enough to be shown at once
        snap.header.screen = static_cast<uint8_t>(Screen::GameOver);
        snap.header.mode = 9;
        snap.header.levelPhase = 7;
        snap.header.roundWinner = c.winner;
        snap.header.matchWinner = c.winner;
        snap.enemies.resize(3);
        snap.enemies[1].kind = 100;
        snap.shots.resize(2);
        snap.shots[1].owner = 77;
        snap.boss.active = true;
        snap.boss.kind = 40;
        FeedAll(Datagrams(++seq, snap));
        guest.mode = GameMode::Versus;
        guest.guestView.level.phase = LevelPhase::Playing;
        guest.ApplySnapshots(1.0f / 60);
        EXPECT_EQ(guest.guestView.level.matchWinner, c.want);
        EXPECT_EQ(guest.guestView.level.roundWinner, c.want);
        EXPECT_EQ(guest.mode, GameMode::Versus);
        EXPECT_EQ(guest.guestView.level.phase, LevelPhase::Playing);
        EXPECT_EQ(guest.guestView.enemies.size(), 2u);
        EXPECT_EQ(guest.guestView.shots.size(), 1u);
        EXPECT_FALSE(guest.guestView.boss.active);
    }
}

TEST_F(GuestSnapshots, FallingOrFarSnapshotNumbersHoldAFewPartials) {
    const auto pattern = Fragments(1, 1.0f);
    std::vector<uint8_t> fragment = pattern[0];
    size_t most = 0;
    for (uint32_t seq = 5000; seq > 0; --seq) {
        std::memcpy(&fragment[1], &seq, 4);  // little-endian host, as the wire
        Feed(fragment);
        most = std::max(most, guest.net.sync.fragments.size());
    }
    EXPECT_LE(most, kMaxPartialSnapshots);
    // The newest partials within the window are the ones held, and they still complete.
    EXPECT_EQ(guest.net.sync.fragments.rbegin()->first, kSnapshotSeqWindow);
    const uint32_t base = kSnapshotSeqWindow - 2;
    FeedAll(Fragments(base, 1.0f));
    ASSERT_EQ(guest.net.sync.lastSnapshotSeq, base);

    // Past the newest complete snapshot, a number beyond the window is not taken; a gap within it is.
    FeedAll(Fragments(base + kSnapshotSeqWindow + 1, 2.0f));
    EXPECT_EQ(guest.net.sync.lastSnapshotSeq, base);
    FeedAll(Fragments(base + kSnapshotSeqWindow, 2.0f));
    EXPECT_EQ(guest.net.sync.lastSnapshotSeq, base + kSnapshotSeqWindow);
}

TEST_F(GuestSnapshots, HeldEventsStayCappedWhenSnapshotsFailAfterTheirEvents) {
    // Payloads that end right after the event section: the events count, the snapshot does not.
    uint32_t firstSeq = 1;
    for (uint32_t seq = 1; seq <= 60; ++seq) {
        NetWriter w;
        SnapshotPayload snap = Playing(1000.0f);  // events far ahead of the shown time
        WriteSnapHeader(w, snap.header);
        WriteSnapPlayer(w, snap.players[0]);
        WriteSnapPlayer(w, snap.players[1]);
        WriteSnapEventsHead(w, firstSeq, kMaxSnapshotEvents);
        for (size_t i = 0; i < kMaxSnapshotEvents; ++i) {
            QueuedEvent e;
            e.time = 1000.0f;
            e.event.op = EventOp::Banner;
            e.event.value = 2000000000;
            WriteSnapEvent(w, e);
        }
        firstSeq += kMaxSnapshotEvents;
        FeedAll(Datagrams(seq, w.bytes));
    }
    const SyncState& s = guest.net.sync;
    EXPECT_TRUE(s.snapshots.empty());
    ASSERT_EQ(s.events.size(), kMaxHeldEvents);
    EXPECT_EQ(s.lastAppliedEvent, s.events.front().seq - 1);
    EXPECT_EQ(s.events.back().seq, firstSeq - 1);
    EXPECT_EQ(s.events.back().event.value, kMaxBannerHundredths);
}

TEST_F(GuestSnapshots, TimesThatAreNotFiniteOrAbsurdAreIgnored) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    uint32_t seq = 0;
    for (float bad : {nan, inf, -inf, 3e38f, -3e38f}) {
        SCOPED_TRACE(bad);
        for (int field = 0; field < 5; ++field) {
            SnapshotPayload snap = Playing(5.0f);
            snap.boss.active = true;
            snap.events.resize(field == 4 ? 1 : 0);  // a bad boss clock alone still lets events through
            snap.firstSeq = 1;
            float* fields[] = {&snap.header.hostTime, &snap.header.phaseTimer, &snap.header.phaseElapsed,
                               &snap.boss.clock, snap.events.empty() ? nullptr : &snap.events[0].time};
            *fields[field] = bad;
            FeedAll(Datagrams(++seq, snap));
            EXPECT_TRUE(guest.net.sync.snapshots.empty());
            EXPECT_EQ(guest.net.sync.events.size(), 0u);
        }
    }

    // Sound snapshots after that show a finite world at once.
    SnapshotPayload snap = Playing(7.0f);
    snap.shots.push_back({1, 0, 0, {100, 100}, {32767, -32767}});
    FeedAll(Datagrams(++seq, snap));
    snap.header.hostTime = 7.05f;
    FeedAll(Datagrams(++seq, snap));
    guest.ApplySnapshots(1.0f / 60);
    EXPECT_NEAR(guest.net.sync.renderClock, 7.0f - 0.085f, 0.05f);
    ASSERT_EQ(guest.guestView.shots.size(), 1u);
    EXPECT_TRUE(std::isfinite(guest.guestView.shots[0].pos.x) && std::isfinite(guest.guestView.shots[0].pos.y));

    // A render clock gone wrong comes back on the next step.
    guest.net.sync.renderClock = nan;
    guest.ApplySnapshots(1.0f / 60);
    EXPECT_TRUE(std::isfinite(guest.net.sync.renderClock));
}

// ---- What one snapshot can make the guest do per frame ----------------------------------------

// More enemies and black holes than a level holds: the guest shows a level's worth, keeping the
// first black holes and the first enemies, and no particle meets more than a level's attractors.
TEST_F(GuestSnapshots, SnapshotsAreCutBackToWhatALevelHolds) {
    SnapshotPayload snap = Playing(5.0f);
    for (uint16_t i = 0; i < 6000; ++i) {
        SnapEnemy e;
        e.id = static_cast<uint16_t>(i + 1);
        e.kind = static_cast<uint8_t>(i % 2 ? EnemyKind::BlackHole : EnemyKind::Wanderer);
        e.age = 0.8f;
        e.pos = {static_cast<float>(100 + i % 1000), 300};
        snap.enemies.push_back(e);
    }
    snap.shots.assign(1000, SnapShot{1, 0, 0, {100, 100}, {0, 0}});
    snap.bullets.assign(1000, SnapBullet{{100, 100}, {0, 0}, 0, 4, 0});
    snap.players[0].name = std::string("\x01\x1b[2Jmallory\xff", 14) + std::string(200, 'A');
    FeedAll(Datagrams(1, snap));
    guest.ApplySnapshots(1.0f / 60);

    size_t holes = 0;
    for (const Enemy& e : guest.guestView.enemies) holes += e.kind == EnemyKind::BlackHole;
    EXPECT_EQ(holes, kMaxShownBlackHoles);
    EXPECT_EQ(guest.guestView.enemies.size(), kMaxShownEnemies);
    EXPECT_EQ(guest.guestView.enemies[1].id, 2);  // the first black hole
    EXPECT_EQ(guest.guestView.shots.size(), kMaxShownShots);
    EXPECT_EQ(guest.guestView.bullets.size(), kMaxShownBullets);
    EXPECT_EQ(guest.guestView.players[0].name, "2JMALLORYAAA");

    std::vector<Attractor> attractors;
    GatherAttractors(guest.guestView.enemies, attractors);
    EXPECT_LE(attractors.size(), kMaxAttractors);
}

// Enemies are matched by id wherever they sit in the two snapshots; a repeated id matches the
// first enemy that has it.
TEST_F(GuestSnapshots, EnemiesInterpolateByIdInAnyOrder) {
    SnapshotPayload a = Playing(10.0f);
    SnapshotPayload b = Playing(10.1f);
    for (uint16_t i = 0; i < 2000; ++i) {
        SnapEnemy e;
        e.id = static_cast<uint16_t>(40000 + i);
        e.pos = {100, static_cast<float>(i % 600)};
        a.enemies.push_back(e);
        e.pos.x = 200;
        b.enemies.push_back(e);
    }
    std::reverse(b.enemies.begin(), b.enemies.end());
    a.enemies[1].id = a.enemies[0].id;  // a's second enemy repeats the first id: the first one counts
    a.enemies[1].pos = {900, 900};
    b.enemies.front().id = 7;  // new in b
    FeedAll(Datagrams(1, a));
    FeedAll(Datagrams(2, b));
    guest.net.sync.renderClock = 10.05f - 1.0f / 60;
    guest.net.netClock = guest.net.sync.snapshots.back().recvTime + 0.015f;
    guest.ApplySnapshots(1.0f / 60);
    ASSERT_EQ(guest.guestView.enemies.size(), 2000u);
    for (const Enemy& e : guest.guestView.enemies) {
        const bool onlyInB = e.id == 7 || e.id == 40001;  // 40001 became a repeat of 40000 in a
        const float want = onlyInB ? 200.0f : 150.0f;
        ASSERT_NEAR(e.pos.x, want, 1.0f) << e.id;
    }
}

// Events due at once are applied a frame's budget at a time, in order: cheap ones by count,
// expensive ones by the sparks they make.
TEST_F(GuestSnapshots, DueEventsAreAppliedABudgetPerFrameInOrder) {
    struct Case {
        EventOp op;
        size_t mostPerFrame;
    } cases[] = {
        {EventOp::Banner, kMaxEventsPerFrame},
        {EventOp::BossDestroyed, 5},  // 1500 sparks each: the fifth passes the budget
    };
    uint32_t seq = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.op));
        SyncState& s = guest.net.sync;
        const uint32_t first = s.lastAppliedEvent + 1;
        const float now = 100.0f * static_cast<float>(seq + 1);
        for (uint32_t k = 0; k < 25; ++k) {
            SnapshotPayload snap = Playing(now);
            snap.firstSeq = first + k * static_cast<uint32_t>(kMaxSnapshotEvents);
            snap.events.resize(kMaxSnapshotEvents);
            for (QueuedEvent& e : snap.events) {
                e.time = now - 1;
                e.event.op = c.op;
                e.event.value = 100;
            }
            FeedAll(Datagrams(++seq, snap));
        }
        ASSERT_EQ(s.events.size(), 3000u);
        uint32_t applied = s.lastAppliedEvent;
        size_t frames = 0;
        while (!s.events.empty() && frames < 2000) {
            guest.ApplySnapshots(1.0f / 60);
            ++frames;
            EXPECT_LE(s.lastAppliedEvent - applied, c.mostPerFrame);
            EXPECT_GE(s.lastAppliedEvent - applied, 1u);
            applied = s.lastAppliedEvent;
        }
        EXPECT_TRUE(s.events.empty());
        EXPECT_EQ(applied, first + 2999);
        EXPECT_GE(frames, 3000 / c.mostPerFrame);
    }
}

// Names from the wire get the rule of typed names; one with nothing left is not taken.
TEST(OnlineSession, NamesFromTheWireAreCleanedAsTypedNames) {
    struct Case {
        std::string sent;
        std::string want;
    } cases[] = {
        {"  ace pilot!  ", "ACE PILOT"},
        {std::string("\x07\x1b[31mred\xc3\xa9", 11) + std::string(240, 'z'), "31MREDZZZZZZ"},
        {"\x01\x02\x03", "P2"},
        {"", "P2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        LinkedGames link;
        link.Open(GameMode::Coop);
        link.guest.profile.playerName = c.sent;
        link.host.profile.playerName = c.sent;
        link.guest.net.peerName = "P1";
        link.Run(0.2f);
        ASSERT_EQ(link.host.net.netState, NetState::Connected);
        EXPECT_EQ(link.host.net.peerName, c.want);
        EXPECT_EQ(link.host.match.world.players[1].name, c.want);
        EXPECT_EQ(link.guest.net.peerName, c.want == "P2" ? "P1" : c.want);
    }
}

}  // namespace
