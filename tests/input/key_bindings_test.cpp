// Keyboard bindings: what a rebind accepts or refuses, the settings lines with bad
// values, and the rebound keys steering a ship.
#include "input/key_bindings.h"

#include <gtest/gtest.h>

#include "input/input.h"

namespace {

// Builds a slot for the first player, index 0 in b.players. P2 does the same for index 1. The
// tables below name slots through these two helpers.
constexpr KeySlot P1(KeyAction a) { return {0, a}; }
constexpr KeySlot P2(KeyAction a) { return {1, a}; }

// Each case rebinds one slot on fresh default bindings, so no case sees another's change. Only the
// final block chains rebinds on one set of bindings.
TEST(KeyBindings, DefaultsAreValidAndRebindRefusesClashesAndReservedKeys) {
    EXPECT_TRUE(ValidKeyBindings(KeyBindings{}));
    struct Case {
        KeySlot slot;
        int key;
        RebindResult want;
        // Only compared when the case expects Taken, because that is the only result for which
        // Rebind is asked to report the slot already holding the key.
        KeySlot holder;  // checked when Taken
    } cases[] = {
        {P1(KeyAction::MoveUp), KEY_Q, RebindResult::Bound, {}},
        {P1(KeyAction::MoveUp), KEY_W, RebindResult::Bound, {}},  // its own key again
        {P1(KeyAction::MoveUp), KEY_S, RebindResult::Taken, P1(KeyAction::MoveDown)},
        {P1(KeyAction::MoveUp), KEY_UP, RebindResult::Taken, P1(KeyAction::FireUp)},  // the lone player fires with it
        {P2(KeyAction::MoveUp), KEY_W, RebindResult::Taken, P1(KeyAction::MoveUp)},
        {P2(KeyAction::Bomb), KEY_SPACE, RebindResult::Taken, P1(KeyAction::Bomb)},
        {P1(KeyAction::Bomb), KEY_RIGHT_CONTROL, RebindResult::Taken, P2(KeyAction::Bomb)},  // a second key counts
        // The first player's fire keys are never read beside the second player.
        {P1(KeyAction::FireUp), KEY_I, RebindResult::Bound, {}},
        {P2(KeyAction::FireDown), KEY_DOWN, RebindResult::Bound, {}},
        {P2(KeyAction::FireDown), KEY_K, RebindResult::Taken, P2(KeyAction::MoveDown)},
        {P1(KeyAction::MoveLeft), KEY_ESCAPE, RebindResult::Reserved, {}},
        {P1(KeyAction::MoveLeft), KEY_ENTER, RebindResult::Reserved, {}},
        {P1(KeyAction::MoveLeft), KEY_F11, RebindResult::Reserved, {}},
        {P1(KeyAction::MoveLeft), KEY_F3, RebindResult::Reserved, {}},
        {P1(KeyAction::MoveLeft), KEY_M, RebindResult::Reserved, {}},
        {P1(KeyAction::MoveLeft), KEY_P, RebindResult::Reserved, {}},
        {P1(KeyAction::MoveLeft), KEY_PRINT_SCREEN, RebindResult::Unknown, {}},
        {P1(KeyAction::MoveLeft), 0, RebindResult::Unknown, {}},
    };
    for (const Case& c : cases) {
        KeyBindings b;
        // Starts at player -1, which no slot has, so a Taken result that never wrote the holder
        // fails the player comparison below.
        KeySlot holder{-1, KeyAction::Bomb};
        const RebindResult got = Rebind(b, c.slot, c.key, &holder);
        // KeyName can return null (NamesRoundTrip also allows for that), so the failure message
        // falls back to "?" and never builds a string from a null pointer.
        const std::string what = std::string(KeyName(c.key) ? KeyName(c.key) : "?") + " for " +
                                 std::to_string(c.slot.player) + KeyActionLabel(c.slot.action);
        EXPECT_EQ(got, c.want) << what;
        if (got == RebindResult::Bound) {
            // A successful rebind puts the new key in the slot's first key, and the bindings must
            // still pass the same validity check as the defaults.
            EXPECT_EQ(b.players[c.slot.player][c.slot.action].keys[0], c.key) << what;
            EXPECT_TRUE(ValidKeyBindings(b)) << what;
        } else {
            // A refusal of any kind, whether Taken, Reserved or Unknown, must leave the bindings
            // equal to the defaults.
            EXPECT_TRUE(b == KeyBindings{}) << what << ": a refusal changes nothing";
        }
        // Keyed on the expected result rather than the returned one, so a case that wrongly
        // returns something else still fails on the untouched holder of -1.
        if (c.want == RebindResult::Taken) {
            EXPECT_EQ(holder.player, c.holder.player) << what;
            EXPECT_EQ(holder.action, c.holder.action) << what;
        }
    }

    // Rebinding the second player's bomb replaces both of its keys.
    KeyBindings b;
    // The Reserved refusal leaves the second player's bomb as it was. The later Bound rebind then
    // clears its second key to 0 instead of keeping it.
    ASSERT_EQ(Rebind(b, P2(KeyAction::Bomb), KEY_ENTER), RebindResult::Reserved);
    ASSERT_EQ(Rebind(b, P2(KeyAction::Bomb), KEY_SLASH), RebindResult::Bound);
    EXPECT_EQ(b.players[1][KeyAction::Bomb].keys[1], 0);
    // Right Control was refused for the first player's bomb in the table because the second
    // player's bomb held it. After that slot is rebound to slash, the key is free.
    EXPECT_EQ(Rebind(b, P1(KeyAction::Bomb), KEY_RIGHT_CONTROL), RebindResult::Bound);
}

// Every key code with a name must map back to itself through KeyFromName. Codes without a name are
// skipped.
TEST(KeyBindings, NamesRoundTrip) {
    for (int key = 0; key < kDeviceKeys; ++key) {
        const char* name = KeyName(key);
        if (name) {
            EXPECT_EQ(KeyFromName(name), key) << name;
        }
    }
    // KeyFromName returns 0 for any name it does not know, including a lowercase variant and the
    // empty string. The rebind table treats 0 as an Unknown key.
    EXPECT_EQ(KeyFromName("right shift"), 0);  // names are matched exactly
    EXPECT_EQ(KeyFromName(""), 0);
}

TEST(KeyBindings, SettingsLinesRoundTripAndBadValuesFallBack) {
    // Default bindings format to nothing, so only rebound slots are written as lines.
    EXPECT_EQ(FormatKeyBindings(KeyBindings{}), "");

    KeyBindings custom;
    ASSERT_EQ(Rebind(custom, P1(KeyAction::MoveUp), KEY_KP_8), RebindResult::Bound);
    ASSERT_EQ(Rebind(custom, P2(KeyAction::Bomb), KEY_RIGHT_ALT), RebindResult::Bound);
    ASSERT_EQ(Rebind(custom, P1(KeyAction::FireLeft), KEY_COMMA), RebindResult::Bound);
    const std::string text = FormatKeyBindings(custom);
    // Output follows player, then action order, not rebind order: fire_left was rebound last but
    // comes before keys2_bomb. Names keep their spaces, as in "KP 8".
    EXPECT_EQ(text, "keys1_up=KP 8\nkeys1_fire_left=COMMA\nkeys2_bomb=RIGHT ALT\n");
    KeyBindings loaded;
    ParseKeyBindings(text, loaded);
    // Parsing the formatted lines must rebuild exactly the rebound bindings.
    EXPECT_TRUE(loaded == custom);

    struct Case {
        const char* text;
        int player;
        KeyAction action;
        // The keys the slot must hold after parsing; a 0 second key means the slot has only one
        // key.
        KeyBinding want;
    } cases[] = {
        {"keys1_up=Q\r\n", 0, KeyAction::MoveUp, {{KEY_Q, 0}}},
        {"keys2_bomb= TAB , HOME \n", 1, KeyAction::Bomb, {{KEY_TAB, KEY_HOME}}},
        {"keys2_bomb=TAB,TAB\n", 1, KeyAction::Bomb, {{KEY_TAB, 0}}},
        {"keys1_up=NOPE\n", 0, KeyAction::MoveUp, {{KEY_W, 0}}},                       // unknown name
        {"keys1_up=\n", 0, KeyAction::MoveUp, {{KEY_W, 0}}},                           // empty
        {"keys1_up=ESCAPE\n", 0, KeyAction::MoveUp, {{KEY_W, 0}}},                     // reserved
        {"keys1_up=Q,W,E\n", 0, KeyAction::MoveUp, {{KEY_W, 0}}},                      // three keys
        {"keys1_up=Q,\n", 0, KeyAction::MoveUp, {{KEY_W, 0}}},                         // a blank second key
        {"keys2_bomb=F1\nkeys3_bomb=F2\nkeys2_boom=F3\n", 1, KeyAction::Bomb, {{KEY_F1, 0}}},  // odd keys ignored
        {"keys1_up=Q\nkeys1_down=Q\n", 0, KeyAction::MoveUp, {{KEY_W, 0}}},            // a clash: all defaults
        {"keys1_down=Q\nkeys2_left=Q\n", 0, KeyAction::MoveDown, {{KEY_S, 0}}},        // across players too
        {"keys1_fire_up=I\n", 0, KeyAction::FireUp, {{KEY_I, 0}}},                     // not a clash
    };
    // Each text is parsed into fresh defaults. A bad value leaves its slot at the default (W for
    // up). CR and spaces around names are dropped. A repeated key collapses to one. Any clash,
    // even across players, restores every slot to defaults.
    for (const Case& c : cases) {
        KeyBindings b;
        ParseKeyBindings(c.text, b);
        const KeyBinding& got = b.players[c.player][c.action];
        EXPECT_EQ(got.keys[0], c.want.keys[0]) << c.text;
        EXPECT_EQ(got.keys[1], c.want.keys[1]) << c.text;
        // Whatever the text held, the bindings that come out must pass validation.
        EXPECT_TRUE(ValidKeyBindings(b)) << c.text;
    }
}

// Rebinds move, fire and both players' bombs. The old keys must then do nothing, and the new ones
// must drive the ship.
TEST(KeyBindings, ReboundKeysSteerTheShips) {
    KeyBindings keys;
    ASSERT_EQ(Rebind(keys, P1(KeyAction::MoveUp), KEY_E), RebindResult::Bound);
    ASSERT_EQ(Rebind(keys, P1(KeyAction::FireRight), KEY_L), RebindResult::Bound);
    ASSERT_EQ(Rebind(keys, P1(KeyAction::Bomb), KEY_B), RebindResult::Bound);
    ASSERT_EQ(Rebind(keys, P2(KeyAction::Bomb), KEY_SLASH), RebindResult::Bound);
    const ControlScheme alone{true, true, false, -1};
    const ControlScheme second{false, false, true, -1};
    // Shared by reference across every ReadPlayerInput call in this test.
    bool latch = false;

    DeviceState d;
    // Moves and aim are read from keyDown (held), bombs from keyPressed (this frame only).
    d.keyDown[KEY_W] = d.keyDown[KEY_RIGHT] = true;
    d.keyPressed[KEY_SPACE] = d.keyPressed[KEY_RIGHT_SHIFT] = true;
    PlayerInput old = ReadPlayerInput(d, alone, {640, 360}, {640, 360}, latch, keys);
    EXPECT_EQ(old.move.y, 0) << "W no longer moves";
    EXPECT_FALSE(old.fire) << "Right no longer fires";
    EXPECT_FALSE(old.bomb);
    EXPECT_FALSE(ReadPlayerInput(d, second, {}, {}, latch, keys).bomb) << "Right Shift no longer bombs";
    // The defaults still read the old keys.
    EXPECT_EQ(ReadPlayerInput(d, alone, {640, 360}, {640, 360}, latch).move.y, -1);

    DeviceState n;
    n.keyDown[KEY_E] = n.keyDown[KEY_L] = true;
    n.keyPressed[KEY_B] = n.keyPressed[KEY_SLASH] = true;
    // E gives move.y = -1 and L gives aim.x = 1 with fire. B bombs for the lone player, and slash
    // bombs for the second player.
    const PlayerInput in = ReadPlayerInput(n, alone, {640, 360}, {640, 360}, latch, keys);
    EXPECT_EQ(in.move.y, -1);
    EXPECT_EQ(in.aim.x, 1);
    EXPECT_TRUE(in.fire);
    EXPECT_TRUE(in.bomb);
    EXPECT_TRUE(ReadPlayerInput(n, second, {}, {}, latch, keys).bomb);
}

}  // namespace
