// STUN and local-address settings of the direct link.
#include "net/ice_settings.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <charconv>
#include <cstdlib>

#include "persist/key_value.h"

namespace {

uint16_t ParsePort(const std::string& text) {
    unsigned value = 0;
    auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (err != std::errc() || end != text.data() + text.size() || value == 0 || value > 65535) {
        return kDefaultStunPort;
    }
    return static_cast<uint16_t>(value);
}

}  // namespace

void ParseIceSettings(const std::string& text, IceSettings& settings) {
    ForEachKeyValueLine(text, [&](const std::string& key, const std::string& value) {
        if (key == "stun") settings.stun = TrimBlanks(value);
        if (key == "iceaddr") settings.iceAddrs = TrimBlanks(value);
    });
}

std::string FormatIceSettings(const IceSettings& settings) {
    IceSettings defaults;
    std::string text;
    if (settings.stun != defaults.stun) text += "stun=" + settings.stun + "\n";
    if (settings.iceAddrs != defaults.iceAddrs) text += "iceaddr=" + settings.iceAddrs + "\n";
    return text;
}

IceSettings ApplyIceEnvironment(IceSettings settings) {
    if (const char* stun = std::getenv("LUMIVEX_STUN")) settings.stun = stun;
    if (const char* addrs = std::getenv("LUMIVEX_ICE_ADDRS")) settings.iceAddrs = addrs;
    return settings;
}

StunServer ParseStunServer(const std::string& raw) {
    StunServer server;
    std::string text = TrimBlanks(raw);
    if (text.empty()) return server;
    if (text.front() == '[') {
        size_t close = text.find(']');
        if (close == std::string::npos) return server;
        server.host = text.substr(1, close - 1);
        if (close + 1 < text.size() && text[close + 1] == ':') server.port = ParsePort(text.substr(close + 2));
        return server;
    }
    size_t colon = text.find(':');
    if (colon != std::string::npos && text.find(':', colon + 1) == std::string::npos) {
        server.host = text.substr(0, colon);
        server.port = ParsePort(text.substr(colon + 1));
    } else {
        server.host = text;  // a plain name, or an IPv6 literal without brackets
    }
    return server;
}

std::vector<std::string> SplitIceAddrs(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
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
    unsigned char buffer[16];
    return inet_pton(AF_INET, host.c_str(), buffer) == 1 || inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}
