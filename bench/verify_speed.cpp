// Headless verification speed: records the scripted match of the match tests (a few minutes of
// play over several levels), then re-plays it as lumivex-verify does, repeatedly. Prints the
// median time per replay, replays per second and the speed against real time.
// Usage: bench_verify_speed [repeats=15]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "replay/replay_codec.h"
#include "replay/replay_match.h"
#include "tests/match/scripted_match.h"

int main(int argc, char** argv) {
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    MatchConfig config = scripted::Config();
    config.godMode = false;
    Match match;
    StartMatch(match, config, scripted::kSeed);
    Replay replay;
    BeginReplay(replay, match, scripted::kSeed);
    for (int i = 0; i < 60 * 900 && !match.over; ++i) {
        const PlayerInput inputs[2] = {scripted::Script(match.world, i), PlayerInput{}};
        const float dt = 1.0f / 60 + 0.002f * std::sin(static_cast<float>(i) * 0.37f);
        StepMatchFrame(match, dt, inputs);
        RecordReplayFrame(replay, match, dt, inputs);
    }
    FinishReplay(replay, match);
    const std::string bytes = EncodeReplay(replay);
    const double played = ReplaySeconds(replay);

    std::vector<double> seconds;
    for (int r = 0; r < repeats; ++r) {
        const auto started = std::chrono::steady_clock::now();
        Replay decoded;
        DecodeReplay(bytes, decoded);
        const ReplayCheck check = CheckReplayRun(decoded, RunReplay(decoded));
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        if (!check.same) {
            std::printf("verify: the recorded run diverged: %s\n", check.detail.c_str());
            return 1;
        }
    }
    std::sort(seconds.begin(), seconds.end());
    const double median = seconds[seconds.size() / 2];
    std::printf("verify replay: %.0f s of play, %zu frames, %zu levels, %zu bytes (%.1f KB per minute)\n", played,
                replay.frames.size(), replay.marks.size(), bytes.size(), bytes.size() / 1000.0 / (played / 60));
    std::printf("verify median=%.1fms replays_per_second=%.1f speed=%.0fx real time\n", median * 1000, 1 / median,
                played / median);
    return 0;
}
