// Lobby requests: the reply records and the synchronous request that fills them.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "net/http.h"

// One open game of a "list" reply.
struct LobbyRoom {
    std::string code;
    std::string mode;  // "coop" or "versus"
    std::string name;  // the host's name
};

// The outcome of one lobby request.
struct LobbyReply {
    bool ok = false;    // status 200 and the line ok=1
    std::string error;  // empty when ok; "network", "http<status>", "badreply" or the lobby's own code
    std::map<std::string, std::string> fields;  // every key=value line but "room"; last value wins
    std::vector<LobbyRoom> rooms;               // valid "room" lines, in reply order
    bool cut = false;  // the body passed the request's cap: the last line read may be incomplete
};

// Turns an HTTP status and body into a reply (status 0 means no response: "network").
LobbyReply ParseLobbyReply(int status, const std::string& body);

// POSTs fields to url and parses the answer. Blocks for up to the HTTP timeouts; only the
// background thread of a LobbyCall calls it. bodyCap as for HttpPostForm.
LobbyReply LobbyRequest(const std::string& url, const LobbyFields& fields, size_t bodyCap = kHttpBodyCap);
