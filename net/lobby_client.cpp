// Lobby reply parsing: lines of key=value with URL-encoded values, in any order.
#include "net/lobby_client.h"

#include "core/key_value.h"

namespace {

// A room line needs code, mode, name and a fourth item; later items are ignored.
void AddRoom(LobbyReply& reply, const std::string& value) {
    std::vector<std::string> items;
    size_t start = 0;
    while (true) {
        size_t comma = value.find(',', start);
        items.push_back(value.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos || items.size() == 4) break;
        start = comma + 1;
    }
    if (items.size() < 4) return;
    reply.rooms.push_back(LobbyRoom{items[0], items[1], items[2]});
}

}  // namespace

LobbyReply ParseLobbyReply(int status, const std::string& body) {
    LobbyReply reply;
    if (status == 0) {
        reply.error = "network";
        return reply;
    }
    if (status != 200) {
        reply.error = "http" + std::to_string(status);
        return reply;
    }
    ForEachKeyValueLine(body, [&](const std::string& key, const std::string& raw) {
        std::string value = UrlDecode(raw);
        if (key == "room") {
            AddRoom(reply, value);
        } else {
            reply.fields[key] = std::move(value);
        }
    });
    auto ok = reply.fields.find("ok");
    reply.ok = ok != reply.fields.end() && ok->second == "1";
    if (!reply.ok) {
        auto error = reply.fields.find("error");
        reply.error = error != reply.fields.end() && !error->second.empty() ? error->second : "badreply";
    }
    return reply;
}

LobbyReply LobbyRequest(const std::string& url, const LobbyFields& fields, size_t bodyCap) {
    // Without libcurl nothing was asked: say so rather than blame the network.
    if (!HttpAvailable()) {
        LobbyReply reply;
        reply.error = "nolibrary";
        return reply;
    }
    int status = 0;
    std::string body = HttpPostForm(url, FormBody(fields), status, 0, bodyCap);
    LobbyReply reply = ParseLobbyReply(status, body);
    reply.cut = body.size() > bodyCap;
    return reply;
}
