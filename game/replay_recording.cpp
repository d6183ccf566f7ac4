/*
 * Records matches into game.replay and writes them out. BeginRecording first flushes any recording
 * still open, then records only when this machine is not an online guest. RecordFrame appends one
 * frame per match frame while recording. SaveRecording closes, encodes and stores the run,
 * clearing game.recording so that a second call does nothing.
 */
#include "game/replay_recording.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "game/game.h"
#include "game/leaderboard_runs.h"
#include "persist/atomic_file.h"
#include "persist/highscores.h"
#include "persist/replay_files.h"
#include "replay/replay_codec.h"
#include "replay/replay_match.h"

void BeginRecording(Game& game, uint64_t matchSeed) {
    SaveRecording(game, nullptr, false);  // a match restarted before its end
    game.recording = game.netRole != NetRole::Guest;
    if (game.recording) BeginReplay(game.replay, game.match, matchSeed);
}

void RecordFrame(Game& game, float dt, const PlayerInput inputs[2]) {
    if (game.recording) RecordReplayFrame(game.replay, game.match, dt, inputs);
}

void SaveRecording(Game& game, const HighScores* tables, bool wait) {
    if (!game.recording) return;
    game.recording = false;
    FinishReplay(game.replay, game.match);
    std::string bytes = EncodeReplay(game.replay);
    KeepRunReplay(game, bytes);  // for the end screen's SUBMIT
    // Frames and marks are cleared once encoded, because the bytes already hold them.
    game.replay.frames.clear();
    game.replay.marks.clear();
    const int64_t stamp =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // The run behind a new entry of a high-score table.
    std::string table;
    std::vector<int32_t> scores;
    const int32_t total = game.TotalScore();
    // A score replay is kept only when tables are given, the mode is solo or co-op, this machine
    // is not a guest, and the total appears in that mode's table; otherwise the table name stays
    // empty.
    if (tables && game.mode != GameMode::Versus && game.netRole != NetRole::Guest) {
        table = game.mode == GameMode::Solo ? "solo" : "coop";
        scores = game.mode == GameMode::Solo ? tables->solo : tables->coop;
        if (std::find(scores.begin(), scores.end(), total) == scores.end()) table.clear();
    }
    const bool autotest = game.run.automated;
    // An automated run writes only its first recording: recordWritten empties the path for every
    // later save, and an empty path writes nothing.
    const std::string path = game.recordWritten ? std::string() : game.run.recordPath;
    if (autotest) game.recordWritten = true;
    // The lambda captures copies of everything it writes, and no reference to game, so a detached
    // thread can outlive this call.
    auto write = [bytes = std::move(bytes), table, scores, total, autotest, path, stamp] {
        if (autotest) {
            if (!path.empty()) WriteFileAtomic(path, bytes);
            return;
        }
        const std::string folder = ReplayFolder();
        SaveRecentReplay(folder, bytes, stamp);
        if (!table.empty()) SaveScoreReplay(folder, table, total, bytes, stamp, scores);
    };
    if (wait) {
        write();
    } else {
        std::thread(std::move(write)).detach();
    }
}
