// Match rules: starting a match, the order of one world step, versus rounds, the
// end of a game and its high-score entry, and the way back to the menu.
#include "game/game.h"

#include <algorithm>

#include "core/palette.h"
#include "core/rng.h"
#include "world/world_math.h"

namespace {

constexpr float kLastStandDelay = 2.2f;
constexpr float kRoundPause = 3.6f;
constexpr float kGameOverInputDelay = 1.2f;
constexpr int kRoundsToWin = 3;

template <typename T>
void RemoveDead(std::vector<T>& items) {
    std::erase_if(items, [](const T& item) { return !item.alive; });
}

}  // namespace

void Game::StartGame(GameMode newMode, NetRole role) {
    mode = newMode;
    netRole = role;
    localSlot = role == NetRole::Guest ? 1 : 0;
    levelSeed = SharedRng().next() | 1ull;
    paused = false;

    const bool two = mode != GameMode::Solo;
    const Vector2 pos0 = two ? Vector2{486.4f, 360.0f} : kArenaCentre;
    const Vector2 pos1{793.6f, 360.0f};
    std::string names[2] = {"P1", "P2"};
    if (netRole != NetRole::None) {
        names[localSlot] = menu.playerName;
        names[1 - localSlot] = net.peerName;
    } else if (mode == GameMode::Solo) {
        names[0] = menu.playerName;
    }
    ResetPlayerForMatch(*this, 0, true, pos0, names[0]);
    ResetPlayerForMatch(*this, 1, two, pos1, names[1]);

    AssignControlSchemes(*this);

    enemies.clear();
    spawnBuffer.clear();
    shots.clear();
    bullets.clear();
    markers.clear();
    floatingTexts.clear();
    clearParticles(particles);

    boss = Boss{};
    roundWinner = -1;
    matchWinner = -1;
    fx.shake = 0;
    fx.flash = 0.25f;
    newRecord = false;
    lastStandTimer = 0;
    screen = Screen::Playing;
    ClearGuestSnapshots();

    for (int slot = 0; slot < 2; ++slot) {
        const Player& p = players[slot];
        if (!p.active) continue;
        gridImpulse(grid, p.pos, -900.0f, 500.0f);
        ring(particles, p.pos, 120, PlayerColor(slot), 600.0f, 1.0f, 1.2f);
    }
    playSound(audio, SndBlip, 1.0f, 1.0f);

    if (role != NetRole::Guest) startLevel(WorldOf(*this), std::clamp(options.stage, 1, kMaxStage));
}

void Game::Update(float worldDt, const PlayerInput inputs[2]) {
    const LevelFlowOutcome flow = updateLevelFlow(WorldOf(*this), worldDt);
    if (flow == LevelFlowOutcome::MatchOver) EndGame();
    if (flow == LevelFlowOutcome::Cleared) levelCleared(*this);

    for (int slot = 0; slot < 2; ++slot) {
        Player& p = players[slot];
        if (!p.active) continue;
        if (netRole != NetRole::Host || slot == localSlot) {
            PlayerStep(*this, slot, worldDt, inputs[slot]);
            if (inputs[slot].bomb) UseBomb(*this, slot);
        } else {
            // The guest's ship: movement and fire arrive from the guest; only timers run here.
            p.invulnerable = std::max(0.0f, p.invulnerable - worldDt);
            if (!p.alive && !p.out && p.respawnTimer > 0) {
                p.respawnTimer -= worldDt;
                if (p.respawnTimer <= 0) RespawnPlayer(*this, slot);
            }
        }
    }

    updateSpawnMarkers(WorldOf(*this), worldDt);
    updateEnemies(WorldOf(*this), worldDt);
    const BossOutcome bossOutcome = updateBoss(WorldOf(*this), worldDt);
    if (bossOutcome.levelCleared) levelCleared(*this);
    if (bossOutcome.roundOver) RoundOver(bossOutcome.winner);
    updatePlayerShots(*this, worldDt);
    updateEnemyBullets(*this, worldDt);
    ResolveCollisions(*this);

    mergeSpawnBuffer(WorldOf(*this));
    RemoveDead(enemies);
    RemoveDead(shots);
    RemoveDead(bullets);

    updateFloatingTexts(floatingTexts, worldDt);
    world.bossHitCooldown = std::max(0.0f, world.bossHitCooldown - worldDt);

    if (mode != GameMode::Versus) {
        bool anyIn = false;
        for (const Player& p : players) anyIn |= StillInMatch(p);
        if (anyIn) {
            lastStandTimer = 0;
        } else {
            lastStandTimer += worldDt;
            if (lastStandTimer > kLastStandDelay) EndGame();
        }
    } else if (levelPhase != LevelPhase::Cleared) {
        if (players[0].out) {
            RoundOver(players[1].out ? 2 : 1);
        } else if (players[1].out) {
            RoundOver(0);
        }
    }
}

