// Fuzzes what the SCORES page reads of the lobby's leaderboard answers, from any body: the
// entries of a "scores" reply and the run of a downloaded "replay".
#include <cstddef>
#include <cstdint>
#include <string>

#include "net/leaderboard_protocol.h"
#include "net/lobby_client.h"
#include "ui/online_scores.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const LobbyReply reply = ParseLobbyReply(200, std::string(reinterpret_cast<const char*>(data), size));
    if (ReadLeaderboardEntries(reply).size() > 100) __builtin_trap();
    Replay replay;
    std::string problem;
    // A run comes with no problem, a refusal always with one.
    if (ReadReplayDownload(reply, replay, problem) != problem.empty()) __builtin_trap();
    return 0;
}
