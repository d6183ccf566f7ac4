// The lobby service end to end: the real PHP endpoint on a free loopback port, driven through
// LobbyRequest, once on SQLite and once on PostgreSQL (when a PostgreSQL server can be started).
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

#include <sys/stat.h>

#include "net/lobby_call.h"
#include "net/lobby_client.h"
#include "net/lobby_protocol.h"
#include "tests/net/lobby_local.h"
#include "tests/net/lobby_scenarios.h"

namespace {

// The description holds characters that form encoding must escape (+, /, =, & and a literal %20),
// CR LF line ends and trailing bytes above 0x7F. The peek check at 186 compares it byte for byte,
// so a lossy round trip through the request body or the reply fails there.
const std::string kHostDesc =
    "a=ice-ufrag:Ab+c\r\na=ice-pwd:x/y=z&w%20\r\na=candidate:1 1 UDP 2122252543 127.0.0.1 50000 typ host\r\n"
    "a=end-of-candidates\r\n\xC3\xA9";
// The guest's description, read back by the host's poll in the "guest" field at 207 and 579.
const std::string kGuestDesc = "a=ice-ufrag:Gu\r\na=ice-pwd:guest\r\na=candidate:1 1 UDP 1 127.0.0.1 50001 typ host\r\n";

// One lobby service on SQLite or on a database of the shared PostgreSQL cluster.
class LobbyHarness {
public:
    // A null pointer selects SQLite. The harness does not own the cluster: in RunOnPostgres and
    // DatabaseRestartLosesNoRequest the cluster outlives every harness built on it.
    explicit LobbyHarness(lobbytest::LocalPostgres* postgres) : postgres(postgres) {}

    // Starts the service with these settings (LUMIVEX_LOBBY_* names without the prefix). The
    // per-client limits are off unless a test sets them: all requests come from loopback.
    bool startLobby(std::map<std::string, std::string> settings = {}, int workers = 4) {
        // The service's environment is built from nothing but these entries, so each start sees
        // only what this scenario asked for.
        std::map<std::string, std::string> env;
        // Every per-client limit gets "0" first. The settings loop below runs afterwards and
        // overwrites a key the test names, e.g. {"CREATE_LIMIT", "2"} replaces the zero.
        for (const char* limit : {"REQUEST_LIMIT", "PEEK_LIMIT", "JOIN_LIMIT", "CREATE_LIMIT", "GAMES_PER_CLIENT"})
            env["LUMIVEX_LOBBY_" + std::string(limit)] = "0";
        for (const auto& [key, value] : settings) env["LUMIVEX_LOBBY_" + key] = value;
        // On PostgreSQL each start asks the cluster for a database of its own, so scenarios share
        // the server but not their rows.
        if (postgres) {
            env["LUMIVEX_LOBBY_DSN"] = postgres->createDatabase();
            // rfind with position 0 is a prefix test. A value not starting with "pgsql:" is
            // treated as a failure, and startLobby returns false so the scenario's ASSERT stops
            // it.
            if (env["LUMIVEX_LOBBY_DSN"].rfind("pgsql:", 0) != 0) return false;
        }
        // The worker count goes straight to the service. Concurrency scenarios pass 8 so parallel
        // requests are served in parallel.
        if (!lobby.start(env, workers)) return false;
        // dsn is set only after a successful start. On SQLite it names the same lobby.sqlite file
        // whose permissions FirstRequestsOfANewDatabaseArriveTogether checks.
        dsn = postgres ? env["LUMIVEX_LOBBY_DSN"] : "sqlite:" + lobby.directory() + "/lobby.sqlite";
        return true;
    }

    // Runs SQL directly against the service's database, bypassing HTTP, and returns the result as
    // text. StaleRowsGoInSmallBatches uses it to seed rows and compare a count such as "1000". It
    // needs startLobby to have set dsn.
    std::string sql(const std::string& statement) { return lobbytest::RunSql(dsn, statement); }

    // Goes through LobbyRequest, the client's own request path, from the default loopback address.
    LobbyReply call(const LobbyFields& fields) { return LobbyRequest(lobby.url(), fields); }

