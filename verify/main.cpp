// lumivex-verify: plays a replay file again without window, audio or network, as fast as the
// CPU allows, and checks it against what the file claims.
//
//   lumivex-verify FILE
//
// Prints one key=value line each (replay/replay_check.h: result, detail, score, level, hash,
// seconds, ...). Exit status: 0 the run makes what it claims, 1 it diverged (detail says where),
// 2 the file is bad, of another version or of a kind that cannot be re-played, 3 usage or an
// unreadable file.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "core/version.h"
#include "replay/replay_check.h"
#include "replay/replay_codec.h"
#include "replay/replay_match.h"

namespace {

// Larger than any replay the bounds of replay.h allow after packing.
constexpr std::streamsize kMaxFileBytes = 64 << 20;

int Report(const char* result, const std::string& detail, const Replay& replay, const ReplayRun& run, int status) {
    const std::string text = FormatReplayReport(result, detail, replay, run);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: lumivex-verify FILE\n");
        return 3;
    }
    std::ifstream file(argv[1], std::ios::binary);
    std::string bytes;
    if (file) {
        bytes.resize(kMaxFileBytes + 1);
        file.read(bytes.data(), kMaxFileBytes + 1);
        bytes.resize(static_cast<size_t>(file.gcount()));
    }
    if (!file && !file.eof()) {
        std::fprintf(stderr, "lumivex-verify: cannot read %s\n", argv[1]);
        return 3;
    }
    Replay replay;
    const ReplayRun none;
    std::string detail;
    if (bytes.size() > static_cast<size_t>(kMaxFileBytes)) return Report("badfile", "file too large", replay, none, 2);
    const ReplayError error = DecodeReplay(bytes, replay, &detail);
    if (error != ReplayError::None)
        return Report("badfile", std::string(DescribeReplayError(error)) + ": " + detail, Replay{}, none, 2);
    if (replay.version != kVersion)
        return Report("version", "recorded by " + replay.version + ", this is " + kVersion, replay, none, 2);
    if (const char* reason = ReplayNotReplayable(replay)) return Report("unsupported", reason, replay, none, 2);
    const ReplayRun run = RunReplay(replay);
    const ReplayCheck check = CheckReplayRun(replay, run);
    return check.same ? Report("verified", "", replay, run, 0) : Report("diverged", check.detail, replay, run, 1);
}
