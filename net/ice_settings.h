// Where the direct link looks for its addresses: the STUN server, an optional TURN relay and
// the local interfaces the ICE agent may use. Kept in settings.txt as "stun", "turn" and
// "iceaddr"; the environment variables LUMIVEX_STUN, LUMIVEX_TURN and LUMIVEX_ICE_ADDRS win
// when set.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Default STUN server ("host:port"). Only a default: an empty "stun" setting disables STUN.
inline constexpr const char* kDefaultStunServer = "stun.l.google.com:19302";
inline constexpr uint16_t kDefaultStunPort = 19302;
inline constexpr uint16_t kDefaultTurnPort = 3478;

struct IceSettings {
    std::string stun = kDefaultStunServer;  // "host", "host:port", "[v6]:port" or empty for none
    std::string iceAddrs;                   // comma-separated local IP addresses; empty means all
    std::string turn{};  // a self-hosted relay, "user:password@host[:port]"; empty for none
};

// A STUN server split into its host and port; `host` empty means no STUN.
struct StunServer {
    std::string host;
    uint16_t port = kDefaultStunPort;
};

// A TURN relay with long-term credentials: the "turn" setting's, or one the lobby handed out.
struct TurnServer {
    std::string host;  // name or numeric address; empty means no relay
    uint16_t port = kDefaultTurnPort;
    std::string user;
    std::string password;
};

// Applies the "stun", "turn" and "iceaddr" lines of settings.txt (LF or CR LF; other keys are left
// to their owners). An empty "stun" value is kept: it switches STUN off.
void ParseIceSettings(const std::string& text, IceSettings& settings);

// The settings.txt lines for the values that differ from the defaults ("" when none do).
std::string FormatIceSettings(const IceSettings& settings);

// The settings with LUMIVEX_STUN / LUMIVEX_TURN / LUMIVEX_ICE_ADDRS applied. A variable that is set but
// empty still overrides (that is how tests switch STUN off).
IceSettings ApplyIceEnvironment(IceSettings settings);

// Parses "host", "host:port", "[v6]" or "[v6]:port"; a bare IPv6 literal counts as a host.
// A missing, zero or unreadable port falls back to 19302. Surrounding blanks are ignored.
StunServer ParseStunServer(const std::string& text);

// Parses a "turn" value, "user:password@host[:port]" (port 3478 when missing). The user ends at
// the first ':', the password at the last '@', so a password may hold both. False, leaving
// `out` alone, for anything else: an empty part, a bad port.
bool ParseTurnSetting(const std::string& text, TurnServer& out);

// The relay of a lobby reply: "host:port" (port 3478 when missing) and the credentials; an
// empty host when any part is missing or unreadable.
TurnServer ParseLobbyRelay(const std::string& address, const std::string& user, const std::string& password);

// The relay the settings name; an empty host when none. A value that does not parse is
// ignored with one warning in the log (which never shows the value: it holds a password).
TurnServer SettingsRelay(const IceSettings& settings);

// The non-empty, trimmed entries of the comma-separated "iceaddr" value.
std::vector<std::string> SplitIceAddrs(const std::string& text);

// True when `host` is a numeric IPv4 or IPv6 address, so using it needs no name lookup.
bool IsNumericHost(const std::string& host);
