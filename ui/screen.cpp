// The frame's drawing order: the world, then the interface of the screen.
#include "ui/screen.h"

#include "core/version.h"
#include "game/game.h"
#include "render/canvas.h"
#include "render/draw_entities.h"
#include "render/draw_frame.h"
#include "render/stroke_font.h"
#include "ui/end_screens.h"
#include "ui/hud.h"
#include "ui/online_screens.h"
#include "ui/options_screens.h"
#include "ui/title_menu.h"

namespace {

constexpr Color kVersionColor{110, 120, 170, 178};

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

void DrawFrame(const Game& game) {
    DrawWorld(game);
    DrawInterface(game);
}
