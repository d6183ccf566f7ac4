// A recorded match: what it was started with and, per frame, the real frame time and both
// players' inputs exactly as the match consumed them. Everything else (world time after
// hit-stop and slow motion, every random draw) is recomputed from these by re-running the match.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/modes.h"

// The frame clamp of the game: no frame advances the match by more than this.
inline constexpr float kReplayMaxFrameTime = 1.0f / 15.0f;
// Bounds that keep a hostile file from asking for unbounded memory: about 4.8 hours at
// 60 frames per second, names as long as the lobby takes, one mark per level.
inline constexpr uint32_t kReplayMaxFrames = 1u << 20;
inline constexpr size_t kReplayMaxNameBytes = 32;
inline constexpr size_t kReplayMaxTextBytes = 40;  // version and build id
inline constexpr uint32_t kReplayMaxMarks = 1u << 16;
inline constexpr int32_t kReplayMaxStage = 1000000;

// One ship's input of one frame (the fields of PlayerInput).
struct ReplayInput {
    float moveX = 0, moveY = 0;  // length at most 1
    float aimX = 0, aimY = 0;    // unit length, or zero when not aiming
    bool fire = false;
    bool bomb = false;
    bool mouseAim = false;

    bool operator==(const ReplayInput&) const = default;
};

struct ReplayFrame {
    float dt = 0;  // real frame time after the clamp, seconds
    ReplayInput inputs[2];

    bool operator==(const ReplayFrame&) const = default;
};

// The match's state hash when it reached `level`, before the step of frame `frame`.
struct ReplayMark {
    int32_t level = 1;
    uint32_t frame = 0;
    uint64_t hash = 0;

    bool operator==(const ReplayMark&) const = default;
};

// What the recording program says the run came to.
struct ReplayResult {
    int32_t scores[2] = {};
    int32_t level = 1;
    uint64_t hash = 0;  // state hash after the last frame

    bool operator==(const ReplayResult&) const = default;
};

struct Replay {
    std::string version;  // kVersion of the recording build
    std::string buildId;  // kBuildId of the recording build
    GameMode mode = GameMode::Solo;
    bool god = false;         // a god-mode run: watchable, never a score
    bool onlineHost = false;  // recorded by the host of an online match
    int32_t startStage = 1;
    uint64_t seed = 0;  // the match seed
    std::string names[2];
    std::vector<ReplayFrame> frames;
    std::vector<ReplayMark> marks;  // ascending levels, non-decreasing frames
    ReplayResult result;

    bool operator==(const Replay&) const = default;
};

// Seconds of play: the sum of the frame times.
double ReplaySeconds(const Replay& replay);
