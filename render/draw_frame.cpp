// The frame's drawing order, the shake camera and the per-frame render.
#include "render/draw_frame.h"

#include "core/version.h"
#include "fx/grid.h"
#include "fx/particles.h"
#include "game/game.h"
#include "render/canvas.h"
#include "render/draw_entities.h"
#include "render/stroke_font.h"
#include "ui/end_screens.h"
#include "ui/hud.h"
#include "ui/online_screens.h"
#include "ui/options_screens.h"
#include "ui/title_menu.h"

namespace {

constexpr Color kBackground{4, 3, 12, 255};
constexpr Color kVersionColor{110, 120, 170, 178};

bool ShowCrosshair(const Game& game) {
    return game.screen == Screen::Playing && game.schemes[game.localSlot].keyboardMouse && game.mouseAimLatch &&
           !game.options.autotest && !game.paused;
}

void DrawInterface(const Game& game) {
    DrawFpsOverlay(game);  // under the menus' pointer
    switch (game.screen) {
        case Screen::Playing:
            DrawHud(game);
            DrawBanners(game);
            if (game.paused) DrawPauseOverlay(game);
            break;
        case Screen::GameOver:
            DrawHud(game);
            DrawGameOverScreen(game);
            break;
        case Screen::Menu:
            if (game.menu.page == kPageTitle) {
                DrawTitleMenu(game);
            } else if (game.menu.page == kPageOnline) {
                DrawOnlineMenu(game);
            } else if (game.menu.page == kPageOptions) {
                DrawOptionsPage(game);
            } else if (game.menu.page == kPageControls) {
                DrawControlsPage(game);
            } else if (game.menu.page == kPageNotice) {
                DrawNoticePage(game);
            } else {
                DrawOnlineStatusScreen(game);
            }
            DrawStrokeText(kVersionLabel, {1258.0f, 694.0f}, 10.0f, kVersionColor, 1.0f, 1.0f);
            // The system cursor stays hidden for the whole run; the menus answer to the mouse, so they show
            // a pointer of their own (an automated run has no one at the mouse).
            if (!game.options.autotest) DrawMenuPointer(game.mouse);
            break;
    }
}

}  // namespace

ScreenFeedback ScaledFeedback(float shake, float flash, float shakeLevel, float flashLevel) {
    const float s = shake * shakeLevel;
    return {s, (0.02f * s * s + 0.0015f) * flashLevel, flash * flashLevel, flashLevel};
}

ScreenFeedback ScaledFeedback(const Game& game) {
    return ScaledFeedback(game.fx.shake, game.fx.flash, PercentFactor(game.settings.shake),
                          PercentFactor(game.settings.flash));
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

void DrawFrame(const Game& game) {
    ClearBackground(kBackground);
    const ScreenFeedback feedback = ScaledFeedback(game);
    const float* noise = game.fx.shakeNoise;
    BeginMode2D(ShakeCamera(feedback.shake, noise[0], noise[1], noise[2]));

    drawGrid(game.grid, feedback.flare);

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
    if (ShowCrosshair(game)) DrawCrosshair(game.mouse);
    EndMode2D();

    DrawInterface(game);
}

void RenderFrame(Game& game) {
    BeginDrawing();
    game.postfx.BeginScene();
    DrawFrame(game);
    game.postfx.EndScene();
    const ScreenFeedback feedback = ScaledFeedback(game);
    // The flash check reads every frame back; otherwise only screenshot frames need the copy.
    const bool captured = game.autotest.shotDue || (game.options.autotest && game.options.flashCheck);
    const RenderTexture2D* capture = captured ? &game.autotest.capture : nullptr;
    game.postfx.Composite(feedback.aberration, feedback.flash, game.clock, capture);
    EndDrawing();
}