    // The same request from another client: another loopback address.
    LobbyReply callFrom(const std::string& address, const LobbyFields& fields, const std::string& headers = "") {
        // The POST is assembled by hand so the test can pick the source address and append
        // headers. Content-Length is taken from the encoded body, and each extra header must end
        // in CR LF, as TrustedProxyNamesTheClient's X-Forwarded-For line does.
        std::string body = FormBody(fields);
        auto [status, reply] = lobbytest::SplitHttpAnswer(lobbytest::RawHttp(
            lobby.port(),
            lobbytest::RawPost(body, "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                                         std::to_string(body.size()) + "\r\n" + headers),
            address));
        // The status and body go through ParseLobbyReply, so callers compare .error and .fields
        // just as they do for call().
        return ParseLobbyReply(status, reply);
    }

    // Reads the service's whole log into a string. Scenarios search it for a token or PHP
    // diagnostics that must not appear.
    std::string log() {
        std::ifstream file(lobby.logPath());
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // The code identifies the game to everyone; the token is what poll and close demand from the
    // host.
    struct Hosted {
        std::string code, token;
    };
    // A failed create is reported with EXPECT, not ASSERT, so the scenario goes on with whatever
    // code and token the reply held and fails at its later checks instead.
    Hosted host(const std::string& mode = "coop", const std::string& name = "ACE") {
        LobbyReply reply = call(LobbyCreateFields(mode, name, kHostDesc));
        EXPECT_TRUE(reply.ok) << reply.error;
        return {reply.fields["code"], reply.fields["token"]};
    }

    // Reports whether a code appears in the current list reply. Scenarios use it to tell open
    // games from joined, closed or expired ones.
    bool listed(const std::string& code) {
        for (const LobbyRoom& room : call(LobbyListFields()).rooms) {
            if (room.code == code) return true;
        }
        return false;
    }

    // Read by FirstRequestsOfANewDatabaseArriveTogether to build further harnesses on the same
    // cluster, or on SQLite when it is null.
    lobbytest::LocalPostgres* postgres;
    // Each harness owns its own service process and port, so scenarios do not share a running
    // lobby.
    lobbytest::LocalLobby lobby{LUMIVEX_SOURCE_DIR};
    // Empty until startLobby succeeds.
    std::string dsn;
};

using Hosted = LobbyHarness::Hosted;

// request(i) for every i below count, each on its own thread, all released at the same moment.
std::vector<LobbyReply> AllAtOnce(size_t count, const std::function<LobbyReply(size_t)>& request) {
    // Replies are sized up front so each thread writes only its own slot and no lock is needed.
    std::vector<LobbyReply> replies(count);
    // Counts threads that have started. Each thread spins until all count have incremented it, so
    // with count 16 the sixteenth increment releases every request together, rather than staggered
    // by how fast threads are created.
    std::atomic<size_t> ready{0};
    std::vector<std::thread> threads;
    for (size_t i = 0; i < count; ++i) {
        // Everything is captured by reference except i. That is valid only because every thread is
        // joined at 154 before replies and request go out of scope.
        threads.emplace_back([&, i] {
            ++ready;
            while (ready < count) std::this_thread::yield();
            replies[i] = request(i);
        });
    }
    // Joining before returning is what lets replies be read without further synchronisation.
    for (std::thread& thread : threads) thread.join();
    return replies;
}

void HostAndGuestMeetThroughTheLobby(LobbyHarness& h) {
    ASSERT_TRUE(h.startLobby());
    LobbyReply created = h.call(LobbyCreateFields("versus", "ACE", kHostDesc));
    ASSERT_TRUE(created.ok) << created.error;
    const std::string code = created.fields["code"];
    const std::string token = created.fields["token"];
    // The code is five characters without 0, 1, O or I. The token has at least 32 characters.
    EXPECT_EQ(code.size(), 5u);
    EXPECT_EQ(code.find_first_of("01OI"), std::string::npos) << code;
    EXPECT_GE(token.size(), 32u);

    LobbyReply list = h.call(LobbyListFields());
    ASSERT_TRUE(list.ok) << list.error;
    ASSERT_EQ(list.rooms.size(), 1u);
    EXPECT_EQ(list.rooms[0].code, code);
    EXPECT_EQ(list.rooms[0].mode, "versus");
    EXPECT_EQ(list.rooms[0].name, "ACE");

    // Before anyone joins, the host's poll reports "waiting".
    LobbyReply waiting = h.call(LobbyPollFields(code, token));
    ASSERT_TRUE(waiting.ok) << waiting.error;
    EXPECT_EQ(waiting.fields["state"], "waiting");

    // The guest types the code in lower case; the program upper-cases it.
    std::string typed = code;
    // The cast to unsigned char keeps std::tolower defined for bytes above 0x7F.
    for (char& c : typed) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    LobbyReply peek = h.call(LobbyPeekFields(typed));
    ASSERT_TRUE(peek.ok) << peek.error;
    EXPECT_EQ(peek.fields["mode"], "versus");
    EXPECT_EQ(peek.fields["name"], "ACE");
    // Peek hands the guest the host's description exactly as it was sent with the create.
    EXPECT_EQ(peek.fields["desc"], kHostDesc);

    // The host keeps polling on its own call while the guest joins on another, as two programs would.
    LobbyCall hostCall, guestCall;
    // LobbyCall runs a request without blocking this loop; poll() reports when its reply has
    // arrived.
    guestCall.start(h.lobby.url(), LobbyJoinFields(code, "NOVA", kGuestDesc));
    LobbyReply joined, poll;
    bool guestDone = false, hostSawGuest = false;
    // At most 2000 rounds of 5 ms sleeps, about ten seconds plus request time. The loop ends as
    // soon as the guest's join has returned and a host poll has shown "joined".
    for (int frame = 0; frame < 2000 && !(guestDone && hostSawGuest); ++frame) {
        if (guestCall.poll(joined)) {
            ASSERT_TRUE(joined.ok) << joined.error;
            guestDone = true;
        }
        // A new host poll starts whenever the previous one has finished, so the host polls
        // continuously while the join is in flight.
        if (!hostCall.busy()) hostCall.start(h.lobby.url(), LobbyPollFields(code, token));
        if (hostCall.poll(poll)) {
            ASSERT_TRUE(poll.ok) << poll.error;
            // poll keeps the last finished host poll, so the checks at 206 and 207 read the reply
            // that reported the join.
            hostSawGuest = poll.fields["state"] == "joined";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(guestDone && hostSawGuest);
    EXPECT_EQ(poll.fields["guestname"], "NOVA");
    EXPECT_EQ(poll.fields["guest"], kGuestDesc);
    // A joined game must drop out of the list.
    EXPECT_FALSE(h.listed(code)) << "a joined game is no longer open";

    // After close the code is gone for peek and for the host's own poll, and the list is empty
    // again.
    EXPECT_TRUE(h.call(LobbyCloseFields(code, token)).ok);
    EXPECT_EQ(h.call(LobbyPeekFields(code)).error, "notfound");
    EXPECT_EQ(h.call(LobbyPollFields(code, token)).error, "notfound");
    EXPECT_TRUE(h.call(LobbyListFields()).rooms.empty());

    // The token was sent with several requests above. None of them may write it to the log.
    EXPECT_EQ(h.log().find(token), std::string::npos) << "the token reached the server log";
}

// Each case must be refused with exactly its listed error code. Afterwards the open game must
// still be peekable and listed.
void RefusalsCarryTheirErrorCodes(LobbyHarness& h) {
    ASSERT_TRUE(h.startLobby());
    // Three games cover the states the cases refer to: open, taken (already joined) and closed.
    Hosted open = h.host();
    Hosted taken = h.host("coop", "B");
    ASSERT_TRUE(h.call(LobbyJoinFields(taken.code, "G", kGuestDesc)).ok);
    Hosted closed = h.host("coop", "C");
    ASSERT_TRUE(h.call(LobbyCloseFields(closed.code, closed.token)).ok);

    // The name labels a failure, fields are sent as they stand, and error is the only expected
    // refusal code.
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
        // Characters drawn as nothing, or that reorder what follows them.
        {"create, name with a right-to-left override", LobbyCreateFields("coop", "A\xE2\x80\xAE" "BC", "d"), "badname"},
        {"create, name with a zero-width space", LobbyCreateFields("coop", "A\xE2\x80\x8B" "B", "d"), "badname"},
        {"create, name with a byte-order mark", LobbyCreateFields("coop", "\xEF\xBB\xBF" "A", "d"), "badname"},
        {"create, name with a bell", LobbyCreateFields("coop", "A\x07", "d"), "badname"},
        {"create, name with a no-break space", LobbyCreateFields("coop", "A\xC2\xA0" "B", "d"), "badname"},
        {"join, name with a zero-width joiner", LobbyJoinFields(open.code, "G\xE2\x80\x8D", kGuestDesc), "badname"},
        {"create, description with a zero-width space", LobbyCreateFields("coop", "A", "a=\xE2\x80\x8B" "x"), "baddesc"},
        {"join, description with a line separator", LobbyJoinFields(open.code, "G", "a=x\xE2\x80\xA8" "b"), "baddesc"},
        {"create, description of 4096 bytes", LobbyCreateFields("coop", "A", std::string(4096, 'd')), "baddesc"},
        {"create, empty description", LobbyCreateFields("coop", "A", ""), "baddesc"},
        {"join, description with NUL", LobbyJoinFields(open.code, "G", std::string("a\0b", 3)), "baddesc"},
        {"unknown action", {{"action", "drop"}, {"v", "1"}}, "badaction"},
        {"no action", {{"v", "1"}}, "badaction"},
        {"empty request", {}, "badaction"},
        {"request over the size limit", LobbyCreateFields("coop", "A", std::string(20000, 'd')), "toolarge"},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE adds the case's name to any failure inside this iteration.
        SCOPED_TRACE(c.name);
        LobbyReply reply = h.call(c.fields);
        EXPECT_FALSE(reply.ok);
        EXPECT_EQ(reply.error, c.error);
    }
    // None of that disturbed the open game.
    LobbyReply peek = h.call(LobbyPeekFields(open.code));
    // The open game must still be peekable and listed after all the refusals.
    EXPECT_TRUE(peek.ok) << peek.error;
    EXPECT_TRUE(h.listed(open.code));
}

// Pairs with the refusals above: a 32-byte name and a 4095-byte description are accepted, while 33
// and 4096 bytes are refused.
void LimitsAreInclusive(LobbyHarness& h) {
    ASSERT_TRUE(h.startLobby());
    // Both limits at once, on the create side.
    EXPECT_TRUE(h.call(LobbyCreateFields("coop", std::string(32, 'n'), std::string(4095, 'd'))).ok);
    // Real descriptions: many lines of printable text with spaces, tabs and CR LF.
    std::string sdp;
    while (sdp.size() < 4000) sdp += "a=candidate:1 1 UDP 2122252543 192.168.1.20 50000 typ host\t~!#$%^&*()[]{}|<>?\r\n";
    // The loop stops at 4000 bytes or more. resize then cuts the text or pads it with 'x' to
    // exactly 4095 bytes, the largest size accepted.
    sdp.resize(4095, 'x');
    // A name with a two-byte UTF-8 sequence, a dot, a space and parentheses must pass the name
    // checks that refuse the characters listed in RefusalsCarryTheirErrorCodes.
    EXPECT_TRUE(h.call(LobbyCreateFields("coop", "J\xC3\xB6rg N. (2)", sdp)).ok);
    // An empty name is accepted.
    EXPECT_TRUE(h.call(LobbyCreateFields("versus", "", "d")).ok) << "a nameless host is shown as P1";
    Hosted game = h.host();
    // The same 32 and 4095 byte limits hold for the guest's name and description on join.
    EXPECT_TRUE(h.call(LobbyJoinFields(game.code, std::string(32, 'g'), std::string(4095, 'g'))).ok);
}

void TooManyOpenGamesMakeCreateBusy(LobbyHarness& h) {
    // MAX_OPEN_GAMES counts games across all clients. The refusal is "busy", which tells it apart
    // from the per-client "ratelimit".
    ASSERT_TRUE(h.startLobby({{"MAX_OPEN_GAMES", "2"}}));
    Hosted first = h.host();
    h.host();
    // The third create exceeds the two open games allowed.
    EXPECT_EQ(h.call(LobbyCreateFields("coop", "C", "d")).error, "busy");
    // Closing one game frees its slot, so the next create succeeds.
    ASSERT_TRUE(h.call(LobbyCloseFields(first.code, first.token)).ok);
    EXPECT_TRUE(h.call(LobbyCreateFields("coop", "C", "d")).ok);
}

void CreatesPerClientAreRateLimited(LobbyHarness& h) {
    // Two creates per 600-second window. Every call here comes from the same loopback address, so
    // the third create is refused.
    ASSERT_TRUE(h.startLobby({{"CREATE_LIMIT", "2"}, {"CREATE_WINDOW_SECONDS", "600"}}));
    h.host();
    h.host();
    EXPECT_EQ(h.call(LobbyCreateFields("coop", "C", "d")).error, "ratelimit");
}

void ConcurrentJoinsHaveExactlyOneWinner(LobbyHarness& h) {
    ASSERT_TRUE(h.startLobby());
    // Fifteen rounds, since two requests may not overlap in any single round.
    for (int round = 0; round < 15; ++round) {
        Hosted game = h.host();
        std::vector<LobbyReply> replies = AllAtOnce(2, [&](size_t who) {
            return h.call(LobbyJoinFields(game.code, "G" + std::to_string(who), kGuestDesc));
        });
        SCOPED_TRACE("round " + std::to_string(round));
        // Exactly one of the two joins succeeds: the ok flags must differ.
        ASSERT_NE(replies[0].ok, replies[1].ok) << replies[0].error << " / " << replies[1].error;
        int winner = replies[0].ok ? 0 : 1;
        // The loser is told the game is full.
        EXPECT_EQ(replies[1 - winner].error, "full");
        LobbyReply poll = h.call(LobbyPollFields(game.code, game.token));
        // The host sees the winner's name, so the losing join left nothing behind in the game.
        EXPECT_EQ(poll.fields["guestname"], "G" + std::to_string(winner));
    }
}

void AbandonedGamesExpireWhilePolledOnesStay(LobbyHarness& h) {
    // Games idle for more than one second expire.
    ASSERT_TRUE(h.startLobby({{"IDLE_SECONDS", "1"}}));
    Hosted abandoned = h.host("coop", "GONE");
    Hosted kept = h.host("coop", "KEPT");
    // Six polls 450 ms apart, about 2.7 seconds in all. The kept game is never idle for a full
    // second, while the abandoned one goes unpolled the whole time.
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(h.call(LobbyPollFields(kept.code, kept.token)).ok);
        std::this_thread::sleep_for(std::chrono::milliseconds(450));
    }
    // The expired game is gone for every action.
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
    // Every nasty value is sent through every action in five field layouts.
    ASSERT_TRUE(h.startLobby());
    Hosted game = h.host();
    // Quote, comment and wildcard characters.
    const std::string nasty[] = {
        "'", "\"", "'; DROP TABLE lobby_games; --", "' OR '1'='1", "1 OR 1=1", "%", "_", "\\", "AA'--",
    };
    const std::vector<std::string> actions = {"create", "poll", "peek", "join", "close", "list"};
    for (const std::string& bad : nasty) {
        for (const std::string& action : actions) {
            // Five layouts: bad code, token and mode; a real code with bad token, name,
            // description and public; a bad version; a bad action; and field names ending in [] in
            // place of plain fields.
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
                // Only the shape of the answer is checked. ok or any lobby error passes, while
                // "server", an error starting with "http" or "badreply" fails and stops the
                // scenario, naming the action and value.
                ASSERT_TRUE(reply.error != "server" && reply.error.rfind("http", 0) != 0 && reply.error != "badreply")
                    << action << " " << bad << " -> " << reply.error;
            }
        }
    }
    // The tables are intact: a new game can be opened, found and listed.
    Hosted after = h.host("coop", "AFTER");
    // A game created after all the bad requests can still be read back with its name.
    LobbyReply peek = h.call(LobbyPeekFields(after.code));
    ASSERT_TRUE(peek.ok) << peek.error;
    EXPECT_EQ(peek.fields["name"], "AFTER");
    EXPECT_TRUE(h.listed(after.code));
    // Every listed game still has a five-character code.
    for (const LobbyRoom& room : h.call(LobbyListFields()).rooms) EXPECT_EQ(room.code.size(), 5u);
}

void CommasInNamesDoNotShiftRoomItems(LobbyHarness& h) {
    ASSERT_TRUE(h.startLobby());
    // The list shows the comma in "A,B" as a space, so the code and mode of the room keep their
    // own fields. Peek still returns the name unchanged.
    Hosted game = h.host("versus", "A,B");
    LobbyReply list = h.call(LobbyListFields());
    ASSERT_EQ(list.rooms.size(), 1u);
    EXPECT_EQ(list.rooms[0].code, game.code);
    EXPECT_EQ(list.rooms[0].mode, "versus");
    EXPECT_EQ(list.rooms[0].name, "A B");
    EXPECT_EQ(h.call(LobbyPeekFields(game.code)).fields["name"], "A,B");
}

// Each per-client limit: a burst up to the limit passes, the next request is refused with
// "ratelimit", other clients are untouched, and the client is served again once its window ends.
void PerClientLimitsAreReachedAndRecovered(LobbyHarness& h) {
    // Three limits, each with a three-second window, so the recovery check needs only a short
    // sleep.
    ASSERT_TRUE(h.startLobby({{"REQUEST_LIMIT", "8"}, {"REQUEST_WINDOW_SECONDS", "3"},
                              {"PEEK_LIMIT", "3"}, {"PEEK_WINDOW_SECONDS", "3"},
                              {"JOIN_LIMIT", "2"}, {"JOIN_WINDOW_SECONDS", "3"}}));
    Hosted game = h.host();
    // allowed is the number of requests that may pass before the refusal. Each case has its own
    // abuser and other address so no case spends another's budget.
    struct Case {
        const char* name;
        LobbyFields fields;
        int allowed;
        bool everyAction;  // whether the client's other requests are refused as well
        std::string abuser, other;
    } cases[] = {
        {"any request", LobbyListFields(), 8, true, "127.0.0.10", "127.0.0.11"},
        {"peek", LobbyPeekFields("ZZZZZ"), 3, false, "127.0.0.12", "127.0.0.13"},
        {"join", LobbyJoinFields("ZZZZZ", "G", kGuestDesc), 2, false, "127.0.0.14", "127.0.0.15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The peek and join cases use an unknown code, so they may answer "notfound". Only
        // "ratelimit" counts as a refusal here.
        for (int i = 0; i < c.allowed; ++i) EXPECT_NE(h.callFrom(c.abuser, c.fields).error, "ratelimit") << i;
        EXPECT_EQ(h.callFrom(c.abuser, c.fields).error, "ratelimit");
        // A close from the abuser is refused only when the spent budget is the one for every
        // request. A spent peek or join budget leaves other actions alone.
        EXPECT_EQ(h.callFrom(c.abuser, LobbyCloseFields(game.code, "x")).error == "ratelimit", c.everyAction);
        // A different address with the same request is not limited.
        EXPECT_NE(h.callFrom(c.other, c.fields).error, "ratelimit");
    }
    EXPECT_TRUE(h.call(LobbyPollFields(game.code, game.token)).ok) << "the host's own address is another client";
    // 3.2 seconds is longer than the three-second windows.
    std::this_thread::sleep_for(std::chrono::milliseconds(3200));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(h.callFrom(c.abuser, c.fields).error, "ratelimit") << "the window has ended";
    }
}

// Open games per client and creates per client: a few addresses can no longer fill the lobby.
void GamesPerClientAreLimited(LobbyHarness& h) {
    // At most two open games per client, and at most three creates per client in 600 seconds.
    ASSERT_TRUE(h.startLobby({{"GAMES_PER_CLIENT", "2"}, {"CREATE_LIMIT", "3"}, {"CREATE_WINDOW_SECONDS", "600"}}));
    const LobbyFields create = LobbyCreateFields("coop", "A", kHostDesc);
    LobbyReply first = h.callFrom("127.0.0.20", create);
    ASSERT_TRUE(first.ok) << first.error;
    EXPECT_TRUE(h.callFrom("127.0.0.20", create).ok);
    // This is only the third create, within the create limit of three, so the refusal comes from
    // the two games already open.
    EXPECT_EQ(h.callFrom("127.0.0.20", create).error, "ratelimit") << "two games open already";
    EXPECT_TRUE(h.callFrom("127.0.0.21", create).ok) << "another client";
    // Closing leaves this client one open game.
    ASSERT_TRUE(h.callFrom("127.0.0.20", LobbyCloseFields(first.fields["code"], first.fields["token"])).ok);
    // The create limit now applies: the two successes and the refused third make three creates, so
    // this fourth one is refused.
    EXPECT_EQ(h.callFrom("127.0.0.20", create).error, "ratelimit") << "the refused create counts as well";
    // The open games are the second one from .20 and the one from .21.
    EXPECT_EQ(h.call(LobbyListFields()).rooms.size(), 2u);
}

// Sixteen hosts at once against a limit of five: exactly five games open, every time.
void ConcurrentCreatesStopAtTheLimit(LobbyHarness& h) {
    // Eight workers, so the sixteen creates are handled concurrently.
    ASSERT_TRUE(h.startLobby({{"MAX_OPEN_GAMES", "5"}}, 8));
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<LobbyReply> replies = AllAtOnce(
            16, [&](size_t i) { return h.call(LobbyCreateFields("coop", "H" + std::to_string(i), kHostDesc)); });
        int opened = 0;
        for (const LobbyReply& reply : replies) {
            if (reply.ok) {
                ++opened;
            } else {
                EXPECT_EQ(reply.error, "busy");
            }
        }
        // Exactly five games may open even when all sixteen requests arrive together.
        EXPECT_EQ(opened, 5);
        EXPECT_EQ(h.call(LobbyListFields()).rooms.size(), 5u);
        for (const LobbyReply& reply : replies) {
            if (reply.ok) {
                // Every opened game is closed, so the next round starts with no open games.
                EXPECT_TRUE(h.call(LobbyCloseFields(reply.fields.at("code"), reply.fields.at("token"))).ok);
            }
        }
    }
}

// The very first requests of a brand-new database arrive together and are all answered.
void FirstRequestsOfANewDatabaseArriveTogether(LobbyHarness& h) {
    // h itself never starts a lobby. Each round builds a fresh harness whose first requests meet a
    // new database, on PostgreSQL a new one from the cluster.
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        LobbyHarness fresh(h.postgres);
        ASSERT_TRUE(fresh.startLobby({}, 8));
        std::vector<LobbyReply> replies = AllAtOnce(16, [&](size_t i) {
            // Odd indexes list and even ones create, eight of each, all released at once.
            return i % 2 ? fresh.call(LobbyListFields())
                         : fresh.call(LobbyCreateFields("coop", "H" + std::to_string(i), kHostDesc));
        });
        for (const LobbyReply& reply : replies) EXPECT_TRUE(reply.ok) << reply.error;
        // The file checks apply only on SQLite.
        if (!h.postgres) {
            // Tokens' hashes and client hashes are the service's own business. The write-ahead
            // files exist while a connection is open.
            struct stat info {};
            ASSERT_EQ(stat((fresh.lobby.directory() + "/lobby.sqlite").c_str(), &info), 0);
            // The mode bits must be exactly 0600: owner read and write, nothing for group or
            // others.
            EXPECT_EQ(info.st_mode & 0777, 0600u);
            for (const char* file : {"/lobby.sqlite-wal", "/lobby.sqlite-shm"}) {
                // The -wal and -shm files are checked only if they exist at this moment.
                if (stat((fresh.lobby.directory() + file).c_str(), &info) == 0) {
                    EXPECT_EQ(info.st_mode & 0777, 0600u) << file;
                }
            }
        }
    }
}

