// Where the direct link looks for its addresses: the STUN server and the local
// interfaces the ICE agent may use. Kept in settings.txt as "stun" and "iceaddr";
// the environment variables LUMIVEX_STUN and LUMIVEX_ICE_ADDRS win when set.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Default STUN server ("host:port"). Only a default: an empty "stun" setting disables STUN.
inline constexpr const char* kDefaultStunServer = "stun.l.google.com:19302";
inline constexpr uint16_t kDefaultStunPort = 19302;

struct IceSettings {
    std::string stun = kDefaultStunServer;  // "host", "host:port", "[v6]:port" or empty for none
    std::string iceAddrs;                   // comma-separated local IP addresses; empty means all
};

// A STUN server split into its host and port; `host` empty means no STUN.
struct StunServer {
    std::string host;
    uint16_t port = kDefaultStunPort;
};

// Applies the "stun" and "iceaddr" lines of settings.txt (LF or CR LF; other keys are left
// to their owners). An empty "stun" value is kept: it switches STUN off.
void ParseIceSettings(const std::string& text, IceSettings& settings);

// The settings.txt lines for the values that differ from the defaults ("" when none do).
std::string FormatIceSettings(const IceSettings& settings);

// The settings with LUMIVEX_STUN / LUMIVEX_ICE_ADDRS applied. A variable that is set but
// empty still overrides (that is how tests switch STUN off).
IceSettings ApplyIceEnvironment(IceSettings settings);

// Parses "host", "host:port", "[v6]" or "[v6]:port"; a bare IPv6 literal counts as a host.
// A missing, zero or unreadable port falls back to 19302. Surrounding blanks are ignored.
StunServer ParseStunServer(const std::string& text);

// The non-empty, trimmed entries of the comma-separated "iceaddr" value.
std::vector<std::string> SplitIceAddrs(const std::string& text);

// True when `host` is a numeric IPv4 or IPv6 address, so using it needs no name lookup.
bool IsNumericHost(const std::string& host);
