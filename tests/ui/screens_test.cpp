// Draws every interface screen once into a canvas-sized texture, saves it as a
// PNG under <build>/ui_screens/ for a person to look at, and checks that the
// parts that come and go (context line, prompt, record line, ping line) do.
// Needs a display (Xvfb in CI); skipped without one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>

#include "game/game.h"
#include "persist/preferences.h"
#include "tests/net/wait_for.h"
#include "render/draw_frame.h"
#include "ui/screen.h"
#include "ui/end_screens.h"
#include "ui/hud.h"
#include "ui/menu.h"
#include "ui/online_scores.h"
#include "ui/online_screens.h"
#include "ui/options.h"
#include "ui/options_screens.h"
#include "ui/title_menu.h"

namespace fs = std::filesystem;

namespace {

// The window and render target are static and shared by every test in the suite. Each test gets a
// fresh Game, Preferences, MenuState and its own data directory, so state changed in one test
// never reaches the next.
class Screens : public ::testing::Test {
protected:
    // Without DISPLAY the window is never opened, so IsWindowReady stays false and SetUp skips
    // each test. The render texture needs the window's GL context, so it is only loaded once the
    // window reports ready.
    static void SetUpTestSuite() {
        if (!std::getenv("DISPLAY")) return;
        SetTraceLogLevel(LOG_WARNING);
        SetConfigFlags(FLAG_WINDOW_HIDDEN);
        InitWindow(1280, 720, "ui screens");
        if (IsWindowReady()) target = LoadRenderTexture(1280, 720);
        outDir = fs::path(LUMIVEX_BINARY_DIR) / "ui_screens";
        fs::create_directories(outDir);
    }
    // Mirrors SetUpTestSuite: when no window came up, no texture was loaded and there is nothing
    // to release.
    static void TearDownTestSuite() {
        if (!IsWindowReady()) return;
        UnloadRenderTexture(target);
        CloseWindow();
    }
    // XDG_DATA_HOME is set before the Game is constructed, so any lookup of that variable made
    // from then on points into the empty per-test directory. The clock is pinned to 0.3 so draws
    // that take game->clock get the same time on every run.
    void SetUp() override {
        if (!IsWindowReady()) GTEST_SKIP() << "no display";
        // mkdtemp rewrites the XXXXXX in place, which is why the pattern is a writable array and
        // dataRoot is read from it afterwards.
        char pattern[] = "/tmp/lumivex_screens_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dataRoot = pattern;
        setenv("XDG_DATA_HOME", dataRoot.c_str(), 1);
        game = std::make_unique<Game>();
        game->clock = 0.3f;
    }
    // Frees the last shot so its pixels do not outlive the test, then removes the temporary data
    // root. The error_code overload keeps a failed removal from throwing during teardown.
    void TearDown() override {
        if (image.data) UnloadImage(image);
        image = {};
        std::error_code ec;
        if (!dataRoot.empty()) fs::remove_all(dataRoot, ec);
    }

    // Draws into the canvas the way the frame does (additive glow on a dark
    // background) and keeps the picture for the checks.
    void Shoot(const char* name, const std::function<void()>& draw) {
        // The draw callback runs between BeginTextureMode and EndTextureMode, so everything lands
        // in the 1280x720 target rather than on the hidden window.
        BeginTextureMode(target);
        // The background sums to 6+6+16=28, well under Lit's threshold of 150, so an empty screen
        // always counts zero lit pixels.
        ClearBackground(Color{6, 6, 16, 255});
        BeginBlendMode(BLEND_ADDITIVE);
        draw();
        EndBlendMode();
        EndTextureMode();
        // Each shot replaces the previous image. Lit and the direct GetImageColor scans therefore
        // always read the most recent Shoot.
        if (image.data) UnloadImage(image);
        image = LoadImageFromTexture(target.texture);
        // Render textures read back bottom-up under OpenGL. The flip makes row 0 the top, so test
        // rectangles use the same y as the drawing code.
        ImageFlipVertical(&image);
        // Names that repeat inside a loop, such as menu_pointer_elsewhere, overwrite the earlier
        // PNG; only the last one remains on disk.
        ExportImage(image, (outDir / (std::string(name) + ".png")).c_str());
    }
    // Pixels clearly brighter than the background inside a canvas rectangle.
    int Lit(int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                Color c = GetImageColor(image, x, y);
                n += c.r + c.g + c.b > 150;
            }
        return n;
    }
    // Forces the Playing phase after StartGame so the HUD and banners draw normal play. Tests that
    // want a banner set another phase afterwards.
    void StartMatch(GameMode mode) {
        game->StartGame(mode, NetRole::None);
        game->match.world.levelPhase = LevelPhase::Playing;
    }

