// The TURN relay path: credentials the lobby hands out, checked by a real coturn on loopback
// (scripts/relay.sh), the lobby's reply fields, and relayed candidates of a PeerLink.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <fstream>
#include <sstream>
#include <thread>

#include "net/lobby_client.h"
#include "net/lobby_protocol.h"
#include "net/peer_link.h"
#include "tests/net/lobby_local.h"
#include "tests/net/wait_for.h"

namespace {

using lobbytest::RunCommand;
using lobbytest::ShellQuote;

// Tests the TURN relay path end to end. LocalRelay starts coturn through a shell script on a free
// loopback port. LobbyCredentials runs the lobby's own PHP code to mint credentials from a shared
// secret, and GathersRelayedCandidate opens a PeerLink against the relay to see whether an
// allocation succeeds. The tests cover fresh, expired and altered lobby credentials, a static user
// from the TURN setting, a relay learned after gathering, and which lobby replies carry relay
// fields. START_RELAY must run before a relay is used, and the shared secret must never show up in
// replies or the server log.
const std::string kSecret = "lab-secret-4f1c";
// A description with one host candidate; the last test appends a relayed candidate line to it.
const std::string kHostDesc = "a=ice-ufrag:Ho\r\na=ice-pwd:host\r\na=candidate:1 1 UDP 1 127.0.0.1 50000 typ host\r\n";

// coturn on 127.0.0.1, started and stopped through scripts/relay.sh.
class LocalRelay {
public:
    // Stopping in the destructor means a failed assertion still shuts coturn down and removes the
    // temporary directory.
    ~LocalRelay() { stop(); }

    // Empty when running; otherwise why not (exit code 77: coturn missing).
    std::string start(const std::string& credentials, int& exitCode) {
        // The relay keeps its state in a "relay" subdirectory of a fresh temporary directory; stop
        // removes the parent, so the whole temporary directory goes.
        dir = lobbytest::MakeTempDir("lumivex-relay-") + "/relay";
        // The port is chosen before the script runs; address() and the tests read it afterwards.
        port = lobbytest::FreeLoopbackPort();
        std::string out;
        // The credentials are appended unquoted, so callers pass ready-made options such as
        // "--secret X" that split into separate words. Merging stderr into out lets a failed start
        // report the script's own messages.
        exitCode = RunCommand("bash " + ShellQuote(Script()) + " start " + ShellQuote(dir) + " --port " +
                                  std::to_string(port) + " " + credentials + " 2>&1",
                              out);
        return exitCode == 0 ? std::string() : out;
    }

    void stop() {
        // An empty dir means start never ran or stop already did, so a second call (the destructor
        // after an explicit stop) does nothing.
        if (dir.empty()) return;
        std::string out;
        RunCommand("bash " + ShellQuote(Script()) + " stop " + ShellQuote(dir), out);
        std::filesystem::remove_all(std::filesystem::path(dir).parent_path());
        dir.clear();
    }