// Bodies PHP itself would choke on or log about, and bodies past the size limit however they
// are framed: each gets one of the lobby's error codes, and the log stays free of them.
void UnusualBodiesGetErrorCodesAndLeaveNoTrace(LobbyHarness& h) {
    // The 4096-byte request limit sits well below the 9 << 20 (9 MiB) body in the cases, so both
    // the lobby's limit and PHP's own are exercised.
    ASSERT_TRUE(h.startLobby({{"MAX_REQUEST_BYTES", "4096"}}));
    // Splits the body into chunks of at most 1000 bytes, each preceded by its length in hex, and
    // ends with the zero-length chunk. The body "action=list&v=1&pad=" plus 6000 x's is 6020
    // bytes: six chunks of 1000 and one of 20, written "14". There is no Content-Length, so the
    // size is known only once the chunks are read.
    auto chunked = [](const std::string& body) {
        std::string framed;
        for (size_t at = 0; at < body.size(); at += 1000) {
            std::string piece = body.substr(at, 1000);
            char size[16];
            std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
            framed += size + piece + "\r\n";
        }
        return lobbytest::RawPost(framed + "0\r\n\r\n", "Transfer-Encoding: chunked\r\n"
                                                         "Content-Type: application/x-www-form-urlencoded\r\n");
    };
    // Sends a body with the given type and its exact Content-Length.
    auto plain = [](const std::string& body, const std::string& type) {
        return lobbytest::RawPost(body, "Content-Type: " + type + "\r\nContent-Length: " +
                                            std::to_string(body.size()) + "\r\n");
    };
    const std::string form = "application/x-www-form-urlencoded";
    // manyFields holds 1500 extra fields, cut to 4000 bytes so it stays under the limit; the cut
    // may split the last field. deepField nests a 100 levels deep.
    std::string manyFields = "action=list&v=1", deepField = "action=list&v=1&a";
    for (int i = 0; i < 1500; ++i) manyFields += "&f" + std::to_string(i) + "=1";
    manyFields.resize(4000);
    for (int i = 0; i < 100; ++i) deepField += "[a]";
    deepField += "=1";
    // The request is the complete raw HTTP text. ok and error are the expected reply; error is
    // empty when ok is true.
    struct Case {
        const char* name;
        std::string request;
        bool ok;
        std::string error;
    } cases[] = {
        {"chunked list", chunked("action=list&v=1"), true, ""},
        {"chunked, past the limit", chunked("action=list&v=1&pad=" + std::string(6000, 'x')), false, "toolarge"},
        {"declared past the limit", plain("action=list&v=1&pad=" + std::string(6000, 'x'), form), false, "toolarge"},
        {"past PHP's own body limit", plain(std::string(9 << 20, 'x'), form), false, "toolarge"},
        {"multipart without a boundary", plain("action=list&v=1", "multipart/form-data"), true, ""},
        {"multipart with a broken boundary", plain("--x\r\nContent-Disposition: form-data; name=\"action\"\r\n\r\nlist\r\n",
                                                   "multipart/form-data; boundary=x"),
         false, "badaction"},
        {"more fields than PHP takes", plain(manyFields, form), true, ""},
        {"nesting deeper than PHP takes", plain(deepField, form), true, ""},
        {"fields in the query string", "POST /lumivex/lobby/api.php?" + manyFields + " HTTP/1.1\r\nHost: x\r\n"
                                       "Connection: close\r\nContent-Length: 15\r\n\r\naction=list&v=1", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sent raw from the default address, so the case controls framing and headers completely.
        auto [status, body] = lobbytest::SplitHttpAnswer(lobbytest::RawHttp(h.lobby.port(), c.request));
        // Refusals also arrive with status 200; the outcome is carried only in the parsed reply.
        EXPECT_EQ(status, 200);
        LobbyReply reply = ParseLobbyReply(status, body);
        EXPECT_EQ(reply.ok, c.ok) << reply.error;
        EXPECT_EQ(reply.error, c.error);
    }
    std::string log = h.log();
    // After all the cases, the log must contain none of these markers.
    for (const char* noise : {"Warning", "Notice", "Deprecated", "Fatal", "] lobby:"})
        EXPECT_EQ(log.find(noise), std::string::npos) << noise << " in the log:\n" << log;
}

// A host shares its address with a neighbour who uses up the address's request budget: the
// host's polls of its own game are budgeted per game and go on, while polls without the token
// still count against the address.
void HostKeepsPollingBesideABusyNeighbour(LobbyHarness& h) {
    // Five requests per address per 60 seconds, and twelve polls per game per 60 seconds.
    ASSERT_TRUE(h.startLobby({{"REQUEST_LIMIT", "5"}, {"REQUEST_WINDOW_SECONDS", "60"},
                              {"POLL_LIMIT", "12"}, {"POLL_WINDOW_SECONDS", "60"}}));
    const std::string home = "127.0.0.30";
    LobbyReply created = h.callFrom(home, LobbyCreateFields("coop", "ACE", kHostDesc));
    ASSERT_TRUE(created.ok) << created.error;
    const std::string code = created.fields["code"], token = created.fields["token"];
    int refused = 0;
    // At least five of the ten lists must be refused. The check allows for the create having spent
    // part of the address's budget.
    for (int i = 0; i < 10; ++i) refused += h.callFrom(home, LobbyListFields()).error == "ratelimit";
    EXPECT_GE(refused, 5) << "the neighbour is limited";
    // All twelve polls with the token pass even though the address's request budget is spent.
    for (int i = 0; i < 12; ++i) {
        LobbyReply poll = h.callFrom(home, LobbyPollFields(code, token));
        EXPECT_TRUE(poll.ok) << i << " " << poll.error;
    }
    // The thirteenth poll exceeds the game's budget of twelve.
    EXPECT_EQ(h.callFrom(home, LobbyPollFields(code, token)).error, "ratelimit") << "a game's polls have a budget too";
    // Without the right token the poll falls to the address's budget, which is already spent.
    EXPECT_EQ(h.callFrom(home, LobbyPollFields(code, "wrong")).error, "ratelimit")
        << "a poll without the token counts against the address";
    // A peek from another address shows the game is still open.
    EXPECT_TRUE(h.callFrom("127.0.0.31", LobbyPeekFields(code)).ok) << "the game is still open";
}

// The guest that peeked before the host's relayed candidate arrived gets the host's current
// description with its join, and a token to hand in its own newer one, which the host's
// next poll brings.
void JoinCarriesTheCurrentDescriptions(LobbyHarness& h) {
    ASSERT_TRUE(h.startLobby());
    Hosted game = h.host();
    ASSERT_EQ(h.call(LobbyPeekFields(game.code)).fields["desc"], kHostDesc);
    const std::string hostRelayed = kHostDesc + "a=candidate:2 1 UDP 2 198.51.100.7 50002 typ relay\r\n";
    // A poll can carry a new host description. The host here adds a relay candidate after the
    // guest's peek.
    ASSERT_TRUE(h.call(LobbyPollFields(game.code, game.token, hostRelayed)).ok);
    LobbyReply joined = h.call(LobbyJoinFields(game.code, "NOVA", kGuestDesc));
    ASSERT_TRUE(joined.ok) << joined.error;
    // The join returns the host's updated description, not the one the peek showed.
    EXPECT_EQ(joined.fields["desc"], hostRelayed);
    const std::string guestToken = joined.fields["token"];
    ASSERT_GE(guestToken.size(), 32u);
    EXPECT_EQ(h.call(LobbyPollFields(game.code, game.token)).fields["guest"], kGuestDesc);

    const std::string guestRelayed = kGuestDesc + "a=candidate:2 1 UDP 2 198.51.100.8 50003 typ relay\r\n";
    // The guest-description update accepts only the guest's token, not the host's.
    EXPECT_EQ(h.call(LobbyGuestDescFields(game.code, game.token, guestRelayed)).error, "forbidden")
        << "the host's token is not the guest's";
    // A control byte in the guest's description is refused as "baddesc".
    EXPECT_EQ(h.call(LobbyGuestDescFields(game.code, guestToken, "\x01")).error, "baddesc");
    ASSERT_TRUE(h.call(LobbyGuestDescFields(game.code, guestToken, guestRelayed)).ok);
    // The host's next poll brings the guest's newer description.
    EXPECT_EQ(h.call(LobbyPollFields(game.code, game.token)).fields["guest"], guestRelayed);

    Hosted open = h.host();
    // An empty token does not match the guest token of a game nobody has joined.
    EXPECT_EQ(h.call(LobbyGuestDescFields(open.code, "", guestRelayed)).error, "forbidden")
        << "nobody joined: no guest token matches, not even an empty one";
}

// Behind a trusted proxy the forwarding header names the client; from anyone else it is ignored.
void TrustedProxyNamesTheClient(LobbyHarness& h) {
    ASSERT_TRUE(h.startLobby({{"REQUEST_LIMIT", "2"}, {"REQUEST_WINDOW_SECONDS", "60"},
                              {"TRUSTED_PROXIES", "127.0.0.40, 10.9.0.0/16"}}));
    // Returns the error code of a list sent with the given forwarding header; an empty string
    // means the list succeeded.
    auto from = [&](const std::string& address, const std::string& forwarded) {
        return h.callFrom(address, LobbyListFields(), "X-Forwarded-For: " + forwarded + "\r\n").error;
    };
    // Two players behind the proxy, each with its own budget; a proxy chain is read from the right.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(from("127.0.0.40", "198.51.100.1"), "");
        EXPECT_EQ(from("127.0.0.40", "203.0.113.9, 198.51.100.2, 10.9.1.1"), "");
    }
    // Both players have spent their two requests, while a third player behind the same proxy still
    // has a full budget.
    EXPECT_EQ(from("127.0.0.40", "198.51.100.1"), "ratelimit");
    EXPECT_EQ(from("127.0.0.40", "198.51.100.2"), "ratelimit");
    EXPECT_EQ(from("127.0.0.40", "198.51.100.3"), "");
    // An untrusted sender's header changes nothing: it stays one client.
    EXPECT_EQ(from("127.0.0.41", "198.51.100.4"), "");
    EXPECT_EQ(from("127.0.0.41", "198.51.100.5"), "");
    EXPECT_EQ(from("127.0.0.41", "198.51.100.6"), "ratelimit");
}

