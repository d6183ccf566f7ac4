// The SCORES page and the end screen's submission, frame by frame: the page's keys and WATCH on
// local lines, and through the real lobby and worker (a stand-in verifier says what the test
// wants) a ticketed run submitted until verified, listed, downloaded and watched; downloads
// that fail come from a fake lobby.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <functional>
#include <thread>

#include "game/high_score_entry.h"
#include "game/leaderboard_runs.h"
#include "persist/replay_files.h"
#include "replay/replay_codec.h"
#include "tests/net/lobby_fake_http.h"
#include "tests/net/lobby_local.h"
#include "tests/ui/menu_fixture.h"
#include "ui/online_scores.h"

namespace {

// Sets exactly one flag by comparing the name, so an unknown name gives the same all-false keys as
// MenuKeys{}.
MenuKeys Key(const char* which) {
    MenuKeys k;
    const std::string w = which;
    k.up = w == "up";
    k.down = w == "down";
    k.left = w == "left";
    k.right = w == "right";
    k.confirm = w == "confirm";
    k.back = w == "back";
    return k;
}

// A replay file of a few idle frames, as a recorded run would start.
std::string SmallReplay(uint64_t seed, bool onlineHost = false) {
    Replay replay;
    replay.version = "test";
    replay.seed = seed;
    // With onlineHost set, the download test expects the page to refuse the file as an online
    // match.
    replay.onlineHost = onlineHost;
    replay.names[0] = "PLAYER";
    // Thirty frames of 1/60 s with empty input, so half a second of idling.
    replay.frames.resize(30, ReplayFrame{1.0f / 60, {}});
    return EncodeReplay(replay);
}

class ScoresPageTest : public MenuTest {
protected:
    // One frame of the page with the named key and an idle pointer. The request it returns tells
    // what the menu should do next.
    ScoresRequest Press(const char* key) {
        return RunScoresPage(menu.scores, Context(), Key(key), Idle());
    }
    // Built anew on each call, so a lobbyUrl that a test sets after the fixture starts is the one
    // the page uses.
    ScoresContext Context() { return {&prefs.scores, game->profile.lobbyUrl, game->profile.playerName}; }
    // Frames of the page until `until` holds (the page's calls run on their own threads).
    bool Frames(const std::function<bool(const ScoresRequest&)>& until) {
        // At most 2000 frames with 5 ms sleeps, about ten seconds. On timeout it returns false, so
        // the caller's ASSERT_TRUE fails instead of hanging.
        for (int frame = 0; frame < 2000; ++frame) {
            if (until(RunScoresPage(menu.scores, Context(), MenuKeys{}, Idle()))) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
};

TEST_F(ScoresPageTest, KeysMoveThroughRowsAndTables) {
    prefs.scores.solo = {900, 500};
    prefs.scores.coop = {70};
    ScoresPage& page = menu.scores;
    OpenScoresPage(page, GameMode::Solo);
    // Two solo scores make two lines. BACK then sits at kScoresFirstLine + 2.
    EXPECT_EQ(ScoresLineCount(page, prefs.scores), 2);
    EXPECT_EQ(Press("up").action, ScoresAction::None);
    EXPECT_EQ(page.selection, kScoresFirstLine + 2) << "wraps to BACK";
    EXPECT_EQ(Press("confirm").action, ScoresAction::Back);
    EXPECT_EQ(Press("back").action, ScoresAction::Back);

    // The second line holds 500, so ENTER asks to watch that local score.
    page.selection = kScoresFirstLine + 1;
    ScoresRequest watch = Press("confirm");
    EXPECT_EQ(watch.action, ScoresAction::WatchLocal);
    EXPECT_EQ(watch.score, 500);

    page.selection = kScoresModeRow;
    Press("right");
    EXPECT_EQ(page.mode, GameMode::Coop);
    EXPECT_EQ(ScoresLineCount(page, prefs.scores), 1);
    EXPECT_EQ(page.fetch, ScoresFetch::Idle) << "the local table needs no lobby";

    // The online tables ask the lobby (here a closed port): loading, then failed with a reason.
    page.selection = kScoresTableRow;
    // Left on the table row moves from the local table to Week. The fetch starts in the same
    // frame, so there are no lines until it answers.
    Press("left");
    EXPECT_EQ(page.table, ScoresTable::Week);
    EXPECT_EQ(page.fetch, ScoresFetch::Loading);
    EXPECT_EQ(ScoresLineCount(page, prefs.scores), 0);
    // Frames run until the fetch leaves Loading. Against a closed port it must end as Failed.
    ASSERT_TRUE(Frames([&](const ScoresRequest&) { return page.fetch != ScoresFetch::Loading; }));
    EXPECT_EQ(page.fetch, ScoresFetch::Failed);
    EXPECT_EQ(LeaderboardErrorText(page.fetchError), "LOBBY UNREACHABLE");
    EXPECT_EQ(ScoresRowY(page, prefs.scores, kScoresFirstLine), ScoresRowY(page, prefs.scores, 99)) << "BACK only";

    // Clicking a row activates it like ENTER.
    ScoresRequest clicked =
        RunScoresPage(page, Context(), MenuKeys{}, Mouse(640, ScoresRowY(page, prefs.scores, kScoresFirstLine), true, true));
    // With no lines, the row at kScoresFirstLine is BACK, so a click there returns Back.
    EXPECT_EQ(clicked.action, ScoresAction::Back);
}

TEST_F(ScoresPageTest, WatchingALocalLinePlaysItsStoredRunOrSaysItIsMissing) {
    prefs.scores.solo = {900, 500};
    menu.page = kPageScores;
    OpenScoresPage(menu.scores, GameMode::Solo);
    menu.scores.selection = kScoresFirstLine;
    // No replay is saved for 900 yet. ENTER leaves a note and the screen stays on the menu.
    CarryOutMenuRequest(*game, prefs, menu, RunScoresMenu(menu, *game, prefs.scores, game->audio, Key("confirm"), Idle()));
    EXPECT_EQ(menu.scores.note, "NO REPLAY IS STORED FOR THIS SCORE");
    EXPECT_EQ(game->screen, Screen::Menu);

    // Stores a replay with seed 77 for the solo score 500.
    ASSERT_TRUE(SaveScoreReplay(ReplayFolder(), "solo", 500, SmallReplay(77), 1, {900, 500}));
    menu.scores.selection = kScoresFirstLine + 1;
    CarryOutMenuRequest(*game, prefs, menu, RunScoresMenu(menu, *game, prefs.scores, game->audio, Key("confirm"), Idle()));
    EXPECT_TRUE(game->playback.active);
    EXPECT_EQ(game->screen, Screen::Playing);
    // Seed 77 shows that the replay stored at 114 is the one playing.
    EXPECT_EQ(game->playback.replay.seed, 77u);

    // ReturnToMenu followed by ApplyMenuReturn brings the menu back to the page that started the
    // playback.
    game->ReturnToMenu("", "");
    ApplyMenuReturn(menu, game->menuReturn);
    EXPECT_EQ(menu.page, kPageScores) << "back where WATCH was chosen";
    CarryOutMenuRequest(*game, prefs, menu, RunScoresMenu(menu, *game, prefs.scores, game->audio, Key("back"), Idle()));
    // BACK leaves the page for the title with SCORES selected.
    EXPECT_EQ(menu.page, kPageTitle);
    EXPECT_EQ(menu.selection, kTitleScores);
}

TEST_F(ScoresPageTest, DownloadsThatFailSayWhy) {
    std::string answer;
    // The handler reads `answer` by reference, so each case below changes the reply by assigning
    // to it.
    FakeHttpServer lobby([&](const FakeRequest&) { return HttpResponse(200, answer); });
    game->profile.lobbyUrl = lobby.url("/lumivex/lobby/api.php");
    ScoresPage& page = menu.scores;
    const struct {
        const char* name;
        std::string body;
        const char* note;
    } cases[] = {
        {"refused", "ok=0\nerror=notfound\n", "NO REPLAY: NOT ON THE LOBBY ANY MORE"},
        {"not base64url", "ok=1\nreplay=AB%2BC\n", "THE DOWNLOADED REPLAY IS DAMAGED"},
        {"no replay field", "ok=1\n", "THE DOWNLOADED REPLAY IS DAMAGED"},
        {"not a replay", "ok=1\nreplay=" + Base64UrlEncode("PNG and more") + "\n", "REPLAY: NOT A REPLAY FILE"},
        {"truncated", "ok=1\nreplay=" + Base64UrlEncode(SmallReplay(5).substr(0, 40)) + "\n", "REPLAY: TRUNCATED FILE"},
        {"an online host's match", "ok=1\nreplay=" + Base64UrlEncode(SmallReplay(5, true)) + "\n",
         "REPLAY: AN ONLINE MATCH: THE GUEST'S SHIP IS NOT IN THE REPLAY"},
        {"past the cap", "ok=1\nreplay=" + std::string(kReplayReplyCap, 'A') + "\n", "THIS REPLAY IS TOO LARGE TO DOWNLOAD"},
    };
    // Each case resets the page to a ready all-time table with one entry. ENTER on the first line
    // then starts a download instead of a fetch.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answer = c.body;
        OpenScoresPage(page, GameMode::Solo);
        page.table = ScoresTable::AllTime;
        page.fetch = ScoresFetch::Ready;
        page.entries = {{12, "ACE", 500, 3, 0}};
        page.selection = kScoresFirstLine;
        // ENTER only starts the download. The action stays None while the call is busy.
        EXPECT_EQ(Press("confirm").action, ScoresAction::None);
        EXPECT_TRUE(page.downloadCall.busy());
        // Every frame of the wait must return None, so a failed download never turns into a
        // WatchReplay request.
        ASSERT_TRUE(Frames([&](const ScoresRequest& r) {
            EXPECT_EQ(r.action, ScoresAction::None);
            return !page.downloadCall.busy();
        }));
        EXPECT_EQ(page.note, c.note);
    }
}

// Writes the text unchanged in binary mode. Executable files get mode 0755 so the shell can run
// them.
void WriteFile(const std::string& path, const std::string& text, bool executable = false) {
    std::ofstream(path, std::ios::binary) << text;
    if (executable) chmod(path.c_str(), 0755);
}

// A personal best played on a ticket goes from the end screen to the online table and back to
// the screen as a watched replay.
TEST_F(ScoresPageTest, ATicketedBestIsSubmittedVerifiedListedAndWatched) {
    // The local lobby needs php with pdo_sqlite.
    if (!lobbytest::PhpAvailable()) GTEST_SKIP() << "php with pdo_sqlite is not installed";
    const std::string scratch = (root / "board").string();
    std::filesystem::create_directories(scratch);
    // The stand-in verifier prints the file "verdict" beside it.
    WriteFile(scratch + "/verify.sh", "#!/bin/sh\ncat \"$(dirname \"$0\")/verdict\"\n", true);
    std::map<std::string, std::string> env = {
        {"TICKET_SECRET", "test-secret-0123456789abcdef0123456789"}, {"VERIFIER", scratch + "/verify.sh"},
        {"REQUEST_LIMIT", "0"}, {"TICKET_LIMIT", "0"}, {"SUBMIT_LIMIT", "0"}};
    std::map<std::string, std::string> prefixed;
    // Each setting gets the LUMIVEX_LOBBY_ prefix. The same map is passed to the lobby and to the
    // worker command, so both read the same values.
    for (const auto& [key, value] : env) prefixed["LUMIVEX_LOBBY_" + key] = value;
    lobbytest::LocalLobby lobby(LUMIVEX_SOURCE_DIR);
    ASSERT_TRUE(lobby.start(prefixed));
    game->profile.lobbyUrl = lobby.url();

    // The title menu fetches the ticket of the item in view; SOLO starts on its seed.
    auto frames = [&](const std::function<bool()>& until) {
        // Each frame ticks the leaderboard runs and steps the menu only while the menu is on
        // screen. The final until() tells whether the condition was met within the limit.
        for (int frame = 0; frame < 2000 && !until(); ++frame) {
            TickLeaderboardRuns(*game, 1.0f / 60);
            if (game->screen == Screen::Menu) Step(MenuKeys{});
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return until();
    };
    // The title fetches a ticket on its own; this waits until the session holds one.
    ASSERT_TRUE(frames([&] { return game->runs.session.ticket.has_value(); }));
    const uint64_t seed = game->runs.session.ticket->seed;
    // Activating item 0 starts the run. The run must carry the ticket and play on its seed.
    CarryOutMenuRequest(*game, prefs, menu, ActivateMenuItem(menu, *game, game->audio, 0));
    ASSERT_TRUE(game->runs.ticket);
    EXPECT_EQ(game->replay.seed, seed) << "the match plays on the ticket's seed";

    // The match ends with a personal best.
    for (int i = 0; i < 20; ++i) game->PlayFrame(1.0f / 60, std::array<PlayerInput, 2>{}.data());
    // The score is set directly and the match marked over. EndGame and EnterEndedRun then record
    // 4200 as a new best, which makes the run submittable.
    game->match.world.players[0].score = 4200;
    game->match.over = true;
    game->EndGame();
    EnterEndedRun(*game, prefs.scores);
    ASSERT_TRUE(game->newRecord);
    ASSERT_TRUE(CanSubmitRun(*game));
    EXPECT_TRUE(EndScreenSubmitLine(*game).offered);

    // After one send, CanSubmitRun turns false. The state leaves Sending once the lobby answers,
    // and Queued is expected because no worker has run yet.
    SubmitEndedRun(*game);
    EXPECT_FALSE(CanSubmitRun(*game)) << "sent once";
    ASSERT_TRUE(frames([&] { return game->runs.session.submit != SubmitState::Sending; }));
    ASSERT_EQ(game->runs.session.submit, SubmitState::Queued) << game->runs.session.reason;

    // Sixteen hex digits plus the terminator, zero-padded and lowercase. For example, seed 255
    // prints as 00000000000000ff.
    char seedText[17];
    std::snprintf(seedText, sizeof seedText, "%016llx", static_cast<unsigned long long>(seed));
    // The verdict is written only now, after the run is queued. verify.sh prints this file when
    // the worker calls it, and its fields match the submitted run.
    WriteFile(scratch + "/verdict", "result=verified\nmode=solo\nseed=" + std::string(seedText) +
                                        "\nscore=4200\nlevel=2\nseconds=0.3\nended=1\ngod=0\n");
    // Runs worker.php --drain under env with the same prefixed settings, plus a DSN for the
    // lobby's sqlite file and a config path inside the lobby directory. 2>&1 puts errors into
    // `out` for the failure message.
    std::string command = "env";
    for (const auto& [key, value] : prefixed) command += " " + key + "=" + lobbytest::ShellQuote(value);
    command += " LUMIVEX_LOBBY_DSN=" + lobbytest::ShellQuote("sqlite:" + lobby.directory() + "/lobby.sqlite") +
               " LUMIVEX_LOBBY_CONFIG=" + lobbytest::ShellQuote(lobby.directory() + "/none.ini") + " php " +
               lobbytest::ShellQuote(std::string(LUMIVEX_SOURCE_DIR) + "/lobby/bin/worker.php") + " --drain 2>&1";
    std::string out;
    ASSERT_EQ(lobbytest::RunCommand(command, out), 0) << out;
    // After the worker exits, the game keeps polling until the submission leaves Queued.
    ASSERT_TRUE(frames([&] { return game->runs.session.submit != SubmitState::Queued; }));
    EXPECT_EQ(game->runs.session.submit, SubmitState::Verified) << game->runs.session.reason;
    bool bad = true;
    EXPECT_EQ(SubmitLineText(EndScreenSubmitLine(*game), bad), "VERIFIED - ONLINE RANK #1");

    // The SCORES page lists it with the player's rank, and WATCH plays the downloaded run.
    game->ReturnToMenu("", "");
    ApplyMenuReturn(menu, game->menuReturn);
    menu.page = kPageScores;
    ScoresPage& page = menu.scores;
    OpenScoresPage(page, GameMode::Solo);
    page.selection = kScoresTableRow;
    // Right on the table row moves from the local table to an online one, which starts a fetch.
    Press("right");
    ASSERT_TRUE(Frames([&](const ScoresRequest&) { return page.fetch != ScoresFetch::Loading; }));
    ASSERT_EQ(page.fetch, ScoresFetch::Ready) << page.fetchError;
    ASSERT_EQ(page.entries.size(), 1u);
    EXPECT_EQ(page.entries[0].name, "PLAYER");
    EXPECT_EQ(page.entries[0].score, 4200);
    // As the only entry, the player's run ranks first.
    EXPECT_EQ(page.rank, 1);

    page.selection = kScoresFirstLine;
    // ENTER starts the download. The frames below wait for the first non-None request and keep it;
    // on timeout the page's note is printed.
    Press("confirm");
    ScoresRequest watch;
    ASSERT_TRUE(Frames([&](const ScoresRequest& r) {
        if (r.action == ScoresAction::None) return false;
        watch = r;
        return true;
    })) << page.note;
    ASSERT_EQ(watch.action, ScoresAction::WatchReplay);
    // The seed and the first score must match the run that was submitted.
    EXPECT_EQ(watch.replay.seed, seed);
    EXPECT_EQ(watch.replay.result.scores[0], 4200);
}

}  // namespace