    // These are static inline so that the static SetUpTestSuite can fill them in without a
    // separate definition.
    static inline RenderTexture2D target{};
    static inline fs::path outDir;
    fs::path dataRoot;
    std::unique_ptr<Game> game;
    Preferences prefs;
    MenuState menu;
    // A zero-initialised Image has null data, which is what TearDown and Shoot test before
    // unloading.
    Image image{};
};

// This test and the next one need no window; they check only the overlay strings.
TEST(HudOverlay, EffectsLineNamesTheChainAndWhetherAutoChoseIt) {
    const struct {
        EffectsQuality stored;
        std::optional<EffectsQuality> forRun;
        bool reduced;
        const char* want;
    } cases[] = {
        {EffectsQuality::Auto, std::nullopt, true, "EFFECTS REDUCED (AUTO)"},
        {EffectsQuality::Auto, std::nullopt, false, "EFFECTS FULL (AUTO)"},
        {EffectsQuality::Reduced, std::nullopt, true, "EFFECTS REDUCED"},
        {EffectsQuality::Auto, EffectsQuality::Full, false, "EFFECTS FULL"},
        {EffectsQuality::Full, EffectsQuality::Auto, true, "EFFECTS REDUCED (AUTO)"},
    };
    // Every case sets both quality fields, so nothing carries over from the case before.
    Preferences prefs;
    for (const auto& c : cases) {
        prefs.quality = c.stored;
        prefs.runQuality = c.forRun;
        EXPECT_STREQ(EffectsOverlayText(prefs, c.reduced), c.want);
    }
}

// A guest with zero counters gets only the path. A host with 17 dropped volleys and 4 clamped
// moves gets both counts appended, two spaces apart.
TEST(HudOverlay, LinkLineCountsWhatTheHostRefusedOfTheGuest) {
    auto game = std::make_unique<Game>();
    game->netRole = NetRole::Guest;
    // No peer link has been made yet, so the path reads NONE.
    EXPECT_STREQ(LinkOverlayText(*game), "PATH NONE");
    game->netRole = NetRole::Host;
    game->net.sync.droppedVolleys = 17;
    game->net.sync.clampedMoves = 4;
    EXPECT_STREQ(LinkOverlayText(*game), "PATH NONE  VOLLEYS DROPPED 17  MOVES CLAMPED 4");
}

}  // namespace

TEST_F(Screens, TitleContextLineFollowsTheHighScore) {
    Shoot("title_no_highscore", [&] { DrawTitleMenu(*game, prefs, menu); });
    // The strip at y 626..646 is where the context line under the menu would sit.
    EXPECT_EQ(Lit(300, 626, 980, 646), 0) << "SOLO without a high score has no context line";
    EXPECT_GT(Lit(500, 340, 780, 380), 0) << "the selected item";
    EXPECT_GT(Lit(540, 570, 740, 610), 0) << "QUIT below OPTIONS";

    // A single stored solo score is enough to make the context line appear.
    prefs.scores.solo = {1234567};
    Shoot("title_highscore", [&] { DrawTitleMenu(*game, prefs, menu); });
    EXPECT_GT(Lit(300, 626, 980, 646), 0);

    // Moving the selection to item 3 must keep the context line lit.
    menu.selection = 3;
    Shoot("title_online_selected", [&] { DrawTitleMenu(*game, prefs, menu); });
    EXPECT_GT(Lit(300, 626, 980, 646), 0);
}