// Stale rate windows and abandoned games go a bounded batch per request: no request waits on a
// purge of everything, and none is left behind for long.
void StaleRowsGoInSmallBatches(LobbyHarness& h) {
    ASSERT_TRUE(h.startLobby());
    // This first request comes before the direct INSERT so that the lobby_rate table exists.
    ASSERT_TRUE(h.call(LobbyListFields()).ok);
    // A recursive query writes 1000 rows, buckets stale1 to stale1000, all with window_start 5.
    // The counts below select them by that value.
    h.sql("INSERT INTO lobby_rate (bucket, window_start, hits) "
          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
          "SELECT 'stale' || i, 5, 1 FROM n");
    ASSERT_EQ(h.sql("SELECT COUNT(*) FROM lobby_rate WHERE window_start = 5"), "1000");
    ASSERT_TRUE(h.call(LobbyListFields()).ok);
    // One request deletes 50 stale rows: 1000 becomes 950.
    EXPECT_EQ(h.sql("SELECT COUNT(*) FROM lobby_rate WHERE window_start = 5"), "950");
    // Nineteen more requests at 50 rows each remove the remaining 950.
    for (int i = 0; i < 19; ++i) ASSERT_TRUE(h.call(LobbyListFields()).ok);
    EXPECT_EQ(h.sql("SELECT COUNT(*) FROM lobby_rate WHERE window_start = 5"), "0");
}

