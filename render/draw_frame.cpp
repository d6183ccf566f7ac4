// The world's drawing order under the shake camera, and the screen feedback after the settings.
#include "render/draw_frame.h"

#include "fx/grid.h"
#include "fx/particles.h"
#include "game/game.h"
#include "persist/game_settings.h"
#include "platform/gpu.h"
#include "render/canvas.h"
#include "render/draw_entities.h"

namespace {

constexpr Color kBackground{4, 3, 12, 255};


}  // namespace

ScreenFeedback ScaledFeedback(float shake, float flash, float shakeLevel, float flashLevel) {
    const float s = shake * shakeLevel;
    return {s, (0.02f * s * s + 0.0015f) * flashLevel, flash * flashLevel, flashLevel};
}

ScreenFeedback ScaledFeedback(const Game& game, const GameSettings& settings) {
    return ScaledFeedback(game.fx.shake, game.fx.flash, PercentFactor(settings.shake), PercentFactor(settings.flash));
}

Camera2D ShakeCamera(float shake, float u, float v, float w) {
    const float q = shake * shake;
    Camera2D cam;
    cam.offset = {kCanvasCentre.x + (2.0f * u - 1.0f) * 24.0f * q, kCanvasCentre.y + (2.0f * v - 1.0f) * 24.0f * q};
    cam.target = kArenaCentre;
    cam.rotation = (2.0f * w - 1.0f) * 2.2f * q;
    cam.zoom = 1.0f + 0.02f * q;
    return cam;
}

void DrawWorld(const Game& game, const GameSettings& settings, std::optional<Vector2> crosshair) {
    ClearBackground(kBackground);
    const ScreenFeedback feedback = ScaledFeedback(game, settings);
    const float* noise = game.fx.shakeNoise;
    BeginMode2D(ShakeCamera(feedback.shake, noise[0], noise[1], noise[2]));

    // The grid's colours are opaque, so overwriting gives the pixels blending would, and a
    // software renderer then skips reading the target under every line.
    BeginReplaceMode();
    drawGrid(game.grid, feedback.flare);
    EndBlendMode();

    BeginBlendMode(BLEND_ADDITIVE);
    drawParticles(game.particles, feedback.flare);
    const ShownWorld world = ShownWorldOf(game);
    const bool guest = game.netRole == NetRole::Guest;
    for (const PlayerShot& shot : world.shots) {
        // A guest shows its own shots from its prediction, never the host's late copies.
        if (shot.alive && !(guest && shot.owner == game.localSlot)) DrawPlayerShot(shot);
    }
    // ...and draws each of them once (the list is empty off a guest).
    for (const PredictedShot& shot : world.predictedShots) {
        if (shot.alive) DrawShotStreak(shot.pos, shot.vel, shot.owner);
    }
    for (const EnemyBullet& b : world.bullets) {
        if (b.alive) DrawEnemyBullet(b, game.clock);
    }
    EndBlendMode();

    for (const Enemy& e : world.enemies) {
        if (e.alive) DrawEnemy(e, game.clock);
    }
    if (world.boss.active) DrawBoss(world.boss, game.clock);
    DrawPlayers(game);
    for (const FloatingText& t : game.floatingTexts) DrawFloatingText(t);
    if (crosshair) DrawCrosshair(*crosshair);
    EndMode2D();
}
