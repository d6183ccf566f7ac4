// Whole online matches between two headless games over a faulty in-memory link.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "tests/net/sync_link.h"

namespace {

struct HostFrame {
    float time = 0;
    std::map<uint16_t, Vector2> enemies;
    Vector2 ship{};
    bool shipSteady = false;  // alive, same spawn as the frame before
};

float Dist(Vector2 a, Vector2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

float Percentile(std::vector<float> v, float q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(q * static_cast<float>(v.size() - 1))];
}

// The host's world at host time t, between the two recorded frames around it; false when
// the record does not reach that far back.
bool HostAt(const std::vector<HostFrame>& history, float t, const HostFrame*& a, const HostFrame*& b, float& k) {
    auto it = std::lower_bound(history.begin(), history.end(), t,
                               [](const HostFrame& f, float time) { return f.time < time; });
    if (it == history.begin() || it == history.end()) return false;
    b = &*it;
    a = &*(it - 1);
    k = (t - a->time) / (b->time - a->time);
    return true;
}

struct MatchCase {
    const char* name;
    GameMode mode;
    LinkFaults faults;
    float tolerance;  // 95th percentile of position errors, units
};

class OnlineMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(OnlineMatch, GuestFollowsHostAndEventsArriveOnceInOrder) {
    const MatchCase& c = GetParam();
    LinkedGames link;
    link.Open(c.mode);
    link.toGuest.faults = c.faults;
    link.toHost.faults = c.faults;

    std::vector<HostFrame> history;
    std::map<uint32_t, EventOp> hostEvents;
    std::vector<float> enemyErrors;
    std::vector<float> shipErrors;
    uint32_t guestNewest = 0;
    uint32_t lastApplied = 0;
    bool eventsInOrder = true;
    bool opsMatch = true;
    size_t guestShotsOnHost = 0;
    size_t maxSnapshots = 0, maxHeld = 0, maxQueue = 0;
    int frame = 0;
    int32_t lastSpawn = -1;

    // Every event the guest takes is seen here before it can be replayed: after the guest's link
    // work, and after each frame.
    auto audit = [&] {
        for (const QueuedEvent& q : link.host.outbox.events) hostEvents.emplace(q.seq, q.event.op);
        const SyncState& s = link.guest.net.sync;
        for (const QueuedEvent& q : s.events) {
            if (q.seq <= guestNewest) continue;
            eventsInOrder &= guestNewest == 0 || q.seq == guestNewest + 1;
            opsMatch &= hostEvents.count(q.seq) && hostEvents[q.seq] == q.event.op;
            guestNewest = q.seq;
        }
        eventsInOrder &= s.lastAppliedEvent >= lastApplied && s.lastAppliedEvent <= guestNewest;
        lastApplied = s.lastAppliedEvent;
    };
    link.afterLinkWork = [&](Game& g) {
        if (&g == &link.guest) audit();
    };

    link.Run(120.0f, [&] {
        ++frame;
        Game& host = link.host;
        Game& guest = link.guest;
        // Wander, aim round and keep firing, on both sides.
        const float a = 0.7f * link.now;
        link.hostInput = {{std::cos(a), std::sin(1.3f * a)}, {std::cos(2 * a), std::sin(2 * a)}, true, frame % 900 == 0};
        link.guestInput = {{std::sin(a), std::cos(0.9f * a)}, {std::sin(3 * a), std::cos(3 * a)}, true, frame % 700 == 0};

        HostFrame h;
        h.time = host.net.netClock;
        for (const Enemy& e : host.match.world.enemies) {
            if (e.alive) h.enemies[e.id] = e.pos;
        }
        h.ship = host.match.world.players[0].pos;
        h.shipSteady = host.match.world.players[0].alive && host.match.world.players[0].spawnCount == lastSpawn;
        lastSpawn = host.match.world.players[0].spawnCount;
        history.push_back(std::move(h));
        for (const PlayerShot& s : host.match.world.shots) guestShotsOnHost += s.owner == 1 && s.tag != 0;
        maxQueue = std::max(maxQueue, host.outbox.events.size());

        const SyncState& s = guest.net.sync;
        maxSnapshots = std::max(maxSnapshots, s.snapshots.size());
        maxHeld = std::max(maxHeld, s.events.size());
        audit();

        if (guest.screen != Screen::Playing || host.screen != Screen::Playing) return;
        const HostFrame* fa;
        const HostFrame* fb;
        float k;
        if (!HostAt(history, s.renderClock, fa, fb, k)) return;
        for (const Enemy& e : guest.guestView.enemies) {
            auto ia = fa->enemies.find(e.id);
            auto ib = fb->enemies.find(e.id);
            if (ia == fa->enemies.end() || ib == fb->enemies.end()) continue;
            const Vector2 want{ia->second.x + (ib->second.x - ia->second.x) * k,
                               ia->second.y + (ib->second.y - ia->second.y) * k};
            enemyErrors.push_back(Dist(e.pos, want));
        }
        if (fa->shipSteady && fb->shipSteady && guest.guestView.players[0].alive) {
            const Vector2 want{fa->ship.x + (fb->ship.x - fa->ship.x) * k, fa->ship.y + (fb->ship.y - fa->ship.y) * k};
            shipErrors.push_back(Dist(guest.guestView.players[0].pos, want));
        }
    });

