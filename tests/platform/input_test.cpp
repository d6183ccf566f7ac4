// Frame semantics of input with real SDL events: events pushed into SDL's queue are
// read by EndDrawing, like a user's keys between two frames. Gamepads are SDL
// virtual joysticks. Needs a display; skipped without one.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/raylib.h"

namespace {

// One hidden window is shared by every test in the suite, so each test starts from whatever input
// state the previous one left, and SetUp must clear it.
class InputTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        SetTraceLogLevel(LOG_WARNING);
        SetConfigFlags(FLAG_WINDOW_HIDDEN);
        // FLAG_WINDOW_HIDDEN must be set before InitWindow for the window to open hidden; 64x64 is
        // enough since nothing is drawn.
        InitWindow(64, 64, "input tests");
    }
    static void TearDownTestSuite() { CloseWindow(); }
    void SetUp() override {
        // When InitWindow failed for lack of a display, every test is skipped rather than failed.
        if (!IsWindowReady()) GTEST_SKIP() << "no display for an OpenGL 3.3 window";
        // ExitKeyClosesUnlessDisabled sets the exit key to 0, so it is put back before each test.
        SetExitKey(KEY_ESCAPE);
        // Two frames clear any pressed or released edges still pending, and WindowShouldClose is
        // read to use up a close request left from an earlier test.
        Frame();  // start from a quiet frame
        Frame();
        WindowShouldClose();
    }

    static void Frame() {
        BeginDrawing();
        EndDrawing();
    }
    static void PushKey(SDL_Scancode code, bool down, bool repeat = false) {
        SDL_Event e;
        // Zeroing the whole event leaves modifiers, window id and timestamp at 0, so only the
        // fields set below matter.
        std::memset(&e, 0, sizeof e);
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat;
        e.key.keysym.scancode = code;
        // SDL copies the event into its queue, so the local may go out of scope once this returns.
        SDL_PushEvent(&e);
    }
};

TEST_F(InputTest, PressedHoldsForOneFrameDownUntilReleased) {
    PushKey(SDL_SCANCODE_A, true);
    Frame();
    EXPECT_TRUE(IsKeyPressed(KEY_A));
    EXPECT_TRUE(IsKeyDown(KEY_A));
    // GetKeyPressed hands out each press once and returns 0 when its queue is empty.
    EXPECT_EQ(GetKeyPressed(), KEY_A);
    EXPECT_EQ(GetKeyPressed(), 0);

    PushKey(SDL_SCANCODE_A, true, true);  // auto-repeat from the OS
    Frame();
    // A repeat event counts only for IsKeyPressedRepeat, and only in the frame it arrives, while
    // the key stays down.
    EXPECT_FALSE(IsKeyPressed(KEY_A));
    EXPECT_TRUE(IsKeyPressedRepeat(KEY_A));
    EXPECT_TRUE(IsKeyDown(KEY_A));

    Frame();
    EXPECT_FALSE(IsKeyPressedRepeat(KEY_A));

    PushKey(SDL_SCANCODE_A, false);
    Frame();
    EXPECT_TRUE(IsKeyReleased(KEY_A));
    EXPECT_TRUE(IsKeyUp(KEY_A));
    Frame();
    EXPECT_FALSE(IsKeyReleased(KEY_A));
    EXPECT_FALSE(IsKeyDown(9999));  // out-of-range keys are simply up
}

TEST_F(InputTest, TypedTextArrivesAsCodePoints) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_TEXTINPUT;
    // 'a' followed by the two-byte UTF-8 form of U+00E9 gives two code points from one event; both
    // are drained in this frame and none carry into the next.
    std::strcpy(e.text.text, "a\xC3\xA9");
    SDL_PushEvent(&e);
    Frame();
    EXPECT_EQ(GetCharPressed(), 'a');
    EXPECT_EQ(GetCharPressed(), 0xE9);
    EXPECT_EQ(GetCharPressed(), 0);
    Frame();
    EXPECT_EQ(GetCharPressed(), 0);
}

