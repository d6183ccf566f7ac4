// The frame's drawing order: the world, then the interface of the screen.
#include "ui/screen.h"

#include "core/version.h"
#include "game/game.h"
#include "game/leaderboard_runs.h"
#include "persist/preferences.h"
#include "render/canvas.h"
#include "render/draw_entities.h"
#include "render/draw_frame.h"
#include "render/stroke_font.h"
#include "ui/end_screens.h"
#include "ui/hud.h"
#include "ui/menu.h"
#include "ui/online_scores.h"
#include "ui/online_screens.h"
#include "ui/options_screens.h"
#include "ui/title_menu.h"

namespace {

constexpr Color kVersionColor{110, 120, 170, 178};

// The mouse-aim crosshair: a keyboard-and-mouse player aiming with the pointer, in play.
bool ShowCrosshair(const FrameView& view) {
    const Game& game = view.game;
    return game.screen == Screen::Playing && game.schemes[game.localSlot].keyboardMouse && view.mouseAimLatch &&
           !game.run.automated && !game.paused;
}

void DrawInterface(const FrameView& view) {
    const Game& game = view.game;
    DrawFpsOverlay(game, view.prefs, view.effectsReduced);  // under the menus' pointer
    switch (game.screen) {
        case Screen::Playing:
            DrawHud(game, view.prefs.scores);
            DrawBanners(game);
            if (game.paused) DrawPauseOverlay(game);
            break;
        case Screen::GameOver:
            DrawHud(game, view.prefs.scores);
            DrawGameOverScreen(game, view.prefs.scores);
            DrawSubmitLine(EndScreenSubmitLine(game), game.clock);
            break;
        case Screen::Menu:
            if (view.menu.page == kPageTitle) {
                DrawTitleMenu(game, view.prefs, view.menu);
            } else if (view.menu.page == kPageOnline) {
                DrawOnlineMenu(game, view.menu);
            } else if (view.menu.page == kPageOptions) {
                DrawOptionsPage(game, view.prefs, view.menu);
            } else if (view.menu.page == kPageControls) {
                DrawControlsPage(game, view.prefs, view.menu);
            } else if (view.menu.page == kPageNotice) {
                DrawNoticePage(game);
            } else if (view.menu.page == kPageScores) {
                DrawScoresPage(view.menu.scores, view.prefs.scores, game.clock);
            } else {
                DrawOnlineStatusScreen(game, view.menu);
            }
            DrawStrokeText(kVersionLabel, {1258.0f, 694.0f}, 10.0f, kVersionColor, 1.0f, 1.0f);
            // The system cursor stays hidden for the whole run; the menus answer to the mouse, so they show
            // a pointer of their own (an automated run has no one at the mouse).
            if (!game.run.automated) DrawMenuPointer(view.mouse);
            break;
    }
}

}  // namespace

void DrawFrame(const FrameView& view) {
    DrawWorld(view.game, view.prefs.settings, ShowCrosshair(view) ? std::optional<Vector2>(view.mouse) : std::nullopt);
    DrawInterface(view);
}
