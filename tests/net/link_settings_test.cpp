// The STUN and local-address settings of the direct link.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "game/game.h"
#include "persist/preferences.h"
#include "game/saved_data.h"
#include "net/ice_settings.h"
#include "net/peer_link.h"
#include "persist/settings.h"

namespace {

// Each case feeds one text to ParseStunServer and checks host and port. Surrounding blanks are
// trimmed. A port of 0, one above 65535 or a non-numeric port falls back to 19302 and keeps the
// host. Brackets around an IPv6 host are stripped, a bare "::1" is taken whole as the host, and an
// unclosed bracket gives an empty host.
TEST(IceSettings, StunServerForms) {
    struct Case {
        const char* text;
        const char* host;
        uint16_t port;
    };
    const Case cases[] = {
        {"", "", 19302},
        {"   ", "", 19302},
        {"stun.example.net", "stun.example.net", 19302},
        {" stun.example.net:3478 ", "stun.example.net", 3478},
        {"127.0.0.1:0", "127.0.0.1", 19302},
        {"127.0.0.1:99999", "127.0.0.1", 19302},
        {"127.0.0.1:12ab", "127.0.0.1", 19302},
        {"[::1]:3478", "::1", 3478},
        {"[::1]", "::1", 19302},
        {"::1", "::1", 19302},
        {"[::1", "", 19302},
    };
    for (const Case& c : cases) {
        StunServer s = ParseStunServer(c.text);
        EXPECT_EQ(s.host, c.host) << c.text;
        EXPECT_EQ(s.port, c.port) << c.text;
    }
    // The stun text of a default-constructed IceSettings must parse to the same fallback port.
    EXPECT_EQ(ParseStunServer(IceSettings{}.stun).port, 19302);
}

TEST(IceSettings, TurnSettingForms) {
    struct Case {
        const char* text;
        bool ok;
        const char* user;
        const char* password;
        const char* host;
        uint16_t port;
    };
    const Case cases[] = {
        {"ace:pw@turn.example.org", true, "ace", "pw", "turn.example.org", 3478},
        {" ace:p:w@x@10.0.0.1:443 ", true, "ace", "p:w@x", "10.0.0.1", 443},
        {"ace:pw@[::1]:5349", true, "ace", "pw", "::1", 5349},
        {"ace:pw@host:0", false, "", "", "", 0},
        {"ace:pw@host:70000", false, "", "", "", 0},
        {"ace:pw@host:34x", false, "", "", "", 0},
        {"ace:pw@", false, "", "", "", 0},
        {"ace@host", false, "", "", "", 0},
        {":pw@host", false, "", "", "", 0},
        {"ace:@host", false, "", "", "", 0},
        {"host:3478", false, "", "", "", 0},
        {"ace:pw@[::1", false, "", "", "", 0},
    };
    for (const Case& c : cases) {
        // Sentinel values let the failure cases show that a rejected text leaves the output relay
        // untouched.
        TurnServer relay{"untouched", 1, "u", "p"};
        EXPECT_EQ(ParseTurnSetting(c.text, relay), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_EQ(relay.host, "untouched") << c.text;
            continue;
        }
        EXPECT_EQ(relay.user, c.user) << c.text;
        EXPECT_EQ(relay.password, c.password) << c.text;
        EXPECT_EQ(relay.host, c.host) << c.text;
        EXPECT_EQ(relay.port, c.port) << c.text;
    }
    // ParseLobbyRelay takes host[:port], user and password as separate inputs. A bare host gets
    // port 3478. An empty user or an unreadable port yields an empty host.
    EXPECT_EQ(ParseLobbyRelay("100.64.0.1:3478", "1700000000:ab", "c2VjcmV0").host, "100.64.0.1");
    EXPECT_EQ(ParseLobbyRelay("relay.example.org", "u", "p").port, 3478);
    EXPECT_EQ(ParseLobbyRelay("100.64.0.1:3478", "", "p").host, "");
    EXPECT_EQ(ParseLobbyRelay("100.64.0.1:nope", "u", "p").host, "");
}

// An unreadable turn entry must give an empty relay and exactly one stdout line. That line names
// "turn" and never contains the password.
TEST(IceSettings, UnreadableTurnSettingIsIgnoredWithOneLogLine) {
    testing::internal::CaptureStdout();
    // The fields are in the order stun, iceAddrs, turn. The port 99999 does not fit in 16 bits, so
    // this entry cannot be read.
    TurnServer none = SettingsRelay(IceSettings{"", "", "ace:secretpw@host:99999"});
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(none.host, "");
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("turn"), std::string::npos) << log;
    EXPECT_EQ(log.find("secretpw"), std::string::npos) << "the password reached the log: " << log;