TEST_F(InputTest, ExitKeyClosesUnlessDisabled) {
    PushKey(SDL_SCANCODE_ESCAPE, true);
    Frame();
    EXPECT_TRUE(WindowShouldClose());
    EXPECT_FALSE(WindowShouldClose());  // reported once
    // The key is released before the next part so that its press there is a new one.
    PushKey(SDL_SCANCODE_ESCAPE, false);
    Frame();

    // An exit key of 0 turns the close check off, while the key itself is still reported as
    // pressed.
    SetExitKey(0);
    PushKey(SDL_SCANCODE_ESCAPE, true);
    Frame();
    EXPECT_FALSE(WindowShouldClose());
    EXPECT_TRUE(IsKeyPressed(KEY_ESCAPE));
    PushKey(SDL_SCANCODE_ESCAPE, false);
    Frame();
}

TEST_F(InputTest, MouseButtonsAndDelta) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 10;
    e.motion.y = 20;
    SDL_PushEvent(&e);
    Frame();
    Vector2 start = GetMousePosition();
    EXPECT_EQ(start.x, 10);
    EXPECT_EQ(start.y, 20);

    std::memset(&e, 0, sizeof e);
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_RIGHT;
    e.button.state = SDL_PRESSED;
    // The button event carries its own position, 3 right of and 4 above the last motion, so the
    // mouse moves with the click and GetMouseDelta reports (3, -4).
    e.button.x = 13;
    e.button.y = 16;
    SDL_PushEvent(&e);
    Frame();
    EXPECT_TRUE(IsMouseButtonPressed(MOUSE_BUTTON_RIGHT));
    EXPECT_TRUE(IsMouseButtonDown(MOUSE_BUTTON_RIGHT));
    EXPECT_FALSE(IsMouseButtonDown(MOUSE_BUTTON_LEFT));
    EXPECT_EQ(GetMouseDelta().x, 3);
    EXPECT_EQ(GetMouseDelta().y, -4);
    Frame();
    EXPECT_FALSE(IsMouseButtonPressed(MOUSE_BUTTON_RIGHT));
    // With no event in this frame the delta goes back to 0.
    EXPECT_EQ(GetMouseDelta().x, 0);
}

