// Settings and high-score files: parsing, the data folder, round trips and the
// crash-safe replacement of a file.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "app/options.h"
#include "app/startup.h"
#include "game/game.h"
#include "persist/preferences.h"
#include "game/saved_data.h"
#include "persist/atomic_file.h"
#include "persist/data_file.h"
#include "persist/data_path.h"
#include "persist/game_settings.h"
#include "persist/highscores.h"
#include "persist/settings.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFile(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// Sets an environment variable for the lifetime of the object (unset when value is null).
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        hadOld_ = old != nullptr;
        if (old) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (hadOld_)
            setenv(name_.c_str(), old_.c_str(), 1);
        else
            unsetenv(name_.c_str());
    }

private:
    std::string name_, old_;
    bool hadOld_ = false;
};

// A fresh data root per test: XDG_DATA_HOME points into a temporary folder.
class DataFolder : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/lumivex_persist_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        xdg = std::make_unique<ScopedEnv>("XDG_DATA_HOME", root.c_str());
    }
    void TearDown() override {
        xdg.reset();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path folder() const { return root / "Lumivex"; }

    fs::path root;
    std::unique_ptr<ScopedEnv> xdg;
};

// The effects quality rides along in settings.txt; "auto" (the default) is not written,
// and a --quality run does not change what is stored.
TEST_F(DataFolder, EffectsQualityStoredWhenNotAuto) {
    Game game;
    Preferences gamePrefs;
    game.profile.storedName = "ADA";
    SaveSettings(game, gamePrefs);
    EXPECT_EQ(ReadFile(folder() / "settings.txt"), "name=ADA\n");
    gamePrefs.quality = EffectsQuality::Reduced;
    gamePrefs.runQuality = EffectsQuality::Full;
    SaveSettings(game, gamePrefs);
    EXPECT_EQ(ReadFile(folder() / "settings.txt"), "name=ADA\nquality=reduced\n");
    Game loaded;
    Preferences loadedPrefs;
    LoadSettings(loaded, loadedPrefs);
    EXPECT_EQ(loadedPrefs.quality, EffectsQuality::Reduced);
}

}  // namespace

TEST(SanitizeName, Table) {
    struct Case {
        const char* in;
        const char* want;
    } cases[] = {
        {"  john doe!", "JOHN DOE"},
        {"abcdefghijklmnop", "ABCDEFGHIJKL"},
        {"--", ""},
        {"", ""},
        {"a  b", "A  B"},                    // inner runs of spaces stay
        {"bob  ", "BOB"},                    // trailing spaces go
        {"abcdefghijk   z", "ABCDEFGHIJK"},  // cut at 12 kept characters, then trailing space removed
        {"r2-d2", "R2D2"},
        {"\xc3\xa9lan", "LAN"},  // bytes outside ASCII are dropped
        {"Player", "PLAYER"},
    };
    for (const Case& c : cases) EXPECT_EQ(SanitizeName(c.in), c.want) << "input: " << c.in;
}

TEST(ParseSettings, Table) {
    struct Case {
        const char* text;
        const char* wantName;
        const char* wantUrl;
    } cases[] = {
        {"name=Ada\n", "ADA", "old"},
        {"name=Ada\r\nlobby=http://127.0.0.1:8080/api.php\r\n", "ADA", "http://127.0.0.1:8080/api.php"},
        {"name=\n", "", "old"},                         // empty name is applied too
        {"lobby=\n", "KEEP", "old"},                    // empty lobby keeps the endpoint
        {"name=a\nname=b\n", "B", "old"},               // a later line wins
        {"junk\ncolour=red\nname=x=y\n", "XY", "old"},  // value is everything after the first "="
        {"name=Ada", "ADA", "old"},                     // last line without LF
        {"", "KEEP", "old"},
    };
    for (const Case& c : cases) {
        std::string name = "KEEP", url = "old";
        ParseSettings(c.text, name, url);
        EXPECT_EQ(name, c.wantName) << c.text;
        EXPECT_EQ(url, c.wantUrl) << c.text;
    }
}

TEST(FormatSettings, LobbyOnlyWhenNotDefault) {
    EXPECT_EQ(FormatSettings("ADA", kDefaultLobbyUrl), "name=ADA\n");
    EXPECT_EQ(FormatSettings("ADA", "http://x/api.php"), "name=ADA\nlobby=http://x/api.php\n");
}

