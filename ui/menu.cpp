// Index: item layout, raw input, text entry, page steps, item actions.
#include "ui/menu.h"

#include <algorithm>
#include <cmath>

#include "audio/sound_bank.h"
#include "core/palette.h"
#include "fx/events.h"
#include "game/game.h"
#include "input/input.h"
#include "net/lobby_protocol.h"
#include "persist/preferences.h"
#include "ui/options.h"

namespace {

// Back to the online menu with the list requested at once.
void OpenOnlineMenuAt(MenuState& menu, int32_t selection) {
    // A zero timer makes the next online-page step start a list request, as long as no call is
    // already running.
    menu.page = kPageOnline;
    menu.selection = selection;
    menu.listTimer = 0;
}

}  // namespace

void MenuSound(Audio& audio, float volume, float pitch) { playSound(audio, SndBlip, volume, pitch); }

// ---- Item layout ----------------------------------------------------------------

int32_t ShownOpenGames(const MenuState& menu) {
    // Rooms past the fifth stay in openGames but get no item, so they cannot be selected.
    return std::min(static_cast<int32_t>(menu.openGames.size()), kShownOpenGames);
}

int32_t MenuItemCount(const MenuState& menu) {
    switch (menu.page) {
        case kPageTitle:
            return kTitleItemCount;
        case kPageOnline:
            // Four fixed items (name, host co-op, host versus, code), one per shown game, then
            // BACK.
            return 5 + ShownOpenGames(menu);
        case kPageOptions:
            return OptionRowCount();
        case kPageControls:
            return kControlsRowCount;
        default:
            return 0;
    }
}

float MenuItemY(const MenuState& menu, int32_t index) {
    if (menu.page == kPageTitle) return 340.0f + 44.0f * index;
    if (menu.page == kPageOptions) return OptionRowY(index);
    if (menu.page == kPageControls) return ControlsRowY(index);
    // The online page has fixed rows for its first four items. Games follow 34 apart from 410.4.
    // BACK comes last, placed as if at least one game were shown, so with zero or one game it
    // stays at 484.4.
    constexpr float kFixed[4] = {194.4f, 236.4f, 278.4f, 320.4f};
    // A negative index is placed on the first row.
    if (index < 4) return kFixed[std::max(index, 0)];
    int32_t k = ShownOpenGames(menu);
    if (index < 4 + k) return 410.4f + 34.0f * (index - 4);
    return 450.4f + 34.0f * std::max(k, 1);
}

// ---- Raw input --------------------------------------------------------------------

MenuRawInput ReadMenuRawInput(const DeviceState& devices, Vector2 mouse) {
    MenuRawInput p;
    p.typedCount = devices.typedCount;
    std::copy(devices.typed, devices.typed + devices.typedCount, p.typed);
    // Holding Backspace deletes repeatedly through the key-repeat flag.
    p.backspace = devices.keyPressed[KEY_BACKSPACE] || devices.keyRepeated[KEY_BACKSPACE];
    p.copyCode = devices.keyPressed[KEY_C];
    p.pasted = devices.pasted;
    p.mouse = mouse;
    p.mouseMoved = devices.mouseDelta.x != 0 || devices.mouseDelta.y != 0;
    p.click = devices.mousePressed[MOUSE_BUTTON_LEFT];
    p.pressedKey = devices.firstPressedKey;
    for (const DeviceState::Pad& pad : devices.pads) {
        if (!pad.available) continue;
        ++p.gamepads;
        // padButton becomes true if any button went down on any available pad; the inner loop
        // stops at the first one, while gamepads still counts every available pad.
        for (int b = 0; b < kDeviceGamepadButtons && !p.padButton; ++b) p.padButton = pad.pressed[b];
    }
    return p;
}

// ---- Text entry -------------------------------------------------------------------