    std::string address() const { return "127.0.0.1:" + std::to_string(port); }
    int port = 0;

private:
    static std::string Script() { return std::string(LUMIVEX_SOURCE_DIR) + "/scripts/relay.sh"; }
    std::string dir;
};

// A macro rather than a function because GTEST_SKIP and ASSERT_TRUE return from the enclosing test
// body; inside a helper they would only leave the helper.
#define START_RELAY(relay, credentials)                                         \
    do {                                                                        \
        int code = 0;                                                           \
        std::string problem = (relay).start(credentials, code);                 \
        if (code == 77) GTEST_SKIP() << "coturn is not installed";              \
        ASSERT_TRUE(problem.empty()) << problem;                                \
    } while (0)

// Gathers on loopback with `relay` and tells whether a relayed candidate came out of it.
bool GathersRelayedCandidate(const IceSettings& settings, const TurnServer& relay) {
    PeerLink link(settings);
    link.addRelay(relay);
    EXPECT_TRUE(link.open(""));
    EXPECT_TRUE(WaitFor([&] { return link.gatheringDone.load(); }, 20));
    bool listed = link.localDescription().find(" typ relay") != std::string::npos;
    // The description and the relayGathered flag must agree, so a mismatch fails the test even
    // when the result is returned.
    EXPECT_EQ(listed, link.relayGathered.load());
    return listed;
}

// Credentials exactly as the lobby makes them, for a moment `now`.
TurnServer LobbyCredentials(const LocalRelay& relay, long now) {
    // Calls lobby_turn_fields with the given moment, the code K7QX2 and slot 'h', then echoes
    // turn, turnuser and turnpass one per line, the order the getline calls below read them in.
    std::string php = "require " + std::string("'") + LUMIVEX_SOURCE_DIR +
                      "/lobby/src/turn.php'; $c = new LobbyConfig(); $c->turnServer = '" + relay.address() +
                      "'; $c->turnSecret = '" + kSecret + "'; $f = lobby_turn_fields($c, " + std::to_string(now) +
                      ", 'K7QX2', 'h'); echo $f['turn'], \"\\n\", $f['turnuser'], \"\\n\", $f['turnpass'];";
    std::string out;
    EXPECT_EQ(RunCommand("php -r " + ShellQuote(php), out), 0) << out;
    std::istringstream lines(out);
    std::string address, user, password;
    std::getline(lines, address);
    std::getline(lines, user);
    std::getline(lines, password);
    // If the script prints fewer lines, the missing values reach ParseLobbyRelay as empty strings;
    // the caller checks that host is not empty.
    return ParseLobbyRelay(address, user, password);
}

TEST(Relay, LobbyCredentialsAllocateUntilTheyExpire) {
    if (!lobbytest::PhpAvailable()) GTEST_SKIP() << "php is not installed";
    LocalRelay relay;
    START_RELAY(relay, "--secret " + kSecret);
    const IceSettings loopback{"", "127.0.0.1"};
    const long now = static_cast<long>(std::time(nullptr));

    TurnServer fresh = LobbyCredentials(relay, now);
    ASSERT_FALSE(fresh.host.empty());
    EXPECT_TRUE(GathersRelayedCandidate(loopback, fresh));

    // Minted four hours in the past, these credentials are expected to be refused by coturn.
    TurnServer expired = LobbyCredentials(relay, now - 4 * 3600);
    EXPECT_FALSE(GathersRelayedCandidate(loopback, expired));

    TurnServer wrong = fresh;
    // Replaces the first character with a different one ('A' becomes 'B', anything else becomes
    // 'A'), so the altered password never equals the real one.
    wrong.password[0] = wrong.password[0] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(GathersRelayedCandidate(loopback, wrong));
}

TEST(Relay, StaticUserFromTheTurnSettingAndALateRelay) {
    LocalRelay relay;
    START_RELAY(relay, "--user pilot:hunter2");
    // Static credentials arrive through the third IceSettings field as user:password@address,
    // while addRelay gets an empty TurnServer.
    EXPECT_TRUE(GathersRelayedCandidate({"", "127.0.0.1", "pilot:hunter2@" + relay.address()}, {}));
    EXPECT_FALSE(GathersRelayedCandidate({"", "127.0.0.1", "pilot:nope@" + relay.address()}, {}));

    // A host that learns of a relay after its first gathering: the open link allocates at once
    // and its description grows the relayed candidate.
    PeerLink host(IceSettings{"", "127.0.0.1"});
    ASSERT_TRUE(host.open(""));
    ASSERT_TRUE(WaitFor([&] { return host.gatheringDone.load(); }));
    EXPECT_EQ(host.localDescription().find(" typ relay"), std::string::npos);
    host.addRelay({"localhost", static_cast<uint16_t>(relay.port), "pilot", "hunter2"});
    ASSERT_TRUE(WaitFor([&] { return host.relayGathered.load(); }));
    EXPECT_NE(host.localDescription().find(" typ relay"), std::string::npos);
}

// Absent keys yield "(none)", so a failed comparison still prints something readable.
std::string Field(const LobbyReply& reply, const char* key) {
    auto it = reply.fields.find(key);
    return it == reply.fields.end() ? "(none)" : it->second;
}

// Relay credentials go to the players of a match only: the host with "create" and its polls,
// the guest with a successful "join"; never with "peek", which anyone may send.
TEST(Relay, LobbyHandsOutCredentialsOnlyForAMatch) {
    if (!lobbytest::PhpAvailable()) GTEST_SKIP() << "php is not installed";
    {
        lobbytest::LocalLobby lobby(LUMIVEX_SOURCE_DIR);
        // Only the secret is set, with no server, so neither create nor peek may carry relay
        // fields.
        ASSERT_TRUE(lobby.start({{"LUMIVEX_LOBBY_TURN_SECRET", kSecret}}));  // no server: no relay
        LobbyReply created = LobbyRequest(lobby.url(), LobbyCreateFields("coop", "ACE", kHostDesc));
        ASSERT_TRUE(created.ok) << created.error;
        LobbyReply peek = LobbyRequest(lobby.url(), LobbyPeekFields(created.fields["code"]));
        ASSERT_TRUE(peek.ok) << peek.error;
        for (const char* key : {"turn", "turnuser", "turnpass"}) {
            EXPECT_EQ(created.fields.count(key), 0u) << key;
            EXPECT_EQ(peek.fields.count(key), 0u) << key;
        }
    }
    lobbytest::LocalLobby lobby(LUMIVEX_SOURCE_DIR);
    ASSERT_TRUE(lobby.start({{"LUMIVEX_LOBBY_TURN_SERVER", "relay.example.org:3478"},
                             {"LUMIVEX_LOBBY_TURN_SECRET", kSecret},
                             {"LUMIVEX_LOBBY_TURN_SECONDS", "7200"}}));
    // Taken before the create request, so the expiry the lobby writes cannot fall below before +
    // 7200. The upper bound allows 30 seconds of slack.
    const long before = static_cast<long>(std::time(nullptr));
    LobbyReply created = LobbyRequest(lobby.url(), LobbyCreateFields("coop", "ACE", kHostDesc));
    ASSERT_TRUE(created.ok) << created.error;
    const std::string code = created.fields["code"], token = created.fields["token"];
    LobbyReply peek = LobbyRequest(lobby.url(), LobbyPeekFields(code));
    ASSERT_TRUE(peek.ok) << peek.error;
    for (const char* key : {"turn", "turnuser", "turnpass", "turnttl"}) EXPECT_EQ(peek.fields.count(key), 0u) << key;
    LobbyReply poll = LobbyRequest(lobby.url(), LobbyPollFields(code, token));
    ASSERT_TRUE(poll.ok) << poll.error;
    struct Issued {
        const LobbyReply* reply;
        std::string slot;
    } issued[] = {{&created, code + "-h"}, {&poll, code + "-h"}};
    for (const Issued& c : issued) {
        const LobbyReply& reply = *c.reply;
        EXPECT_EQ(Field(reply, "turn"), "relay.example.org:3478");
        const std::string user = Field(reply, "turnuser");
        // strtol reads the leading digits and stops at ':'. For example, "1000:ABCDE-h" gives
        // expiry 1000 and slot "ABCDE-h".
        long expiry = std::strtol(user.c_str(), nullptr, 10);
        EXPECT_GE(expiry, before + 7200) << user;
        EXPECT_LE(expiry, before + 7200 + 30) << user;
        EXPECT_EQ(user.substr(user.find(':') + 1), c.slot) << "bound to the game and the slot: " << user;
        EXPECT_EQ(Field(reply, "turnttl"), "7200");
        // An HMAC-SHA1 digest is 20 bytes, and base64 turns it into 7 groups of 4 characters,
        // which makes 28.
        EXPECT_EQ(Field(reply, "turnpass").size(), 28u) << "base64 of an HMAC-SHA1";
        // No reply field may contain the secret verbatim.
        for (const auto& [key, value] : reply.fields) EXPECT_EQ(value.find(kSecret), std::string::npos) << key;
    }

    // The host hands in its description with the relayed candidate; a guest peeking later gets it.
    const std::string withRelay = kHostDesc + "a=candidate:2 1 UDP 2 100.64.0.2 50002 typ relay\r\n";
    ASSERT_TRUE(LobbyRequest(lobby.url(), LobbyPollFields(code, token, withRelay)).ok);
    EXPECT_EQ(Field(LobbyRequest(lobby.url(), LobbyPeekFields(code)), "desc"), withRelay);
    // A control byte as the description is refused as "baddesc", and a wrong token as "forbidden".
    // The peek that follows shows that neither changed the stored description.
    EXPECT_EQ(LobbyRequest(lobby.url(), LobbyPollFields(code, token, "\x01")).error, "baddesc");
    EXPECT_EQ(LobbyRequest(lobby.url(), LobbyPollFields(code, "wrong", kHostDesc)).error, "forbidden");
    EXPECT_EQ(Field(LobbyRequest(lobby.url(), LobbyPeekFields(code)), "desc"), withRelay);

    LobbyReply joined = LobbyRequest(lobby.url(), LobbyJoinFields(code, "NOVA", kHostDesc));
    ASSERT_TRUE(joined.ok) << joined.error;
    EXPECT_EQ(Field(joined, "turnuser").substr(Field(joined, "turnuser").find(':') + 1), code + "-g");
    // The match already has its guest (NOVA), so a second join is refused and must carry no
    // turnuser.
    EXPECT_EQ(Field(LobbyRequest(lobby.url(), LobbyJoinFields(code, "LATE", kHostDesc)), "turnuser"), "(none)")
        << "a refused join gets no relay";

    // Reads the whole server log to confirm the secret was never written to it.
    std::ifstream log(lobby.logPath());
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_EQ(text.str().find(kSecret), std::string::npos) << "the secret reached the server log";
}

}  // namespace
