// The SCORES page and the end screen's submission line. The page lists this PC's high-score
// tables and the online leaderboard's verified entries (all time or the last 7 days) per mode,
// with WATCH on every line; the list and a watched entry's replay come in on the page's own
// lobby calls, polled once per frame and never waited for. Input steps take the page's record
// and return a request that the game carries out; drawing reads const records only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/modes.h"
#include "game/leaderboard_runs.h"
#include "net/leaderboard_protocol.h"
#include "net/leaderboard_session.h"
#include "net/lobby_call.h"
#include "persist/highscores.h"
#include "replay/replay.h"

struct MenuKeys;
struct MenuRawInput;

enum class ScoresTable : uint8_t { Local, AllTime, Week };
enum class ScoresFetch : uint8_t { Idle, Loading, Ready, Failed };

// Lines listed per table: the local tables hold five, the lobby answers up to its own limit.
inline constexpr int32_t kShownScores = 10;
// Largest "replay" answer read: the lobby's largest replay (1 MiB) in base64, with room for the
// other fields. Anything longer is cut and refused.
inline constexpr size_t kReplayReplyCap = 1536u << 10;

// Rows: 0 the mode, 1 the table, then one per listed line, then BACK.
inline constexpr int32_t kScoresModeRow = 0;
inline constexpr int32_t kScoresTableRow = 1;
inline constexpr int32_t kScoresFirstLine = 2;

struct ScoresPage {
    GameMode mode = GameMode::Solo;  // Solo or Coop: the lobby keeps no versus table
    ScoresTable table = ScoresTable::Local;
    int32_t selection = 0;

    // The online list last asked for (mode and table as above).
    LobbyCall listCall;
    ScoresFetch fetch = ScoresFetch::Idle;
    std::string fetchError;                 // the lobby error code of a failed list
    std::vector<LeaderboardEntry> entries;  // best first, at most kShownScores
    int32_t rank = 0;                       // the player's own rank in the table, 0 when not on it

    // WATCH of an online entry: its replay on the way.
    LobbyCall downloadCall;
    std::string note;  // the last WATCH problem, for the player
};

enum class ScoresAction : uint8_t { None, Back, WatchLocal, WatchReplay };

// What the page asks the game to do.
struct ScoresRequest {
    ScoresAction action = ScoresAction::None;
    int32_t score = 0;  // WatchLocal: the entry of the page's mode's local table
    Replay replay;      // WatchReplay: the downloaded run, decoded and checked
};

// What the page reads of the rest of the program.
struct ScoresContext {
    const HighScores* local = nullptr;
    std::string lobbyUrl;
    std::string playerName;  // asks the lobby for this player's rank
};

// Opens the page on the local table of `mode`, nothing selected but the mode row.
void OpenScoresPage(ScoresPage& page, GameMode mode);
// Lines listed now: the local table, or the online entries once they arrived.
int32_t ScoresLineCount(const ScoresPage& page, const HighScores& local);
// Canvas y of row `index`; also the mouse target.
float ScoresRowY(const ScoresPage& page, const HighScores& local, int32_t index);
// One frame: takes the list and a download in, then the keys and the pointer.
ScoresRequest RunScoresPage(ScoresPage& page, const ScoresContext& context, const MenuKeys& keys,
                            const MenuRawInput& raw);
// The run of a "replay" answer, decoded and checked; false with the problem for the player
// (refused, cut at kReplayReplyCap, not base64url, not a replay that can be watched).
bool ReadReplayDownload(const LobbyReply& reply, Replay& replay, std::string& problem);
// The player-facing text of a leaderboard error code ("network", "notfound", ...).
std::string LeaderboardErrorText(const std::string& error);

void DrawScoresPage(const ScoresPage& page, const HighScores& local, float clock);

// The line's text and whether it is bad news; empty when there is nothing to say.
std::string SubmitLineText(const SubmitLine& line, bool& bad);
void DrawSubmitLine(const SubmitLine& line, float clock);
