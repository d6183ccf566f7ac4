// The leaderboard's requests to the lobby (ticket, submit, status, scores, replay) and the
// records read from their replies.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "net/http.h"
#include "net/lobby_client.h"

// mode is "solo" or "coop" throughout.
LobbyFields LeaderboardTicketFields(const std::string& mode);
// replay is the replay file's bytes; they travel as base64url.
LobbyFields LeaderboardSubmitFields(const std::string& ticket, const std::string& mode, const std::string& name,
                                    int32_t score, const std::string& replay);
LobbyFields LeaderboardStatusFields(int64_t id);
// period is "all" or "week"; name (optional) asks for that player's rank as well.
LobbyFields LeaderboardScoresFields(const std::string& mode, const std::string& period, const std::string& name = "");
LobbyFields LeaderboardReplayFields(int64_t id);

struct LeaderboardEntry {
    int64_t id = 0;
    std::string name;
    int64_t score = 0;
    int32_t level = 0;
    int64_t when = 0;  // submission time, seconds since 1970
};

// The entries of a "scores" reply, best first; entries with missing or malformed fields are left out.
std::vector<LeaderboardEntry> ReadLeaderboardEntries(const LobbyReply& reply);

// base64url without padding, as submissions and downloads carry replays.
std::string Base64UrlEncode(const std::string& bytes);
std::optional<std::string> Base64UrlDecode(const std::string& text);
