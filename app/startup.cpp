// Game start-up and shutdown: subsystems come up in a fixed order and go down in
// the reverse order of what depends on them.
#include <ctime>

#include "app/startup.h"
#include "game/game.h"
#include "game/rng.h"
#include "persist/data_file.h"

uint64_t ClockSeed(double programTime, int64_t unixSeconds) {
    // Unsigned arithmetic wraps modulo 2^64 by definition.
    const uint64_t fromTimer = static_cast<uint64_t>(programTime * 1000003.0);
    const uint64_t fromCalendar = static_cast<uint64_t>(unixSeconds) * 7919ull;
    return fromTimer + fromCalendar + 17ull;
}

void ApplyCommandLineOverrides(Game& game) {
    // The lobby refuses names it cannot list, so a name from the command line follows the typing rules too.
    const std::string name = SanitizeName(game.options.name);
    if (!name.empty()) game.menu.playerName = name;
    if (!game.options.lobbyUrl.empty()) game.menu.lobbyUrl = game.options.lobbyUrl;
}

void Game::Init(const GameOptions& opts) {
    options = opts;
    postfx.Load(1280, 720);
    buildGrid(grid, 1280, 720, 40);
    initAudio(audio);
    // An automated run leaves the data folder untouched, lock file included.
    if (!options.autotest) RemoveInterruptedSaves();
    LoadHighScoreTables(scores);
    LoadSettings(*this);
    SharedRng().seed(ClockSeed(GetTime(), static_cast<int64_t>(std::time(nullptr))));
    ApplyCommandLineOverrides(*this);
    screen = Screen::Menu;
    players[0].pos = kArenaCentre;
    HideCursor();

    if (!options.autotest) return;
    autotest.capture = LoadRenderTexture(1280, 720);
    if (!options.host.empty()) {
        HostOnlineGame(options.host == "versus" ? GameMode::Versus : GameMode::Coop);
    } else if (options.join.empty()) {
        StartGame(options.mode, NetRole::None);
    } else if (options.join == "list") {
        menu.page = kPageOnline;
    } else {
        JoinOnlineGame(options.join);
    }
}

void Game::Shutdown() {
    CloseOnlineSession(true);
    if (options.autotest) UnloadRenderTexture(autotest.capture);
    shutdownAudio(audio);
    postfx.Unload();
}
