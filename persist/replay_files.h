// Replay files kept in the data folder's "replays" folder: the last few matches and the run
// behind each high-score entry, within a cap on the folder's size. Names say what a file is:
//   recent-<stamp>.lvxr                 a finished match (stamp: milliseconds since 1970)
//   best-<table>-<score>-<stamp>.lvxr   the run of an entry of the "solo" or "coop" table
// Every function takes the folder, so tests can hand it any; files of other names, files that
// are not regular (links, folders, devices) and files past kReplayFileCap are left alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

inline constexpr size_t kRecentReplays = 5;
inline constexpr uintmax_t kReplayFileCap = 4u << 20;
inline constexpr uintmax_t kReplayFolderCap = 32u << 20;

// The data folder's "replays" folder, created when missing; empty when it cannot be made.
std::string ReplayFolder();

// Saves a finished match atomically, then keeps the newest kRecentReplays and the folder's cap.
// False when the bytes could not be written (the folder is unchanged).
bool SaveRecentReplay(const std::string& folder, const std::string& bytes, int64_t stamp);

// Saves the run of a new entry of `table` atomically, drops the runs of entries no longer in
// `scores` (the table after the entry went in, best first) and keeps the folder's cap.
bool SaveScoreReplay(const std::string& folder, const std::string& table, int32_t score, const std::string& bytes,
                     int64_t stamp, const std::vector<int32_t>& scores);

// The run behind the entry `score` of `table` (the newest when two entries share a score), or
// an empty path.
std::string FindScoreReplay(const std::string& folder, const std::string& table, int32_t score);

// The newest recent replays first, full paths.
std::vector<std::string> RecentReplays(const std::string& folder);

// A replay file's bytes; nothing when it is missing, not a regular file or past kReplayFileCap.
std::optional<std::string> ReadReplayFile(const std::string& path);
