// Input mapping with simulated devices: menu keys with gamepad auto-repeat, the
// per-ship input with dead zones, the mouse-aim latch and bomb edges, and the
// assignment of devices to slots.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "input/input.h"
#include "game/game.h"

namespace {

// 0.01 s per frame, so a count of frames reads as hundredths of a second.
constexpr float kFrame = 1.0f / 100.0f;

// Marks only the given pad as connected; every axis and button stays at its default.
DeviceState WithPad(int index) {
    DeviceState d;
    d.pads[index].available = true;
    return d;
}

// A stick pushed to 0.9 is past the 0.6 threshold. Holding it fires "down" once at once, again
// after 40 frames (0.4 s), and then every 12 frames (0.12 s).
TEST(MenuKeys, HeldStickRepeatsAfterDelayThenSteadily) {
    MenuKeyRepeat repeat;
    DeviceState d = WithPad(2);  // any of the four pads drives the menus
    d.pads[2].axes[GAMEPAD_AXIS_LEFT_Y] = 0.9f;
    std::vector<int> fired;
    for (int frame = 0; frame < 80; ++frame) {
        if (ReadMenuKeys(d, repeat, kFrame, false).down) fired.push_back(frame);
    }
    // Once at once, again after 0.4 s, then every 0.12 s (float steps may land one frame late).
    ASSERT_GE(fired.size(), 4u);
    EXPECT_EQ(fired[0], 0);
    EXPECT_NEAR(fired[1], 40, 1);
    EXPECT_NEAR(fired[2] - fired[1], 12, 1);
    EXPECT_NEAR(fired[3] - fired[2], 12, 1);

    // Dropping to 0.5 counts as letting go, so pushing past the threshold again fires at once
    // instead of waiting for the repeat delay.
    d.pads[2].axes[GAMEPAD_AXIS_LEFT_Y] = 0.5f;  // inside the 0.6 threshold: released
    EXPECT_FALSE(ReadMenuKeys(d, repeat, kFrame, false).down);
    d.pads[2].axes[GAMEPAD_AXIS_LEFT_Y] = 0.9f;
    EXPECT_TRUE(ReadMenuKeys(d, repeat, kFrame, false).down);
}

// A key fires a menu move only on the frame it is pressed. Holding it down afterwards never
// repeats, unlike the stick.
TEST(MenuKeys, HeldKeyDoesNotRepeat) {
    MenuKeyRepeat repeat;
    DeviceState d;
    d.keyDown[KEY_DOWN] = true;
    d.keyPressed[KEY_DOWN] = true;
    EXPECT_TRUE(ReadMenuKeys(d, repeat, kFrame, false).down);
    d.keyPressed[KEY_DOWN] = false;  // still held
    for (int frame = 0; frame < 100; ++frame) EXPECT_FALSE(ReadMenuKeys(d, repeat, kFrame, false).down);
}

// While text is being typed, the letter keys W A S D P M produce no menu actions. The arrows and
// Enter still work.
TEST(MenuKeys, LettersAreIgnoredDuringTextEntry) {
    DeviceState d;
    for (int key : {KEY_W, KEY_A, KEY_S, KEY_D, KEY_P, KEY_M}) d.keyPressed[key] = true;
    MenuKeyRepeat repeat;
    const MenuKeys typing = ReadMenuKeys(d, repeat, kFrame, true);
    EXPECT_FALSE(typing.up || typing.down || typing.left || typing.right || typing.pause || typing.musicToggle);
    const MenuKeys menu = ReadMenuKeys(d, repeat, kFrame, false);
    EXPECT_TRUE(menu.up && menu.down && menu.left && menu.right && menu.pause && menu.musicToggle);

    DeviceState keys;
    for (int key : {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_ENTER}) keys.keyPressed[key] = true;
    const MenuKeys still = ReadMenuKeys(keys, repeat, kFrame, true);
    EXPECT_TRUE(still.up && still.down && still.left && still.right && still.confirm);
}

// Escape always acts as both back and pause, even during text entry.
TEST(MenuKeys, EscapeAndAltEnter) {
    MenuKeyRepeat repeat;
    DeviceState esc;
    esc.keyPressed[KEY_ESCAPE] = true;
    const MenuKeys e = ReadMenuKeys(esc, repeat, kFrame, true);
    EXPECT_TRUE(e.back);
    EXPECT_TRUE(e.pause);

    DeviceState leftAlt;
    leftAlt.keyPressed[KEY_ENTER] = true;
    leftAlt.keyDown[KEY_LEFT_ALT] = true;
    const MenuKeys l = ReadMenuKeys(leftAlt, repeat, kFrame, false);
    // Left Alt with Enter switches fullscreen and still counts as confirm. Right Alt with Enter
    // only confirms.
    EXPECT_TRUE(l.fullscreenToggle);
    EXPECT_TRUE(l.confirm);

    DeviceState rightAlt;
    rightAlt.keyPressed[KEY_ENTER] = true;
    rightAlt.keyDown[KEY_RIGHT_ALT] = true;
    const MenuKeys r = ReadMenuKeys(rightAlt, repeat, kFrame, false);
    EXPECT_FALSE(r.fullscreenToggle);
    EXPECT_TRUE(r.confirm);

    // On a pad, the bottom face button confirms and the right middle button pauses; neither of
    // them acts as back.
    DeviceState pad = WithPad(0);
    pad.pads[0].pressed[GAMEPAD_BUTTON_RIGHT_FACE_DOWN] = true;
    pad.pads[0].pressed[GAMEPAD_BUTTON_MIDDLE_RIGHT] = true;
    const MenuKeys p = ReadMenuKeys(pad, repeat, kFrame, false);
    EXPECT_TRUE(p.confirm);
    EXPECT_TRUE(p.pause);
    EXPECT_FALSE(p.back);
}

// The fields are, in order: keyboard and mouse, arrow aim, IJKL, and pad index, where -1 means no
// pad. This is the full one-player setup.
ControlScheme SinglePlayer(int pad = -1) { return {true, true, false, pad}; }

// The keys the frame step, the pause and end screens and a watched replay read, all from the snapshot.
TEST(MenuKeys, LeaveFpsAndReplayKeys) {
    struct Case {
        std::vector<int> keys;
        int backPad;  // the pad whose Back button went down, -1 for none
        bool leave, fps;
        int32_t speed;
        bool skip;
        bool submit;
    };
    // Q and Backspace leave, and so does Back on the first pad only. F3 switches the frame
    // counter, a digit key sets the playback speed, N skips a level and U submits the run.
    const Case cases[] = {
        {{}, -1, false, false, 0, false, false},
        {{KEY_Q}, -1, true, false, 0, false, false},
        {{KEY_BACKSPACE}, -1, true, false, 0, false, false},
        {{}, 0, true, false, 0, false, false},
        {{}, 1, false, false, 0, false, false},  // only the first pad's Back leaves
        {{KEY_F3}, -1, false, true, 0, false, false},
        {{KEY_THREE}, -1, false, false, 3, false, false},
        {{KEY_ONE, KEY_FOUR}, -1, false, false, 4, false, false},  // the fastest of two wins
        {{KEY_N}, -1, false, false, 0, true, false},
        {{KEY_U}, -1, false, false, 0, false, true},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        DeviceState d;
        // Each key is marked both held and pressed on the same frame.
        for (int key : c.keys) d.keyDown[key] = d.keyPressed[key] = true;
        if (c.backPad >= 0) {
            d.pads[c.backPad].available = true;
            d.pads[c.backPad].pressed[GAMEPAD_BUTTON_MIDDLE_LEFT] = true;
        }
        MenuKeyRepeat repeat;
        const MenuKeys k = ReadMenuKeys(d, repeat, kFrame, true);  // a text field changes none of them
        EXPECT_EQ(k.leave, c.leave);
        EXPECT_EQ(k.fpsToggle, c.fps);
        EXPECT_EQ(k.playbackSpeed, c.speed);
        EXPECT_EQ(k.skipLevel, c.skip);
        EXPECT_EQ(k.submitRun, c.submit);
    }
}

// W and D together give a diagonal scaled to length 1, so each part is √0.5, with up being
// negative y.
TEST(PlayerInputMapping, DiagonalKeysAreNormalised) {
    DeviceState d;
    d.keyDown[KEY_W] = d.keyDown[KEY_D] = true;
    bool latch = false;
    const PlayerInput in = ReadPlayerInput(d, SinglePlayer(), {640, 360}, {0, 0}, latch);
    EXPECT_NEAR(in.move.x, std::sqrt(0.5f), 1e-6);
    EXPECT_NEAR(in.move.y, -std::sqrt(0.5f), 1e-6);

    // With both A and D held, the x move is 0, leaving a straight move up.
    d.keyDown[KEY_A] = true;  // A cancels D
    const PlayerInput up = ReadPlayerInput(d, SinglePlayer(), {640, 360}, {0, 0}, latch);
    EXPECT_EQ(up.move.x, 0);
    EXPECT_EQ(up.move.y, -1);
}

// The latch records whether the mouse is the one aiming. Arrow keys aim, fire and clear the latch,
// so a cursor sitting at x 900 is then ignored.
TEST(PlayerInputMapping, ArrowsAimAndClearTheMouseLatchUntilTheMouseMoves) {
    bool latch = true;
    DeviceState arrows;
    arrows.keyDown[KEY_LEFT] = true;
    const PlayerInput a = ReadPlayerInput(arrows, SinglePlayer(), {640, 360}, {900, 360}, latch);
    EXPECT_EQ(a.aim.x, -1);
    EXPECT_TRUE(a.fire);
    EXPECT_FALSE(a.mouseAim);
    EXPECT_FALSE(latch);

    // With no arrow and no mouse motion there is neither an aim nor a shot, so the ship keeps the
    // aim it had.
    DeviceState still;  // no arrow, no mouse motion: the ship keeps its aim
    const PlayerInput s = ReadPlayerInput(still, SinglePlayer(), {640, 360}, {900, 360}, latch);
    EXPECT_EQ(s.aim.x, 0);
    EXPECT_EQ(s.aim.y, 0);
    EXPECT_FALSE(s.fire);

    // Moving the mouse sets the latch again. The aim then points from the ship to the cursor: from
    // (640, 360) to (640, 100) is straight up. Aiming with the mouse alone does not fire.
    DeviceState moved;
    moved.mouseDelta = {3, 0};
    const PlayerInput m = ReadPlayerInput(moved, SinglePlayer(), {640, 360}, {640, 100}, latch);
    EXPECT_TRUE(latch);
    EXPECT_TRUE(m.mouseAim);
    EXPECT_NEAR(m.aim.y, -1, 1e-6);
    EXPECT_FALSE(m.fire);

    // A left click fires. With the cursor right on the ship there is no direction, so the aim is
    // zero.
    DeviceState click;
    click.mouseDown[MOUSE_BUTTON_LEFT] = true;
    const PlayerInput c = ReadPlayerInput(click, SinglePlayer(), {640, 360}, {640, 360}, latch);
    EXPECT_TRUE(c.fire);
    EXPECT_EQ(c.aim.x, 0);  // cursor on the ship: no direction
    EXPECT_EQ(c.aim.y, 0);
}

// A right stick at 0.25 is not enough to aim, and a left stick at 0.15 gives no move. Because the
// stick did not aim, the mouse latch stays set.
TEST(PlayerInputMapping, StickDeadZones) {
    bool latch = true;
    DeviceState d = WithPad(0);
    d.pads[0].axes[GAMEPAD_AXIS_RIGHT_X] = 0.25f;
    d.pads[0].axes[GAMEPAD_AXIS_LEFT_X] = 0.15f;
    const PlayerInput weak = ReadPlayerInput(d, SinglePlayer(0), {640, 360}, {640, 360}, latch);
    EXPECT_FALSE(weak.fire);
    EXPECT_EQ(weak.move.x, 0);
    EXPECT_TRUE(latch);

    d.pads[0].axes[GAMEPAD_AXIS_RIGHT_X] = 1.0f;
    // The left stick's dead zone of 0.2 is cut off and the rest is stretched back to the range 0
    // to 1, so 0.6 maps to 0.4 / 0.8 = 0.5.
    d.pads[0].axes[GAMEPAD_AXIS_LEFT_X] = 0.6f;  // (0.6 - 0.2) / 0.8
    const PlayerInput full = ReadPlayerInput(d, SinglePlayer(0), {640, 360}, {640, 360}, latch);
    EXPECT_TRUE(full.fire);
    EXPECT_EQ(full.aim.x, 1);
    EXPECT_FALSE(full.mouseAim);
    EXPECT_NEAR(full.move.x, 0.5f, 1e-6);
    // A stick that does aim clears the mouse latch, just as the arrow keys do.
    EXPECT_FALSE(latch);

    // A pad the scheme names but that is not connected is never read.
    DeviceState gone;
    gone.pads[0].axes[GAMEPAD_AXIS_RIGHT_X] = 1.0f;
    EXPECT_FALSE(ReadPlayerInput(gone, SinglePlayer(0), {640, 360}, {640, 360}, latch).fire);
}

// A right trigger at 0.3 fires on its own, with no aim direction, on an IJKL setup that uses pad
// 1.
TEST(PlayerInputMapping, TriggerFiresWithoutDirection) {
    bool latch = false;
    DeviceState d = WithPad(1);
    d.pads[1].axes[GAMEPAD_AXIS_RIGHT_TRIGGER] = 0.3f;
    const PlayerInput in = ReadPlayerInput(d, {false, false, true, 1}, {640, 360}, {0, 0}, latch);
    EXPECT_TRUE(in.fire);
    EXPECT_EQ(in.aim.x, 0);
    EXPECT_EQ(in.aim.y, 0);
}

// A bomb goes off only on the frame of a press, never while a key is held. Each case checks which
// of the two setups the press belongs to.
TEST(PlayerInputMapping, BombIsAnEdgePerScheme) {
    bool latch = false;
    const ControlScheme keyboardMouse = SinglePlayer(0);
    const ControlScheme second{false, false, true, -1};
    DeviceState held;
    held.keyDown[KEY_SPACE] = held.keyDown[KEY_RIGHT_SHIFT] = true;
    EXPECT_FALSE(ReadPlayerInput(held, keyboardMouse, {}, {}, latch).bomb);

    const struct {
        void (*press)(DeviceState&);
        bool first;
        bool second;
    } cases[] = {
        {[](DeviceState& d) { d.keyPressed[KEY_SPACE] = true; }, true, false},
        {[](DeviceState& d) { d.mousePressed[MOUSE_BUTTON_RIGHT] = true; }, true, false},
        {[](DeviceState& d) { d.keyPressed[KEY_RIGHT_SHIFT] = true; }, false, true},
        {[](DeviceState& d) { d.keyPressed[KEY_RIGHT_CONTROL] = true; }, false, true},
        {[](DeviceState& d) { d.pads[0].pressed[GAMEPAD_BUTTON_LEFT_TRIGGER_1] = true; }, true, false},
        {[](DeviceState& d) { d.pads[0].pressed[GAMEPAD_BUTTON_RIGHT_FACE_RIGHT] = true; }, true, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        DeviceState d = WithPad(0);
        cases[i].press(d);
        EXPECT_EQ(ReadPlayerInput(d, keyboardMouse, {}, {}, latch).bomb, cases[i].first);
        EXPECT_EQ(ReadPlayerInput(d, second, {}, {}, latch).bomb, cases[i].second);
    }
}

// Two ships on one machine split the keyboard: slot 0 takes keyboard and mouse without arrow aim,
// and slot 1 takes IJKL. The pads are handed out from slot 1 first when there is one pad, and in
// slot order when there are two. Online, only the local slot gets the full one-player setup, with
// pad 0 if there is one.
TEST(ControlSchemes, AssignmentByModeRoleAndPadCount) {
    auto game = std::make_unique<Game>();
    const struct {
        GameMode mode;
        NetRole role;
        int pads;
        ControlScheme want[2];
    } cases[] = {
        {GameMode::Solo, NetRole::None, 0, {{true, true, false, -1}, {}}},
        {GameMode::Solo, NetRole::None, 3, {{true, true, false, 0}, {}}},
        {GameMode::Coop, NetRole::None, 0, {{true, false, false, -1}, {false, false, true, -1}}},
        {GameMode::Coop, NetRole::None, 1, {{true, false, false, -1}, {false, false, true, 0}}},
        {GameMode::Versus, NetRole::None, 2, {{true, false, false, 0}, {false, false, true, 1}}},
        {GameMode::Coop, NetRole::Host, 1, {{true, true, false, 0}, {}}},
        {GameMode::Versus, NetRole::Guest, 0, {{}, {true, true, false, -1}}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const auto& c = cases[i];
        game->mode = c.mode;
        game->netRole = c.role;
        // The guest plays slot 1, so its local setup goes there and slot 0 is left empty.
        game->localSlot = c.role == NetRole::Guest ? 1 : 0;
        AssignControlSchemes(game->schemes, game->mode, game->netRole, game->localSlot, c.pads);
        for (int slot = 0; slot < 2; ++slot) {
            const ControlScheme& got = game->schemes[slot];
            EXPECT_EQ(got.keyboardMouse, c.want[slot].keyboardMouse);
            EXPECT_EQ(got.arrowAim, c.want[slot].arrowAim);
            EXPECT_EQ(got.ijkl, c.want[slot].ijkl);
            EXPECT_EQ(got.gamepad, c.want[slot].gamepad);
        }
    }
}

}  // namespace