    // A second capture shows that an empty turn setting and a readable one print nothing.
    testing::internal::CaptureStdout();
    EXPECT_EQ(SettingsRelay(IceSettings{}).host, "");
    EXPECT_EQ(SettingsRelay(IceSettings{"", "", "ace:pw@host"}).host, "host");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    // An agent with such a setting still opens and gathers its own candidates.
    PeerLink link(IceSettings{"", "127.0.0.1", "not a relay"});
    // An empty remote description opens the link as the offering side. The open must succeed
    // although "not a relay" cannot be read as a relay.
    EXPECT_TRUE(link.open(""));
}

TEST(IceSettings, AddressListAndNumericHosts) {
    // SplitIceAddrs splits on commas, trims blanks and drops empty entries. IsNumericHost accepts
    // IPv4 and IPv6 literals but rejects names and the empty string.
    EXPECT_EQ(SplitIceAddrs(""), std::vector<std::string>{});
    EXPECT_EQ(SplitIceAddrs(" 127.0.0.1 ,, ::1,"), (std::vector<std::string>{"127.0.0.1", "::1"}));
    EXPECT_TRUE(IsNumericHost("10.1.2.3"));
    EXPECT_TRUE(IsNumericHost("fe80::1"));
    EXPECT_FALSE(IsNumericHost("localhost"));
    EXPECT_FALSE(IsNumericHost(""));
}

TEST(IceSettings, FileLinesRoundTripAndDefaultsStayOut) {
    IceSettings s;
    EXPECT_EQ(FormatIceSettings(s), "");
    // The input mixes CRLF and LF endings and includes unrelated keys (name, lobby). Parsing
    // strips the carriage returns and the blanks around values, and it ignores keys it does not
    // know.
    ParseIceSettings("name=ACE\r\nstun=\r\niceaddr= 192.168.1.5 \r\nturn= ace:pw@relay.example.org:3478\r\nlobby=x\n", s);
    EXPECT_EQ(s.stun, "");  // empty means no STUN, not the default
    EXPECT_EQ(s.iceAddrs, "192.168.1.5");
    EXPECT_EQ(s.turn, "ace:pw@relay.example.org:3478");
    // Only fields that differ from the defaults are written, which is why a default IceSettings
    // formats to nothing. An explicitly empty stun is written as "stun=" so it survives the round
    // trip.
    std::string text = FormatIceSettings(s);
    EXPECT_EQ(text, "stun=\niceaddr=192.168.1.5\nturn=ace:pw@relay.example.org:3478\n");
    IceSettings back;
    ParseIceSettings(text, back);
    EXPECT_EQ(back.stun, "");
    EXPECT_EQ(back.iceAddrs, "192.168.1.5");
    EXPECT_EQ(back.turn, s.turn);
    IceSettings untouched;
    // A key that only begins with "stun" must not match, so stun keeps kDefaultStunServer.
    ParseIceSettings("name=ACE\nstunx=1\n", untouched);
    EXPECT_EQ(untouched.stun, kDefaultStunServer);
}

