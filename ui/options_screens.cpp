// Drawing of the options, controls and notice pages in the menus' own look.
#include "ui/options_screens.h"

#include <cmath>
#include <string>

#include "core/palette.h"
#include "game/game.h"
#include "persist/preferences.h"
#include "render/stroke_font.h"
#include "ui/hud.h"
#include "ui/menu.h"
#include "ui/options.h"
#include "ui/title_menu.h"

namespace {

constexpr Color kUnselected{110, 120, 170, 229};

// A label right-aligned before the middle in the style of a menu line.
void DrawRowLabel(const char* text, float x, float y, float align, bool selected, float clock, Color color) {
    if (selected)
        DrawStrokeText(text, {x, y - 12}, 24, SelectedItemColor(color, clock), align, 1.1f);
    else
        DrawStrokeText(text, {x, y - 10}, 20, kUnselected, align, 1.1f);
}

}  // namespace

// Walks the rows by index, so `menu.selection` and the drawn rows share one numbering. A row with
// no `value` function is an action row and is drawn as a centred menu line. A value row gets a
// cyan label ending at x 610 and a gold value centred at kOptionValueX, 190 units to its right.
void DrawOptionsPage(const Game& game, const Preferences& prefs, const MenuState& menu) {
    const float clock = game.clock;
    DrawCentredText("OPTIONS", 57.6f, 52, kCyan, 1.2f);
    for (int32_t i = 0; i < OptionRowCount(); ++i) {
        const OptionRow& row = OptionRowAt(i);
        const bool selected = menu.selection == i;
        const float y = OptionRowY(i);
        if (!row.value) {
            // The last row is drawn white and every other action row lime.
            DrawMenuItem(row.label, y, selected, clock, i + 1 == OptionRowCount() ? kTextWhite : kLime);
            continue;
        }
        DrawRowLabel(row.label, 610, y, 1, selected, clock, kCyan);
        // `row.value` returns a temporary string; its c_str() stays valid only until this call
        // returns, which is all the draw needs.
        DrawMenuItemAt(row.value(prefs).c_str(), kOptionValueX, y, selected, clock, kGold);
    }
    DrawCentredText("ENTER SELECT   LEFT/RIGHT CHANGE   ESC BACK", 676.8f, 12, kMuted);
}

// A column head and a note are drawn for each keyboard player, then one row per action with a key
// cell per player, then the reset and back rows. Last come the prompt line, the note line and the
// help line, which change with `menu.awaitingKey`.
void DrawControlsPage(const Game& game, const Preferences& prefs, const MenuState& menu) {
    const float clock = game.clock;
    DrawCentredText("KEYBOARD CONTROLS", 57.6f, 44, kCyan, 1.2f);

    constexpr const char* kHeads[kKeyboardPlayers] = {"PLAYER 1", "PLAYER 2"};
    constexpr const char* kNotes[kKeyboardPlayers] = {"AIMS WITH THE MOUSE - FIRE KEYS WHEN ALONE", "IJKL PLAYER BESIDE P1"};
    for (int p = 0; p < kKeyboardPlayers; ++p) {
        DrawStrokeText(kHeads[p], {kControlsColumnX[p], 120}, 14, kShipColors[p], 0.5f, 1.3f);
        DrawStrokeText(kNotes[p], {kControlsColumnX[p], 142}, 9, kMuted, 0.5f, 1);
    }

    // The row index is cast straight to KeyAction, so row i shows action i and its bindings in
    // `actions[i]`.
    for (int32_t i = 0; i < kKeyActionCount; ++i) {
        const float y = ControlsRowY(i);
        const bool rowSelected = menu.selection == i;
        DrawRowLabel(KeyActionLabel(static_cast<KeyAction>(i)), 320, y, 0, rowSelected, clock, kTextWhite);
        for (int p = 0; p < kKeyboardPlayers; ++p) {
            const bool cell = rowSelected && menu.column == p;
            // The prompt replaces only the one cell being rebound. Its alpha swings between 0.2
            // and 1.0 at 8 radians a second.
            if (cell && menu.awaitingKey) {
                const float pulse = 0.6f + 0.4f * std::sin(8 * clock);
                DrawStrokeText("PRESS A KEY", {kControlsColumnX[p], y - 10}, 20, WithAlpha(kGold, pulse), 0.5f, 1.1f);
                continue;
            }
            // A second key (only the second player's bomb by default) goes small under the first.
            const KeyBinding& b = prefs.keyBindings.players[p].actions[i];
            DrawMenuItemAt(KeyName(b.keys[0]), kControlsColumnX[p], y, cell, clock, kShipColors[p]);
            // A zero second key means the action has only one key, and then no "OR" line is drawn.
            if (b.keys[1] != 0) {
                DrawStrokeText(TextFormat("OR %s", KeyName(b.keys[1])), {kControlsColumnX[p], y + 16}, 8, kMuted,
                               0.5f, 1.1f);
            }
        }
    }
    // Reset and back sit at indices kKeyActionCount and kKeyActionCount + 1, directly after the
    // action rows, so one selection index covers all of them.
    DrawMenuItem("RESET TO DEFAULTS", ControlsRowY(kControlsReset), menu.selection == kControlsReset, clock, kGold);
    DrawMenuItem("BACK", ControlsRowY(kControlsBack), menu.selection == kControlsBack, clock, kTextWhite);

    // While the prompt is open the selection is an action row, so it is cast to KeyAction for the
    // label. `menu.column + 1` turns the column 0 or 1 into the player number 1 or 2.
    if (menu.awaitingKey) {
        DrawStrokeText(TextFormat("PRESS A KEY FOR PLAYER %d %s", menu.column + 1,
                                  KeyActionLabel(static_cast<KeyAction>(menu.selection))),
                       {640, 592}, 15, kGold, 0.5f, 1);
    }
    // While the prompt is open the note is a refusal; afterwards a confirmation.
    if (!menu.optionsNote.empty()) DrawCentredText(menu.optionsNote, 620, 13, menu.awaitingKey ? kAlarmRed : kClearGreen);
    DrawCentredText(menu.awaitingKey ? "ESC CANCEL" : "ENTER CHANGE KEY   LEFT/RIGHT PLAYER   ESC BACK", 676.8f, 12,
                    kMuted);
}

void DrawNoticePage(const Game& game) {
    DrawCentredText("PHOTOSENSITIVITY WARNING", 120, 40, kGold, 1.2f);
    constexpr const char* kLines[] = {
        "THIS GAME SHOWS FLASHING LIGHTS, BRIGHT BURSTS AND SCREEN SHAKE.",
        "A SMALL NUMBER OF PEOPLE MAY HAVE SEIZURES WHEN THEY SEE FLASHING",
        "LIGHTS OR PATTERNS, EVEN WITH NO HISTORY OF EPILEPSY.",
        "IF YOU FEEL DIZZY OR UNWELL, OR YOUR SIGHT CHANGES, STOP PLAYING AT ONCE.",
    };
    float y = 230;
    for (const char* line : kLines) {
        DrawStrokeText(line, {640, y}, 16, kTextWhite, 0.5f, 1.05f);
        y += 36;
    }
    DrawStrokeText("FLASHES AND SCREEN SHAKE CAN BE TURNED DOWN OR OFF IN OPTIONS.", {640, 420}, 16, kCyan, 0.5f, 1.05f);
    const float pulse = 0.65f + 0.35f * std::sin(4 * game.clock);
    DrawCentredText("PRESS ANY KEY", 540, 20, WithAlpha(kTextWhite, pulse), 1.2f);
}