TEST_F(Screens, PauseOfflineAndOnline) {
    StartMatch(GameMode::Solo);
    Shoot("pause_offline", [&] {
        DrawHud(*game, prefs.scores);
        DrawPauseOverlay(*game);
    });
    EXPECT_GT(Lit(500, 290, 780, 350), 0);
    // The strip at y 430..446 holds the online-only pause line. It must stay dark while netRole is
    // still None.
    EXPECT_EQ(Lit(400, 430, 880, 446), 0) << "THE GAME KEEPS RUNNING is online only";

    // The host role makes the pause screen an online one. The RTT of 0.042 s feeds the ping line,
    // and 2 s since the last packet is beyond the one-second silence limit.
    game->netRole = NetRole::Host;
    game->net.smoothedRtt = 0.042f;
    game->net.sinceHeard = 2.0f;
    Shoot("pause_online", [&] {
        DrawHud(*game, prefs.scores);
        DrawPauseOverlay(*game);
    });
    EXPECT_GT(Lit(400, 430, 880, 446), 0);
    // The ping line turns red after a second of silence.
    int red = 0;
    // Scans the bottom-left ping strip for reddish pixels: red above 100 and more than twice the
    // blue. For example, (200,40,60) counts but (120,120,200) does not.
    for (int y = 694; y < 706; ++y)
        for (int x = 26; x < 200; ++x) {
            Color c = GetImageColor(image, x, y);
            red += c.r > 100 && c.r > 2 * c.b;
        }
    EXPECT_GT(red, 0);
}

TEST_F(Screens, GameOverScreens) {
    StartMatch(GameMode::Solo);
    game->match.world.players[0].score = 48250;
    game->match.world.level = 5;
    game->screen = Screen::GameOver;
    // Half a second into the game-over screen, which is inside the prompt's delay.
    game->gameOverTimer = 0.5f;
    Shoot("gameover_solo_early", [&] { DrawGameOverScreen(*game, prefs.scores); });
    EXPECT_EQ(Lit(300, 532, 980, 552), 0) << "no prompt during the first 1.2 s";

    // With the timer at 0 the prompt strip must be lit. newRecord adds the record line checked at
    // y 446..474.
    game->gameOverTimer = 0;
    game->newRecord = true;
    Shoot("gameover_solo_record", [&] {
        DrawHud(*game, prefs.scores);
        DrawGameOverScreen(*game, prefs.scores);
    });
    EXPECT_GT(Lit(300, 532, 980, 552), 0);
    EXPECT_GT(Lit(400, 446, 880, 474), 0);

    // StartMatch restarts the world in coop mode. A stored coop score of 99000 gives the screen a
    // high score alongside the two player scores.
    StartMatch(GameMode::Coop);
    game->match.world.players[0].score = 12000;
    game->match.world.players[1].score = 3400;
    prefs.scores.coop = {99000};
    game->match.world.level = 4;
    game->gameOverTimer = 0;
    Shoot("gameover_coop", [&] {
        DrawHud(*game, prefs.scores);
        DrawGameOverScreen(*game, prefs.scores);
    });
    EXPECT_GT(Lit(300, 396, 980, 414), 0) << "the two player lines";

    StartMatch(GameMode::Versus);
    // A 3 to 1 versus result with player 0 as match winner fills the large headline band at y
    // 216..280.
    game->match.world.players[0].roundWins = 3;
    game->match.world.players[1].roundWins = 1;
    game->match.world.matchWinner = 0;
    game->gameOverTimer = 0;
    Shoot("gameover_versus", [&] {
        DrawHud(*game, prefs.scores);
        DrawGameOverScreen(*game, prefs.scores);
    });
    EXPECT_GT(Lit(300, 216, 980, 280), 0);
}

