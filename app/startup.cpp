// Game start-up and shutdown: subsystems come up in a fixed order and go down in
// the reverse order of what depends on them.
#include <time.h>

#include <cstdlib>
#include <ctime>

#include "app/startup.h"
#include "app/app.h"
#include "app/option_changes.h"
#include "game/saved_data.h"
#include "game/replay_recording.h"
#include "core/rng.h"
#include "persist/data_file.h"
#include "render/canvas.h"

uint64_t ClockSeed(double programTime, int64_t unixSeconds) {
    // Unsigned arithmetic wraps modulo 2^64 by definition.
    const uint64_t fromTimer = static_cast<uint64_t>(programTime * 1000003.0);
    const uint64_t fromCalendar = static_cast<uint64_t>(unixSeconds) * 7919ull;
    return fromTimer + fromCalendar + 17ull;
}

bool StartupTraceEnabled() {
    const char* v = std::getenv("LUMIVEX_STARTUP_TRACE");
    return v != nullptr && *v != '\0';
}

void StartupMark(const char* step) {
    if (!StartupTraceEnabled()) return;
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    TraceLog(LOG_INFO, "STARTUP: %s at %.3f ms", step,
             static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) * 1e-6);
}

void StartupTrace::AfterFrame(const Game& game) {
    if (!enabled) return;
    auto markOnce = [](bool& seen, bool now, const char* step) {
        if (!seen && now) StartupMark(step);
        seen = seen || now;
    };
    markOnce(frameSeen, true, "first frame");
    markOnce(effectsSeen, game.audio.slots[0].loaded != 0, "sound effects loaded");
    markOnce(musicSeen, game.audio.musicLoaded != 0, "music playing");
}

void ApplyCommandLineOverrides(Game& game, const GameOptions& options) {
    // The lobby refuses names it cannot list, so a name from the command line follows the typing rules too.
    const std::string name = SanitizeName(options.name);
    if (!name.empty()) game.profile.playerName = name;
    if (!options.lobbyUrl.empty()) game.profile.lobbyUrl = options.lobbyUrl;
}

RunOptions RunOptionsOf(const GameOptions& options) {
    RunOptions run;
    run.startStage = options.stage;
    run.godMode = options.god;
    run.automated = options.autotest;
    run.joinFirstListed = options.autotest && options.join == "list";
    run.recordPath = options.recordPath;
    return run;
}

void App::Init(const GameOptions& opts) {
    options = opts;
    game.run = RunOptionsOf(opts);
    StartupMark("init");
    // The device opens here, on SDL's main thread; the sounds are made on a worker once
    // the first frame is shown.
    initAudio(game.audio);
    StartupMark("audio device");
    // An automated run leaves the data folder untouched, lock file included.
    if (!options.autotest) RemoveInterruptedSaves();
    LoadHighScoreTables(prefs.scores);
    LoadSettings(game, prefs);
    prefs.runQuality = options.quality;
    // Only the chain the effects quality picks is made (it needs the settings).
    chainQuality = ActiveEffectsQuality(prefs);
    postfx.LoadTargets(kCanvasWidth, kCanvasHeight, ChooseReducedEffects(chainQuality, false));
    StartupMark("render textures");
    postfx.LoadShaders();
    StartupMark("shaders");
    buildGrid(game.grid, kArenaWidth, kArenaHeight, 40);
    game.seeds.seed(ClockSeed(GetTime(), static_cast<int64_t>(std::time(nullptr))));
    game.particles.rng.seed(game.seeds.next());
    autotest.rng.seed(game.seeds.next());
    ApplyCommandLineOverrides(game, options);
    game.screen = Screen::Menu;
    ApplyStartupSettings(prefs, game.audio, game.run.automated, menu);
    // The title asks for a run ticket at once, and its request loads the online libraries (tens
    // of milliseconds of CPU beside the first frame): it waits half a second of frame steps,
    // which are at most 1/15 s, so at least eight frames however slow they come.
    game.runs.ticketWait = 0.5f;
    game.match.world.players[0].pos = kArenaCentre;
    HideCursor();

    if (!options.replayPath.empty()) {
        std::string error;
        if (!StartPlaybackFile(game, options.replayPath, error)) game.ReturnToMenu("REPLAY NOT PLAYABLE", error);
    }
    if (!options.autotest) return;
    autotest.capture = LoadRenderTexture(kCanvasWidth, kCanvasHeight);
    if (!options.host.empty()) {
        game.HostOnlineGame(options.host == "versus" ? GameMode::Versus : GameMode::Coop, prefs.ice);
    } else if (options.join.empty()) {
        // A replay that cannot be watched leaves its reason on the menu's message page.
        if (options.replayPath.empty())
            game.StartGame(options.mode, NetRole::None, options.seed ? *options.seed : game.seeds.next());
    } else if (options.join == "list") {
        menu.page = kPageOnline;
    } else {
        game.JoinOnlineGame(options.join, prefs.ice);
    }
}

void App::Shutdown() {
    // Changes made with the global keys (M, F11, F3) since the last write.
    SaveChangedSettings(game, prefs);
    // A match still running (an automated run's end) is written before the program goes.
    SaveRecording(game, nullptr, true);
    game.CloseOnlineSession(true);
    if (options.autotest) UnloadRenderTexture(autotest.capture);
    shutdownAudio(game.audio);
    postfx.Unload();
}
