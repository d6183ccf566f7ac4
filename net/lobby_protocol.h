// The lobby's requests and the texts shown for its errors.
#pragma once

#include <string>

#include "net/http.h"

// The protocol version sent as "v" by create, join, peek and list.
constexpr const char* kLobbyVersion = "1";

// Fields of each request, in wire order. mode is "coop" or "versus"; desc is an ICE description.
LobbyFields LobbyCreateFields(const std::string& mode, const std::string& name, const std::string& desc);
// A host whose description changed after "create" (a relay came in) sends it along once.
LobbyFields LobbyPollFields(const std::string& code, const std::string& token, const std::string& desc = "");
// The code is upper-cased: codes are upper-case however they were typed.
LobbyFields LobbyPeekFields(const std::string& code);
LobbyFields LobbyJoinFields(const std::string& code, const std::string& name, const std::string& desc);
// A joined guest hands in its description again once it holds the relayed candidate that the
// relay of the "join" reply gave it; token is the one the "join" reply carried.
LobbyFields LobbyGuestDescFields(const std::string& code, const std::string& token, const std::string& desc);
LobbyFields LobbyCloseFields(const std::string& code, const std::string& token);
LobbyFields LobbyListFields();

// A typed game code as sent: ASCII letters upper-cased, everything else unchanged.
std::string UpperCaseCode(const std::string& code);

// What the player reads when online play cannot start because libcurl or libnice cannot be
// loaded ("nolibrary" from the lobby client, or no link): the log names the library.
inline constexpr const char* kMissingLibraryTitle = "ONLINE PLAY UNAVAILABLE";
inline constexpr const char* kMissingLibraryText = "A LIBRARY IT NEEDS IS MISSING: REINSTALL LUMIVEX";

struct LobbyErrorText {
    std::string title;
    std::string detail;
};

// The request an error answered: the same code means different things to each.
enum class LobbyAction { Create, Poll, Peek, Join };

// Title and detail for a lobby error code (compared exactly). Codes the game knows are said in
// its own words with the code in brackets for reports; unknown codes give "LOBBY ERROR" and
// "LOBBY SAID: " with the code, upper-cased. For the host's requests "notfound" means the lobby
// closed the host's own game; "ratelimit" names what was refused.
LobbyErrorText DescribeLobbyError(const std::string& error, LobbyAction action);