    EXPECT_EQ(link.host.net.netState, NetState::Connected);
    EXPECT_EQ(link.guest.net.netState, NetState::Connected);
    EXPECT_EQ(link.guest.netRole, NetRole::Guest);
    EXPECT_EQ(link.guest.mode, c.mode);
    EXPECT_GT(link.host.net.smoothedRtt, 2 * c.faults.delay - 0.02f);
    EXPECT_LT(link.host.net.smoothedRtt, 2 * (c.faults.delay + c.faults.jitter) + 0.05f);

    ASSERT_GT(enemyErrors.size(), 1000u);
    ASSERT_GT(shipErrors.size(), 1000u);
    EXPECT_LT(Percentile(enemyErrors, 0.95f), c.tolerance);
    EXPECT_LT(Percentile(shipErrors, 0.95f), c.tolerance);

    std::printf("%s: level %d, errors p95 enemies %.2f ship %.2f, events %u, rtt %.3f\n", c.name, link.host.match.world.level,
                Percentile(enemyErrors, 0.95f), Percentile(shipErrors, 0.95f), guestNewest, link.host.net.smoothedRtt);
    EXPECT_TRUE(eventsInOrder);
    EXPECT_TRUE(opsMatch);
    EXPECT_GT(guestNewest, 500u);
    EXPECT_GT(lastApplied + 200, hostEvents.rbegin()->first);
    EXPECT_GT(guestShotsOnHost, 100u);
    EXPECT_EQ(link.host.net.sync.droppedVolleys, 0u);  // loss and jitter never make an honest volley suspect
    EXPECT_EQ(link.host.net.sync.clampedMoves, 0u);    // nor an honest move, respawns and rounds included