SDL_Joystick* AttachPad() {
    SDL_VirtualJoystickDesc desc;
    std::memset(&desc, 0, sizeof desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    // The joystick is given every controller axis and button so SDL treats it as a game controller
    // rather than a bare joystick.
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "virtual pad";
    int index = SDL_JoystickAttachVirtualEx(&desc);
    // A negative index means SDL could not attach the device; the caller skips the test when it
    // gets nullptr.
    if (index < 0) return nullptr;
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    return joystick;
}

TEST_F(InputTest, GamepadsTakeSlotsInConnectionOrderAndHotPlug) {
    SDL_Joystick* first = AttachPad();
    SDL_Joystick* second = AttachPad();
    // Both pads are attached before any frame, so the first takes slot 0 and the second slot 1.
    if (!first || !second) GTEST_SKIP() << "SDL virtual joysticks unavailable: " << SDL_GetError();
    Frame();
    ASSERT_TRUE(IsGamepadAvailable(0));
    ASSERT_TRUE(IsGamepadAvailable(1));
    EXPECT_FALSE(IsGamepadAvailable(2));

    // Changes to virtual joystick state are picked up at the next Frame.
    SDL_JoystickSetVirtualButton(second, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualAxis(second, SDL_CONTROLLER_AXIS_LEFTX, -32768);
    SDL_JoystickSetVirtualAxis(second, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    Frame();
    EXPECT_TRUE(IsGamepadButtonPressed(1, GAMEPAD_BUTTON_RIGHT_FACE_DOWN));
    EXPECT_FALSE(IsGamepadButtonDown(0, GAMEPAD_BUTTON_RIGHT_FACE_DOWN));
    EXPECT_NEAR(GetGamepadAxisMovement(1, GAMEPAD_AXIS_LEFT_X), -1.0f, 1e-3f);
    EXPECT_NEAR(GetGamepadAxisMovement(1, GAMEPAD_AXIS_RIGHT_TRIGGER), 1.0f, 1e-3f);
    EXPECT_NEAR(GetGamepadAxisMovement(1, GAMEPAD_AXIS_LEFT_TRIGGER), -1.0f, 1e-3f);  // released trigger
    // A right trigger fully pressed also reads as the RIGHT_TRIGGER_2 button held down.
    EXPECT_TRUE(IsGamepadButtonDown(1, GAMEPAD_BUTTON_RIGHT_TRIGGER_2));
    Frame();
    EXPECT_FALSE(IsGamepadButtonPressed(1, GAMEPAD_BUTTON_RIGHT_FACE_DOWN));
    EXPECT_TRUE(IsGamepadButtonDown(1, GAMEPAD_BUTTON_RIGHT_FACE_DOWN));

    // Unplugging the first pad frees slot 0; the second keeps slot 1; a new pad fills slot 0.
    SDL_JoystickID firstId = SDL_JoystickInstanceID(first);
    // Device indexes shift as pads come and go, so the index to detach is found by the instance id
    // saved before closing.
    SDL_JoystickClose(first);
    for (int i = 0; i < SDL_NumJoysticks(); i++)
        if (SDL_JoystickGetDeviceInstanceID(i) == firstId) SDL_JoystickDetachVirtual(i);
    Frame();
    EXPECT_FALSE(IsGamepadAvailable(0));
    EXPECT_TRUE(IsGamepadAvailable(1));
    EXPECT_FALSE(IsGamepadButtonDown(0, GAMEPAD_BUTTON_RIGHT_FACE_DOWN));
    SDL_Joystick* third = AttachPad();
    Frame();
    // The new pad takes the free slot 0, while the second pad and its held A button stay at slot
    // 1.
    EXPECT_TRUE(IsGamepadAvailable(0));
    EXPECT_TRUE(IsGamepadButtonDown(1, GAMEPAD_BUTTON_RIGHT_FACE_DOWN));

    // Both remaining pads are removed the same way, leaving no joystick behind for later tests.
    for (SDL_Joystick* pad : {second, third}) {
        SDL_JoystickID id = SDL_JoystickInstanceID(pad);
        SDL_JoystickClose(pad);
        for (int i = 0; i < SDL_NumJoysticks(); i++)
            if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
    }
    Frame();
    EXPECT_FALSE(IsGamepadAvailable(0));
    EXPECT_FALSE(IsGamepadAvailable(1));
}

TEST(WindowStartup, NoDisplayGivesOneClearLineAndNoWindow) {
    // The threadsafe style runs the death test in a freshly started process, so the unset display
    // variables and the failed window stay in that child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // _Exit ends the child without running destructors or atexit handlers; code 3 means no window
    // opened and WindowShouldClose reported true, and the quoted text must appear on stderr.
    EXPECT_EXIT(
        {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            unsetenv("SDL_VIDEODRIVER");
            SetTraceLogLevel(LOG_NONE);
            InitWindow(320, 200, "no display");
            bool closes = WindowShouldClose();
            BeginDrawing();
            DrawCircleV(Vector2{10, 10}, 5, RED);  // harmless without a window
            EndDrawing();
            std::_Exit(!IsWindowReady() && closes ? 3 : 4);
        },
        ::testing::ExitedWithCode(3), "cannot open the window");
}

// The game sizes its window from the monitor before opening it; the query must not leave
// SDL's video subsystem started once the window has closed again.
TEST(WindowStartup, MonitorAskedBeforeTheWindowAndAllShutDownAfterIt) {
    // The child needs a real display to open a window sized from the monitor.
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The monitor is queried before any window exists; the exit code is 3 only if the window took
    // half its size and SDL_WasInit(SDL_INIT_EVERYTHING) reads 0 after CloseWindow, meaning no
    // subsystem, video included, was left started.
    EXPECT_EXIT(
        {
            CloseWindow();  // the suite's window, inherited by this child
            SetTraceLogLevel(LOG_NONE);
            SetConfigFlags(FLAG_WINDOW_HIDDEN);
            const int w = GetMonitorWidth(GetCurrentMonitor());
            const int h = GetMonitorHeight(GetCurrentMonitor());
            InitWindow(w / 2, h / 2, "sized from the monitor");
            const bool sized = IsWindowReady() && GetScreenWidth() == w / 2 && GetScreenHeight() == h / 2;
            CloseWindow();
            std::_Exit(w > 0 && h > 0 && sized && SDL_WasInit(SDL_INIT_EVERYTHING) == 0 ? 3 : 4);
        },
        ::testing::ExitedWithCode(3), "");
}

}  // namespace