TEST_F(Screens, HudAndBanners) {
    StartMatch(GameMode::Solo);
    Player& p = game->match.world.players[0];
    p.score = 1234567;
    p.multiplier = 12;
    p.lives = 3;
    p.bombs = 2;
    // A multiplier flash of 0.5 on player 0 makes the HUD draw its multiplier highlight in this
    // shot.
    game->fx.multiplierFlash[0] = 0.5f;
    game->match.world.level = 3;
    game->match.world.state.waveIndex = 2;
    // showFps turns on the F3 overlay that DrawFpsOverlay adds in the bottom-right corner.
    prefs.settings.showFps = true;
    Shoot("hud_solo", [&] {
        DrawHud(*game, prefs.scores);
        DrawFpsOverlay(*game, prefs, false);
    });
    EXPECT_GT(Lit(26, 20, 200, 50), 0) << "score";
    EXPECT_GT(Lit(1200, 15, 1270, 50), 0) << "life icons";
    EXPECT_GT(Lit(1060, 670, 1254, 684), 0) << "F3 effects line";

    // Clearing level 3 with 2 s of phase left shows the level-clear banner. Because the next level
    // is 4, the banner includes the boss warning line.
    game->match.world.levelPhase = LevelPhase::Cleared;
    game->match.world.phaseTimer = 2.0f;
    Shoot("banner_level_clear", [&] {
        DrawHud(*game, prefs.scores);
        DrawBanners(*game);
    });
    EXPECT_GT(Lit(300, 410, 980, 426), 0) << "A BOSS IS COMING before level 4";

    // A boss-intro phase at level 8, one second in, with a planned boss name and hue. This draws
    // the large WARNING banner.
    game->match.world.level = 8;
    game->match.world.levelPhase = LevelPhase::Intro;
    game->match.world.phaseTimer = 2.0f;
    game->match.world.phaseElapsed = 1.0f;
    game->match.world.state.bossPlan.name = "HEXACORE";
    game->match.world.state.bossPlan.hue = 300;
    Shoot("banner_boss_intro", [&] {
        DrawHud(*game, prefs.scores);
        DrawBanners(*game);
    });
    EXPECT_GT(Lit(400, 259, 880, 323), 0) << "WARNING";

    // The boss is back to Playing at 600 of 1000 hp across three phases, so the bar at y 86..94 is
    // drawn partly full.
    game->match.world.levelPhase = LevelPhase::Playing;
    game->match.world.boss.active = true;
    game->match.world.boss.name = "HEXACORE";
    game->match.world.boss.color = Color{255, 70, 200, 255};
    game->match.world.boss.clock = 5;
    game->match.world.boss.hp = 600;
    game->match.world.boss.maxHp = 1000;
    game->match.world.boss.phaseCount = 3;
    Shoot("hud_boss", [&] { DrawHud(*game, prefs.scores); });
    EXPECT_GT(Lit(380, 86, 900, 94), 0) << "boss bar";
    // Only deathTimer changes between the two boss shots. A nonzero value is enough to hide the
    // bar.
    game->match.world.boss.deathTimer = 1;
    Shoot("hud_boss_dying", [&] { DrawHud(*game, prefs.scores); });
    EXPECT_EQ(Lit(380, 86, 900, 94), 0) << "the bar hides once the boss dies";

    StartMatch(GameMode::Coop);
    // The second coop player is dead with 1.4 s left to respawn, so its status panel on the right
    // shows the respawn state.
    game->match.world.players[1].alive = false;
    game->match.world.players[1].respawnTimer = 1.4f;
    Shoot("hud_coop", [&] { DrawHud(*game, prefs.scores); });
    EXPECT_GT(Lit(1100, 140, 1260, 152), 0) << "RESPAWN status";

    StartMatch(GameMode::Versus);
    // A versus round just won by player 0 shows a round banner. The strip where the wave bar sits
    // in solo must stay dark.
    game->match.world.players[0].roundWins = 1;
    game->match.world.levelPhase = LevelPhase::Cleared;
    game->match.world.roundWinner = 0;
    game->match.world.phaseTimer = 2.0f;
    Shoot("hud_versus_round", [&] {
        DrawHud(*game, prefs.scores);
        DrawBanners(*game);
    });
    EXPECT_EQ(Lit(560, 58, 720, 64), 0) << "no wave bar in versus";
    EXPECT_GT(Lit(300, 288, 980, 332), 0);
}