namespace {

// Codes avoid the look-alikes I, O, 0 and 1.
bool AcceptCodeChar(int c) {
    // Lower case never reaches this test, because the typing step turns it into upper case first.
    if (c >= 'A' && c <= 'Z') return c != 'I' && c != 'O';
    return c >= '2' && c <= '9';
}

MenuRequest RunTextEntry(MenuState& menu, Audio& audio, const MenuKeys& keys, const MenuRawInput& raw) {
    const bool name = menu.textEntryTarget == kEntryName;
    std::string& field = name ? menu.nameEntry : menu.codeEntry;
    // Both fields share one typing path; only the acceptance rule and the length limit differ.
    const size_t limit = name ? kMaxNameLength : kCodeLength;

    const auto type = [&](int c) {
        // Code points outside ASCII are dropped, and letters become upper case for both fields.
        // Characters past the limit are dropped without notice.
        if (c < 0 || c > 127) return;
        if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
        bool accepted = name ? AcceptNameChar(field, c) : AcceptCodeChar(c);
        if (accepted && field.size() < limit) field.push_back(static_cast<char>(c));
    };
    for (int i = 0; i < raw.typedCount; ++i) type(raw.typed[i]);
    // A pasted code goes through the typing rules, so "k7qx2\n" from a chat gives K7QX2.
    if (!name) {
        for (char c : raw.pasted) type(static_cast<unsigned char>(c));
    }
    // Backspace takes off at most one character per frame, after this frame's typing.
    if (raw.backspace && !field.empty()) field.pop_back();

    if (!keys.confirm && !keys.back) return {};
    // Confirm and back both close the field. A name is saved either way, but a code joins only on
    // confirm with all five characters. Otherwise it stays typed and nothing is requested.
    menu.textEntryActive = false;
    MenuSound(audio, 0.5f, 1.2f);
    if (name) {
        field = SanitizeName(field);
        // A name that sanitizes to nothing falls back to the default name.
        if (field.empty()) field = kDefaultPlayerName;
        return {.action = MenuAction::SetName, .text = field};
    }
    if (keys.confirm && field.size() == kCodeLength) return {.action = MenuAction::JoinOnline, .text = field};
    return {};
}

// ---- Page steps ---------------------------------------------------------------------

MenuRequest RunStatusPage(MenuState& menu, const Game& game, Audio& audio, const MenuKeys& keys,
                          const MenuRawInput& raw) {
    MenuRequest request;
    // C copies the session's game code, and only when one exists.
    if (raw.copyCode && !game.net.gameCode.empty()) {
        SetClipboardText(game.net.gameCode.c_str());
        request.action = MenuAction::CodeCopied;
    }
    if (keys.back) {
        OpenOnlineMenuAt(menu, 0);
        MenuSound(audio, 0.5f, 0.8f);
        // Closing also takes the copy notice, which belongs to this page.
        request.action = MenuAction::CloseSession;
    }
    return request;
}

// Replaces the open-games list while the selection stays on the item the player chose:
// the same game (found by its code) or BACK. A chosen game that left the list hands
// the selection to BACK, never to a stranger's game that moved into its place.
void KeepSelectionOnItem(MenuState& menu, std::vector<LobbyRoom> rooms) {
    // The old selection is read against the old list size before the list is replaced. Selections
    // 0 to 3 never move, since the fixed items stay put.
    const int32_t oldShown = ShownOpenGames(menu);
    const bool onGame = menu.selection >= 4 && menu.selection < 4 + oldShown;
    const std::string code = onGame ? menu.openGames[menu.selection - 4].code : std::string();
    const bool onBack = menu.selection >= 4 + oldShown;
    menu.openGames = std::move(rooms);
    const int32_t shown = ShownOpenGames(menu);
    if (onGame) {
        // With the third game (selection 6) chosen: if its code is now first the selection becomes
        // 4, and if it is gone the selection becomes BACK at 4 + shown.
        menu.selection = 4 + shown;
        for (int32_t i = 0; i < shown; ++i) {
            // If a code appeared twice, the last match would win.
            if (menu.openGames[i].code == code) menu.selection = 4 + i;
        }
    } else if (onBack) {
        menu.selection = 4 + shown;
    }
}

// A new list can ask for a join: an automated run joins the first game listed.
MenuRequest RefreshOpenGames(MenuState& menu, const Game& game, float dt) {
    // The timer counts down in seconds. A new request starts only when it has run out and the
    // previous call has finished, then waits kListInterval again.
    menu.listTimer -= dt;
    if (menu.listTimer <= 0 && !menu.listCall.busy()) {
        menu.listTimer = kListInterval;
        menu.listCall.start(game.profile.lobbyUrl, LobbyListFields());
    }
    LobbyReply reply;
    // No reply this frame leaves the list, the flags and the selection as they were.
    if (!menu.listCall.poll(reply)) return {};
    menu.listOk = reply.ok;
    menu.listReceived = true;
    menu.listError = reply.error;
    KeepSelectionOnItem(menu, std::move(reply.rooms));
    // The join goes to the first room in reply order, even if more than five arrived.
    if (game.run.joinFirstListed && !menu.openGames.empty())
        return {.action = MenuAction::JoinOnline, .text = menu.openGames.front().code};
    return {};
}

MenuRequest RunItemPage(MenuState& menu, const Game& game, Audio& audio, const MenuKeys& keys,
                        const MenuRawInput& raw) {
    // An open text field takes all of the frame's input; nothing else on the page reacts.
    if (menu.textEntryActive) return RunTextEntry(menu, audio, keys, raw);
    // Keys move the selection before the mouse is read, so a moving or clicking mouse wins within
    // the frame.
    MoveMenuSelection(menu, audio, keys, MenuItemCount(menu));
    const int32_t hovered = HoveredMenuItem(menu, raw.mouse);
    if (hovered >= 0) {
        // Hovering takes the selection only when the mouse moves, so keys still work under a resting cursor.
        if (raw.mouseMoved) menu.selection = hovered;
        if (raw.click) {
            menu.selection = hovered;
            return ActivateMenuItem(menu, game, audio, hovered);
        }
    }

    if (keys.confirm) return ActivateMenuItem(menu, game, audio, menu.selection);
    // Back on the online page returns to the title with ONLINE selected; on the title page back
    // does nothing here.
    if (keys.back && menu.page == kPageOnline) {
        menu.page = kPageTitle;
        menu.selection = kTitleOnline;
        MenuSound(audio, 0.5f, 0.8f);
    }
    return {};
}

}  // namespace