using Scenario = lobbytest::Scenario<LobbyHarness>;

// The same table feeds the SQLite suite and RunOnPostgres, so a scenario added here runs on both
// databases.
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
    {"PerClientLimitsAreReachedAndRecovered", PerClientLimitsAreReachedAndRecovered},
    {"GamesPerClientAreLimited", GamesPerClientAreLimited},
    {"ConcurrentCreatesStopAtTheLimit", ConcurrentCreatesStopAtTheLimit},
    {"FirstRequestsOfANewDatabaseArriveTogether", FirstRequestsOfANewDatabaseArriveTogether},
    {"UnusualBodiesGetErrorCodesAndLeaveNoTrace", UnusualBodiesGetErrorCodesAndLeaveNoTrace},
    {"HostKeepsPollingBesideABusyNeighbour", HostKeepsPollingBesideABusyNeighbour},
    {"JoinCarriesTheCurrentDescriptions", JoinCarriesTheCurrentDescriptions},
    {"TrustedProxyNamesTheClient", TrustedProxyNamesTheClient},
    {"StaleRowsGoInSmallBatches", StaleRowsGoInSmallBatches},
};

class LobbySqlite : public ::testing::TestWithParam<Scenario> {};

TEST_P(LobbySqlite, Scenario) {
    if (!lobbytest::PhpAvailable()) GTEST_SKIP() << "php with pdo_sqlite is not installed";
    // nullptr selects SQLite. Each parameter runs on its own fresh harness and lobby.
    LobbyHarness harness(nullptr);
    GetParam().run(harness);
}