TEST_F(Screens, OnlinePages) {
    // listReceived and listOk together mean an answered, successful listing that has no entries,
    // which shows the empty notice.
    menu.page = kPageOnline;
    game->profile.playerName = "ADA";
    menu.listReceived = true;
    menu.listOk = true;
    Shoot("online_empty", [&] { DrawOnlineMenu(*game, menu); });
    EXPECT_GT(Lit(400, 396, 880, 412), 0) << "NO OPEN GAMES notice";

    // Seven open games with selection 9. The check expects BACK drawn in the band below the shown
    // rows.
    for (int i = 0; i < 7; ++i) menu.openGames.push_back({"K7QX" + std::to_string(2 + i), "versus", "BOB"});
    menu.selection = 9;
    Shoot("online_list", [&] { DrawOnlineMenu(*game, menu); });
    EXPECT_GT(Lit(500, 600, 780, 636), 0) << "BACK below five games";

    menu.page = kPageHosting;
    // Hosting with no game code yet keeps the big code band at y 208..272 dark. Setting gameCode
    // lights it.
    game->net.onlineMode = GameMode::Versus;
    Shoot("hosting_no_code", [&] { DrawOnlineStatusScreen(*game, menu); });
    EXPECT_EQ(Lit(300, 208, 980, 272), 0) << "no code before the lobby answers";
    game->net.gameCode = "K7QX2";
    Shoot("hosting_code", [&] { DrawOnlineStatusScreen(*game, menu); });
    EXPECT_GT(Lit(300, 208, 980, 272), 0);

    menu.page = kPageMessage;
    // The message page draws the title and text given here. Only the title's band is checked.
    menu.messageTitle = "LOBBY UNREACHABLE";
    menu.messageText = "CHECK YOUR INTERNET CONNECTION";
    Shoot("message", [&] { DrawOnlineStatusScreen(*game, menu); });
    EXPECT_GT(Lit(300, 273, 980, 307), 0);
}

TEST_F(Screens, OptionsControlsAndNotice) {
    menu.page = kPageOptions;
    menu.selection = 3;  // SCREEN SHAKE
    prefs.settings.shake = 40;
    Shoot("options", [&] { DrawOptionsPage(*game, prefs, menu); });
    // OptionRowY gives the vertical centre of a row. Each check takes a band of about ±14 px
    // around it for the label at the left and the value centred on kOptionValueX.
    const int y = static_cast<int>(OptionRowY(3));
    EXPECT_GT(Lit(300, y - 14, 612, y + 14), 0) << "the selected row's label";
    EXPECT_GT(Lit(kOptionValueX - 60, y - 14, kOptionValueX + 60, y + 14), 0) << "its value";
    const int back = static_cast<int>(OptionRowY(OptionRowCount() - 1));
    EXPECT_GT(Lit(580, back - 12, 700, back + 12), 0) << "BACK";
    // Everything from 20 px below BACK down to y 660 must be dark, so no row or stray text may
    // spill past BACK.
    EXPECT_EQ(Lit(0, back + 20, 1280, 660), 0) << "nothing between the rows and the help line";

    menu.page = kPageControls;
    // Control rows are indexed by KeyAction, so the Bomb action's value picks its row. Column 1
    // selects the second binding column.
    menu.selection = static_cast<int32_t>(KeyAction::Bomb);
    menu.column = 1;
    Shoot("controls", [&] { DrawControlsPage(*game, prefs, menu); });
    const int bomb = static_cast<int>(ControlsRowY(menu.selection));
    EXPECT_GT(Lit(790, bomb - 14, 1070, bomb + 10), 0) << "RIGHT SHIFT";
    EXPECT_GT(Lit(850, bomb + 15, 1010, bomb + 25), 0) << "OR RIGHT CTRL";
    // With no key being awaited and no note set, the band at y 580..640 must be empty.
    EXPECT_EQ(Lit(0, 580, 1280, 640), 0) << "no prompt and no note";

    // Awaiting a key shows the prompt line. optionsNote adds a second line beneath it with the
    // refusal text.
    menu.awaitingKey = true;
    menu.optionsNote = "S IS ALREADY PLAYER 1 MOVE DOWN - TRY ANOTHER KEY";
    Shoot("controls_prompt", [&] { DrawControlsPage(*game, prefs, menu); });
    EXPECT_GT(Lit(300, 584, 980, 606), 0) << "the prompt";
    EXPECT_GT(Lit(300, 614, 980, 634), 0) << "the refusal";

    menu.page = kPageNotice;
    Shoot("notice", [&] { DrawNoticePage(*game); });
    EXPECT_GT(Lit(200, 110, 1080, 160), 0) << "the heading";
    EXPECT_GT(Lit(400, 535, 880, 565), 0) << "PRESS ANY KEY";
}