void MoveMenuSelection(MenuState& menu, Audio& audio, const MenuKeys& keys, int32_t count) {
    if (count <= 0) return;
    if (keys.up) {
        // Adding count - 1 keeps the value non-negative before the modulo: up from item 0 of 7
        // goes to 6. Up and down in the same frame cancel out, with two sounds.
        menu.selection = (menu.selection + count - 1) % count;
        MenuSound(audio, 0.35f, 1.4f);
    }
    if (keys.down) {
        menu.selection = (menu.selection + 1) % count;
        MenuSound(audio, 0.35f, 1.4f);
    }
}

int32_t HoveredMenuItem(const MenuState& menu, Vector2 mouse) {
    int32_t hovered = -1;
    for (int32_t i = 0; i < MenuItemCount(menu); ++i) {
        // The target spans 36 vertically. Online game rows are only 34 apart, so in the 2-pixel
        // overlap the later row wins because the loop keeps the last match.
        if (std::fabs(mouse.y - MenuItemY(menu, i)) < 18 && std::fabs(mouse.x - 640) < 330) hovered = i;
    }
    return hovered;
}

namespace {

MenuRequest RunMenuPage(MenuState& menu, const Game& game, const Preferences& prefs, Audio& audio, float dt,
                        const MenuKeys& keys, const MenuRawInput& raw) {
    switch (menu.page) {
        case kPageHosting:
        case kPageJoining:
            return RunStatusPage(menu, game, audio, keys, raw);
        case kPageMessage:
            // The message page closes on confirm, back or a click and returns to the online menu.
            if (keys.confirm || keys.back || raw.click) {
                OpenOnlineMenuAt(menu, 0);
                MenuSound(audio, 0.5f, 1.0f);
            }
            return {};
        case kPageOnline: {
            // The list is refreshed before the items react, and a join it asks for takes the frame
            // ahead of any key or click.
            MenuRequest listed = RefreshOpenGames(menu, game, dt);
            if (listed.action != MenuAction::None) return listed;
            return RunItemPage(menu, game, audio, keys, raw);
        }
        case kPageOptions:
            return RunOptionsPage(menu, audio, keys, raw);
        case kPageControls:
            return RunControlsPage(menu, prefs, audio, keys, raw);
        case kPageNotice:
            return RunNoticePage(menu, audio, keys, raw);
        case kPageScores:
            return RunScoresMenu(menu, game, prefs.scores, audio, keys, raw);
        default:
            return RunItemPage(menu, game, audio, keys, raw);
    }
}

}  // namespace

void ApplyMenuReturn(MenuState& menu, MenuReturn& request) {
    // None returns without touching the menu. Every other case shows its page, and then the
    // request is emptied so it is applied only once.
    switch (request.to) {
        case MenuReturnTo::None:
            return;
        // Hosting and joining pages keep the current selection; the status step ignores it.
        case MenuReturnTo::Hosting:
            menu.page = kPageHosting;
            break;
        case MenuReturnTo::Joining:
            menu.page = kPageJoining;
            break;
        case MenuReturnTo::Title:
        case MenuReturnTo::Scores:
            menu.page = request.to == MenuReturnTo::Scores ? kPageScores : kPageTitle;
            menu.selection = 0;
            break;
        case MenuReturnTo::Online:
            OpenOnlineMenuAt(menu, 0);
            break;
        case MenuReturnTo::Message:
            menu.page = kPageMessage;
            menu.selection = 0;
            menu.messageTitle = request.title;
            menu.messageText = request.text;
            break;
    }
    request = MenuReturn{};
}

