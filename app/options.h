// Command-line options: filled once by main, kept by the App (App::Init), whose Game takes its share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/modes.h"
#include "persist/effects_quality_setting.h"
#include "world/level.h"

struct GameOptions {
    bool autotest = false;             // automated run: autopilot, statistics, screenshots
    bool screenshots = true;           // whether an automated run writes screenshots
    bool flashCheck = false;           // automated run: count the flashes of every frame shown
    GameMode mode = GameMode::Solo;    // mode an automated run starts by itself
    int32_t stage = 1;                 // level every game starts at, 1 to kMaxStage
    bool god = false;                  // players cannot be hit
    float seconds = 13.0f;             // length of an automated run: finite, not negative
    std::string shotPrefix = "autotest";  // path prefix of the statistics file and screenshots
    std::string lobbyUrl;              // overrides the lobby endpoint when not empty
    std::string host;                  // automated run: host at start ("versus" or co-op)
    std::string join;                  // automated run: join this code at start ("list" opens the list)
    std::string name;                  // overrides the player name when not empty
    std::optional<EffectsQuality> quality;  // overrides the stored effects quality for this run
    bool printVersion = false;         // print the version line and end, without a window
    std::string recordPath;            // automated run: write the first match's replay here
    std::optional<uint64_t> seed;      // automated run: the first match's seed (a leaderboard ticket's)
    std::string replayPath;            // play this replay file back instead of the title menu
    float frameStep = 0.0f;            // automated run: game seconds per frame; 0 follows the real frame time
};

// Reads argv[1..argc-1]. Never prints and never fails: unknown arguments are
// skipped, a value option given as the last argument is ignored. "--version" only sets
// printVersion; main prints.
GameOptions ParseCommandLine(int argc, const char* const* argv);