// ScenarioName turns each entry's name into the test's name, e.g.
// Service/LobbySqlite.Scenario/LimitsAreInclusive.
INSTANTIATE_TEST_SUITE_P(Service, LobbySqlite, ::testing::ValuesIn(kScenarios), lobbytest::ScenarioName<LobbyHarness>);

// Every scenario again on PostgreSQL, in one test so the cluster is set up once.
TEST(LobbyPostgres, EveryScenario) {
    // An empty string means every scenario ran; otherwise it holds the reason for skipping.
    std::string skipped = lobbytest::RunOnPostgres(kScenarios);
    if (!skipped.empty()) GTEST_SKIP() << skipped;
}

// The database server restarts while a host waits for a player: every worker's connection is
// gone, and still no request fails, the game survives and the guest gets in.
TEST(LobbyPostgres, DatabaseRestartLosesNoRequest) {
    if (!lobbytest::PhpAvailable()) GTEST_SKIP() << "php with pdo_sqlite is not installed";
    lobbytest::LocalPostgres postgres(LUMIVEX_SOURCE_DIR);
    std::string problem = postgres.start();
    if (!problem.empty()) GTEST_SKIP() << problem;
    LobbyHarness h(&postgres);
    // Three workers, so the twelve polls below reach each of them.
    ASSERT_TRUE(h.startLobby({}, 3));
    Hosted game = h.host();
    // Enough polls that every worker holds a connection.
    for (int i = 0; i < 12; ++i) ASSERT_TRUE(h.call(LobbyPollFields(game.code, game.token)).ok);
    for (int restart = 0; restart < 2; ++restart) {
        SCOPED_TRACE("restart " + std::to_string(restart));
        // Each restart drops the connections the workers hold.
        ASSERT_TRUE(postgres.restart());
        for (int i = 0; i < 12; ++i) {
            LobbyReply poll = h.call(LobbyPollFields(game.code, game.token));
            ASSERT_TRUE(poll.ok) << "poll " << i << ": " << poll.error;
            // After each restart the game is still there and still waiting.
            EXPECT_EQ(poll.fields["state"], "waiting");
        }
    }
    // A third restart right before the join, so the join itself is the first request to meet the
    // restarted server.
    ASSERT_TRUE(postgres.restart());
    EXPECT_TRUE(h.call(LobbyJoinFields(game.code, "NOVA", kGuestDesc)).ok);
    EXPECT_EQ(h.call(LobbyPollFields(game.code, game.token)).fields["guestname"], "NOVA");
}

