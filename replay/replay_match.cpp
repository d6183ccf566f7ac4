/*
 * Records a match into a Replay and plays one back headless. BeginReplay resets the replay and
 * marks the first level, RecordReplayFrame follows each StepMatchFrame, and FinishReplay stores
 * the claimed result. RunReplay restarts the match from the stored config and seed, steps the same
 * frames, and builds marks and a result the same way, so the two can be compared.
 */
#include "replay/replay_match.h"

#include "core/version.h"
#include "match/match_hash.h"

namespace {

// An hour at 60 frames per second: longer matches grow the array once an hour.
constexpr size_t kReservedFrames = 60 * 60 * 60;

// Aggregate order follows ReplayInput's members: move x, move y, aim x, aim y, fire, bomb,
// mouseAim; ReplayInputs copies them back in the same pairing.
ReplayInput FromPlayerInput(const PlayerInput& in) {
    return {in.move.x, in.move.y, in.aim.x, in.aim.y, in.fire, in.bomb, in.mouseAim};
}

// The frame number is the count of frames recorded so far, so the opening mark gets 0.
void MarkLevel(Replay& replay, const Match& match) {
    replay.marks.push_back({match.world.level, static_cast<uint32_t>(replay.frames.size()), MatchHash(match)});
}

}  // namespace

MatchConfig ReplayMatchConfig(const Replay& replay) {
    MatchConfig config;
    config.mode = replay.mode;
    config.startStage = replay.startStage;
    config.godMode = replay.god;
    config.names[0] = replay.names[0];
    config.names[1] = replay.names[1];
    return config;
}

void BeginReplay(Replay& replay, const Match& match, uint64_t seed) {
    // Clearing first drops any earlier recording and leaves exactly one mark, which
    // RecordReplayFrame's marks.back() relies on.
    replay = Replay{};
    replay.version = kVersion;
    replay.buildId = kBuildId;
    replay.mode = match.config.mode;
    replay.god = match.config.godMode;
    replay.onlineHost = match.config.role == NetRole::Host;
    replay.startStage = match.config.startStage;
    replay.seed = seed;
    replay.names[0] = match.config.names[0];
    replay.names[1] = match.config.names[1];
    replay.frames.reserve(kReservedFrames);
    MarkLevel(replay, match);
}

void RecordReplayFrame(Replay& replay, const Match& match, float dt, const PlayerInput inputs[2]) {
    // The frame is pushed before the level check, so a level that starts during the 120th frame is
    // marked 120, just as RunReplay marks it after ++run.frames.
    replay.frames.push_back({dt, {FromPlayerInput(inputs[0]), FromPlayerInput(inputs[1])}});
    if (match.world.level != replay.marks.back().level) MarkLevel(replay, match);
}

void FinishReplay(Replay& replay, const Match& match) {
    replay.result.scores[0] = match.world.players[0].score;
    replay.result.scores[1] = match.world.players[1].score;
    replay.result.level = match.world.level;
    replay.result.hash = MatchHash(match);
}

void ReplayInputs(const ReplayFrame& frame, PlayerInput inputs[2]) {
    for (int p = 0; p < 2; ++p) {
        const ReplayInput& in = frame.inputs[p];
        inputs[p].move = {in.moveX, in.moveY};
        inputs[p].aim = {in.aimX, in.aimY};
        inputs[p].fire = in.fire;
        inputs[p].bomb = in.bomb;
        inputs[p].mouseAim = in.mouseAim;
    }
}

void StartReplayMatch(Match& match, const Replay& replay) { StartMatch(match, ReplayMatchConfig(replay), replay.seed); }

ReplayRun RunReplay(const Replay& replay) {
    Match match;
    StartReplayMatch(match, replay);
    ReplayRun run;
    run.marks.push_back({match.world.level, 0, MatchHash(match)});
    for (const ReplayFrame& frame : replay.frames) {
        // Frames past the end of the match are not stepped, so run.frames can be less than
        // replay.frames.size().
        if (match.over) break;
        PlayerInput inputs[2];
        ReplayInputs(frame, inputs);
        StepMatchFrame(match, frame.dt, inputs);
        ++run.frames;
        run.seconds += frame.dt;
        if (match.world.level != run.marks.back().level)
            run.marks.push_back({match.world.level, run.frames, MatchHash(match)});
    }
    run.ended = match.over;
    run.result.scores[0] = match.world.players[0].score;
    run.result.scores[1] = match.world.players[1].score;
    run.result.level = match.world.level;
    run.result.hash = MatchHash(match);
    return run;
}