TEST(ParseHighScores, Table) {
    struct Case {
        const char* text;
        std::vector<int32_t> want;
    } cases[] = {
        {"12500\n800\n", {12500, 800}},
        {"500 300 abc 200", {500, 300}},
        {"1\n2\n3\n4\n5\n6\n7\n", {7, 6, 5, 4, 3}},
        {"10\r\n30\r\n20\r\n", {30, 20, 10}},
        {"0\n-5\n40\n", {40}},
        {"99999999999\n", {INT32_MAX}},
        {"", {}},
        {"abc\n100\n", {}},
        {"  \t 7\n", {7}},
        {"8x9", {8}},
        {"-\n5", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseHighScores(c.text), c.want) << c.text;
}

TEST(FormatHighScores, OneLinePerEntry) {
    EXPECT_EQ(FormatHighScores({12500, 800}), "12500\n800\n");
    EXPECT_EQ(FormatHighScores({}), "");
}

TEST_F(DataFolder, DataPathCreatesTheFolder) {
    std::string p = DataPath("settings.txt");
    EXPECT_EQ(p, (folder() / "settings.txt").string());
    EXPECT_TRUE(fs::is_directory(folder()));
}

TEST_F(DataFolder, DataPathFallsBackToHomeThenApplicationDirectory) {
    {
        // A relative XDG_DATA_HOME is invalid and ignored.
        ScopedEnv rel("XDG_DATA_HOME", "relative/dir");
        ScopedEnv home("HOME", root.c_str());
        EXPECT_EQ(DataPath("a.txt"), (root / ".local/share/Lumivex/a.txt").string());
    }
    {
        // The folder cannot be created under a plain file.
        WriteFile(root / "blocker", "x");
        ScopedEnv blocked("XDG_DATA_HOME", (root / "blocker").c_str());
        EXPECT_EQ(DataPath("a.txt"), std::string(GetApplicationDirectory()) + "a.txt");
    }
}

TEST_F(DataFolder, SettingsRoundTrip) {
    Game game;
    Preferences gamePrefs;
    game.profile.storedName = "ADA LOVELACE";
    game.profile.storedLobbyUrl = "http://127.0.0.1:9/lumivex/lobby/api.php";
    SaveSettings(game, gamePrefs);
    EXPECT_EQ(ReadFile(folder() / "settings.txt"),
              "name=ADA LOVELACE\nlobby=http://127.0.0.1:9/lumivex/lobby/api.php\n");

    Game loaded;
    Preferences loadedPrefs;
    LoadSettings(loaded, loadedPrefs);
    EXPECT_EQ(loaded.profile.playerName, "ADA LOVELACE");
    EXPECT_EQ(loaded.profile.lobbyUrl, "http://127.0.0.1:9/lumivex/lobby/api.php");
}

TEST(ParseGameSettings, BadValuesKeepTheDefaults) {
    struct Case {
        const char* text;
        GameSettings want;
    } cases[] = {
        {"", GameSettings{}},
        {"music=0\nmusic_volume=30\neffects_volume=0\nshake=50\nflash=100\nfullscreen=1\nshow_fps=1\nnotice_seen=1\n",
         {false, 30, 0, 50, 100, true, true, true}},
        {"shake=0\r\nflash=0\r\n", {true, 100, 100, 0, 0, false, false, false}},
        {"music_volume= 70 \n", {true, 70, 100, 100, 100, false, false, false}},
        // Out of range, off the step, not a number, signed, empty: the default.
        {"music_volume=110\neffects_volume=-10\nshake=55\nflash=abc\n", GameSettings{}},
        {"shake=+40\nflash=\nmusic_volume=1e2\neffects_volume=99999999999\n", GameSettings{}},
        {"music=yes\nfullscreen=2\nshow_fps=\nnotice_seen=true\n", GameSettings{}},
        // A bad later line does not keep an earlier good one either: it resets to the default.
        {"shake=40\nshake=7\n", GameSettings{}},
    };
    for (const Case& c : cases) {
        GameSettings got;
        ParseGameSettings(c.text, got);
        EXPECT_EQ(got.music, c.want.music) << c.text;
        EXPECT_EQ(got.musicVolume, c.want.musicVolume) << c.text;
        EXPECT_EQ(got.effectsVolume, c.want.effectsVolume) << c.text;
        EXPECT_EQ(got.shake, c.want.shake) << c.text;
        EXPECT_EQ(got.flash, c.want.flash) << c.text;
        EXPECT_EQ(got.fullscreen, c.want.fullscreen) << c.text;
        EXPECT_EQ(got.showFps, c.want.showFps) << c.text;
        EXPECT_EQ(got.noticeSeen, c.want.noticeSeen) << c.text;
    }
}

TEST_F(DataFolder, EveryOptionSurvivesARestart) {
    Game game;
    Preferences gamePrefs;
    game.profile.storedName = "ADA";
    gamePrefs.settings = {false, 40, 0, 0, 70, true, true, true};
    ASSERT_EQ(Rebind(gamePrefs.keyBindings, {1, KeyAction::FireUp}, KEY_T), RebindResult::Bound);
    ASSERT_EQ(Rebind(gamePrefs.keyBindings, {0, KeyAction::Bomb}, KEY_LEFT_SHIFT), RebindResult::Bound);
    SaveSettings(game, gamePrefs);
    EXPECT_EQ(ReadFile(folder() / "settings.txt"),
              "name=ADA\nmusic=0\nfullscreen=1\nshow_fps=1\nnotice_seen=1\nmusic_volume=40\neffects_volume=0\n"
              "shake=0\nflash=70\nkeys1_bomb=LEFT SHIFT\nkeys2_fire_up=T\n");

    Game loaded;
    Preferences loadedPrefs;
    LoadSettings(loaded, loadedPrefs);
    EXPECT_EQ(FormatGameSettings(loadedPrefs.settings), FormatGameSettings(gamePrefs.settings));
    EXPECT_TRUE(loadedPrefs.keyBindings == gamePrefs.keyBindings);

    // A file from before the options existed loads every option at its default.
    WriteFile(folder() / "settings.txt", "name=ADA\nstun=\n");
    Game old;
    Preferences oldPrefs;
    LoadSettings(old, oldPrefs);
    EXPECT_EQ(FormatGameSettings(oldPrefs.settings), "");
    EXPECT_TRUE(oldPrefs.keyBindings == KeyBindings{});
    EXPECT_EQ(oldPrefs.ice.stun, "");
}

TEST_F(DataFolder, DefaultNameIsNeverTheLoginName) {
    // The login name would appear in the public list of games.
    ScopedEnv username("USERNAME", "win user");
    ScopedEnv user("USER", "grace hopper");
    struct Case {
        const char* file;  // null: no settings file
        const char* want;
    } cases[] = {
        {nullptr, "PLAYER"},
        {"name=\n", "PLAYER"},
        {"name=Player\r\n", "PLAYER"},
        {"name=Ada\n", "ADA"},
    };
    for (const Case& c : cases) {
        fs::remove(folder() / "settings.txt");
        if (c.file) {
            fs::create_directories(folder());
            WriteFile(folder() / "settings.txt", c.file);
        }
        Game game;
        Preferences gamePrefs;
        LoadSettings(game, gamePrefs);
        EXPECT_EQ(game.profile.playerName, c.want) << (c.file ? c.file : "(no file)");
        EXPECT_EQ(game.profile.lobbyUrl, kDefaultLobbyUrl);
    }
}

TEST_F(DataFolder, CommandLineOverridesAreNeverSaved) {
    fs::create_directories(folder());
    WriteFile(folder() / "settings.txt", "name=ADA\nlobby=https://own.example/lumivex/lobby/api.php\n");
    const struct {
        const char* name;
        const char* inUse;
    } cases[] = {
        {"Ada Lovelace the First of Her Name", "ADA LOVELACE"},  // cleaned as a typed name: the lobby takes it
        {"--!!", "ADA"},                                         // nothing left: the stored name stays
        {"", "ADA"},
    };
    for (const auto& c : cases) {
        Game game;
        Preferences gamePrefs;
        LoadSettings(game, gamePrefs);
        GameOptions options;
        options.name = c.name;
        options.lobbyUrl = "http://127.0.0.1:9/test";
        ApplyCommandLineOverrides(game, options);
        EXPECT_EQ(game.profile.playerName, c.inUse) << c.name;
        EXPECT_EQ(game.profile.lobbyUrl, "http://127.0.0.1:9/test");
        // A later save (here of unrelated settings) writes what the file had, not this run's overrides.
        SaveSettings(game, gamePrefs);
        EXPECT_EQ(ReadFile(folder() / "settings.txt"), "name=ADA\nlobby=https://own.example/lumivex/lobby/api.php\n");
    }
}

TEST_F(DataFolder, HighScoresRoundTripAndMissingFiles) {
    Game game;
    HighScores scores;
    scores.solo = {12500, 800};
    scores.coop = {};
    SaveHighScores(game, scores);
    EXPECT_EQ(ReadFile(folder() / kSoloScoresFile), "12500\n800\n");
    EXPECT_TRUE(fs::exists(folder() / kCoopScoresFile));
    EXPECT_EQ(ReadFile(folder() / kCoopScoresFile), "");

    std::vector<int32_t> table = {1};
    LoadHighScores(kSoloScoresFile, table);
    EXPECT_EQ(table, (std::vector<int32_t>{12500, 800}));
    fs::remove(folder() / kSoloScoresFile);
    LoadHighScores(kSoloScoresFile, table);
    EXPECT_TRUE(table.empty());
}

TEST_F(DataFolder, AutomatedRunWritesNothing) {
    Game game;
    Preferences gamePrefs;
    HighScores scores;
    game.run.automated = true;
    scores.solo = {100};
    SaveSettings(game, gamePrefs);
    SaveHighScores(game, scores);
    EXPECT_FALSE(fs::exists(folder() / "settings.txt"));
    EXPECT_FALSE(fs::exists(folder() / kSoloScoresFile));
    EXPECT_FALSE(fs::exists(folder() / kCoopScoresFile));
}

TEST_F(DataFolder, AtomicWriteReplacesAndLeavesNoTemporary) {
    fs::path p = root / "scores.txt";
    WriteFile(p, "old contents that are longer\n");
    ASSERT_TRUE(WriteFileAtomic(p.string(), "new\n"));
    EXPECT_EQ(ReadFile(p), "new\n");
    int entries = 0;
    for (auto& e : fs::directory_iterator(root)) entries += e.is_regular_file();
    EXPECT_EQ(entries, 1);
}

TEST_F(DataFolder, FailedWriteKeepsTheOldFile) {
    fs::path p = root / "highscores.txt";
    WriteFile(p, "900\n");

    // A disk that fills up mid-write: the file-size limit makes the write fail
    // after 64 bytes, as a full disk would.
    std::string big(4096, '7');
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit small = old;
    small.rlim_cur = 64;
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool ok = WriteFileAtomic(p.string(), big);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(ok);
    EXPECT_EQ(ReadFile(p), "900\n");

    // A rename that cannot happen (a folder sits at the target path).
    fs::create_directories(root / "blocked" / "inner");
    EXPECT_FALSE(WriteFileAtomic((root / "blocked").string(), "x"));

    int files = 0;
    for (auto& e : fs::directory_iterator(root)) files += e.is_regular_file();
    EXPECT_EQ(files, 1) << "temporary files must be removed after a failure";
}

TEST_F(DataFolder, CorruptFileKeepsItsLeadingScores) {
    fs::create_directories(folder());
    WriteFile(folder() / kSoloScoresFile, "500 300 abc 200");
    std::vector<int32_t> table;
    LoadHighScores(kSoloScoresFile, table);
    EXPECT_EQ(table, (std::vector<int32_t>{500, 300}));
}

TEST_F(DataFolder, TwoInstancesKeepEachOthersScores) {
    fs::create_directories(folder());
    WriteFile(folder() / kSoloScoresFile, "900\n500\n");
    Game game;
    HighScores first, second;
    LoadHighScoreTables(first);
    LoadHighScoreTables(second);

    // Each ends a game and saves the table it holds in memory.
    auto endGame = [&game](HighScores& scores, int32_t score) {
        scores.solo.push_back(score);
        std::sort(scores.solo.begin(), scores.solo.end(), std::greater<int32_t>());
        SaveHighScores(game, scores);
    };
    endGame(first, 700);
    endGame(second, 600);
    EXPECT_EQ(ReadFile(folder() / kSoloScoresFile), "900\n700\n600\n500\n");
    EXPECT_EQ(second.solo, (std::vector<int32_t>{900, 700, 600, 500}));
    // A second save of the same table adds nothing twice; equal scores of both count twice.
    endGame(first, 600);
    EXPECT_EQ(ReadFile(folder() / kSoloScoresFile), "900\n700\n600\n600\n500\n");
    SaveHighScores(game, second);
    EXPECT_EQ(ReadFile(folder() / kSoloScoresFile), "900\n700\n600\n600\n500\n");
    EXPECT_EQ(ReadFile(folder() / kCoopScoresFile), "");
}

TEST_F(DataFolder, ConcurrentSavesLoseNoScore) {
    // Two instances (threads here; the lock is per open file, so they exclude each other as
    // processes do) each end 40 games; the file must end with the best five of all 80.
    auto play = [](int32_t first) {
        Game game;
        HighScores scores;
        LoadHighScoreTables(scores);
        for (int32_t i = 0; i < 40; ++i) {
            scores.solo.push_back(first + 2 * i);
            std::sort(scores.solo.begin(), scores.solo.end(), std::greater<int32_t>());
            if (scores.solo.size() > kHighScoreSlots) scores.solo.resize(kHighScoreSlots);
            SaveHighScores(game, scores);
        }
    };
    std::thread a(play, 1000);
    std::thread b(play, 1001);
    a.join();
    b.join();
    EXPECT_EQ(ReadFile(folder() / kSoloScoresFile), "1079\n1078\n1077\n1076\n1075\n");
}

TEST_F(DataFolder, StaleTemporariesAreRemoved) {
    fs::create_directories(folder());
    const char* stale[] = {"settings.txt.tmpAb3XyZ", "highscores.txt.tmp000000", "highscores_coop.txt.tmpQQQQQQ"};
    // Not of our naming: other files, other lengths, other characters.
    const char* kept[] = {"notes.txt.tmpAb3XyZ", "settings.txt.tmpAb3Xy", "settings.txt.tmpAb3XyZ7",
                          "settings.txt.tmp-b3XyZ", "settings.txt"};
    for (const char* f : stale) WriteFile(folder() / f, "x");
    for (const char* f : kept) WriteFile(folder() / f, "x");
    RemoveInterruptedSaves();
    for (const char* f : stale) EXPECT_FALSE(fs::exists(folder() / f)) << f;
    for (const char* f : kept) EXPECT_TRUE(fs::exists(folder() / f)) << f;

    // A failed save sweeps too (a folder in the file's place makes the rename fail).
    WriteFile(folder() / "highscores.txt.tmpAAAAAA", "x");
    fs::create_directories(folder() / kSoloScoresFile / "inner");
    Game game;
    HighScores scores;
    scores.solo = {100};
    SaveHighScores(game, scores);
    EXPECT_FALSE(fs::exists(folder() / "highscores.txt.tmpAAAAAA"));
}

TEST_F(DataFolder, HugeFilesAreReadOnlyAsFarAsTheFormatsUse) {
    fs::create_directories(folder());
    // A valid head, then megabytes of lines that must not be read; a number cut at the
    // read limit is dropped, not read short.
    std::string scores = "300\n200\n";
    scores += std::string(kHighScoresReadLimit - scores.size() - 2, ' ') + "9999999\n";
    scores += std::string(4 << 20, '7');
    WriteFile(folder() / kSoloScoresFile, scores);
    std::string settings = "name=ada\n";
    settings += std::string(kSettingsReadLimit - settings.size() - 3, '#') + "\nname=bob\n";
    for (int i = 0; i < 200000; ++i) settings += "name=eve\n";
    WriteFile(folder() / "settings.txt", settings);

    Game game;
    Preferences gamePrefs;
    LoadHighScoreTables(gamePrefs.scores);
    LoadSettings(game, gamePrefs);
    EXPECT_EQ(gamePrefs.scores.solo, (std::vector<int32_t>{300, 200}));
    EXPECT_EQ(game.profile.playerName, "ADA");

    // Cut after the last separator inside the limit.
    const struct {
        std::string text;
        size_t limit;
        const char* want;
    } heads[] = {{"ab\ncd\nef", 7, "ab\ncd\n"}, {"ab\ncd\n", 6, "ab\ncd\n"}, {"abcdef", 3, ""}, {"ab", 9, "ab"}};
    for (const auto& h : heads) {
        WriteFile(root / "head.txt", h.text);
        EXPECT_EQ(ReadFileHead((root / "head.txt").string(), h.limit, "\n").value(), h.want) << h.text;
    }
    EXPECT_FALSE(ReadFileHead((root / "missing.txt").string(), 10, "\n").has_value());
}

namespace {

// A FIFO, a folder or a device where a data file should be is skipped: the game starts with
// the defaults instead of waiting forever for a writer or reading a device's endless bytes.
TEST_F(DataFolder, FilesThatAreNotRegularAreSkipped) {
    fs::create_directories(folder());
    ASSERT_EQ(mkfifo((folder() / "settings.txt").c_str(), 0600), 0);
    fs::create_directory(folder() / kSoloScoresFile);
    fs::create_symlink("/dev/zero", folder() / kCoopScoresFile);

    auto done = std::make_shared<std::atomic<bool>>(false);
    auto game = std::make_shared<Game>();
    auto prefs = std::make_shared<Preferences>();
    // On a thread of its own: a load that blocks must fail the test, not hang it.
    std::thread([game, prefs, done] {
        LoadHighScoreTables(prefs->scores);
        LoadSettings(*game, *prefs);
        done->store(true);
    }).detach();
    for (int i = 0; i < 500 && !done->load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(done->load()) << "loading blocked on a file that is not a regular file";
    EXPECT_TRUE(prefs->scores.solo.empty());
    EXPECT_TRUE(prefs->scores.coop.empty());
    EXPECT_FALSE(game->profile.playerName.empty());
    EXPECT_FALSE(ReadFileHead((folder() / "settings.txt").string(), 10, "\n").has_value());
}

}  // namespace