void levelCleared(Game& game) {
    const bool boss = IsBossLevel(game.level);
    game.levelPhase = LevelPhase::Cleared;
    game.phaseTimer = 3.2f;
    const int32_t bonus = boss ? game.world.bossPlan.number * 5000 : game.plan.stage * 1000;
    for (int slot = 0; slot < 2; ++slot) {
        const Player& p = game.players[slot];
        if (StillInMatch(p)) AddScore(game, slot, bonus, wm::Sub(p.pos, {0, 40}));
    }
    game.bullets.clear();
    GameEvent e;
    e.op = EventOp::LevelCleared;
    e.type = boss ? 1 : 0;
    emitEvent(game, e);
    ReturnOutPlayers(game);
}

void Game::RoundOver(int winner) {
    if (roundWinner >= 0 || levelPhase == LevelPhase::Cleared) return;
    roundWinner = winner;
    if (winner == 0 || winner == 1) {
        players[winner].roundWins += 1;
        if (players[winner].roundWins >= kRoundsToWin) matchWinner = winner;
    }
    levelPhase = LevelPhase::Cleared;
    phaseTimer = kRoundPause;
    bullets.clear();
    GameEvent e;
    e.op = EventOp::RoundOver;
    e.type = static_cast<uint8_t>(winner);
    emitEvent(*this, e);
}

void Game::EndGame() {
    screen = Screen::GameOver;
    gameOverTimer = kGameOverInputDelay;
    if (mode == GameMode::Versus) {
        newRecord = false;
        return;
    }
    const int32_t total = TotalScore();
    std::vector<int32_t>& table = mode == GameMode::Solo ? scores.solo : scores.coop;
    const int32_t best = table.empty() ? 0 : table.front();
    newRecord = best < total;
    if (total > 0) {
        table.push_back(total);
        std::sort(table.begin(), table.end(), std::greater<int32_t>());
        if (table.size() > kHighScoreSlots) table.resize(kHighScoreSlots);
    }
    SaveHighScores(*this);  // skipped in an automated run
}

void Game::ReturnToMenu(const std::string& title, const std::string& text) {
    screen = Screen::Menu;
    mode = GameMode::Solo;
    netRole = NetRole::None;
    paused = false;
    enemies.clear();
    shots.clear();
    bullets.clear();
    markers.clear();
    // Texts of the match ("BOMB!", "+150") must not hang over the menu.
    floatingTexts.clear();
    boss = Boss{};
    players[0].alive = false;
    players[1].alive = false;
    resetGridColors(grid);
    if (!title.empty()) {
        menu.messageTitle = title;
        menu.messageText = text;
        menu.page = kPageMessage;
    } else {
        menu.page = kPageTitle;
    }
    menu.selection = 0;
}

int32_t Game::TotalScore() const {
    int64_t total = 0;
    for (const Player& p : players) {
        if (p.active) total += p.score;
    }
    return static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX));
}

int32_t Game::BestScore() const {
    const std::vector<int32_t>& table = mode == GameMode::Coop ? scores.coop : scores.solo;
    return table.empty() ? 0 : table.front();
}

WorldContext WorldOf(Game& game) {
    const EventSink events{&game, [](void* owner, const GameEvent& e) { emitEvent(*static_cast<Game*>(owner), e); }};
    return {game.enemies,   game.spawnBuffer, game.markers,     game.bullets,      game.boss,
            game.plan,      game.world,       game.level,       game.levelPhase,   game.phaseTimer,
            game.phaseElapsed, game.roundWinner, game.matchWinner, game.levelSeed, game.players,
            game.shots,     game.mode,        game.netRole,     game.localSlot,    events};
}
