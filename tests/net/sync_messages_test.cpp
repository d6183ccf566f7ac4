// The host taking guest inputs, and the guest reassembling snapshots, one message at a time.
#include <gtest/gtest.h>

#include <cmath>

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
        host.levelPhase = LevelPhase::Playing;
        host.enemies.clear();
        host.markers.assign(1, SpawnMarker{1e9f, EnemyKind::Wanderer, {50, 50}});
        host.shots.clear();
        host.outbox.events.clear();
    }

    void Send(uint32_t seq, std::vector<uint16_t> volleys, uint16_t lastShot, uint8_t bombs = 0,
              Vector2 pos = {300, 300}, Vector2 vel = {}) {
        GuestInputMsg msg;
        msg.inputSeq = seq;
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
        for (const PlayerShot& s : host.shots) {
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
    host.players[1].bombs = 3;
    Send(1, {}, 7, 0);  // the first input only sets the baselines
    // Inputs 2 and 3 are lost; input 4 repeats their volleys and carries the bomb counter.
    Send(4, {8, 9, 10}, 10, 3);
    EXPECT_EQ(GuestTags(), (std::vector<int16_t>{8, 8, 9, 9, 10, 10}));
    EXPECT_EQ(Bombs(), 3);
    EXPECT_EQ(host.players[1].bombs, 0);
}

TEST_F(HostInputs, MoreThanSixLostVolleysAreSkipped) {
    Send(1, {}, 5);
    Send(2, {13, 14}, 20);
    EXPECT_EQ(GuestTags(), (std::vector<int16_t>{13, 13, 14, 14}));
    EXPECT_EQ(host.net.sync.lastGuestVolley, 20);
}

TEST_F(HostInputs, OlderInputAfterNewerIsIgnored) {
    Send(5, {}, 0, 0, {400, 400});
    Send(4, {}, 0, 0, {100, 100});
    EXPECT_EQ(host.players[1].pos.x, 400);
    EXPECT_EQ(host.net.sync.inputSeq, 5u);
}

TEST_F(HostInputs, ReportedShipIsClampedToArenaAndSpeed) {
    Send(1, {}, 0, 0, {-50, 2000}, {3000, 0});
    EXPECT_EQ(host.players[1].pos.x, 18);
    EXPECT_EQ(host.players[1].pos.y, 702);
    EXPECT_NEAR(host.players[1].vel.x, 1025, 0.01);
    EXPECT_EQ(host.players[1].vel.y, 0);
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
    host.SendSnapshot();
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

    // Two fragments: enough enemies to fill more than one datagram.
    std::vector<std::vector<uint8_t>> Fragments(uint32_t seq, float hostTime) {
        SnapshotPayload snap;
        snap.header.hostTime = hostTime;
        snap.header.screen = static_cast<uint8_t>(Screen::Playing);
        snap.header.mode = static_cast<uint8_t>(GameMode::Coop);
        snap.enemies.resize(150);
        for (size_t i = 0; i < snap.enemies.size(); ++i) snap.enemies[i].id = static_cast<uint16_t>(i + 1);
        NetWriter w, scratch;
        WriteSnapshotPayload(w, snap);
        std::vector<std::vector<uint8_t>> out;
        SendSnapshotFragments(seq, w.bytes, scratch, [&](const std::vector<uint8_t>& d) { out.push_back(d); });
        return out;
    }

    void Feed(const std::vector<uint8_t>& d) { guest.HandleNetMessage(d.data(), d.size()); }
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
    for (const auto& f : Fragments(1, 1.0f)) Feed(f);
    SnapshotPayload& newest = guest.net.sync.snapshots.back().payload;
    newest.players[1].alive = true;
    newest.enemies.clear();
    guest.enemies.clear();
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

}  // namespace
