// STUN, TURN and local-address settings of the direct link.
#include "net/ice_settings.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <charconv>
#include <cstdlib>

#include "core/key_value.h"
#include "platform/raylib.h"

namespace {

// 0 for anything but a decimal number from 1 to 65535.
uint16_t ParsePort(const std::string& text) {
    unsigned value = 0;
    auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), value);
    // An empty string, a sign, trailing text such as "80x" or a value over 65535 all give 0; "0"
    // itself also gives 0, so 0 always means no usable port.
    if (err != std::errc() || end != text.data() + text.size() || value > 65535) return 0;
    return static_cast<uint16_t>(value);
}

// "host", "host:port", "[v6]" or "[v6]:port"; `port` stays as given when none is written and
// becomes 0 when the written one is unreadable. False for a "[v6" without its bracket.
bool SplitHostPort(const std::string& text, std::string& host, uint16_t& port) {
    if (!text.empty() && text.front() == '[') {
        size_t close = text.find(']');
        if (close == std::string::npos) return false;
        // The host is what lies between the brackets; anything after ']' other than ':' is
        // ignored, so "[::1]x" gives host "::1" with the port unchanged.
        host = text.substr(1, close - 1);
        if (close + 1 < text.size() && text[close + 1] == ':') port = ParsePort(text.substr(close + 2));
        return true;
    }
    size_t colon = text.find(':');
    // Only a single colon splits off a port; "fe80::1" has several, so it stays whole as the host
    // and the port keeps its earlier value.
    if (colon != std::string::npos && text.find(':', colon + 1) == std::string::npos) {
        host = text.substr(0, colon);
        port = ParsePort(text.substr(colon + 1));
    } else {
        host = text;  // a plain name, or an IPv6 literal without brackets
    }
    return true;
}

}  // namespace

void ParseIceSettings(const std::string& text, IceSettings& settings) {
    // Each matching line overwrites the field, so a key written twice keeps its last value.
    ForEachKeyValueLine(text, [&](const std::string& key, const std::string& value) {
        if (key == "stun") settings.stun = TrimBlanks(value);
        if (key == "iceaddr") settings.iceAddrs = TrimBlanks(value);
        if (key == "turn") settings.turn = TrimBlanks(value);
    });
}

std::string FormatIceSettings(const IceSettings& settings) {
    // Compares with a default-built IceSettings, so an empty "stun" differs from the default, is
    // written as "stun=" and switches STUN off again when read back.
    IceSettings defaults;
    std::string text;
    if (settings.stun != defaults.stun) text += "stun=" + settings.stun + "\n";
    if (settings.iceAddrs != defaults.iceAddrs) text += "iceaddr=" + settings.iceAddrs + "\n";
    if (settings.turn != defaults.turn) text += "turn=" + settings.turn + "\n";
    return text;
}

IceSettings ApplyIceEnvironment(IceSettings settings) {
    // Unlike settings-file values, these are taken untrimmed.
    if (const char* stun = std::getenv("LUMIVEX_STUN")) settings.stun = stun;
    if (const char* addrs = std::getenv("LUMIVEX_ICE_ADDRS")) settings.iceAddrs = addrs;
    if (const char* turn = std::getenv("LUMIVEX_TURN")) settings.turn = turn;
    return settings;
}

StunServer ParseStunServer(const std::string& raw) {
    StunServer server;
    std::string text = TrimBlanks(raw);
    // Empty text or a bracket without its ']' leaves the host empty, which means no STUN.
    if (text.empty() || !SplitHostPort(text, server.host, server.port)) return server;
    // A written but unreadable port such as "host:abc" came back as 0 and falls back to the
    // default.
    if (server.port == 0) server.port = kDefaultStunPort;
    return server;
}

bool ParseTurnSetting(const std::string& raw, TurnServer& out) {
    std::string text = TrimBlanks(raw);
    size_t at = text.rfind('@');
    size_t colon = text.find(':');
    // The ':' must come before the last '@': "a:b@c@relay:5000" gives user "a", password "b@c",
    // host "relay" and port 5000.
    if (at == std::string::npos || colon == std::string::npos || colon > at) return false;
    TurnServer server;
    server.user = text.substr(0, colon);
    server.password = text.substr(colon + 1, at - colon - 1);
    // server.port starts at kDefaultTurnPort, so a value without a port keeps 3478.
    if (!SplitHostPort(text.substr(at + 1), server.host, server.port)) return false;
    if (server.user.empty() || server.password.empty() || server.host.empty() || server.port == 0) return false;
    out = std::move(server);
    return true;
}

TurnServer ParseLobbyRelay(const std::string& address, const std::string& user, const std::string& password) {
    TurnServer relay{"", kDefaultTurnPort, user, password};
    if (!SplitHostPort(TrimBlanks(address), relay.host, relay.port) || relay.port == 0 || user.empty() ||
        password.empty()) {
        return TurnServer{};
    }
    return relay;
}

TurnServer SettingsRelay(const IceSettings& settings) {
    TurnServer relay;
    // An empty or all-blank value returns the empty relay without a warning; only a non-empty
    // value that fails to parse is logged.
    if (TrimBlanks(settings.turn).empty() || ParseTurnSetting(settings.turn, relay)) return relay;
    TraceLog(LOG_WARNING, "NET: turn setting ignored: expected user:password@host[:port]");
    return TurnServer{};
}

std::vector<std::string> SplitIceAddrs(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    // The bound is <= so the part after the last comma is still read; "a, ,b," gives "a" and "b",
    // and empty text gives nothing.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        std::string entry = TrimBlanks(text.substr(start, comma - start));
        if (!entry.empty()) out.push_back(entry);
        start = comma + 1;
    }
    return out;
}

bool IsNumericHost(const std::string& host) {
    // Sixteen bytes hold an IPv6 address, the larger of the two forms.
    unsigned char buffer[16];
    return inet_pton(AF_INET, host.c_str(), buffer) == 1 || inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}