MenuRequest RunMenu(MenuState& menu, const Game& game, const Preferences& prefs, Audio& audio, float dt,
                    const MenuKeys& keys, const MenuRawInput& raw) {
    // The pad count is stored every frame so the title's control help follows pads being plugged
    // in or removed.
    menu.gamepads = raw.gamepads;
    return RunMenuPage(menu, game, prefs, audio, dt, keys, raw);
}

std::optional<GameMode> TitleTicketMode(const MenuState& menu) {
    // Only SOLO (0) and CO-OP (1) on the title page want a ticket; VERSUS and every other item get
    // none.
    if (menu.page != kPageTitle || (menu.selection != 0 && menu.selection != 1)) return std::nullopt;
    return menu.selection == 1 ? GameMode::Coop : GameMode::Solo;
}

// ---- Item actions ---------------------------------------------------------------------

MenuRequest ActivateMenuItem(MenuState& menu, const Game& game, Audio& audio, int32_t index) {
    // The sound plays on every activation, including items that do nothing.
    MenuSound(audio, 0.6f, 1.1f);
    if (menu.page == kPageTitle) {
        switch (index) {
            case 0:
                return {.action = MenuAction::StartLocal, .mode = GameMode::Solo};
            case 1:
                return {.action = MenuAction::StartLocal, .mode = GameMode::Coop};
            case 2:
                return {.action = MenuAction::StartLocal, .mode = GameMode::Versus};
            case kTitleOnline:
                // Entering the online page selects item 1 and empties the list and its received
                // flag, so rooms from an earlier visit never show.
                OpenOnlineMenuAt(menu, 1);
                menu.listReceived = false;
                menu.openGames.clear();
                return {};
            case kTitleScores:
                menu.page = kPageScores;
                OpenScoresPage(menu.scores, GameMode::Solo);
                return {};
            case kTitleOptions:
                OpenOptions(menu);
                return {};
            case kTitleQuit:
                return {.action = MenuAction::Quit};
            default:
                return {};
        }
    }
    if (menu.page != kPageOnline) return {};
    const int32_t k = ShownOpenGames(menu);
    if (index == 0 || index == 3) {
        menu.textEntryActive = true;
        menu.textEntryTarget = index == 0 ? kEntryName : kEntryCode;
        // The name field starts from the profile's current name; the code field keeps whatever was
        // typed last time.
        if (index == 0) menu.nameEntry = game.profile.playerName;
    } else if (index == 1) {
        return {.action = MenuAction::HostOnline, .mode = GameMode::Coop};
    } else if (index == 2) {
        return {.action = MenuAction::HostOnline, .mode = GameMode::Versus};
    } else if (index >= 4 && index < 4 + k) {
        return {.action = MenuAction::JoinOnline, .text = menu.openGames[index - 4].code};
    } else if (index >= 4 + k) {
        menu.page = kPageTitle;
        menu.selection = kTitleOnline;
    }
    return {};
}

MenuRequest RunScoresMenu(MenuState& menu, const Game& game, const HighScores& scores, Audio& audio,
                          const MenuKeys& keys, const MenuRawInput& raw) {
    // The scores page gets the stored scores, the lobby address and the player's name for its own
    // requests.
    const ScoresContext context{&scores, game.profile.lobbyUrl, game.profile.playerName};
    ScoresRequest request = RunScoresPage(menu.scores, context, keys, raw);
    switch (request.action) {
        case ScoresAction::None:
            return {};
        case ScoresAction::Back:
            menu.page = kPageTitle;
            menu.selection = kTitleScores;
            MenuSound(audio, 0.5f, 0.8f);
            return {};
        case ScoresAction::WatchLocal:
            MenuSound(audio, 0.6f, 1.1f);
            // A local watch carries the page's current mode together with the score the page
            // chose.
            return {.action = MenuAction::WatchLocal, .mode = menu.scores.mode, .score = request.score};
        case ScoresAction::WatchReplay:
            MenuSound(audio, 0.6f, 1.1f);
            return {.action = MenuAction::WatchReplay, .replay = std::move(request.replay)};
    }
    // Reached only by a value outside the listed actions.
    return {};
}