// Stopping the script by its process id, as tests/e2e/online.sh does, frees the port.
TEST(LobbyScript, StoppingTheScriptStopsItsWorkers) {
    if (!lobbytest::PhpAvailable()) GTEST_SKIP() << "php with pdo_sqlite is not installed";
    lobbytest::LocalLobby lobby(LUMIVEX_SOURCE_DIR);
    ASSERT_TRUE(lobby.start({}, 4));
    ASSERT_TRUE(LobbyRequest(lobby.url(), LobbyListFields()).ok);
    // Only the script is stopped; the test then watches whether its workers keep answering on the
    // port.
    lobby.stopScript();
    bool answers = true;
    // Up to 40 checks 50 ms apart, about two seconds, ending as soon as the port stops answering.
    for (int i = 0; i < 40 && answers; ++i) {
        answers = lobbytest::PortAnswers(lobby.port());
        if (answers) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_FALSE(answers) << "a PHP worker still serves the lobby's port";
}

// Limits count per client: an IPv4 address, or an IPv6 /64, which one household or server gets
// whole. Loopback has only one IPv6 address, so the grouping is checked on the PHP function.
TEST(LobbyClients, Ipv6AddressesCountPerSlash64) {
    if (!lobbytest::PhpAvailable()) GTEST_SKIP() << "php with pdo_sqlite is not installed";
    // Each address is paired with its expected client key. Plain IPv4 stays as it is, an
    // IPv4-mapped address reduces to its IPv4 part, and IPv6 addresses reduce to their /64 prefix.
    const std::pair<const char*, const char*> cases[] = {
        {"203.0.113.7", "203.0.113.7"},
        {"2001:db8:1:2:aaaa::1", "2001:db8:1:2::/64"},
        {"2001:db8:1:2:ffff:1:2:3", "2001:db8:1:2::/64"},
        {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
        {"::ffff:203.0.113.7", "203.0.113.7"},
        {"::1", "::/64"},
    };
    // The PHP snippet loads limits.php and prints lobby_client_key for each command-line argument,
    // one per line.
    std::string script = "require " + lobbytest::ShellQuote(std::string(LUMIVEX_SOURCE_DIR) + "/lobby/src/limits.php") +
                         "; foreach (array_slice($argv, 1) as $a) echo lobby_client_key($a), \"\\n\";";
    // "--" ends php's own options, so the addresses that follow reach the script as $argv[1]
    // onwards.
    std::string command = "php -r " + lobbytest::ShellQuote(script) + " --";
    for (const auto& [address, key] : cases) command += std::string(" ") + address;
    std::string out;
    // stderr is merged into out so any PHP error appears in the failure message.
    ASSERT_EQ(lobbytest::RunCommand(command + " 2>&1", out), 0) << out;
    std::string expected;
    for (const auto& [address, key] : cases) expected += std::string(key) + "\n";
    // The script prints a newline after every key, but expected has its last one removed. The
    // equality therefore holds only if out comes back without the trailing newline.
    expected.pop_back();
    EXPECT_EQ(out, expected);
}

}  // namespace