// The SCORES page in each of its states, and the end screen's submission line.
TEST_F(Screens, ScoresPageStatesAndSubmitLine) {
    ScoresPage& page = menu.scores;
    // Both lambdas measure the current image, so they must be called after the Shoot they are
    // meant to check.
    const auto state = [&] { return Lit(300, 316, 980, 340); };  // where loading, empty and failed say so
    const auto lines = [&] { return Lit(300, 250, 980, 300); };  // the first two lines
    Shoot("scores_local_empty", [&] { DrawScoresPage(page, prefs.scores, game->clock); });
    EXPECT_GT(state(), 0) << "NO HIGH SCORES ON THIS PC YET";

    // Three local solo scores, with the selection on the first line and a note, give the local
    // table its lines and the note strip.
    prefs.scores.solo = {48250, 12000, 800};
    page.selection = kScoresFirstLine;
    page.note = "NO REPLAY IS STORED FOR THIS SCORE";
    Shoot("scores_local", [&] { DrawScoresPage(page, prefs.scores, game->clock); });
    EXPECT_GT(lines(), 0);
    EXPECT_GT(Lit(300, 598, 980, 622), 0) << "the note";

    page.note.clear();
    // Switching to the all-time online table while it is loading shows the loading state and no
    // score lines.
    page.table = ScoresTable::AllTime;
    page.fetch = ScoresFetch::Loading;
    Shoot("scores_loading", [&] { DrawScoresPage(page, prefs.scores, game->clock); });
    EXPECT_GT(state(), 0);
    EXPECT_EQ(lines(), 0) << "no lines while loading";
    page.fetch = ScoresFetch::Failed;
    page.fetchError = "network";
    Shoot("scores_failed", [&] { DrawScoresPage(page, prefs.scores, game->clock); });
    EXPECT_GT(Lit(300, 356, 980, 378), 0) << "why";
    // Ready with an empty entries list reads as an empty online table. The player is then reported
    // as not on it.
    page.fetch = ScoresFetch::Ready;
    Shoot("scores_none_verified", [&] { DrawScoresPage(page, prefs.scores, game->clock); });
    EXPECT_GT(state(), 0);
    EXPECT_GT(Lit(300, 570, 980, 590), 0) << "not on the table";

    page.table = ScoresTable::Week;
    // Entry i gets rank i+1 and a score falling by 5000 per place; for example, the fourth is rank
    // 4 with 75000. The list is then trimmed to kShownScores.
    for (int i = 0; i < 12; ++i) page.entries.push_back({i + 1, "PILOT" + std::to_string(i), 90000 - 5000 * i, 9 - i / 2, 0});
    page.entries.resize(kShownScores);
    // Rank 4 fills the YOUR RANK line. The selection sits on the fourth shown line.
    page.rank = 4;
    page.selection = kScoresFirstLine + 3;
    Shoot("scores_online", [&] { DrawScoresPage(page, prefs.scores, game->clock); });
    EXPECT_GT(lines(), 0);
    EXPECT_GT(Lit(300, 526, 980, 546), 0) << "the tenth line";
    EXPECT_GT(Lit(500, 570, 780, 592), 0) << "YOUR RANK #4";

    StartMatch(GameMode::Solo);
    game->match.world.players[0].score = 48250;
    game->screen = Screen::GameOver;
    game->gameOverTimer = 0;
    game->newRecord = true;
    // SubmitLineText returns the line and reports through `bad` whether it is an error line. An
    // empty text means no line at all.
    const struct {
        const char* name;
        SubmitLine line;
        const char* text;
        bool bad;
    } cases[] = {
        {"offered", {true, SubmitState::None, "", 0}, "U SUBMIT TO THE ONLINE SCORES", false},
        {"not offered", {false, SubmitState::None, "", 0}, "", false},
        {"queued", {false, SubmitState::Queued, "", 0}, "QUEUED - THE LOBBY IS CHECKING THE RUN", false},
        {"verified", {false, SubmitState::Verified, "", 3}, "VERIFIED - ONLINE RANK #3", false},
        {"rejected", {false, SubmitState::Rejected, "score: the replay makes 499", 0},
         "REJECTED: SCORE: THE REPLAY MAKES 499", true},
        {"failed", {true, SubmitState::Failed, "network", 0}, "NOT SENT: LOBBY UNREACHABLE   U TRY AGAIN", true},
    };
    // Each case checks the text, the bad flag and the picture. The strip at y 480..506 must be lit
    // exactly when the text is non-empty, which `*c.text != 0` tests by its first character.
    for (const auto& c : cases) {
        bool bad = false;
        EXPECT_EQ(SubmitLineText(c.line, bad), c.text) << c.name;
        EXPECT_EQ(bad, c.bad) << c.name;
        Shoot((std::string("submit_") + c.name).c_str(), [&] {
            DrawGameOverScreen(*game, prefs.scores);
            DrawSubmitLine(c.line, game->clock);
        });
        EXPECT_EQ(Lit(200, 480, 1080, 506) > 0, *c.text != 0) << c.name;
    }
}

