// The replays folder: how many runs stay, which go first past the size cap, and that files the
// game did not write (other names, links, folders, oversized files) are never read or removed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "persist/replay_files.h"

namespace fs = std::filesystem;

namespace {

// Fixture giving each test an empty folder under the system temporary directory, named by process
// id so concurrent test processes never share one; SetUp removes leftovers of an earlier run with
// the same id before creating it.
class ReplayFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("lumivex-replays-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Lists every entry (files, folders and links alike) sorted, so expectations compare as plain
    // vectors whatever order the directory yields.
    std::vector<std::string> names() {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder)) found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }
    std::string dir() const { return folder.string(); }

    fs::path folder;
};

TEST_F(ReplayFolderTest, KeepsTheNewestMatchesAndLeavesStrangersAlone) {
    std::ofstream(folder / "notes.txt") << "mine";
    std::ofstream(folder / "recent-abc.lvxr") << "not a stamp";
    fs::create_directory(folder / "recent-1.lvxr");
    fs::create_symlink("/etc/hostname", folder / "recent-2.lvxr");
    // Seven saves, stamps 100 to 106: only the five newest may stay, so 100 and 101 must go while
    // the strangers created above survive.
    for (int64_t stamp = 100; stamp < 107; ++stamp) ASSERT_TRUE(SaveRecentReplay(dir(), "run " + std::to_string(stamp), stamp));
    // Byte-wise order: '.' sorts before digits, so recent-1.lvxr precedes recent-102.lvxr, and
    // recent-2.lvxr follows recent-106.lvxr.
    const std::vector<std::string> want = {"notes.txt",          "recent-1.lvxr",      "recent-102.lvxr", "recent-103.lvxr",
                                           "recent-104.lvxr",    "recent-105.lvxr",    "recent-106.lvxr", "recent-2.lvxr",
                                           "recent-abc.lvxr"};
    EXPECT_EQ(names(), want);
    std::vector<std::string> recent = RecentReplays(dir());
    ASSERT_EQ(recent.size(), kRecentReplays);
    EXPECT_EQ(ReadReplayFile(recent[0]), "run 106") << "newest first";
    EXPECT_FALSE(ReadReplayFile((folder / "recent-1.lvxr").string())) << "a folder";
    EXPECT_FALSE(ReadReplayFile((folder / "missing.lvxr").string()));
    // The save reports failure when the target folder does not exist.
    EXPECT_FALSE(SaveRecentReplay((folder / "no" / "such").string(), "x", 1));
}

// Files are named best-<mode>-<score>-<stamp>.lvxr; each save passes that mode's current table,
// and files whose score has left it are removed.
TEST_F(ReplayFolderTest, EachHighScoreEntryKeepsItsRun) {
    ASSERT_TRUE(SaveScoreReplay(dir(), "solo", 500, "five hundred", 1, {500}));
    ASSERT_TRUE(SaveScoreReplay(dir(), "solo", 300, "three hundred", 2, {500, 300}));
    ASSERT_TRUE(SaveScoreReplay(dir(), "coop", 300, "co-op", 3, {300}));
    ASSERT_TRUE(SaveScoreReplay(dir(), "solo", 300, "three hundred again", 4, {500, 300, 300}));
    // Two solo 300 files exist, stamps 2 and 4; the lookup must return stamp 4.
    EXPECT_EQ(ReadReplayFile(FindScoreReplay(dir(), "solo", 300)), "three hundred again") << "the newest of a score";
    // Two better runs push both 300s out of a table of three.
    ASSERT_TRUE(SaveScoreReplay(dir(), "solo", 900, "nine hundred", 5, {900, 500, 300}));
    // Table now {900, 800, 500}: both solo 300 files go, while the coop 300 stays because only the
    // coop table holds it.
    ASSERT_TRUE(SaveScoreReplay(dir(), "solo", 800, "eight hundred", 6, {900, 800, 500}));
    const std::vector<std::string> want = {"best-coop-300-3.lvxr", "best-solo-500-1.lvxr", "best-solo-800-6.lvxr",
                                           "best-solo-900-5.lvxr"};
    EXPECT_EQ(names(), want);
    EXPECT_EQ(FindScoreReplay(dir(), "solo", 300), "");
    EXPECT_EQ(ReadReplayFile(FindScoreReplay(dir(), "coop", 300)), "co-op");
}

TEST_F(ReplayFolderTest, PastTheCapOldMatchesGoFirstThenTheLowestScores) {
    const std::string big(kReplayFileCap, 'r');
    // kReplayFileCap plus 20 bytes, over the per-file cap, so the code must treat it as not its
    // own: never counted, never removed.
    std::ofstream(folder / "recent-1.lvxr") << big << "too large to be ours";
    for (int32_t score = 1; score <= 5; ++score) ASSERT_TRUE(SaveScoreReplay(dir(), "solo", score * 100, big, score, {500, 400, 300, 200, 100}));
    // Ten files of kReplayFileCap bytes each, two over the folder cap: the two oldest recent
    // matches, stamps 10 and 11, must go before any score replay.
    for (int64_t stamp = 10; stamp < 15; ++stamp) ASSERT_TRUE(SaveRecentReplay(dir(), big, stamp));
    // Ten files of the largest size: two over the cap of eight.
    uintmax_t total = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        // The stranger is left out since the folder cap applies only to files the game wrote.
        if (entry.path().filename() != "recent-1.lvxr") total += entry.file_size();
    }
    EXPECT_LE(total, kReplayFolderCap);
    EXPECT_TRUE(fs::exists(folder / "recent-1.lvxr")) << "not ours: oversized";
    EXPECT_FALSE(fs::exists(folder / "recent-10.lvxr"));
    EXPECT_FALSE(fs::exists(folder / "recent-11.lvxr"));
    EXPECT_TRUE(fs::exists(folder / "recent-14.lvxr"));
    EXPECT_NE(FindScoreReplay(dir(), "solo", 100), "") << "high-score runs outlast old matches";
    // One byte past kReplayFileCap is refused outright.
    EXPECT_FALSE(SaveRecentReplay(dir(), big + "x", 20)) << "a replay past the file cap is not written";
}

}  // namespace
