/*
 * Draws the title menu and supplies the menu-line helpers that the other pages share.
 * DrawTitleMenu paints a ring of spinning glowing polygons, then the hue-cycling two-word name,
 * then the items at MenuItemY positions. After those come a context line for the selected item and
 * two help lines, read only from the game clock, the preferences and the menu state. The key help
 * is built from the current key bindings, so it follows any rebinding. SelectedItemColor,
 * DrawMenuItem and DrawMenuItemAt give every page's selected line the same pulsing colour and
 * swaying arrows.
 */
#include "ui/title_menu.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/palette.h"
#include "game/game.h"
#include "persist/preferences.h"
#include "render/glow.h"
#include "render/stroke_font.h"
#include "ui/hud.h"
#include "ui/menu.h"

namespace {

// Item i of this table is drawn at selection index i. kTitleOnline, kTitleScores and kTitleOptions
// index into the same order.
constexpr const char* kTitleItems[kTitleItemCount] = {"SOLO",   "CO-OP  SAME PC", "VERSUS  SAME PC", "ONLINE",
                                                      "SCORES", "OPTIONS",        "QUIT"};

constexpr Color kRingColors[6] = {
    {185, 85, 255, 255}, {255, 50, 190, 255}, {70, 255, 130, 255},
    {255, 150, 40, 255}, {80, 240, 255, 255}, {255, 70, 60, 255},
};

void DrawBackgroundRing(float clock) {
    for (int i = 0; i < 6; ++i) {
        const int sides = 3 + i % 4;
        float around = i * 2 * PI / 6 + 0.25f * clock;
        Vector2 centre{640 + 500 * std::cos(around), 259.2f + 200 * std::sin(around)};
        float g = (0.8f + 0.2f * i) * clock;
        Vector2 corners[6];
        for (int k = 0; k < sides; ++k) {
            float a = g + k * 2 * PI / sides;
            corners[k] = {centre.x + 16 * std::cos(a), centre.y + 16 * std::sin(a)};
        }
        Color faint = kRingColors[i];
        faint.a = 19;
        // A faint fill at alpha 19 goes under a glowing outline through the same corners. DrawPoly
        // takes its rotation in degrees, hence RAD2DEG.
        DrawPoly(centre, sides, 16, g * RAD2DEG, faint);
        DrawGlowPolyline(corners, sides, true, kRingColors[i], 2, 0.75f);
    }
}

// Four keys as one word when each is a single character ("WASD"), else their names.
std::string KeysText(const KeyLayout& keys, KeyAction up, KeyAction left, KeyAction down, KeyAction right) {
    // Only the first key bound to each action is named.
    const char* names[4] = {KeyName(keys[up].keys[0]), KeyName(keys[left].keys[0]), KeyName(keys[down].keys[0]),
                            KeyName(keys[right].keys[0])};
    // A name whose second character is the terminator is one character long. With W, A, S, D for
    // up, left, down, right the result is "WASD"; if any name is longer, all four are joined with
    // spaces.
    const bool letters = std::all_of(std::begin(names), std::end(names), [](const char* n) { return n[1] == 0; });
    std::string text;
    for (const char* n : names) text += text.empty() || letters ? std::string(n) : std::string(" ") + n;
    return text;
}

std::string MoveKeysText(const KeyLayout& keys) {
    return KeysText(keys, KeyAction::MoveUp, KeyAction::MoveLeft, KeyAction::MoveDown, KeyAction::MoveRight);
}

std::string FireKeysText(const KeyLayout& keys) {
    // The four fire keys are compared with the fire keys of the first default layout. When all
    // four match, the short "ARROWS" is shown instead of four names.
    const KeyLayout& arrows = kDefaultKeyLayouts[0];
    bool onArrows = true;
    for (KeyAction a : {KeyAction::FireUp, KeyAction::FireDown, KeyAction::FireLeft, KeyAction::FireRight})
        onArrows = onArrows && keys[a].keys[0] == arrows[a].keys[0];
    if (onArrows) return "ARROWS";
    return KeysText(keys, KeyAction::FireUp, KeyAction::FireLeft, KeyAction::FireDown, KeyAction::FireRight);
}

std::string ContextLine(const Game& game, const HighScores& scores, const KeyBindings& keys, const MenuState& menu,
                        int selection) {
    // Cases 0, 1 and 2 are the first three items by position, so reordering kTitleItems changes
    // which text each item gets.
    switch (selection) {
        case 0:
            // The solo list's best entry is shown only when the current mode has a best score of
            // at least 1 and the solo list is not empty.
            if (BestScore(scores, game.mode) >= 1 && !scores.solo.empty())
                return "HIGH SCORE " + FormatScore(scores.solo.front());
            return "";
        case 1:
        case 2: {
            // The help depends on the gamepad count. With two or more pads each player has a pad.
            // With one pad player 1 stays on keyboard and mouse. With none both players share the
            // keyboard, and player 2's bindings are named in full.
            const int32_t pads = menu.gamepads;
            const KeyLayout& first = keys.players[0];
            const KeyLayout& second = keys.players[1];
            if (pads >= 2) return "P1 GAMEPAD 1 OR KEYBOARD+MOUSE    P2 GAMEPAD 2";
            if (pads == 1) return "P1 KEYBOARD+MOUSE    P2 GAMEPAD (OR " + MoveKeysText(second) + " + " +
                                  FireKeysText(second) + ")";
            return "P1 " + MoveKeysText(first) + " + MOUSE    P2 " + MoveKeysText(second) + " MOVE + " +
                   FireKeysText(second) + " FIRE + " + KeyName(second[KeyAction::Bomb].keys[0]) + " BOMB";
        }
        case kTitleOnline:
            return "PLAY WITH A FRIEND OVER THE INTERNET";
        case kTitleScores:
            return "HIGH SCORES OF THIS PC AND VERIFIED ONLINE SCORES - WATCH ANY RUN";
        case kTitleOptions:
            return "VOLUMES, SCREEN SHAKE, FLASHES, DISPLAY AND KEYS";
        default:
            return "";
    }
}

}  // namespace

