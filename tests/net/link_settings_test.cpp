// The STUN and local-address settings of the direct link.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "game/game.h"
#include "net/ice_settings.h"
#include "persist/settings.h"

namespace {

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
    EXPECT_EQ(ParseStunServer(IceSettings{}.stun).port, 19302);
}

TEST(IceSettings, AddressListAndNumericHosts) {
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
    ParseIceSettings("name=ACE\r\nstun=\r\niceaddr= 192.168.1.5 \r\nlobby=x\n", s);
    EXPECT_EQ(s.stun, "");  // empty means no STUN, not the default
    EXPECT_EQ(s.iceAddrs, "192.168.1.5");
    std::string text = FormatIceSettings(s);
    EXPECT_EQ(text, "stun=\niceaddr=192.168.1.5\n");
    IceSettings back;
    ParseIceSettings(text, back);
    EXPECT_EQ(back.stun, "");
    EXPECT_EQ(back.iceAddrs, "192.168.1.5");
    IceSettings untouched;
    ParseIceSettings("name=ACE\nstunx=1\n", untouched);
    EXPECT_EQ(untouched.stun, kDefaultStunServer);
}

// Sets or unsets an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name(name) {
        if (const char* old = std::getenv(name)) saved = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedEnv() { saved ? setenv(name, saved->c_str(), 1) : unsetenv(name); }

private:
    const char* name;
    std::optional<std::string> saved;
};

TEST(IceSettings, EnvironmentWinsWhenSetEvenIfEmpty) {
    IceSettings file{"stun.example.net:1", "10.0.0.2"};
    {
        ScopedEnv stun("LUMIVEX_STUN", nullptr), addrs("LUMIVEX_ICE_ADDRS", nullptr);
        IceSettings s = ApplyIceEnvironment(file);
        EXPECT_EQ(s.stun, file.stun);
        EXPECT_EQ(s.iceAddrs, file.iceAddrs);
    }
    {
        ScopedEnv stun("LUMIVEX_STUN", ""), addrs("LUMIVEX_ICE_ADDRS", "127.0.0.1");
        IceSettings s = ApplyIceEnvironment(file);
        EXPECT_EQ(s.stun, "");
        EXPECT_EQ(s.iceAddrs, "127.0.0.1");
    }
}

TEST(IceSettings, SettingsFileKeepsThemWhenTheNameChanges) {
    namespace fs = std::filesystem;
    fs::path root = fs::temp_directory_path() / ("lumivex_ice_" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    {
        ScopedEnv data("XDG_DATA_HOME", root.c_str());
        Game game;
        game.menu.storedName = "ACE";
        game.ice = IceSettings{"", "10.0.0.5"};
        SaveSettings(game);

        Game loaded;
        LoadSettings(loaded);
        EXPECT_EQ(loaded.ice.stun, "");
        EXPECT_EQ(loaded.ice.iceAddrs, "10.0.0.5");
        loaded.menu.storedName = "BEA";  // as the name entry does
        SaveSettings(loaded);

        Game again;
        LoadSettings(again);
        EXPECT_EQ(again.menu.playerName, "BEA");
        EXPECT_EQ(again.ice.stun, "");
        EXPECT_EQ(again.ice.iceAddrs, "10.0.0.5");

        Game defaults;
        defaults.menu.storedName = "CY";
        SaveSettings(defaults);
        Game plain;
        LoadSettings(plain);
        EXPECT_EQ(plain.ice.stun, kDefaultStunServer);
        EXPECT_EQ(plain.ice.iceAddrs, "");
    }
    fs::remove_all(root);
}

}  // namespace
