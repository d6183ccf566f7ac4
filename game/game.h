// Game: the one object holding the whole state of the running program.
// Each member record belongs to the subsystem whose header defines it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/autotest.h"
#include "app/input.h"
#include "app/options.h"
#include "audio/sound_bank.h"
#include "core/modes.h"
#include "fx/events.h"
#include "fx/grid.h"
#include "fx/particles.h"
#include "game/online.h"
#include "game/player.h"
#include "game/presentation.h"
#include "game/shots.h"
#include "net/ice_settings.h"
#include "net/session.h"
#include "persist/game_settings.h"
#include "persist/highscores.h"
#include "platform/raylib.h"
#include "render/effects_quality.h"
#include "render/postfx.h"
#include "ui/menu.h"
#include "world/boss.h"
#include "world/enemies.h"
#include "world/level.h"
#include "world/world_context.h"


struct Game {
    // Start-up, the frame step and shutdown (app/).
    void Init(const GameOptions& opts);
    void Frame();
    void Shutdown();

    // Match rules (game/).
    void StartGame(GameMode newMode, NetRole role);
    // One world step; not called on a guest. inputs[slot] for both slots.
    void Update(float worldDt, const PlayerInput inputs[2]);
    void EndGame();
    void RoundOver(int winner);
    void ReturnToMenu(const std::string& title, const std::string& text);
    int32_t TotalScore() const;
    int32_t BestScore() const;

    // Online session, host and guest (net/).
    void HostOnlineGame(GameMode mode);
    void JoinOnlineGame(const std::string& code);
    void UpdateLobbyFlow(float dt);
    void CloseOnlineSession(bool tellLobby);
    void LeaveOnlineMatch();
    void NetTick(float dt);
    std::string NetStatusText() const;
    void HandleNetMessage(const uint8_t* data, size_t size);
    void HostSendStep(float dt);
    void SendSnapshot();
    void GuestStep(float dt, const PlayerInput& input, const MenuKeys& keys);
    void ApplySnapshots(float dt);
    void PredictOwnShip(float dt, const PlayerInput& input);
    // The guest's marks of a match start: its ship snaps to the host's once, old predictions go.
    void ClearGuestSnapshots();

    // Visual effects and audio.
    ParticlePool particles;
    Grid grid;
    Audio audio;

    GameOptions options;

    // Session state.
    Screen screen = Screen::Menu;
    GameMode mode = GameMode::Solo;
    NetRole netRole = NetRole::None;
    bool paused = false;
    int32_t localSlot = 0;
    int32_t level = 1;
    LevelPhase levelPhase = LevelPhase::Intro;
    float phaseTimer = 0;
    float phaseElapsed = 0;
    int32_t roundWinner = -1;
    int32_t matchWinner = -1;
    float lastStandTimer = 0;
    float gameOverTimer = 0;
    bool newRecord = false;

    Player players[2];
    ControlScheme schemes[2];
    uint16_t nextShotId = 1;  // next player-shot id; wraps from 65535 to 1, never 0

    // World records, in creation order.
    std::vector<Enemy> enemies;
    std::vector<Enemy> spawnBuffer;
    std::vector<PlayerShot> shots;
    std::vector<EnemyBullet> bullets;
    std::vector<SpawnMarker> markers;
    Boss boss;
    LevelPlan plan;
    uint64_t levelSeed = 0;
    WorldState world;  // wave progress, boss plan, enemy ids (world/)

    HighScores scores;

    // Frame state.
    float clock = 0;      // seconds since start, real frame time; drives all animation
    float timeScale = 1;  // 0.28 during slow motion
    Vector2 mouse{};      // canvas coordinates
    bool mouseAimLatch = true;
    MenuKeyRepeat menuRepeat;
    bool textEntryActive = false;  // a text field or the key prompt has the keyboard
    bool quitRequested = false;

    MenuState menu;
    NetSession net;
    IceSettings ice;  // "stun" and "iceaddr" of settings.txt; the environment applies on use
    GameSettings settings;    // the options page's values
    KeyBindings keyBindings;  // the keyboard players' keys, read by ReadPlayerInput
    bool settingsDirty = false;  // an option changed since settings.txt was last written
    Feedback fx;
    std::vector<FloatingText> floatingTexts;  // creation order
    EventOutbox outbox;                       // online host only
    AutotestState autotest;
    PostFx postfx;
    EffectsQuality quality = kDefaultEffectsQuality;  // "quality" of settings.txt; --quality wins for a run
    FrameBudgetWatch frameBudget;                     // the automatic quality's judge of frame times
};

// The world's view of the game for one call of a world rule; valid while the Game is.
WorldContext WorldOf(Game& game);
// The level bonus, phase Cleared, bullets removed, players who were out return.
void levelCleared(Game& game);