    EXPECT_LE(maxSnapshots, kMaxSnapshots);
    EXPECT_LE(maxHeld, kMaxHeldEvents);
    EXPECT_LE(maxQueue, kMaxQueuedEvents + 200);
}

INSTANTIATE_TEST_SUITE_P(Links, OnlineMatch,
                         ::testing::Values(MatchCase{"CoopClean", GameMode::Coop, {}, 1.0f},
                                           MatchCase{"CoopLossy", GameMode::Coop, {0.1, 0.04f, 0.02f, 0.05}, 3.0f},
                                           MatchCase{"VersusLossy", GameMode::Versus, {0.1, 0.04f, 0.02f, 0.05},
                                                     3.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

// The guest's volleys the host fired, by the PlayerFired events it emitted for the guest's slot.
class FiredVolleys {
public:
    void Count(const Game& host) {
        for (const QueuedEvent& q : host.outbox.events) {
            if (q.seq <= seen) continue;
            seen = q.seq;
            fired += q.event.op == EventOp::PlayerFired && q.event.type == 1;
            rivalHits += q.event.op == EventOp::RivalHit && q.event.type == 1;
        }
    }
    uint32_t fired = 0;
    uint32_t rivalHits = 0;  // versus hits the guest's ship scored on the host's

private:
    uint32_t seen = 0;
};

// An honest guest firing and moving all the time has every volley fired, whatever the host's
// frame rate: below 15 fps the host's frames step 1/15 s but take longer in real time.
TEST(OnlineSession, HonestVolleysAreAllFiredAtAnyHostFrameRate) {
    for (float fps : {5.0f, 10.0f, 15.0f, 60.0f}) {
        SCOPED_TRACE(fps);
        LinkedGames link;
        link.Open(GameMode::Coop);
        link.toGuest.faults.delay = link.toHost.faults.delay = 0.03f;
        link.Run(1.0f);
        Game& host = link.host;
        ASSERT_EQ(link.guest.netRole, NetRole::Guest);
        // The guest's ship cannot die and the level cannot end, so every volley is due.
        host.match.world.markers.assign(1, SpawnMarker{1e9f, EnemyKind::Wanderer, {50, 50}});
        FiredVolleys count;
        count.Count(host);
        const uint16_t before = link.guest.net.sync.volleyCounter;
        const float guestDt = 1.0f / 60;
        float hostDue = link.now;
        for (int frame = 0; frame < 60 * 8 + 60; ++frame) {
            const float a = 2.0f * link.now;
            link.guestInput = {{std::cos(a), std::sin(a)}, {std::sin(a), std::cos(a)}, frame < 60 * 8, false};
            link.now += guestDt;
            link.Step(link.guest, guestDt, guestDt);
            if (link.now + 1e-4f >= hostDue) {
                hostDue += 1.0f / fps;
                host.match.world.players[1].invulnerable = 10;
                link.Step(host, std::min(1.0f / fps, 1.0f / 15), 1.0f / fps);
                count.Count(host);
            }
        }
        const uint16_t volleys = static_cast<uint16_t>(link.guest.net.sync.volleyCounter - before);
        EXPECT_GT(volleys, 60u);
        EXPECT_EQ(count.fired, volleys);
        EXPECT_EQ(host.net.sync.droppedVolleys, 0u);
        EXPECT_EQ(host.net.sync.clampedMoves, 0u);
    }
}

// A hostile guest parked in a corner names origins next to the host's ship: in versus none of
// those volleys is fired, so the host's ship is never hit by them; from its own corner they are.
TEST(OnlineSession, VolleysFromWhereTheGuestShipIsNotNeverHitTheHost) {
    LinkedGames link;
    link.Open(GameMode::Versus);
    link.toHost.drop = [](const std::vector<uint8_t>& b) { return IsType(b, MsgType::GuestInput); };
    link.Run(1.0f);
    Game& host = link.host;
    ASSERT_EQ(host.netRole, NetRole::Host);
    const Vector2 corner{30, 30};
    host.match.world.players[1].pos = corner;  // parked there before its first input
    uint32_t seq = 1000;
    uint16_t number = 0;
    FiredVolleys count;
    count.Count(host);
    auto send = [&](Vector2 origin) {
        GuestInputMsg msg;
        msg.inputSeq = ++seq;
        msg.eventAck = host.outbox.nextSeq - 1;  // up to date: judged from its first input on
        msg.pos = corner;
        msg.alive = true;
        msg.lastShot = ++number;
        const Vector2 to{host.match.world.players[0].pos.x - origin.x, host.match.world.players[0].pos.y - origin.y};
        msg.volleys.push_back({number, origin, std::atan2(to.y, to.x)});
        NetWriter w;
        EncodeGuestInput(w, msg);
        host.HandleNetMessage(w.bytes.data(), w.bytes.size());
    };
    for (int frame = 0; frame < 60 * 10; ++frame) {
        host.match.world.players[1].invulnerable = 10;  // the parked ship stays in play, so every volley is judged
        if (frame % 6 == 0) send({host.match.world.players[0].pos.x - 40, host.match.world.players[0].pos.y});
        link.Frame();
        count.Count(host);
        for (const PlayerShot& shot : host.match.world.shots) ASSERT_NE(shot.owner, 1);
    }
    EXPECT_EQ(count.fired, 0u);
    EXPECT_EQ(host.net.sync.droppedVolleys, number);
    send(corner);
    count.Count(host);
    EXPECT_EQ(count.fired, 1u);
}

// A hostile guest that blinks: every other input says its ship is beside the host's and fires
// from there, the inputs between say it is back in its corner. The host moves the guest's ship
// only as far as it could fly, so it never gets near, none of those volleys is fired and the
// host's ship is never hit.
TEST(OnlineSession, ABlinkingGuestNeverShootsTheHostFromBesideIt) {
    LinkedGames link;
    link.Open(GameMode::Versus);
    link.toHost.drop = [](const std::vector<uint8_t>& b) { return IsType(b, MsgType::GuestInput); };
    link.Run(1.0f);
    Game& host = link.host;
    ASSERT_EQ(host.netRole, NetRole::Host);
    const Vector2 corner{1200, 650};
    Player& rival = host.match.world.players[1];
    uint32_t seq = 1000;
    uint16_t number = 0;
    FiredVolleys count;
    count.Count(host);
    auto send = [&](Vector2 at, bool fire) {
        GuestInputMsg msg;
        msg.inputSeq = ++seq;
        msg.pos = at;
        msg.alive = true;
        if (fire) {
            const Vector2 target = host.match.world.players[0].pos;
            msg.volleys.push_back({++number, at, std::atan2(target.y - at.y, target.x - at.x)});
        }
        msg.lastShot = number;
        NetWriter w;
        EncodeGuestInput(w, msg);
        host.HandleNetMessage(w.bytes.data(), w.bytes.size());
    };
    for (int frame = 0; frame < 60; ++frame) {
        rival.invulnerable = 10;
        send(corner, false);
        link.Frame();
    }
    ASSERT_LT(std::hypot(rival.pos.x - corner.x, rival.pos.y - corner.y), 1.0f);
    Vector2 last = rival.pos;
    for (int frame = 0; frame < 60 * 10; ++frame) {
        host.match.world.players[0].invulnerable = 0;
        rival.invulnerable = 10;  // the blinking ship stays in play, so every volley is judged
        const Vector2 target = host.match.world.players[0].pos;
        if (frame % 2 == 0) {
            send({target.x + 30, target.y}, frame % 6 == 0);
        } else {
            send(corner, false);
        }
        link.Frame();
        count.Count(host);
        const float step = std::hypot(rival.pos.x - last.x, rival.pos.y - last.y);
        ASSERT_LE(step, kGuestMoveSlack + kGuestShipTopSpeed / 60 + 0.01f) << frame;
        ASSERT_GT(std::hypot(rival.pos.x - target.x, rival.pos.y - target.y), 300.0f) << frame;
        last = rival.pos;
    }
    EXPECT_EQ(count.fired, 0u);
    EXPECT_EQ(host.net.sync.droppedVolleys, number);
    EXPECT_GT(host.net.sync.clampedMoves, 500u);
    EXPECT_EQ(count.rivalHits, 0u);
}

TEST(OnlineSession, LostWelcomeIsRecoveredByTheFirstSnapshot) {
    LinkedGames link;
    link.Open(GameMode::Versus);
    link.toGuest.drop = [](const std::vector<uint8_t>& b) { return IsType(b, MsgType::Welcome); };
    link.Run(0.5f);
    EXPECT_EQ(link.host.net.netState, NetState::Connected);
    EXPECT_EQ(link.guest.net.netState, NetState::Connected);
    EXPECT_EQ(link.guest.netRole, NetRole::Guest);
    EXPECT_EQ(link.guest.mode, GameMode::Versus);
    EXPECT_EQ(link.guest.localSlot, 1);
    EXPECT_FALSE(link.guest.net.sync.snapshots.empty());
}

// The guest shows the host's level from a view of its own and never runs a match: what the HUD
// counts is the host's, not a stand-in.
TEST(OnlineSession, TheGuestShowsTheHostsWorldFromItsOwnView) {
    LinkedGames link;
    link.Open(GameMode::Coop);
    const World& host = link.host.match.world;
    for (int second = 0; second < 20 && host.enemies.empty(); ++second) link.Run(1.0f);
    link.Run(0.5f);  // the guest shows the host's world 85 ms late
    ASSERT_EQ(link.guest.screen, Screen::Playing);
    ASSERT_FALSE(host.enemies.empty());
    const ShownWorld shown = ShownWorldOf(link.guest);
    EXPECT_EQ(&shown.enemies, &link.guest.guestView.enemies);
    EXPECT_EQ(&shown.players, &link.guest.guestView.players);
    EXPECT_EQ(shown.level.level, host.level);
    EXPECT_EQ(shown.level.waveCount, static_cast<int32_t>(host.plan.waves.size()));
    EXPECT_EQ(shown.levelName, host.plan.name);
    EXPECT_FALSE(shown.enemies.empty());
    EXPECT_EQ(shown.players[0].score, host.players[0].score);

    const World& own = link.guest.match.world;
    EXPECT_TRUE(own.enemies.empty());
    EXPECT_TRUE(own.plan.waves.empty());
    EXPECT_TRUE(own.events.empty());
    EXPECT_FALSE(own.players[0].active || own.players[1].active);
}

TEST(OnlineSession, RematchRestartsBothSides) {
    LinkedGames link;
    link.Open(GameMode::Coop);
    link.Run(2.0f);
    ASSERT_EQ(link.guest.screen, Screen::Playing);
    const int32_t spawns = link.host.match.world.players[1].spawnCount;

    link.host.EndGame();
    bool guestSawGameOver = false;
    link.Run(6.0f, [&] { guestSawGameOver |= link.guest.screen == Screen::GameOver; });

    EXPECT_TRUE(guestSawGameOver);
    EXPECT_EQ(link.host.screen, Screen::Playing);
    EXPECT_EQ(link.guest.screen, Screen::Playing);
    EXPECT_EQ(link.guest.netRole, NetRole::Guest);
    EXPECT_EQ(link.host.match.world.level, 1);
    EXPECT_EQ(link.guest.guestView.level.level, 1);
    // Both ships start over, and the guest's ship took the host's new start position.
    EXPECT_EQ(link.guest.net.sync.ownSpawnCount, link.host.match.world.players[1].spawnCount);
    EXPECT_NE(link.host.match.world.players[1].spawnCount, spawns);
    EXPECT_LT(Dist(link.guest.guestView.players[1].pos, link.host.match.world.players[1].pos), 2.0f);
}

TEST(OnlineSession, ByeEndsTheMatchForTheOtherPlayer) {
    LinkedGames link;
    link.Open(GameMode::Coop);
    link.Run(1.0f);
    NetWriter w;
    EncodeBye(w);
    link.host.net.sync.port.send(w.bytes);
    link.Run(0.1f);
    EXPECT_EQ(link.guest.net.netState, NetState::Idle);
    EXPECT_EQ(link.guest.screen, Screen::Menu);
    EXPECT_EQ(link.guest.netRole, NetRole::None);
    EXPECT_EQ(link.guest.menuReturn.title, "THE OTHER PLAYER LEFT");
    EXPECT_EQ(link.guest.menuReturn.text, "");
    EXPECT_EQ(link.host.net.netState, NetState::Connected);
}

TEST(OnlineSession, SilenceEndsTheMatchAfterSixSeconds) {
    LinkedGames link;
    link.Open(GameMode::Coop);
    link.Run(1.0f);
    link.toHost.cut = true;
    link.Run(5.8f);
    EXPECT_EQ(link.host.net.netState, NetState::Connected);
    link.Run(0.4f);
    EXPECT_EQ(link.host.net.netState, NetState::Idle);
    EXPECT_EQ(link.host.screen, Screen::Menu);
    EXPECT_EQ(link.host.menuReturn.title, "CONNECTION LOST");
    EXPECT_EQ(link.host.menuReturn.text, "NOTHING HEARD FROM THE OTHER PLAYER");
    // Closing forgets the match but keeps the numbering that runs for the whole program.
    EXPECT_TRUE(link.host.outbox.events.empty());
    EXPECT_GT(link.host.outbox.nextSeq, 1u);
}

TEST(OnlineSession, PingIsAnsweredBeforeTheMatchStarts) {
    LinkedGames link;
    link.Open(GameMode::Coop);
    std::vector<std::vector<uint8_t>> sent;
    link.guest.net.sync.port.send = [&](const std::vector<uint8_t>& b) { sent.push_back(b); };
    NetWriter w;
    EncodePing(w, 12.5f);
    link.guest.HandleNetMessage(w.bytes.data(), w.bytes.size());
    ASSERT_EQ(sent.size(), 1u);
    float clock = 0;
    ASSERT_TRUE(DecodeClockProbe(sent[0].data(), sent[0].size(), MsgType::Pong, clock));
    EXPECT_EQ(clock, 12.5f);
    EXPECT_EQ(link.guest.net.netState, NetState::Handshake);
}

}  // namespace
