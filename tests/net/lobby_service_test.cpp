// The lobby service end to end: the real PHP endpoint on a free loopback port, driven through
// LobbyRequest, once on SQLite and once on PostgreSQL (when a PostgreSQL server can be started).
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "net/lobby_call.h"
#include "net/lobby_client.h"
#include "net/lobby_protocol.h"
#include "tests/net/lobby_local.h"

namespace {

const std::string kHostDesc =
    "a=ice-ufrag:Ab+c\r\na=ice-pwd:x/y=z&w%20\r\na=candidate:1 1 UDP 2122252543 127.0.0.1 50000 typ host\r\n"
    "a=end-of-candidates\r\n\xC3\xA9";
const std::string kGuestDesc = "a=ice-ufrag:Gu\r\na=ice-pwd:guest\r\na=candidate:1 1 UDP 1 127.0.0.1 50001 typ host\r\n";

// One lobby service on SQLite or on a database of the shared PostgreSQL cluster.
class LobbyHarness {
public:
    explicit LobbyHarness(lobbytest::LocalPostgres* postgres) : postgres(postgres) {}

    // Starts the service with these settings (LUMIVEX_LOBBY_* names without the prefix).
    bool startLobby(std::map<std::string, std::string> settings = {}) {
        std::map<std::string, std::string> env{{"LUMIVEX_LOBBY_CREATE_LIMIT", "0"}};
        for (const auto& [key, value] : settings) env["LUMIVEX_LOBBY_" + key] = value;
        if (postgres) {
            env["LUMIVEX_LOBBY_DSN"] = postgres->createDatabase();
            if (env["LUMIVEX_LOBBY_DSN"].rfind("pgsql:", 0) != 0) return false;
        }
        return lobby.start(env);
    }

    LobbyReply call(const LobbyFields& fields) { return LobbyRequest(lobby.url(), fields); }

    struct Hosted {
        std::string code, token;
    };
    Hosted host(const std::string& mode = "coop", const std::string& name = "ACE") {
        LobbyReply reply = call(LobbyCreateFields(mode, name, kHostDesc));
        EXPECT_TRUE(reply.ok) << reply.error;
        return {reply.fields["code"], reply.fields["token"]};
    }

    bool listed(const std::string& code) {
        for (const LobbyRoom& room : call(LobbyListFields()).rooms) {
            if (room.code == code) return true;
        }
        return false;
    }