TEST_F(Screens, MenuPagesShowAPointerAtTheMouse) {
    // A spot where no menu page draws anything.
    Vector2 mouse{};
    // A 20 by 24 box that starts 2 px left of and above the mouse spot (60,520). A drawn pointer
    // should light more than 20 of its pixels.
    auto pointerLit = [&] { return Lit(58, 518, 78, 542); };
    for (uint8_t page : {kPageTitle, kPageOnline, kPageMessage, kPageOptions, kPageControls, kPageNotice, kPageScores}) {
        menu.page = page;
        mouse = {60, 520};
        Shoot(("menu_pointer_page" + std::to_string(page)).c_str(), [&] { DrawFrame({*game, menu, prefs, mouse}); });
        EXPECT_GT(pointerLit(), 20) << int(page);
        // Moving the mouse to the top right must leave the box dark, so what lit it was the
        // pointer and not the page.
        mouse = {900, 60};
        Shoot("menu_pointer_elsewhere", [&] { DrawFrame({*game, menu, prefs, mouse}); });
        EXPECT_EQ(pointerLit(), 0) << int(page);
    }
    // An automated run has no one at the mouse.
    menu.page = kPageTitle;
    mouse = {60, 520};
    // With the run marked automated, the pointer is not drawn even with the mouse on the spot.
    game->run.automated = true;
    Shoot("menu_pointer_autotest", [&] { DrawFrame({*game, menu, prefs, mouse}); });
    EXPECT_EQ(pointerLit(), 0);
}

// The F3 overlay names the kind of candidate pair once the link is up (here two loopback
// links, so a pair of host candidates).
TEST_F(Screens, OverlayShowsTheLinkPath) {
    StartMatch(GameMode::Coop);
    prefs.settings.showFps = true;
    // The host link is owned by game->net so the overlay can read its path. The guest link lives
    // only in this test.
    game->net.peerLink = std::make_unique<PeerLink>(IceSettings{"", "127.0.0.1"});
    PeerLink guest(IceSettings{"", "127.0.0.1"});
    PeerLink& host = *game->net.peerLink;
    Shoot("overlay_no_link", [&] { DrawFpsOverlay(*game, prefs, false); });
    EXPECT_EQ(Lit(1100, 654, 1260, 668), 0) << "no path before the link is up";

    // The offer and answer order: the host opens with no remote and finishes gathering. The guest
    // opens with the host's description and gathers. The host then takes the guest's description
    // and waits until it is connected with a path chosen.
    ASSERT_TRUE(host.open(""));
    ASSERT_TRUE(WaitFor([&] { return host.gatheringDone.load(); }));
    ASSERT_TRUE(guest.open(host.localDescription()));
    ASSERT_TRUE(WaitFor([&] { return guest.gatheringDone.load(); }));
    ASSERT_TRUE(host.setRemoteDescription(guest.localDescription()));
    ASSERT_TRUE(WaitFor([&] { return host.selectedPath() != LinkPath::None && host.state == LinkState::Connected; }));
    EXPECT_EQ(host.selectedPath(), LinkPath::Host);

    Shoot("overlay_link_path", [&] { DrawFpsOverlay(*game, prefs, false); });
    EXPECT_GT(Lit(1100, 654, 1260, 668), 0) << "PATH HOST";
    // With showFps off, the same connected link must draw nothing in the path band.
    prefs.settings.showFps = false;
    Shoot("overlay_off", [&] { DrawFpsOverlay(*game, prefs, false); });
    EXPECT_EQ(Lit(1100, 654, 1260, 668), 0);
}

