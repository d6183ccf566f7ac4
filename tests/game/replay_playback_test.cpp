// Watching a replay file: a run recorded offline starts playing; a file that does not read, and an
// online host's run (whose guest ship the file does not hold, so it would play as another run),
// are refused with a reason for the player and nothing starts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "game/game.h"
#include "game/replay_playback.h"
#include "persist/replay_files.h"
#include "replay/replay_codec.h"

namespace {

std::string WriteTemp(const std::string& name, const std::string& bytes) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
}

TEST(ReplayPlaybackFile, StartsOfflineRunsAndRefusesOthersWithAReason) {
    const std::optional<std::string> recorded =
        ReadReplayFile(LUMIVEX_SOURCE_DIR "/tests/fixtures/replays/solo_boss.lvxr");
    ASSERT_TRUE(recorded);
    Replay online;
    ASSERT_EQ(DecodeReplay(*recorded, online), ReplayError::None);
    online.onlineHost = true;

    const std::string tag = std::to_string(::testing::UnitTest::GetInstance()->random_seed());
    struct Case {
        const char* name;
        std::string path;
        bool starts;
        std::string error;
    } cases[] = {
        {"an offline run", WriteTemp("lvx_offline_" + tag + ".lvxr", *recorded), true, ""},
        {"an online host's run", WriteTemp("lvx_online_" + tag + ".lvxr", EncodeReplay(online)), false,
         "AN ONLINE MATCH: THE GUEST'S SHIP IS NOT IN THE REPLAY"},
        {"a truncated file", WriteTemp("lvx_short_" + tag + ".lvxr", recorded->substr(0, recorded->size() / 2)),
         false, "TRUNCATED FILE"},
        {"no file", "/nonexistent/run.lvxr", false, "CANNOT READ THE FILE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto game = std::make_unique<Game>();
        game->run.automated = true;
        std::string error;
        EXPECT_EQ(StartPlaybackFile(*game, c.path, error), c.starts);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(game->playback.active, c.starts);
        if (c.starts) {
            EXPECT_EQ(game->screen, Screen::Playing);
        }
        if (c.path.rfind("/nonexistent", 0) != 0) std::filesystem::remove(c.path);
    }
}

}  // namespace
