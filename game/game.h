// Game: the one object holding the whole state of the running program.
// Each member record belongs to the subsystem whose header defines it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "audio/sound_bank.h"
#include "core/modes.h"
#include "fx/events.h"
#include "fx/grid.h"
#include "fx/particles.h"
#include "game/guest_view.h"
#include "input/input.h"
#include "game/menu_return.h"
#include "game/online.h"
#include "game/player_profile.h"
#include "game/presentation.h"
#include "net/ice_settings.h"
#include "net/session.h"
#include "platform/raylib.h"
#include "match/match.h"
#include "replay/replay.h"
#include "game/replay_playback.h"
#include "game/leaderboard_runs.h"


// Seconds the end screen ignores input, so a held fire button does not skip it.
inline constexpr float kGameOverInputDelay = 1.2f;

// What the command line sets for the matches of this run; App::Init fills it in.
struct RunOptions {
    int32_t startStage = 1;       // level every game starts at, 1 to kMaxStage
    bool godMode = false;         // players cannot be hit
    bool automated = false;       // an automated run: autopilot, no pause, nothing stored
    bool joinFirstListed = false;  // automated run: join the first game the open-games list shows
    std::string recordPath;       // automated run: write the first match's replay here
};

// A solo or co-op run this machine stepped, ended and not yet entered in its high-score
// table (see game/high_score_entry.h).
struct EndedRun {
    GameMode mode = GameMode::Solo;
    int32_t total = 0;
};

struct HighScores;

struct Game {
    // Match rules (game/).
    // A new match seeded from `seeds`, or from the given match seed.
    void StartGame(GameMode newMode, NetRole role);
    void StartGame(GameMode newMode, NetRole role, uint64_t matchSeed);
    // One world step of worldDt and the presentation of its events; not called on a guest.
    // inputs[slot] for both slots.
    void Update(float worldDt, const PlayerInput inputs[2]);
    // One frame of real time dt: the match's frame (its own hit-stop and slow motion), its
    // recording and the presentation of its events.
    void PlayFrame(float dt, const PlayerInput inputs[2]);
    // A match started from a config, as a replay's was (no recording of its own).
    void StartMatchFrom(const MatchConfig& config, uint64_t matchSeed);
    // One recorded frame of a watched replay: the match's frame and its presentation.
    void WatchFrame(float dt, const PlayerInput inputs[2]);
    // Presents the match's events not yet presented here and queues them for an online guest.
    // They stay in match.world.events until the next step.
    void PresentMatchEvents();
    // The game-over screen; a solo or co-op run of this machine is left in endedRun.
    void EndGame();
    void ReturnToMenu(const std::string& title, const std::string& text);
    int32_t TotalScore() const;

    // Online session, host and guest (net/).
    // Hosting and joining open the link with `ice` ("stun", "iceaddr" and "turn" of
    // settings.txt); the environment's overrides apply on top.
    void HostOnlineGame(GameMode mode, const IceSettings& ice);
    void JoinOnlineGame(const std::string& code, const IceSettings& ice);
    void UpdateLobbyFlow(float dt);
    void CloseOnlineSession(bool tellLobby);
    void LeaveOnlineMatch();
    void NetTick(float dt);
    std::string NetStatusText() const;
    void HandleNetMessage(const uint8_t* data, size_t size);
    // `scores` gives the snapshots' best score.
    void HostSendStep(float dt, const HighScores& scores);
    void SendSnapshot(const HighScores& scores);
    void GuestStep(float dt, const PlayerInput& input, const MenuKeys& keys);
    void ApplySnapshots(float dt);
    void PredictOwnShip(float dt, const PlayerInput& input);
    // The guest's marks of a match start: its ship snaps to the host's once, old predictions go.
    void ClearGuestSnapshots();

    // Visual effects and audio.
    ParticlePool particles;
    Grid grid;
    Audio audio;

    RunOptions run;

    // Session state.
    Screen screen = Screen::Menu;
    GameMode mode = GameMode::Solo;
    NetRole netRole = NetRole::None;
    bool paused = false;
    int32_t localSlot = 0;
    float gameOverTimer = 0;
    bool newRecord = false;

    // The running match: its world, players, level flow and generator (match/). Never
    // started or stepped on an online guest, which shows guestView instead.
    Match match;
    GuestView guestView;  // online guest only (game/guest_view.h)
    ControlScheme schemes[2];
    size_t presentedEvents = 0;  // of match.world.events
    // Match seeds: seeded from the clock at start-up, drawn once per match start.
    Rng seeds;

    std::optional<EndedRun> endedRun;  // the App enters it right after the step that ended it
    // The recording of the running match (see game/replay_recording.h).
    Replay replay;
    bool recording = false;
    bool recordWritten = false;  // an automated run writes its first match to --record only
    ReplayPlayback playback;  // a replay being watched (game/replay_playback.h)
    LeaderboardRuns runs;     // run tickets and the end screen's submission (game/leaderboard_runs.h)

    // Frame state.
    float clock = 0;      // seconds since start, real frame time; drives all animation
    bool quitRequested = false;

    MenuReturn menuReturn;  // the menu screen asked for, taken by the menu (game/menu_return.h)
    PlayerProfile profile;  // the name and lobby in use and as stored (game/player_profile.h)
    NetSession net;
    Feedback fx;
    std::vector<FloatingText> floatingTexts;  // creation order
    EventOutbox outbox;                       // online host only
};