// F3 (or SHOW FPS) shows the overlay on every screen and menu page, clear of the
// menus' version text.
TEST_F(Screens, FpsOverlayOnEveryScreen) {
    // The overlay box and the version-text box overlap at the bottom right. Pixel counts are
    // compared against each page's own shot with the overlay off.
    auto overlayLit = [&] { return Lit(1100, 648, 1262, 704); };
    auto versionLit = [&] { return Lit(1200, 692, 1262, 706); };
    for (uint8_t page : {kPageTitle, kPageOnline, kPageOptions, kPageControls, kPageNotice}) {
        menu.page = page;
        prefs.settings.showFps = false;
        Shoot("fps_overlay_off", [&] { DrawFrame({*game, menu, prefs}); });
        const int without = overlayLit();
        const int version = versionLit();
        prefs.settings.showFps = true;
        Shoot(("fps_overlay_page" + std::to_string(page)).c_str(), [&] { DrawFrame({*game, menu, prefs}); });
        // Each page must light at least 100 more pixels with the overlay on, while the version box
        // keeps exactly its earlier count.
        EXPECT_GT(overlayLit(), without + 100) << int(page);
        EXPECT_EQ(versionLit(), version) << "the version text stays clear, page " << int(page);
    }
    StartMatch(GameMode::Solo);
    // Pause and game over are checked against a fixed 100 pixels rather than a baseline shot.
    game->paused = true;
    Shoot("fps_overlay_paused", [&] { DrawFrame({*game, menu, prefs}); });
    EXPECT_GT(Lit(1100, 666, 1262, 704), 100);
    game->screen = Screen::GameOver;
    Shoot("fps_overlay_game_over", [&] { DrawFrame({*game, menu, prefs}); });
    EXPECT_GT(Lit(1100, 666, 1262, 704), 100);
}

// The effects line is drawn above the frame rate, as the README says.
TEST_F(Screens, FpsOverlayEffectsLineAboveTheFrameRateAsDocumented) {
    StartMatch(GameMode::Solo);
    prefs.settings.showFps = true;
    Shoot("fps_overlay_lines", [&] { DrawFpsOverlay(*game, prefs, false); });
    // Bands of lit rows at the right edge, top to bottom, each with its leftmost lit pixel.
    struct Band {
        int top, left;
    };
    // A row is lit when any pixel from x=900 rightwards passes the threshold. A band starts on the
    // first lit row after an unlit one and keeps the minimum leftmost lit x of its rows. For
    // example, rows lit from x 1060 and then, after a gap, from x 1120 make two bands, the upper
    // one longer.
    std::vector<Band> bands;
    bool inBand = false;
    for (int y = 600; y < 720; ++y) {
        int left = 1280;
        for (int x = 900; x < 1280; ++x) {
            const Color c = GetImageColor(image, x, y);
            if (c.r + c.g + c.b > 150) {
                left = x;
                break;
            }
        }
        if (left < 1280 && !inBand) bands.push_back({y, left});
        if (left < 1280) bands.back().left = std::min(bands.back().left, left);
        inBand = left < 1280;
    }
    // Exactly two separate lines must appear in the scanned area.
    ASSERT_EQ(bands.size(), 2u);
    EXPECT_LT(bands[0].left, bands[1].left) << "the upper line is the longer effects line";
    // Ties the measured longer line to the effects text for default preferences with nothing
    // reduced.
    EXPECT_STREQ(EffectsOverlayText(prefs, false), "EFFECTS FULL (AUTO)");

    // The README is read word by word and rejoined with single spaces, so a sentence wrapped
    // across lines still matches.
    std::ifstream readme(std::string(LUMIVEX_SOURCE_DIR) + "/README.md");
    std::string text, word;
    while (readme >> word) text += word + " ";  // the sentence may wrap
    const std::string sentence = "F3 shows the chain in use ";
    const size_t at = text.find(sentence);
    ASSERT_NE(at, std::string::npos);
    // The 20 characters after the sentence must be exactly "above the frame rate".
    EXPECT_EQ(text.substr(at + sentence.size(), 20), "above the frame rate") << text.substr(at, 80);
}