// The colour is whitened by 0.3, and its alpha factor 0.75 ± 0.25 swings between 0.5 and 1.0 at 6
// radians a second.
Color SelectedItemColor(Color color, float clock) {
    return WithAlpha(Whiten(color, 0.3f), 0.75f + 0.25f * std::sin(6 * clock));
}

void DrawMenuItem(const char* text, float y, bool selected, float clock, Color color) {
    DrawMenuItemAt(text, 640, y, selected, clock, color);
}

void DrawMenuItemAt(const char* text, float x, float y, bool selected, float clock, Color color) {
    if (!selected) {
        // An unselected line ignores `color`. It uses the same muted colour as the options page's
        // unselected labels.
        DrawStrokeText(text, {x, y - 10}, 20, Color{110, 120, 170, 229}, 0.5f, 1.1f);
        return;
    }
    Color q = SelectedItemColor(color, clock);
    DrawStrokeText(text, {x, y - 12}, 24, q, 0.5f, 1.1f);
    // The arrows keep clear of the text whatever its width.
    float h = MeasureStrokeText(text, 24, 1.1f) / 2;
    float w = std::sin(5 * clock);
    DrawStrokeText(">", {x - 26 - h - 4 * w, y - 12}, 24, q, 1, 1);
    DrawStrokeText("<", {x + 26 + h + 4 * w, y - 12}, 24, q, 0, 1);
}

void DrawTitleMenu(const Game& game, const Preferences& prefs, const MenuState& menu) {
    const float clock = game.clock;
    DrawBackgroundRing(clock);

    // The hue turns 25 degrees a second, one full cycle every 14.4 s. The title's baseline bobs
    // between 67 and 77.
    float hue = std::fmod(25 * clock, 360.0f);
    Color t = ColorFromHSV(hue, 0.55f, 1);
    float m = 72 + 5 * std::sin(1.5f * clock);
    // Each channel goes halfway from the title colour toward (80, 240, 255, 255), so the second
    // word follows the hue but stays cooler.
    auto half = [](unsigned char v, unsigned char target) {
        return static_cast<unsigned char>((target - v) * 0.5f + v);
    };
    Color vex{half(t.r, 80), half(t.g, 240), half(t.b, 255), half(t.a, 255)};
    DrawStrokeText("LUMI", {640, m}, 80, t, 0.5f, 1.15f);
    DrawStrokeText("VEX", {640, m + 92}, 80, vex, 0.5f, 1.15f);
    // The tagline and the title words are placed relative to `m`, so they bob together.
    DrawStrokeText("ENDLESS LEVELS - A BOSS EVERY THREE", {640, m + 188}, 14, kMuted, 0.5f, 1.3f);

    for (int i = 0; i < kTitleItemCount; ++i) {
        DrawMenuItem(kTitleItems[i], MenuItemY(menu, i), menu.selection == i, clock,
                     i == kTitleOnline ? kLime : kCyan);
    }

    // Below the last item, clear of QUIT.
    std::string context = ContextLine(game, prefs.scores, prefs.keyBindings, menu, menu.selection);
    if (!context.empty()) DrawStrokeText(context.c_str(), {640, 630}, 12, kGold, 0.5f, 1);

    const KeyLayout& first = prefs.keyBindings.players[0];
    // The help line names player 1's movement keys and bomb key from the current bindings.
    DrawStrokeText(TextFormat("%s MOVE   MOUSE AIM + LEFT CLICK FIRE   %s / RIGHT CLICK BOMB   GAMEPAD TWIN-STICK",
                              MoveKeysText(first).c_str(), KeyName(first[KeyAction::Bomb].keys[0])),
                   {640, 662.4f}, 11, kMuted, 0.5f, 1);
    DrawStrokeText("ESC PAUSE   M MUSIC   F11 FULLSCREEN", {640, 687.6f}, 11, kMuted, 0.5f, 1);
}
