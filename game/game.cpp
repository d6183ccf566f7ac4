// The Game's side of a match: starting it with this machine's names and options, one
// step and the presentation of its events, the end of a game,
// and the way back to the menu.
#include "game/game.h"

#include "core/palette.h"
#include "game/replay_recording.h"

namespace {

// The presentation of a step's events and the end of the match.
void AfterStep(Game& game, float worldDt) {
    game.presentedEvents = 0;
    game.PresentMatchEvents();
    updateFloatingTexts(game.floatingTexts, worldDt);
    if (game.match.over && game.screen == Screen::Playing) game.EndGame();
}

}  // namespace

void Game::StartGame(GameMode newMode, NetRole role) { StartGame(newMode, role, seeds.next()); }

void Game::StartGame(GameMode newMode, NetRole role, uint64_t matchSeed) {
    MatchConfig config;
    config.mode = newMode;
    config.role = role;
    config.slot = role == NetRole::Guest ? 1 : 0;
    config.startStage = run.startStage;
    config.godMode = run.godMode;
    if (role != NetRole::None) {
        config.names[config.slot] = profile.playerName;
        config.names[1 - config.slot] = net.peerName;
    } else if (newMode == GameMode::Solo) {
        config.names[0] = profile.playerName;
    }
    playback.active = false;
    StartMatchFrom(config, matchSeed);
    BeginRecording(*this, matchSeed);
}

void Game::StartMatchFrom(const MatchConfig& config, uint64_t matchSeed) {
    mode = config.mode;
    netRole = config.role;
    localSlot = config.slot;
    paused = false;
    if (config.role == NetRole::Guest) {
        StartGuestView(guestView, config, matchSeed);
    } else {
        StartMatch(match, config, matchSeed);
    }
    presentedEvents = 0;

    AssignControlSchemes(schemes, mode, netRole, localSlot);

    floatingTexts.clear();
    clearParticles(particles);
    fx.shake = 0;
    fx.flash = 0.25f;
    for (float& owed : fx.thrusterEmission) owed = 0;
    newRecord = false;
    endedRun.reset();
    screen = Screen::Playing;
    ClearGuestSnapshots();

    const ShownWorld shown = ShownWorldOf(*this);
    for (int slot = 0; slot < 2; ++slot) {
        const Player& p = shown.players[slot];
        if (!p.active) continue;
        gridImpulse(grid, p.pos, -900.0f, 500.0f);
        ring(particles, p.pos, 120, PlayerColor(slot), 600.0f, 1.0f, 1.2f);
    }
    playSound(audio, SndBlip, 1.0f, 1.0f);
    // A guest's events come from the host.
    if (netRole != NetRole::Guest) PresentMatchEvents();
}

void Game::Update(float worldDt, const PlayerInput inputs[2]) {
    StepMatch(match, worldDt, inputs);
    AfterStep(*this, worldDt);
}

void Game::WatchFrame(float dt, const PlayerInput inputs[2]) {
    StepMatchFrame(match, dt, inputs);
    AfterStep(*this, match.worldDt);
}

void Game::PlayFrame(float dt, const PlayerInput inputs[2]) {
    StepMatchFrame(match, dt, inputs);
    RecordFrame(*this, dt, inputs);
    AfterStep(*this, match.worldDt);
}

void Game::PresentMatchEvents() {
    const uint32_t firstSeq = outbox.nextSeq;
    if ((match.refusedBombs >> localSlot) & 1u) playSound(audio, SndBlip, 0.4f, 0.5f);
    match.refusedBombs = 0;
    const std::vector<GameEvent>& events = match.world.events;
    for (; presentedEvents < events.size(); ++presentedEvents) {
        const GameEvent& e = events[presentedEvents];
        // Popups stop while the texts are crowded, here and for the guest alike.
        if (e.op == EventOp::ScorePopup && floatingTexts.size() > kMaxPopupTexts) continue;
        emitEvent(*this, e);
    }
    if (netRole == NetRole::Host) NoteHostMovedGuestShip(*this, firstSeq);
}

void Game::EndGame() {
    screen = Screen::GameOver;
    gameOverTimer = kGameOverInputDelay;
    newRecord = false;
    // A watched run is nobody's new score.
    if (playback.active) return;
    if (mode == GameMode::Versus) {
        SaveRecording(*this, nullptr, false);
        return;
    }
    // The table's entry, newRecord and the recording's save follow in EnterEndedRun.
    endedRun = EndedRun{mode, TotalScore()};
}

void Game::ReturnToMenu(const std::string& title, const std::string& text) {
    SaveRecording(*this, nullptr, false);  // a match left before its end is kept among the recent ones
    endedRun.reset();
    const bool backToScores = playback.active && playback.fromScores;
    playback.active = false;
    screen = Screen::Menu;
    mode = GameMode::Solo;
    netRole = NetRole::None;
    paused = false;
    ClearMatch(match);
    guestView = GuestView{};
    // Texts of the match ("BOMB!", "+150") must not hang over the menu.
    floatingTexts.clear();
    resetGridColors(grid);
    if (!title.empty()) {
        menuReturn = MenuReturn{MenuReturnTo::Message, title, text};
    } else {
        menuReturn = MenuReturn{backToScores ? MenuReturnTo::Scores : MenuReturnTo::Title, "", ""};
    }
}

int32_t Game::TotalScore() const { return ::TotalScore(ShownWorldOf(*this).players); }
