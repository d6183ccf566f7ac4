/*
 * Plays a replay back through the game. StartPlaybackFile reads, decodes and checks a file, then
 * hands the Replay to StartPlayback, which resets the playback state and starts the match from the
 * replay's config and seed. Each display frame, PlaybackFrame turns real time scaled by the chosen
 * speed into owed seconds. It steps recorded frames through Game::WatchFrame while a full recorded
 * dt is owed, and ends the game once the frames run out or the match is over.
 */
#include "game/replay_playback.h"

#include <algorithm>
#include <cctype>

#include "game/game.h"
#include "persist/replay_files.h"
#include "replay/replay_check.h"
#include "replay/replay_codec.h"
#include "replay/replay_match.h"

namespace {

// One recorded frame with its presentation.
void StepRecorded(Game& game) {
    // Callers check Finished first, because frames is indexed without a bounds check.
    ReplayPlayback& playback = game.playback;
    PlayerInput inputs[2];
    ReplayInputs(playback.replay.frames[playback.frame], inputs);
    game.WatchFrame(playback.replay.frames[playback.frame].dt, inputs);
    ++playback.frame;
}

// The menu's message page shows upper case.
std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

bool Finished(const Game& game) {
    return game.playback.frame >= game.playback.replay.frames.size() || game.match.over;
}

}  // namespace

bool StartPlaybackFile(Game& game, const std::string& path, std::string& error) {
    const std::optional<std::string> bytes = ReadReplayFile(path);
    if (!bytes) {
        error = "CANNOT READ THE FILE";
        return false;
    }
    Replay replay;
    const ReplayError problem = DecodeReplay(*bytes, replay);
    if (problem != ReplayError::None) {
        error = Upper(DescribeReplayError(problem));
        return false;
    }
    if (const char* reason = ReplayNotReplayable(replay)) {
        error = Upper(reason);
        return false;
    }
    StartPlayback(game, std::move(replay));
    return true;
}

void StartPlayback(Game& game, Replay replay) {
    ReplayPlayback& playback = game.playback;
    playback = ReplayPlayback{};
    playback.replay = std::move(replay);
    playback.active = true;
    game.StartMatchFrom(ReplayMatchConfig(playback.replay), playback.replay.seed);
}

void PlaybackFrame(Game& game, float dt, const MenuKeys& keys) {
    ReplayPlayback& playback = game.playback;
    // Pause and confirm both toggle, so pressing both in the same frame toggles once.
    if (keys.pause || keys.confirm) playback.paused = !playback.paused;
    const KeyboardKey speedKeys[4] = {KEY_ONE, KEY_TWO, KEY_THREE, KEY_FOUR};
    for (int i = 0; i < 4; ++i) {
        // Keys 1 to 4 give speeds 1, 2, 4 and 8 by shifting; the last one pressed in the loop
        // wins.
        if (IsKeyPressed(speedKeys[i])) playback.speed = 1 << i;
    }
    if (IsKeyPressed(KEY_N)) {
        // Straight on to the next level (or the end), then watch from there.
        const int32_t level = game.match.world.level;
        while (!Finished(game) && game.match.world.level == level) StepRecorded(game);
        // The skip runs even while paused. The owed time is dropped so that no catch-up burst
        // follows.
        playback.owed = 0;
    }
    if (playback.paused) return;
    playback.owed += dt * static_cast<float>(playback.speed);
    // At 8x with a real dt of 1/60 and recorded frames of 1/60, eight frames are due. Anything
    // beyond 64 steps, and any partial frame, stays owed for the next display frame.
    for (int steps = 0; steps < kMaxPlaybackStepsPerFrame && !Finished(game); ++steps) {
        const float next = playback.replay.frames[playback.frame].dt;
        if (playback.owed < next) break;
        playback.owed -= next;
        StepRecorded(game);
    }
    // The game is ended only from the Playing screen, so an ended game is not ended again.
    if (Finished(game) && game.screen == Screen::Playing) game.EndGame();
}
