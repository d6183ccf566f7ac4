/*
 * Draws the online pages of the menu from a Game and a MenuState without changing either: the
 * online menu with its name and code fields and its list of open games, and the hosting, joining
 * and message screens. Row positions come from MenuItemY, and the row numbers follow the menu's
 * selection: 0 is the name, 1 and 2 are the host rows, 3 is join, then one row per shown open
 * game, then BACK. The status screen draws the message page alone; otherwise it draws a spinner of
 * three outlines with the session's game code and status text.
 */
#include "ui/online_screens.h"

#include <cmath>
#include <string>

#include "core/palette.h"
#include "game/game.h"
#include "render/glow.h"
#include "render/stroke_font.h"
#include "ui/hud.h"
#include "ui/menu.h"
#include "ui/title_menu.h"

namespace {

// A regular outline of `sides` corners at radius around centre, the first corner at angle.
void SpinnerOutline(Vector2 centre, int sides, float radius, float angle, Color color) {
    // The array holds five corners, so sides goes up to 5. Corners are spread 2π / sides apart,
    // for example 120 degrees for the triangle.
    Vector2 corners[5];
    for (int k = 0; k < sides; ++k) {
        float a = angle + k * 2 * PI / sides;
        corners[k] = {centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)};
    }
    DrawGlowPolyline(corners, sides, true, color, 1.6f, 0.6f);
}

}  // namespace

void DrawOnlineMenu(const Game& game, const MenuState& menu) {
    const float clock = game.clock;
    const int32_t sel = menu.selection;
    auto caret = [&](int32_t target) {
        // The caret shows only in the field being typed in, and it blinks: it is visible for the
        // first 0.55 of each second of the clock.
        bool on = menu.textEntryActive && menu.textEntryTarget == target && std::fmod(clock, 1.0f) < 0.55f;
        return std::string(on ? "_" : "");
    };
    const bool editingName = menu.textEntryActive && menu.textEntryTarget == kEntryName;
    const bool editingCode = menu.textEntryActive && menu.textEntryTarget == kEntryCode;

    DrawCentredText("ONLINE", 57.6f, 52, kLime, 1.2f);

    std::string nameItem =
        "NAME  " + (editingName ? menu.nameEntry + caret(kEntryName) : game.profile.playerName);
    DrawMenuItem(nameItem.c_str(), MenuItemY(menu, 0), sel == 0, clock, kGold);
    DrawMenuItem("HOST CO-OP GAME", MenuItemY(menu, 1), sel == 1, clock, kCyan);
    DrawMenuItem("HOST VERSUS GAME", MenuItemY(menu, 2), sel == 2, clock, kCyan);
    // While the player is not typing, an empty code shows as dashes.
    std::string code = editingCode ? menu.codeEntry + caret(kEntryCode)
                                   : (menu.codeEntry.empty() ? std::string("-----") : menu.codeEntry);
    DrawMenuItem(("JOIN WITH CODE  " + code).c_str(), MenuItemY(menu, 3), sel == 3, clock, kLime);

    DrawStrokeText("OPEN GAMES", {640, 360.4f}, 13, Color{255, 215, 80, 204}, 0.5f, 1.3f);
    const int32_t k = ShownOpenGames(menu);
    for (int32_t i = 0; i < k; ++i) {
        const LobbyRoom& room = menu.openGames[i];
        std::string line = room.name + "   " + (room.mode == "versus" ? "VERSUS" : "CO-OP") + "   " + room.code;
        DrawMenuItem(line.c_str(), MenuItemY(menu, 4 + i), sel == 4 + i, clock, kLime);
    }
    // With no open games shown, the line says whether the list has not come in yet, came in empty,
    // or failed.
    if (k == 0) {
        if (!menu.listReceived)
            DrawCentredText("SEARCHING...", 402.4f, 14, kMuted);
        else if (menu.listOk)
            DrawCentredText("NO OPEN GAMES - HOST ONE!", 402.4f, 14, kMuted);
        else
            DrawCentredText("LOBBY UNREACHABLE", 402.4f, 14, kAlarmRed);
    }
    // BACK follows the last shown game, at row 4 + k.
    DrawMenuItem("BACK", MenuItemY(menu, 4 + k), sel == 4 + k, clock, kTextWhite);

    DrawCentredText(menu.textEntryActive ? "TYPE, THEN ENTER" : "ENTER SELECT   ESC BACK", 676.8f, 12, kMuted);
}

void DrawOnlineStatusScreen(const Game& game, const MenuState& menu) {
    if (menu.page == kPageMessage) {
        DrawCentredText(menu.messageTitle, 273.6f, 34, kAlarmRed, 1.15f);
        if (!menu.messageText.empty()) DrawCentredText(menu.messageText, 360, 15, kTextWhite);
        DrawCentredText("ENTER OK", 460.8f, 18, kMuted);
        return;
    }

    // The three outlines turn at 3 radians a second; the middle one uses 1 - a, so it turns the
    // other way.
    const float a = 3 * game.clock;
    const Vector2 centre{640, 446.4f};
    SpinnerOutline(centre, 3, 24, a, kCyan);
    SpinnerOutline(centre, 4, 38, 1 - a, kLime);
    SpinnerOutline(centre, 5, 52, a + 2, kLime);

    const std::string& gameCode = game.net.gameCode;
    const bool hosting = menu.page == kPageHosting;
    if (hosting) {
        DrawCentredText(game.net.onlineMode == GameMode::Versus ? "HOSTING A VERSUS GAME" : "HOSTING A CO-OP GAME", 86.4f, 26,
                kLime, 1.15f);
        // The code and the copy hint appear only once the session has a game code.
        if (!gameCode.empty()) {
            DrawCentredText("GAME CODE", 172.8f, 14, kMuted, 1.3f);
            DrawCentredText(gameCode, 208.8f, 64, kGold, 1.4f);
            DrawCentredText("TELL IT TO A FRIEND, OR WAIT FOR SOMEONE FROM THE LIST", 302.4f, 13, kTextWhite);
        }
    } else {
        DrawCentredText("JOINING", 86.4f, 26, kLime, 1.15f);
        if (!gameCode.empty()) DrawCentredText(gameCode, 208.8f, 64, kGold, 1.4f);
    }
    DrawCentredText(game.NetStatusText(), 360, 16, kTextWhite);
    DrawCentredText(hosting && !gameCode.empty() ? "C COPY CODE    ESC CANCEL" : "ESC CANCEL", 619.2f, 14, kMuted);
}
