// Lobby request fields and error texts.
#include "net/lobby_protocol.h"

#include <array>

namespace {

struct KnownError {
    const char* code;
    const char* title;
    const char* detail;
};

constexpr std::array<KnownError, 5> kKnownErrors{{
    {"network", "LOBBY UNREACHABLE", "CHECK YOUR INTERNET CONNECTION"},
    {"version", "DIFFERENT VERSION", "BOTH PLAYERS NEED THE SAME VERSION OF LUMIVEX"},
    {"notfound", "GAME NOT FOUND", "CHECK THE CODE: THE GAME MAY HAVE STARTED OR CLOSED"},
    {"full", "GAME ALREADY FULL", "SOMEONE ELSE JOINED FIRST"},
    {"busy", "TOO MANY GAMES", "WAIT A MINUTE AND TRY AGAIN"},
}};

}  // namespace

std::string UpperCaseCode(const std::string& code) {
    std::string upper = code;
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

LobbyFields LobbyCreateFields(const std::string& mode, const std::string& name, const std::string& desc) {
    return {{"action", "create"}, {"v", kLobbyVersion}, {"mode", mode},
            {"name", name},       {"desc", desc},       {"public", "1"}};
}

LobbyFields LobbyPollFields(const std::string& code, const std::string& token, const std::string& desc) {
    LobbyFields fields{{"action", "poll"}, {"code", code}, {"token", token}};
    if (!desc.empty()) fields.push_back({"desc", desc});
    return fields;
}

LobbyFields LobbyPeekFields(const std::string& code) {
    return {{"action", "peek"}, {"code", UpperCaseCode(code)}, {"v", kLobbyVersion}};
}

LobbyFields LobbyJoinFields(const std::string& code, const std::string& name, const std::string& desc) {
    return {{"action", "join"}, {"code", code}, {"v", kLobbyVersion}, {"name", name}, {"desc", desc}};
}

LobbyFields LobbyCloseFields(const std::string& code, const std::string& token) {
    return {{"action", "close"}, {"code", code}, {"token", token}};
}

LobbyFields LobbyListFields() { return {{"action", "list"}, {"v", kLobbyVersion}}; }

LobbyErrorText DescribeLobbyError(const std::string& error) {
    for (const KnownError& known : kKnownErrors) {
        if (error == known.code) return {known.title, known.detail};
    }
    return {"LOBBY ERROR", UpperCaseCode("LOBBY SAID: " + error)};
}
