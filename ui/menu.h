// Menu logic and text entry: the menu pages, selection by keys, gamepad and
// mouse, the name and game-code fields, the open-games list refresh.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/menu_return.h"
#include "net/lobby_call.h"
#include "ui/menu_request.h"
#include "ui/online_scores.h"
#include "persist/settings.h"
#include "platform/raylib.h"

struct Audio;
struct Game;
struct Preferences;
struct DeviceState;
struct MenuKeys;

// Menu pages.
inline constexpr uint8_t kPageTitle = 0;
inline constexpr uint8_t kPageOnline = 1;
inline constexpr uint8_t kPageHosting = 2;
inline constexpr uint8_t kPageJoining = 3;
inline constexpr uint8_t kPageMessage = 4;
inline constexpr uint8_t kPageOptions = 5;
inline constexpr uint8_t kPageControls = 6;  // keyboard bindings
inline constexpr uint8_t kPageNotice = 7;    // the photosensitivity notice
inline constexpr uint8_t kPageScores = 8;    // local and online high scores (ui/online_scores.h)

// Title menu items.
inline constexpr int32_t kTitleOnline = 3;
inline constexpr int32_t kTitleScores = 4;
inline constexpr int32_t kTitleOptions = 5;
inline constexpr int32_t kTitleQuit = 6;
inline constexpr int32_t kTitleItemCount = 7;

// Text-entry targets of the online menu.
inline constexpr int32_t kEntryName = 0;
inline constexpr int32_t kEntryCode = 1;

inline constexpr size_t kCodeLength = 5;
// At most this many open games are listed (and selectable).
inline constexpr int32_t kShownOpenGames = 5;
// Seconds between two open-games requests.
inline constexpr float kListInterval = 3.0f;

// Menu state, owned by the App.
struct MenuState {
    uint8_t page = kPageTitle;
    bool textEntryActive = false;  // a text field or the key prompt has the keyboard (read by the key mapping)
    int32_t selection = 0;
    int32_t textEntryTarget = kEntryName;
    std::string codeEntry;                    // the code typed for joining, 0 to 5 characters
    std::string nameEntry;                    // the name being typed; the player's name once confirmed
    std::string messageTitle;                 // message page (page 4)
    std::string messageText;
    int32_t gamepads = 0;  // connected gamepads as the last menu step saw them; the title's control help

    // Options and controls pages.
    int32_t column = 0;               // controls page: 0 the first keyboard player, 1 the second
    bool awaitingKey = false;         // controls page: the "press a key" prompt is open
    std::string optionsNote;          // controls page: the last refusal or confirmation
    uint8_t noticeReturn = kPageTitle;  // the page the notice goes back to

    // The open-games list of the online menu, on the menu's own lobby call.
    float listTimer = 0;  // seconds until the next request
    LobbyCall listCall;
    std::vector<LobbyRoom> openGames;  // the last received list, all rooms in reply order
    bool listReceived = false;         // a reply arrived since the online menu was opened
    bool listOk = false;
    std::string listError;

    ScoresPage scores;  // the SCORES page (ui/online_scores.h)
};

// Everything the menu reads from the devices besides the MenuKeys of the frame:
// typed text, the edit keys, the mouse, the first key and any pad button that
// went down. RunMenu takes it from the frame's device snapshot, tests fill it in.
struct MenuRawInput {
    int typed[16] = {};  // Unicode code points typed this frame, in order
    int typedCount = 0;
    bool backspace = false;  // pressed or auto-repeating
    bool copyCode = false;   // C pressed
    std::string pasted;      // clipboard text when Ctrl+V or Shift+Insert was pressed, else empty
    Vector2 mouse{};         // canvas coordinates
    bool mouseMoved = false;
    bool click = false;  // left button pressed this frame
    int pressedKey = 0;      // the first key that went down this frame (KEY_*), 0 for none
    bool padButton = false;  // any gamepad button went down this frame
    int32_t gamepads = 0;    // gamepads connected
};

// The menu's raw input from the frame's device snapshot: typed characters, Backspace
// (pressed or repeating), C, pasted text, the mouse (canvas coordinates), the first key and
// the gamepad buttons pressed this frame.
MenuRawInput ReadMenuRawInput(const DeviceState& devices, Vector2 mouse);
// The page steps below read the Game and the preferences, play the menu sound on `audio` and
// return what the App is to carry out (ui/menu_request.h).

// One frame of the SCORES page.
MenuRequest RunScoresMenu(MenuState& menu, const Game& game, const HighScores& scores, Audio& audio,
                          const MenuKeys& keys, const MenuRawInput& raw);
// Shows the page the Game asked for, if any, and takes the request.
void ApplyMenuReturn(MenuState& menu, MenuReturn& request);
// One frame of the menu while the screen is Menu. A page the Game asks for meanwhile is
// shown by the frame step after it (ApplyMenuReturn). dt in seconds.
MenuRequest RunMenu(MenuState& menu, const Game& game, const Preferences& prefs, Audio& audio, float dt,
                    const MenuKeys& keys, const MenuRawInput& raw);
// The action of item `index` on the current page (pages 0 and 1).
MenuRequest ActivateMenuItem(MenuState& menu, const Game& game, Audio& audio, int32_t index);
// The mode whose run ticket the title menu wants fetched now: SOLO or CO-OP selected, so the
// match can start on the ticket's seed.
std::optional<GameMode> TitleTicketMode(const MenuState& menu);
// Items on the current page: 7 on the title menu, 5 + shown open games on the online menu,
// the rows of the options and controls pages, else 0.
int32_t MenuItemCount(const MenuState& menu);
// Canvas y of the centre of item `index` on the current page; also the mouse target.
float MenuItemY(const MenuState& menu, int32_t index);
// The menu sound (SndBlip) at a volume and pitch.
void MenuSound(Audio& audio, float volume, float pitch);
// Up and down move the selection through `count` items, wrapping, each with the menu sound.
void MoveMenuSelection(MenuState& menu, Audio& audio, const MenuKeys& keys, int32_t count);
// The last item of the current page whose box holds the mouse (within 18 of its y and
// 330 of x = 640), or -1.
int32_t HoveredMenuItem(const MenuState& menu, Vector2 mouse);
// Open games listed on the online menu: at most five.
int32_t ShownOpenGames(const MenuState& menu);
