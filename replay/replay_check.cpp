/*
 * Compares a re-simulated run with what its replay claims and formats the verifier's report.
 * CheckReplayRun tests the level marks, then the frame count, the mark count and the final result,
 * and returns the first difference as a short detail. FormatReplayReport turns that outcome, the
 * replay's header and the run's result into key=value lines, using ReplayTableScore and the local
 * helpers to keep each value on its own line.
 */
#include "replay/replay_check.h"

#include <cinttypes>
#include <cstdio>

namespace {

// Names used in the report; a value outside the three modes falls back to "solo".
const char* ModeName(GameMode mode) {
    switch (mode) {
        case GameMode::Solo: return "solo";
        case GameMode::Coop: return "coop";
        case GameMode::Versus: return "versus";
    }
    return "solo";
}

// Sixteen lowercase hex digits, zero-padded; 17 bytes leave room for the terminator.
std::string Hex(uint64_t v) {
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, v);
    return text;
}

// The report is one line per key: a value never carries a line end.
std::string OneLine(std::string text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return text;
}

}  // namespace

const char* ReplayNotReplayable(const Replay& replay) {
    return replay.onlineHost ? "an online match: the guest's ship is not in the replay" : nullptr;
}

ReplayCheck CheckReplayRun(const Replay& replay, const ReplayRun& run) {
    // Only the marks both sides have are compared pairwise; a run with fewer or more marks passes
    // this loop and is caught by the count test below, after the frame test.
    const size_t common = std::min(replay.marks.size(), run.marks.size());
    for (size_t i = 0; i < common; ++i) {
        const ReplayMark& want = replay.marks[i];
        const ReplayMark& got = run.marks[i];
        if (want.level != got.level || want.frame != got.frame || want.hash != got.hash) {
            return {false, "level " + std::to_string(want.level) + " at frame " + std::to_string(want.frame) +
                               " (the run reached level " + std::to_string(got.level) + " at frame " +
                               std::to_string(got.frame) + ")"};
        }
    }
    if (run.frames != replay.frames.size()) {
        return {false, "the match ended at frame " + std::to_string(run.frames) + " of " +
                           std::to_string(replay.frames.size())};
    }
    if (replay.marks.size() != run.marks.size()) {
        return {false, "levels reached: " + std::to_string(run.marks.size()) + " of " +
                           std::to_string(replay.marks.size()) + " claimed"};
    }
    const ReplayResult& want = replay.result;
    const ReplayResult& got = run.result;
    if (want.scores[0] != got.scores[0] || want.scores[1] != got.scores[1]) return {false, "final score"};
    if (want.level != got.level) return {false, "final level"};
    if (want.hash != got.hash) return {false, "final state"};
    return {true, ""};
}

int64_t ReplayTableScore(const Replay& replay, const ReplayResult& result) {
    // Added in 64 bits so two large int32 scores cannot overflow.
    if (replay.mode == GameMode::Coop) return int64_t{result.scores[0]} + result.scores[1];
    return result.scores[0];
}

std::string FormatReplayReport(const std::string& result, const std::string& detail, const Replay& replay,
                               const ReplayRun& run) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f", run.seconds);
    std::string text = "result=" + result + "\n";
    text += "detail=" + OneLine(detail) + "\n";
    text += "version=" + OneLine(replay.version) + "\n";
    text += "build=" + OneLine(replay.buildId) + "\n";
    text += std::string("mode=") + ModeName(replay.mode) + "\n";
    text += "seed=" + Hex(replay.seed) + "\n";
    // Scores, level and hash come from the run, not the replay's claim; frames below is the
    // replay's count, which may differ from run.frames.
    text += "score=" + std::to_string(ReplayTableScore(replay, run.result)) + "\n";
    text += "score1=" + std::to_string(run.result.scores[0]) + "\n";
    text += "score2=" + std::to_string(run.result.scores[1]) + "\n";
    text += "level=" + std::to_string(run.result.level) + "\n";
    text += "hash=" + Hex(run.result.hash) + "\n";
    text += std::string("seconds=") + seconds + "\n";
    text += "frames=" + std::to_string(replay.frames.size()) + "\n";
    text += std::string("ended=") + (run.ended ? "1" : "0") + "\n";
    text += std::string("god=") + (replay.god ? "1" : "0") + "\n";
    return text;
}
