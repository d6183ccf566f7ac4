// Lobby request fields and error texts.
#include "net/lobby_protocol.h"

#include <array>

namespace {

// One error code, compared exactly, with the title and detail the player reads.
struct KnownError {
    const char* code;
    const char* title;
    const char* detail;
};

// These details are shown as they stand, without the bracketed code.
constexpr std::array<KnownError, 5> kKnownErrors{{
    {"network", "LOBBY UNREACHABLE", "CHECK YOUR INTERNET CONNECTION"},
    {"version", "DIFFERENT VERSION", "BOTH PLAYERS NEED THE SAME VERSION OF LUMIVEX"},
    {"notfound", "GAME NOT FOUND", "CHECK THE CODE: THE GAME MAY HAVE STARTED OR CLOSED"},
    {"full", "GAME ALREADY FULL", "SOMEONE ELSE JOINED FIRST"},
    {"busy", "TOO MANY GAMES", "WAIT A MINUTE AND TRY AGAIN"},
}};

// The lobby's other refusals and the client's own failure codes, in the game's words; the
// code itself follows in brackets so a player can still quote it in a report.
constexpr std::array<KnownError, 10> kExplainedErrors{{
    {"badname", "NAME NOT ACCEPTED", "THE NAME IS TOO LONG FOR ONLINE PLAY"},
    {"baddesc", "CONNECTION ERROR", "THE LOBBY REFUSED THE NETWORK ADDRESSES OF THIS PC"},
    {"badmode", "LOBBY ERROR", "THE LOBBY DOES NOT KNOW THIS GAME MODE"},
    {"ratelimit", "TOO MANY GAMES", "TOO MANY GAMES OPENED FROM HERE: WAIT A MINUTE"},
    {"forbidden", "LOBBY ERROR", "THE LOBBY REFUSED THE KEY OF THIS GAME"},
    {"badaction", "LOBBY ERROR", "THE LOBBY DID NOT UNDERSTAND: CHECK THE LOBBY ADDRESS"},
    {"toolarge", "LOBBY ERROR", "THE REQUEST WAS TOO LARGE FOR THE LOBBY"},
    {"badreply", "LOBBY ERROR", "THE ADDRESS DOES NOT ANSWER LIKE A LOBBY"},
    {"http404", "LOBBY ERROR", "NO LOBBY AT THIS ADDRESS: CHECK THE LOBBY ADDRESS"},
    {"nolibrary", kMissingLibraryTitle, kMissingLibraryText},
}};

// Given "X" and "badname", this returns "X (BADNAME)".
std::string WithCode(const char* detail, const std::string& error) {
    return std::string(detail) + " (" + UpperCaseCode(error) + ")";
}

}  // namespace

// Only the bytes 'a' to 'z' change, so "ab-3" becomes "AB-3" and non-ASCII bytes pass through as
// they are.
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

// Without a new description, a poll carries three fields.
LobbyFields LobbyPollFields(const std::string& code, const std::string& token, const std::string& desc) {
    LobbyFields fields{{"action", "poll"}, {"code", code}, {"token", token}};
    if (!desc.empty()) fields.push_back({"desc", desc});
    return fields;
}

// Only peek upper-cases the code; join and the host's requests send it as given.
LobbyFields LobbyPeekFields(const std::string& code) {
    return {{"action", "peek"}, {"code", UpperCaseCode(code)}, {"v", kLobbyVersion}};
}

LobbyFields LobbyJoinFields(const std::string& code, const std::string& name, const std::string& desc) {
    return {{"action", "join"}, {"code", code}, {"v", kLobbyVersion}, {"name", name}, {"desc", desc}};
}

LobbyFields LobbyGuestDescFields(const std::string& code, const std::string& token, const std::string& desc) {
    return {{"action", "guestdesc"}, {"code", code}, {"token", token}, {"desc", desc}};
}

LobbyFields LobbyCloseFields(const std::string& code, const std::string& token) {
    return {{"action", "close"}, {"code", code}, {"token", token}};
}

LobbyFields LobbyListFields() { return {{"action", "list"}, {"v", kLobbyVersion}}; }

LobbyErrorText DescribeLobbyError(const std::string& error, LobbyAction action) {
    // Create and Poll are the host's requests; Peek and Join are the guest's.
    const bool host = action == LobbyAction::Create || action == LobbyAction::Poll;
    // A host only meets "notfound" when polling its own game, which the lobby dropped after
    // losing touch with it: the guest's advice to check the code would be wrong.
    if (host && error == "notfound") return {"GAME CLOSED BY THE LOBBY", "IT WAS OUT OF TOUCH TOO LONG: HOST A NEW GAME"};
    // A refused look-up or join is no game opened too many.
    if (error == "ratelimit" && action == LobbyAction::Peek)
        return {"TOO MANY TRIES", WithCode("TOO MANY CODES TRIED FROM HERE: WAIT A MINUTE", error)};
    // These action-specific cases must come before the tables. For Create, "ratelimit" falls
    // through to its generic entry in kExplainedErrors.
    if (error == "ratelimit" && action == LobbyAction::Join)
        return {"TOO MANY TRIES", WithCode("TOO MANY JOINS FROM HERE: WAIT A MINUTE", error)};
    if (error == "ratelimit" && action == LobbyAction::Poll)
        return {"LOBBY BUSY", WithCode("THE LOBBY REFUSED THE POLLS OF THIS GAME: HOST AGAIN", error)};
    // The first table is searched before the second.
    for (const KnownError& known : kKnownErrors) {
        if (error == known.code) return {known.title, known.detail};
    }
    for (const KnownError& known : kExplainedErrors) {
        if (error == known.code) return {known.title, WithCode(known.detail, error)};
    }
    // This matches server errors such as "http503", but not "http5" or "http5000". "http404" is
    // handled by the table, and other 4xx codes fall through to the generic text.
    if (error.size() == 7 && error.compare(0, 5, "http5") == 0) {
        return {"LOBBY ERROR", WithCode("THE LOBBY HAS A PROBLEM: TRY AGAIN LATER", error)};
    }
    // An unknown code such as "nope" gives "LOBBY SAID: NOPE".
    return {"LOBBY ERROR", UpperCaseCode("LOBBY SAID: " + error)};
}