// Sets or unsets an environment variable for one scope.
class ScopedEnv {
public:
    // Saves the current value, if there is one, before changing it. A null value unsets the
    // variable instead of setting it. The name pointer is kept, not copied, so the string must
    // outlive the object.
    ScopedEnv(const char* name, const char* value) : name(name) {
        if (const char* old = std::getenv(name)) saved = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    // Puts back the saved value, or unsets the variable if it was not set before.
    ~ScopedEnv() { saved ? setenv(name, saved->c_str(), 1) : unsetenv(name); }

private:
    const char* name;
    std::optional<std::string> saved;
};

TEST(IceSettings, EnvironmentWinsWhenSetEvenIfEmpty) {
    // With all three variables unset, the file values pass through unchanged. Once a variable is
    // set it replaces its field, even with an empty value, so the environment can switch STUN or
    // TURN off.
    IceSettings file{"stun.example.net:1", "10.0.0.2", "a:b@relay"};
    {
        ScopedEnv stun("LUMIVEX_STUN", nullptr), addrs("LUMIVEX_ICE_ADDRS", nullptr), turn("LUMIVEX_TURN", nullptr);
        IceSettings s = ApplyIceEnvironment(file);
        EXPECT_EQ(s.stun, file.stun);
        EXPECT_EQ(s.iceAddrs, file.iceAddrs);
        EXPECT_EQ(s.turn, file.turn);
    }
    {
        ScopedEnv stun("LUMIVEX_STUN", ""), addrs("LUMIVEX_ICE_ADDRS", "127.0.0.1"), turn("LUMIVEX_TURN", "");
        IceSettings s = ApplyIceEnvironment(file);
        EXPECT_EQ(s.stun, "");
        EXPECT_EQ(s.iceAddrs, "127.0.0.1");
        EXPECT_EQ(s.turn, "");
    }
}

TEST(IceSettings, SettingsFileKeepsThemWhenTheNameChanges) {
    namespace fs = std::filesystem;
    // The directory name carries the process id and is wiped before and after, so each run starts
    // from an empty settings location.
    fs::path root = fs::temp_directory_path() / ("lumivex_ice_" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    {
        // XDG_DATA_HOME points at the temp root for the whole block and is restored when the block
        // ends.
        ScopedEnv data("XDG_DATA_HOME", root.c_str());
        Game game;
        Preferences gamePrefs;
        game.profile.storedName = "ACE";
        gamePrefs.ice = IceSettings{"", "10.0.0.5", "ace:pw@relay.example.org"};
        SaveSettings(game, gamePrefs);

        Game loaded;
        Preferences loadedPrefs;
        LoadSettings(loaded, loadedPrefs);
        EXPECT_EQ(loadedPrefs.ice.stun, "");
        EXPECT_EQ(loadedPrefs.ice.iceAddrs, "10.0.0.5");
        // After a rename and a second save, the next load must report the new name as playerName
        // and still hold all three ICE fields.
        loaded.profile.storedName = "BEA";  // as the name entry does
        SaveSettings(loaded, loadedPrefs);

        Game again;
        Preferences againPrefs;
        LoadSettings(again, againPrefs);
        EXPECT_EQ(again.profile.playerName, "BEA");
        EXPECT_EQ(againPrefs.ice.stun, "");
        EXPECT_EQ(againPrefs.ice.iceAddrs, "10.0.0.5");
        EXPECT_EQ(againPrefs.ice.turn, "ace:pw@relay.example.org");

        // A profile saved with default Preferences must load back the default STUN server and
        // empty address and relay settings. Defaults must not turn into stored empty values.
        Game defaults;
        Preferences defaultsPrefs;
        defaults.profile.storedName = "CY";
        SaveSettings(defaults, defaultsPrefs);
        Game plain;
        Preferences plainPrefs;
        LoadSettings(plain, plainPrefs);
        EXPECT_EQ(plainPrefs.ice.stun, kDefaultStunServer);
        EXPECT_EQ(plainPrefs.ice.iceAddrs, "");
        EXPECT_EQ(plainPrefs.ice.turn, "");
    }
    fs::remove_all(root);
}

}  // namespace
