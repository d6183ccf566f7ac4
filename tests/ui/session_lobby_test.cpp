// The online session against a scripted lobby: refused polls, refused description updates and
// descriptions that change while the two players meet.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include <unistd.h>

#include "game/game.h"
#include "net/http.h"
#include "net/peer_link.h"
#include "tests/net/lobby_fake_http.h"
#include "tests/net/loopback.h"
#include "tests/net/wait_for.h"
#include "tests/ui/menu_fixture.h"

namespace {

// Requests are told apart by the form fields in their body, such as action=create.
bool Has(const FakeRequest& r, const char* text) { return r.body.find(text) != std::string::npos; }

// A description a real link on loopback hands out.
std::string LoopbackDescription() {
    // Opens a real link with no remote description and waits for gathering, so the returned text
    // has real candidates and a bound port.
    PeerLink link(IceSettings{"", "127.0.0.1"});
    EXPECT_TRUE(link.open(""));
    EXPECT_TRUE(WaitFor([&] { return link.gatheringDone.load(); }));
    return link.localDescription();
}

// A loopback UDP port that takes datagrams and never answers.
struct SilentPort {
    // fd is declared before port, so the socket exists when BindLoopbackPort is given it. Copying
    // is deleted so the descriptor is closed only once.
    SilentPort() : fd(socket(AF_INET, SOCK_DGRAM, 0)), port(BindLoopbackPort(fd)) {}
    ~SilentPort() { close(fd); }
    SilentPort(const SilentPort&) = delete;
    SilentPort& operator=(const SilentPort&) = delete;
    int fd;
    int port;
};

// The port of a description's "m=application PORT" line.
int PortOf(const std::string& description) {
    // Parses the number after the first space. For example, "m=application 49152 UDP..." gives
    // 49152, since atoi stops at the next space. This requires the description's first space to be
    // the one in that line.
    return std::atoi(description.c_str() + description.find(' ') + 1);
}

class SessionTest : public MenuTest {
protected:
    // Steps the session until `done` holds (or about a minute of game time has passed).
    void RunUntil(const std::function<bool()>& done, float dt = 0.05f) {
        // 1200 steps of 0.05 s give 60 s of game time. Each step ticks the network, applies any
        // menu change the game asked for, and sleeps 3 ms so the fake lobby and link threads can
        // run.
        for (int i = 0; i < 1200 && !done(); ++i) {
            game->NetTick(dt);
            ApplyMenuReturn(menu, game->menuReturn);
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
    }
};

TEST_F(SessionTest, HostKeepsItsGameWhileItsPollsAreRefused) {
    std::atomic<int> polls{0};
    // After create, the first three polls are refused with a rate limit and the fourth gets a 503.
    // Every later poll answers waiting.
    FakeHttpServer lobby([&](const FakeRequest& r) {
        if (Has(r, "action=create")) return HttpResponse(200, "ok=1\ncode=K7QX2\ntoken=t0k\n");
        const int n = polls++;
        if (n < 3) return HttpResponse(200, "ok=0\nerror=ratelimit\n");
        if (n == 3) return HttpResponse(503, "busy");
        return HttpResponse(200, "ok=1\nstate=waiting\n");
    });
    game->profile.lobbyUrl = lobby.url("/lumivex/lobby/api.php");
    game->HostOnlineGame(GameMode::Coop);
    float longestWait = 0;
    bool sawRetrying = false;
    // The state is sampled on every step, so the largest back-off reached and any retry status
    // seen are caught before the loop ends.
    RunUntil([&] {
        longestWait = std::max(longestWait, game->net.pollBackoff);
        sawRetrying |= game->net.netStatus == "LOBBY BUSY, RETRYING...";
        return polls.load() >= 6 || game->net.netState == NetState::Idle;
    });
    EXPECT_EQ(menu.page, kPageHosting) << menu.messageTitle << " / " << menu.messageText;
    EXPECT_EQ(game->net.netState, NetState::HostWaiting);
    EXPECT_GE(polls.load(), 6);
    EXPECT_TRUE(sawRetrying);
    EXPECT_EQ(longestWait, kMaxPollBackoff) << "refused polls back off up to the cap";
    RunUntil([&] { return game->net.netStatus == "WAITING FOR A PLAYER..."; });
    // Once polls are answered again, the status returns to waiting and the back-off must be back
    // at 0.
    EXPECT_EQ(game->net.pollBackoff, 0) << "an answered poll ends the back-off";
}

TEST_F(SessionTest, RefusedDescriptionUpdateKeepsTheGame) {
    std::atomic<int> withDesc{0}, without{0};
    // Any request carrying desc= is refused as a bad description. Other requests succeed, so only
    // the description update fails.
    FakeHttpServer lobby([&](const FakeRequest& r) {
        if (Has(r, "action=create")) return HttpResponse(200, "ok=1\ncode=K7QX2\ntoken=t0k\n");
        if (Has(r, "desc=")) {
            ++withDesc;
            return HttpResponse(200, "ok=0\nerror=baddesc\n");
        }
        ++without;
        return HttpResponse(200, "ok=1\nstate=waiting\n");
    });
    game->profile.lobbyUrl = lobby.url("/lumivex/lobby/api.php");
    game->HostOnlineGame(GameMode::Coop);
    RunUntil([&] { return game->net.netState == NetState::HostWaiting; });
    ASSERT_EQ(game->net.netState, NetState::HostWaiting);
    // As when the relay's candidate came in after "create".
    game->net.relayDescPending = true;
    game->net.peerLink->relayGathered = true;
    RunUntil([&] { return without.load() >= 2 || game->net.netState == NetState::Idle; });
    EXPECT_EQ(game->net.netState, NetState::HostWaiting) << menu.messageText;
    // One refused update, then at least two plain polls. The host must still be waiting and must
    // have dropped the pending update rather than retrying it.
    EXPECT_EQ(withDesc.load(), 1) << "the refused description is not sent again";
    EXPECT_FALSE(game->net.relayDescPending);
}

TEST_F(SessionTest, GuestTakesTheHostsDescriptionAsOfItsJoin) {
    // The join answer carries an extra candidate. The guest must end up with join's description,
    // not the one from peek.
    const std::string peeked = LoopbackDescription();
    const std::string current = peeked + "a=candidate:9 1 UDP 1 127.0.0.1 9 typ host\r\n";
    FakeHttpServer lobby([&](const FakeRequest& r) {
        if (Has(r, "action=peek")) return HttpResponse(200, "ok=1\nmode=coop\nname=ACE\ndesc=" + UrlEncode(peeked) + "\n");
        if (Has(r, "action=join")) return HttpResponse(200, "ok=1\ntoken=g0k\ndesc=" + UrlEncode(current) + "\n");
        return HttpResponse(200, "ok=1\n");
    });
    game->profile.lobbyUrl = lobby.url("/lumivex/lobby/api.php");
    game->JoinOnlineGame("K7QX2");
    RunUntil([&] { return game->net.netState == NetState::Connecting || game->net.netState == NetState::Idle; });
    ASSERT_EQ(game->net.netState, NetState::Connecting) << menu.messageText;
    EXPECT_EQ(game->net.peerDesc, current);
    EXPECT_EQ(game->net.guestToken, "g0k");
}

TEST_F(SessionTest, HostPicksUpTheGuestsNewerDescriptionWhileConnecting) {
    // The guest's address is a socket that takes the host's checks and never answers them: a
    // real link there would answer, the host would go on to its greeting, which nobody answers
    // either, and stop looking for newer descriptions.
    const SilentPort silent;
    std::string first = LoopbackDescription();
    // The port is wrapped in spaces so only whole tokens are swapped. The loop rewrites every
    // occurrence, pointing the description at the silent socket.
    const std::string gathered = " " + std::to_string(PortOf(first)) + " ";
    const std::string instead = " " + std::to_string(silent.port) + " ";
    for (size_t at = first.find(gathered); at != std::string::npos; at = first.find(gathered, at + 1))
        first.replace(at, gathered.size(), instead);
    // The newer description differs only by one extra candidate line.
    const std::string newer = first + "a=candidate:9 1 UDP 1 127.0.0.1 9 typ host\r\n";
    std::atomic<int> polls{0};
    FakeHttpServer lobby([&](const FakeRequest& r) {
        if (Has(r, "action=create")) return HttpResponse(200, "ok=1\ncode=K7QX2\ntoken=t0k\n");
        if (Has(r, "action=poll")) {
            // The first poll hands out the rewritten description and every later poll the newer
            // one. The host must replace its peer description while still connecting.
            return HttpResponse(200, "ok=1\nstate=joined\nguestname=NOVA\nguest=" +
                                         UrlEncode(polls++ == 0 ? first : newer) + "\n");
        }
        return HttpResponse(200, "ok=1\n");
    });
    game->profile.lobbyUrl = lobby.url("/lumivex/lobby/api.php");
    game->HostOnlineGame(GameMode::Coop);
    // Long frames: the newer description must arrive before the checks against the silent
    // guest give up, which takes seconds of real time.
    RunUntil([&] { return game->net.peerDesc == newer || game->net.netState == NetState::Idle; }, 0.25f);
    EXPECT_EQ(game->net.peerDesc, newer) << menu.messageTitle << " / " << menu.messageText;
    EXPECT_EQ(game->net.netState, NetState::Connecting);
}

TEST_F(SessionTest, GuestNamesAGameWithoutAnAddress) {
    FakeHttpServer lobby([&](const FakeRequest& r) {
        // The peeked description has only an ice-ufrag line and no candidates. The guest must stop
        // with a connection error instead of connecting.
        if (Has(r, "action=peek")) return HttpResponse(200, "ok=1\nmode=coop\nname=ACE\ndesc=a%3Dice-ufrag%3Ax%0D%0A\n");
        return HttpResponse(200, "ok=1\n");
    });
    game->profile.lobbyUrl = lobby.url("/lumivex/lobby/api.php");
    game->JoinOnlineGame("K7QX2");
    RunUntil([&] { return menu.page == kPageMessage; });
    EXPECT_EQ(menu.messageTitle, "CONNECTION ERROR");
    EXPECT_EQ(menu.messageText, "THE HOST FOUND NO NETWORK ADDRESS: ASK THEM TO HOST AGAIN");
}

}  // namespace