    lobbytest::LocalPostgres* postgres;
    lobbytest::LocalLobby lobby{LUMIVEX_SOURCE_DIR};
};

using Hosted = LobbyHarness::Hosted;

void HostAndGuestMeetThroughTheLobby(LobbyHarness& h) {
    ASSERT_TRUE(h.startLobby());
    LobbyReply created = h.call(LobbyCreateFields("versus", "ACE", kHostDesc));
    ASSERT_TRUE(created.ok) << created.error;
    const std::string code = created.fields["code"];
    const std::string token = created.fields["token"];
    EXPECT_EQ(code.size(), 5u);
    EXPECT_EQ(code.find_first_of("01OI"), std::string::npos) << code;
    EXPECT_GE(token.size(), 32u);

    LobbyReply list = h.call(LobbyListFields());
    ASSERT_TRUE(list.ok) << list.error;
    ASSERT_EQ(list.rooms.size(), 1u);
    EXPECT_EQ(list.rooms[0].code, code);
    EXPECT_EQ(list.rooms[0].mode, "versus");
    EXPECT_EQ(list.rooms[0].name, "ACE");

    LobbyReply waiting = h.call(LobbyPollFields(code, token));
    ASSERT_TRUE(waiting.ok) << waiting.error;
    EXPECT_EQ(waiting.fields["state"], "waiting");

    // The guest types the code in lower case; the program upper-cases it.
    std::string typed = code;
    for (char& c : typed) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    LobbyReply peek = h.call(LobbyPeekFields(typed));
    ASSERT_TRUE(peek.ok) << peek.error;
    EXPECT_EQ(peek.fields["mode"], "versus");
    EXPECT_EQ(peek.fields["name"], "ACE");
    EXPECT_EQ(peek.fields["desc"], kHostDesc);

    // The host keeps polling on its own call while the guest joins on another, as two programs would.
    LobbyCall hostCall, guestCall;
    guestCall.start(h.lobby.url(), LobbyJoinFields(code, "NOVA", kGuestDesc));
    LobbyReply joined, poll;
    bool guestDone = false, hostSawGuest = false;
    for (int frame = 0; frame < 2000 && !(guestDone && hostSawGuest); ++frame) {
        if (guestCall.poll(joined)) {
            ASSERT_TRUE(joined.ok) << joined.error;
            guestDone = true;
        }
        if (!hostCall.busy()) hostCall.start(h.lobby.url(), LobbyPollFields(code, token));
        if (hostCall.poll(poll)) {
            ASSERT_TRUE(poll.ok) << poll.error;
            hostSawGuest = poll.fields["state"] == "joined";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(guestDone && hostSawGuest);
    EXPECT_EQ(poll.fields["guestname"], "NOVA");
    EXPECT_EQ(poll.fields["guest"], kGuestDesc);
    EXPECT_FALSE(h.listed(code)) << "a joined game is no longer open";

    EXPECT_TRUE(h.call(LobbyCloseFields(code, token)).ok);
    EXPECT_EQ(h.call(LobbyPeekFields(code)).error, "notfound");
    EXPECT_EQ(h.call(LobbyPollFields(code, token)).error, "notfound");
    EXPECT_TRUE(h.call(LobbyListFields()).rooms.empty());

    std::ifstream log(h.lobby.logPath());
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_EQ(text.str().find(token), std::string::npos) << "the token reached the server log";
}

void RefusalsCarryTheirErrorCodes(LobbyHarness& h) {
    ASSERT_TRUE(h.startLobby());
    Hosted open = h.host();
    Hosted taken = h.host("coop", "B");
    ASSERT_TRUE(h.call(LobbyJoinFields(taken.code, "G", kGuestDesc)).ok);
    Hosted closed = h.host("coop", "C");
    ASSERT_TRUE(h.call(LobbyCloseFields(closed.code, closed.token)).ok);

    struct Case {
        const char* name;
        LobbyFields fields;
        std::string error;
    } cases[] = {
        {"create, other version", {{"action", "create"}, {"v", "2"}, {"mode", "coop"}, {"name", "A"}, {"desc", "d"}}, "version"},
        {"create, no version", {{"action", "create"}, {"mode", "coop"}, {"name", "A"}, {"desc", "d"}}, "version"},
        {"peek, other version", {{"action", "peek"}, {"code", open.code}, {"v", "0"}}, "version"},
        {"join, other version", {{"action", "join"}, {"code", open.code}, {"v", "11"}, {"name", "G"}, {"desc", "d"}}, "version"},
        {"list, no version", {{"action", "list"}}, "version"},
        {"peek, unknown code", LobbyPeekFields("ZZZZZ"), "notfound"},
        {"peek, closed code", LobbyPeekFields(closed.code), "notfound"},
        {"peek, malformed code", LobbyPeekFields("K7QX2X"), "notfound"},
        {"peek, no code", {{"action", "peek"}, {"v", "1"}}, "notfound"},
        {"join, closed code", LobbyJoinFields(closed.code, "G", kGuestDesc), "notfound"},
        {"join, second guest", LobbyJoinFields(taken.code, "H", kGuestDesc), "full"},
        {"peek, joined game", LobbyPeekFields(taken.code), "full"},
        {"poll, wrong token", LobbyPollFields(open.code, taken.token), "forbidden"},
        {"poll, no token", {{"action", "poll"}, {"code", open.code}}, "forbidden"},
        {"close, wrong token", LobbyCloseFields(open.code, "0123456789abcdef0123456789abcdef"), "forbidden"},
        {"close, closed code", LobbyCloseFields(closed.code, closed.token), "notfound"},
        {"create, unknown mode", LobbyCreateFields("deathmatch", "A", "d"), "badmode"},
        {"create, name of 33 bytes", LobbyCreateFields("coop", std::string(33, 'n'), "d"), "badname"},
        {"create, name with a newline", LobbyCreateFields("coop", "A\nB", "d"), "badname"},
        {"create, name not UTF-8", LobbyCreateFields("coop", "\xC3(", "d"), "badname"},
        {"create, description of 4096 bytes", LobbyCreateFields("coop", "A", std::string(4096, 'd')), "baddesc"},
        {"create, empty description", LobbyCreateFields("coop", "A", ""), "baddesc"},
        {"join, description with NUL", LobbyJoinFields(open.code, "G", std::string("a\0b", 3)), "baddesc"},
        {"unknown action", {{"action", "drop"}, {"v", "1"}}, "badaction"},
        {"no action", {{"v", "1"}}, "badaction"},
        {"empty request", {}, "badaction"},
        {"request over the size limit", LobbyCreateFields("coop", "A", std::string(20000, 'd')), "toolarge"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LobbyReply reply = h.call(c.fields);
        EXPECT_FALSE(reply.ok);
        EXPECT_EQ(reply.error, c.error);
    }
    // None of that disturbed the open game.
    LobbyReply peek = h.call(LobbyPeekFields(open.code));
    EXPECT_TRUE(peek.ok) << peek.error;
    EXPECT_TRUE(h.listed(open.code));
}

void LimitsAreInclusive(LobbyHarness& h) {
    ASSERT_TRUE(h.startLobby());
    EXPECT_TRUE(h.call(LobbyCreateFields("coop", std::string(32, 'n'), std::string(4095, 'd'))).ok);
    EXPECT_TRUE(h.call(LobbyCreateFields("versus", "", "d")).ok) << "a nameless host is shown as P1";
    Hosted game = h.host();
    EXPECT_TRUE(h.call(LobbyJoinFields(game.code, std::string(32, 'g'), std::string(4095, 'g'))).ok);
}

void TooManyOpenGamesMakeCreateBusy(LobbyHarness& h) {
    ASSERT_TRUE(h.startLobby({{"MAX_OPEN_GAMES", "2"}}));
    Hosted first = h.host();
    h.host();
    EXPECT_EQ(h.call(LobbyCreateFields("coop", "C", "d")).error, "busy");
    ASSERT_TRUE(h.call(LobbyCloseFields(first.code, first.token)).ok);
    EXPECT_TRUE(h.call(LobbyCreateFields("coop", "C", "d")).ok);
}

void CreatesPerClientAreRateLimited(LobbyHarness& h) {
    ASSERT_TRUE(h.startLobby({{"CREATE_LIMIT", "2"}, {"CREATE_WINDOW_SECONDS", "600"}}));
    h.host();
    h.host();
    EXPECT_EQ(h.call(LobbyCreateFields("coop", "C", "d")).error, "ratelimit");
}

void ConcurrentJoinsHaveExactlyOneWinner(LobbyHarness& h) {
    ASSERT_TRUE(h.startLobby());
    for (int round = 0; round < 15; ++round) {
        Hosted game = h.host();
        LobbyReply replies[2];
        std::atomic<int> ready{0};
        auto join = [&](int who) {
            ++ready;
            while (ready < 2) std::this_thread::yield();
            replies[who] = h.call(LobbyJoinFields(game.code, "G" + std::to_string(who), kGuestDesc));
        };
        std::thread a(join, 0), b(join, 1);
        a.join();
        b.join();
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_NE(replies[0].ok, replies[1].ok) << replies[0].error << " / " << replies[1].error;
        int winner = replies[0].ok ? 0 : 1;
        EXPECT_EQ(replies[1 - winner].error, "full");
        LobbyReply poll = h.call(LobbyPollFields(game.code, game.token));
        EXPECT_EQ(poll.fields["guestname"], "G" + std::to_string(winner));
    }
}

void AbandonedGamesExpireWhilePolledOnesStay(LobbyHarness& h) {
    ASSERT_TRUE(h.startLobby({{"IDLE_SECONDS", "1"}}));
    Hosted abandoned = h.host("coop", "GONE");
    Hosted kept = h.host("coop", "KEPT");
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(h.call(LobbyPollFields(kept.code, kept.token)).ok);
        std::this_thread::sleep_for(std::chrono::milliseconds(450));
    }
    EXPECT_EQ(h.call(LobbyPeekFields(abandoned.code)).error, "notfound");
    EXPECT_EQ(h.call(LobbyPollFields(abandoned.code, abandoned.token)).error, "notfound");
    EXPECT_EQ(h.call(LobbyJoinFields(abandoned.code, "G", kGuestDesc)).error, "notfound");
    EXPECT_FALSE(h.listed(abandoned.code));
    EXPECT_TRUE(h.listed(kept.code));
    EXPECT_TRUE(h.call(LobbyPeekFields(kept.code)).ok);
}

// Quotes, comments and statement separators in every field, arrays instead of strings: each is
// refused with an error code of the lobby, never a server error, and the tables survive.
void HostileFieldsAreRefusedCleanly(LobbyHarness& h) {
    ASSERT_TRUE(h.startLobby());
    Hosted game = h.host();
    const std::string nasty[] = {
        "'", "\"", "'; DROP TABLE lobby_games; --", "' OR '1'='1", "1 OR 1=1", "%", "_", "\\", "AA'--",
    };
    const std::vector<std::string> actions = {"create", "poll", "peek", "join", "close", "list"};
    for (const std::string& bad : nasty) {
        for (const std::string& action : actions) {
            const LobbyFields variants[] = {
                {{"action", action}, {"v", "1"}, {"code", bad}, {"token", bad}, {"mode", bad}, {"name", "A"}, {"desc", "d"}},
                {{"action", action}, {"v", "1"}, {"code", game.code}, {"token", bad}, {"mode", "coop"}, {"name", bad},
                 {"desc", bad}, {"public", bad}},
                {{"action", action}, {"v", bad}, {"code", game.code}, {"token", bad}, {"mode", "coop"}},
                {{"action", bad}, {"v", "1"}},
                {{"action", action}, {"v", "1"}, {"code[]", game.code}, {"token[]", bad}, {"name[]", bad}, {"desc[]", bad}},
            };
            for (const LobbyFields& fields : variants) {
                LobbyReply reply = h.call(fields);
                ASSERT_TRUE(reply.error != "server" && reply.error.rfind("http", 0) != 0 && reply.error != "badreply")
                    << action << " " << bad << " -> " << reply.error;
            }
        }
    }
    // The tables are intact: a new game can be opened, found and listed.
    Hosted after = h.host("coop", "AFTER");
    LobbyReply peek = h.call(LobbyPeekFields(after.code));
    ASSERT_TRUE(peek.ok) << peek.error;
    EXPECT_EQ(peek.fields["name"], "AFTER");
    EXPECT_TRUE(h.listed(after.code));
    for (const LobbyRoom& room : h.call(LobbyListFields()).rooms) EXPECT_EQ(room.code.size(), 5u);
}

void CommasInNamesDoNotShiftRoomItems(LobbyHarness& h) {
    ASSERT_TRUE(h.startLobby());
    Hosted game = h.host("versus", "A,B");
    LobbyReply list = h.call(LobbyListFields());
    ASSERT_EQ(list.rooms.size(), 1u);
    EXPECT_EQ(list.rooms[0].code, game.code);
    EXPECT_EQ(list.rooms[0].mode, "versus");
    EXPECT_EQ(list.rooms[0].name, "A B");
    EXPECT_EQ(h.call(LobbyPeekFields(game.code)).fields["name"], "A,B");
}

struct Scenario {
    const char* name;
    void (*run)(LobbyHarness&);
};

const Scenario kScenarios[] = {
    {"HostAndGuestMeetThroughTheLobby", HostAndGuestMeetThroughTheLobby},
    {"RefusalsCarryTheirErrorCodes", RefusalsCarryTheirErrorCodes},
    {"LimitsAreInclusive", LimitsAreInclusive},
    {"TooManyOpenGamesMakeCreateBusy", TooManyOpenGamesMakeCreateBusy},
    {"CreatesPerClientAreRateLimited", CreatesPerClientAreRateLimited},
    {"ConcurrentJoinsHaveExactlyOneWinner", ConcurrentJoinsHaveExactlyOneWinner},
    {"AbandonedGamesExpireWhilePolledOnesStay", AbandonedGamesExpireWhilePolledOnesStay},
    {"HostileFieldsAreRefusedCleanly", HostileFieldsAreRefusedCleanly},
    {"CommasInNamesDoNotShiftRoomItems", CommasInNamesDoNotShiftRoomItems},
};

void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

class LobbySqlite : public ::testing::TestWithParam<Scenario> {};

TEST_P(LobbySqlite, Scenario) {
    if (!lobbytest::PhpAvailable()) GTEST_SKIP() << "php with pdo_sqlite is not installed";
    LobbyHarness harness(nullptr);
    GetParam().run(harness);
}

INSTANTIATE_TEST_SUITE_P(Service, LobbySqlite, ::testing::ValuesIn(kScenarios),
                         [](const auto& info) { return std::string(info.param.name); });

// Every scenario again on PostgreSQL, in one test so the cluster is set up once.
TEST(LobbyPostgres, EveryScenario) {
    if (!lobbytest::PhpAvailable()) GTEST_SKIP() << "php with pdo_sqlite is not installed";
    lobbytest::LocalPostgres postgres(LUMIVEX_SOURCE_DIR);
    std::string problem = postgres.start();
    if (!problem.empty()) GTEST_SKIP() << problem;
    for (const Scenario& scenario : kScenarios) {
        SCOPED_TRACE(scenario.name);
        LobbyHarness harness(&postgres);
        scenario.run(harness);
    }
}

}  // namespace
