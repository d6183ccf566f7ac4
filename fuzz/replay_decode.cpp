// Feeds arbitrary bytes to the replay reader: replay files come from disk, from other players
// and from the leaderboard's submissions, so no input may crash it or make it take unbounded
// memory, and whatever it accepts must write back to a file that reads the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "replay/replay_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Replay replay;
    std::string detail;
    const ReplayError error = DecodeReplay(std::string_view(reinterpret_cast<const char*>(data), size), replay, &detail);
    if (error != ReplayError::None) {
        if (detail.empty()) std::abort();
        return 0;
    }
    if (replay.frames.size() > kReplayMaxFrames || replay.marks.size() > kReplayMaxMarks) std::abort();
    for (const ReplayFrame& frame : replay.frames) {
        if (!(frame.dt >= 0 && frame.dt <= kReplayMaxFrameTime)) std::abort();
    }
    Replay again;
    if (DecodeReplay(EncodeReplay(replay), again) != ReplayError::None || !(again == replay)) std::abort();
    return 0;
}
