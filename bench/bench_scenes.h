// Game scenes for the rendering benchmarks: the world and its effects stepped as
// the frame step steps them on the Playing screen, with a simple autopilot.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "fx/emitters.h"
#include "fx/events.h"
#include "game/game.h"
#include "persist/preferences.h"
#include "render/postfx.h"
#include "ui/menu.h"
#include "world/level.h"

namespace bench {

inline constexpr float kStep = 1.0f / 60.0f;

inline void Simulate(Game& game, float seconds, const std::function<PlayerInput(const Game&)>& steer) {
    for (float t = 0; t < seconds; t += kStep) {
        game.clock += kStep;
        PlayerInput inputs[2] = {steer(game), PlayerInput{}};
        if (game.screen == Screen::Playing) {
            easeGridHue(game.grid, game.match.world.plan.hue, kStep);
            game.Update(kStep, inputs);
            EmitterStep(PresentationOf(game), kStep);
        }
        ParticleStep(PresentationOf(game), kStep);
        updateFloatingTexts(game.floatingTexts, kStep);
        game.fx.shake = std::max(0.0f, game.fx.shake - 1.7f * kStep);
        game.fx.flash = std::max(0.0f, game.fx.flash - 3.0f * kStep);
    }
}

inline PlayerInput Idle(const Game&) { return {}; }

// Circles the arena's lower half and fires at the boss (or the arena centre).
inline PlayerInput Duel(const Game& game) {
    PlayerInput in;
    const Player& me = game.match.world.players[0];
    const Vector2 target = game.match.world.boss.active ? game.match.world.boss.pos : Vector2{640, 300};
    const float dx = target.x - me.pos.x, dy = target.y - me.pos.y;
    const float len = std::sqrt(dx * dx + dy * dy);
    if (len > 1) in.aim = {dx / len, dy / len};
    in.fire = true;
    const float a = 0.6f * game.clock;
    in.move = {std::cos(a) * 0.7f, 0.35f * std::sin(2 * a)};
    return in;
}

// A game and what drawing it needs, as the App holds them: the post-processing chain it
// is drawn through, the menu it shows and the player's preferences.
struct DrawnGame {
    Game game;
    PostFx postfx;
    MenuState menu;
    Preferences prefs;
};

// Releases the post-processing chain with the scene.
struct SceneRelease {
    void operator()(DrawnGame* scene) const {
        scene->postfx.Unload();
        delete scene;
    }
};
using BenchGame = std::unique_ptr<DrawnGame, SceneRelease>;

// A game ready to draw: invincible players, the grid, and the post-processing chain.
inline BenchGame NewGame(bool reducedEffects = false) {
    BenchGame scene(new DrawnGame());
    scene->game.run.godMode = true;
    scene->game.run.automated = true;  // no crosshair, nothing stored
    buildGrid(scene->game.grid, 1280, 720, 40);
    scene->postfx.Load(1280, 720, reducedEffects);
    return scene;
}

// A co-op game fourteen seconds into level 7: a busy field of enemies, shots and sparks.
inline BenchGame BusyCoopGame() {
    auto scene = NewGame();
    scene->game.StartGame(GameMode::Coop, NetRole::None);
    startLevel(scene->game.match.world, 7);
    Simulate(scene->game, 14.0f, Duel);
    return scene;
}

// A boss fight: level (4, 8 or 12) played for some seconds, then a moment without firing
// so the boss shows its own colour rather than its hit flash.
inline BenchGame BossGame(int level, float seconds) {
    auto scene = NewGame();
    scene->game.StartGame(GameMode::Solo, NetRole::None);
    startLevel(scene->game.match.world, level);
    Simulate(scene->game, seconds, Duel);
    Simulate(scene->game, 0.6f, Idle);
    return scene;
}

// The explosion gallery's big explosion: a black hole dies next to a destroyed ship.
inline void Explode(Game& game, Vector2 at) {
    GameEvent hole;
    hole.op = EventOp::EnemyDestroyed;
    hole.type = static_cast<uint8_t>(EnemyKind::BlackHole);
    hole.pos = at;
    applyEvent(PresentationOf(game), hole);
    GameEvent ship;
    ship.op = EventOp::PlayerDestroyed;
    ship.type = 0;
    ship.pos = {at.x + 120, at.y + 60};
    applyEvent(PresentationOf(game), ship);
}

// Where the gallery's explosion number n goes off: across the arena in turn.
inline Vector2 ExplosionSpot(int n) {
    return {300.0f + 220.0f * static_cast<float>(n % 4), 200.0f + 120.0f * static_cast<float>(n % 3)};
}

// One frame of the explosion gallery (a solo level 1 with one explosion a second),
// frame counting the frames since it began.
inline void ExplosionGalleryStep(Game& game, int frame) {
    if (frame % 60 == 0) Explode(game, ExplosionSpot(frame / 60));
    Simulate(game, kStep, Idle);
}

}  // namespace bench
