// Index: item layout, raw input, text entry, page steps, item actions.
#include "ui/menu.h"

#include <algorithm>
#include <cmath>

#include "audio/sound_bank.h"
#include "core/palette.h"
#include "fx/events.h"
#include "game/game.h"
#include "game/leaderboard_runs.h"
#include "game/replay_playback.h"
#include "game/saved_data.h"
#include "input/input.h"
#include "net/lobby_protocol.h"
#include "persist/replay_files.h"
#include "ui/options.h"

namespace {

// Back to the online menu with the list requested at once.
void OpenOnlineMenuAt(MenuState& menu, int32_t selection) {
    menu.page = kPageOnline;
    menu.selection = selection;
    menu.listTimer = 0;
}

}  // namespace

void MenuSound(Game& game, float volume, float pitch) { playSound(game.audio, SndBlip, volume, pitch); }

// ---- Item layout ----------------------------------------------------------------

int32_t ShownOpenGames(const MenuState& menu) {
    return std::min(static_cast<int32_t>(menu.openGames.size()), kShownOpenGames);
}

int32_t MenuItemCount(const MenuState& menu) {
    switch (menu.page) {
        case kPageTitle:
            return kTitleItemCount;
        case kPageOnline:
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
    constexpr float kFixed[4] = {194.4f, 236.4f, 278.4f, 320.4f};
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
        for (int b = 0; b < kDeviceGamepadButtons && !p.padButton; ++b) p.padButton = pad.pressed[b];
    }
    return p;
}

// ---- Text entry -------------------------------------------------------------------

namespace {

// Codes avoid the look-alikes I, O, 0 and 1.
bool AcceptCodeChar(int c) {
    if (c >= 'A' && c <= 'Z') return c != 'I' && c != 'O';
    return c >= '2' && c <= '9';
}

void RunTextEntry(Game& game, MenuState& menu, const MenuKeys& keys, const MenuRawInput& raw) {
    const bool name = menu.textEntryTarget == kEntryName;
    std::string& field = name ? game.profile.playerName : menu.codeEntry;
    const size_t limit = name ? kMaxNameLength : kCodeLength;

    const auto type = [&](int c) {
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
    if (raw.backspace && !field.empty()) field.pop_back();

    if (!keys.confirm && !keys.back) return;
    menu.textEntryActive = false;
    MenuSound(game, 0.5f, 1.2f);
    if (name) {
        field = SanitizeName(field);
        if (field.empty()) field = kDefaultPlayerName;
        game.profile.storedName = field;
        SaveSettings(game);
    } else if (keys.confirm && field.size() == kCodeLength) {
        game.JoinOnlineGame(field);
    }
}

// ---- Page steps ---------------------------------------------------------------------

void RunStatusPage(Game& game, MenuState& menu, const MenuKeys& keys, const MenuRawInput& raw) {
    if (raw.copyCode && !game.net.gameCode.empty()) {
        SetClipboardText(game.net.gameCode.c_str());
        addFloatingText(game.floatingTexts, "CODE COPIED", {640, 288}, 16, kGold, 1.2f);
    }
    if (keys.back) {
        game.CloseOnlineSession(false);
        OpenOnlineMenuAt(menu, 0);
        MenuSound(game, 0.5f, 0.8f);
        // The copy notice belongs to this page; it must not rise over the online menu.
        game.floatingTexts.clear();
    }
}

// Replaces the open-games list while the selection stays on the item the player chose:
// the same game (found by its code) or BACK. A chosen game that left the list hands
// the selection to BACK, never to a stranger's game that moved into its place.
void KeepSelectionOnItem(MenuState& menu, std::vector<LobbyRoom> rooms) {
    const int32_t oldShown = ShownOpenGames(menu);
    const bool onGame = menu.selection >= 4 && menu.selection < 4 + oldShown;
    const std::string code = onGame ? menu.openGames[menu.selection - 4].code : std::string();
    const bool onBack = menu.selection >= 4 + oldShown;
    menu.openGames = std::move(rooms);
    const int32_t shown = ShownOpenGames(menu);
    if (onGame) {
        menu.selection = 4 + shown;
        for (int32_t i = 0; i < shown; ++i) {
            if (menu.openGames[i].code == code) menu.selection = 4 + i;
        }
    } else if (onBack) {
        menu.selection = 4 + shown;
    }
}

// Returns true when the frame's menu work ends here (an automated run joined a listed game).
bool RefreshOpenGames(Game& game, MenuState& menu, float dt) {
    menu.listTimer -= dt;
    if (menu.listTimer <= 0 && !menu.listCall.busy()) {
        menu.listTimer = kListInterval;
        menu.listCall.start(game.profile.lobbyUrl, LobbyListFields());
    }
    LobbyReply reply;
    if (!menu.listCall.poll(reply)) return false;
    menu.listOk = reply.ok;
    menu.listReceived = true;
    menu.listError = reply.error;
    KeepSelectionOnItem(menu, std::move(reply.rooms));
    if (game.run.joinFirstListed && !menu.openGames.empty()) {
        game.JoinOnlineGame(menu.openGames.front().code);
        return true;
    }
    return false;
}

void RunItemPage(Game& game, MenuState& menu, const MenuKeys& keys, const MenuRawInput& raw) {
    if (menu.textEntryActive) {
        RunTextEntry(game, menu, keys, raw);
        return;
    }
    MoveMenuSelection(game, menu, keys, MenuItemCount(menu));
    const int32_t hovered = HoveredMenuItem(menu, raw.mouse);
    if (hovered >= 0) {
        // Hovering takes the selection only when the mouse moves, so keys still work under a resting cursor.
        if (raw.mouseMoved) menu.selection = hovered;
        if (raw.click) {
            menu.selection = hovered;
            ActivateMenuItem(game, menu, hovered);
            return;
        }
    }

    if (keys.confirm) {
        ActivateMenuItem(game, menu, menu.selection);
    } else if (keys.back && menu.page == kPageOnline) {
        menu.page = kPageTitle;
        menu.selection = kTitleOnline;
        MenuSound(game, 0.5f, 0.8f);
    }
}

}  // namespace

void MoveMenuSelection(Game& game, MenuState& menu, const MenuKeys& keys, int32_t count) {
    if (count <= 0) return;
    if (keys.up) {
        menu.selection = (menu.selection + count - 1) % count;
        MenuSound(game, 0.35f, 1.4f);
    }
    if (keys.down) {
        menu.selection = (menu.selection + 1) % count;
        MenuSound(game, 0.35f, 1.4f);
    }
}

int32_t HoveredMenuItem(const MenuState& menu, Vector2 mouse) {
    int32_t hovered = -1;
    for (int32_t i = 0; i < MenuItemCount(menu); ++i) {
        if (std::fabs(mouse.y - MenuItemY(menu, i)) < 18 && std::fabs(mouse.x - 640) < 330) hovered = i;
    }
    return hovered;
}

namespace {

void RunMenuPage(Game& game, MenuState& menu, float dt, const MenuKeys& keys, const MenuRawInput& raw) {
    switch (menu.page) {
        case kPageHosting:
        case kPageJoining:
            RunStatusPage(game, menu, keys, raw);
            return;
        case kPageMessage:
            if (keys.confirm || keys.back || raw.click) {
                OpenOnlineMenuAt(menu, 0);
                MenuSound(game, 0.5f, 1.0f);
            }
            return;
        case kPageOnline:
            if (RefreshOpenGames(game, menu, dt)) return;
            RunItemPage(game, menu, keys, raw);
            return;
        case kPageOptions:
            RunOptionsPage(game, menu, keys, raw);
            return;
        case kPageControls:
            RunControlsPage(game, menu, keys, raw);
            return;
        case kPageNotice:
            RunNoticePage(game, menu, keys, raw);
            return;
        case kPageScores:
            RunScoresMenu(game, menu, keys, raw);
            return;
        default:
            // The run ticket of SOLO or CO-OP is fetched while selected, so the match can start on its seed.
            if (menu.page == kPageTitle && (menu.selection == 0 || menu.selection == 1))
                PrefetchRunTicket(game, menu.selection == 1 ? GameMode::Coop : GameMode::Solo);
            RunItemPage(game, menu, keys, raw);
            return;
    }
}

}  // namespace

void ApplyMenuReturn(MenuState& menu, MenuReturn& request) {
    switch (request.to) {
        case MenuReturnTo::None:
            return;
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
            menu.page = kPageOnline;
            menu.selection = 0;
            menu.listTimer = 0;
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

void RunMenuWith(Game& game, MenuState& menu, float dt, const MenuKeys& keys, const MenuRawInput& raw) {
    ApplyMenuReturn(menu, game.menuReturn);
    menu.gamepads = raw.gamepads;
    RunMenuPage(game, menu, dt, keys, raw);
    ApplyMenuReturn(menu, game.menuReturn);
    // Every page ages the floating texts, so none can stand frozen on a menu.
    if (game.screen == Screen::Menu) updateFloatingTexts(game.floatingTexts, dt);
}

// ---- Item actions ---------------------------------------------------------------------

void ActivateMenuItem(Game& game, MenuState& menu, int32_t index) {
    MenuSound(game, 0.6f, 1.1f);
    if (menu.page == kPageTitle) {
        switch (index) {
            case 0:
                StartLocalGame(game, GameMode::Solo);
                break;
            case 1:
                StartLocalGame(game, GameMode::Coop);
                break;
            case 2:
                StartLocalGame(game, GameMode::Versus);
                break;
            case kTitleOnline:
                OpenOnlineMenuAt(menu, 1);
                menu.listReceived = false;
                menu.openGames.clear();
                break;
            case kTitleScores:
                menu.page = kPageScores;
                OpenScoresPage(menu.scores, GameMode::Solo);
                break;
            case kTitleOptions:
                OpenOptions(menu);
                break;
            case kTitleQuit:
                game.quitRequested = true;
                break;
            default:
                break;
        }
        return;
    }
    if (menu.page != kPageOnline) return;
    const int32_t k = ShownOpenGames(menu);
    if (index == 0 || index == 3) {
        menu.textEntryActive = true;
        menu.textEntryTarget = index == 0 ? kEntryName : kEntryCode;
    } else if (index == 1) {
        game.HostOnlineGame(GameMode::Coop);
    } else if (index == 2) {
        game.HostOnlineGame(GameMode::Versus);
    } else if (index >= 4 && index < 4 + k) {
        // Copied: joining closes the session and may touch the list.
        std::string code = menu.openGames[index - 4].code;
        game.JoinOnlineGame(code);
    } else if (index >= 4 + k) {
        menu.page = kPageTitle;
        menu.selection = kTitleOnline;
    }
    ApplyMenuReturn(menu, game.menuReturn);
}

void RunScoresMenu(Game& game, MenuState& menu, const MenuKeys& keys, const MenuRawInput& raw) {
    const ScoresContext context{&game.scores, game.profile.lobbyUrl, game.profile.playerName};
    ScoresRequest request = RunScoresPage(menu.scores, context, keys, raw);
    switch (request.action) {
        case ScoresAction::None:
            return;
        case ScoresAction::Back:
            menu.page = kPageTitle;
            menu.selection = kTitleScores;
            MenuSound(game, 0.5f, 0.8f);
            return;
        case ScoresAction::WatchLocal: {
            MenuSound(game, 0.6f, 1.1f);
            const std::string path =
                FindScoreReplay(ReplayFolder(), LeaderboardMode(menu.scores.mode), request.score);
            std::string error;
            if (path.empty()) {
                menu.scores.note = "NO REPLAY IS STORED FOR THIS SCORE";
            } else if (!StartPlaybackFile(game, path, error)) {
                menu.scores.note = "CANNOT WATCH: " + error;
            } else {
                game.playback.fromScores = true;
            }
            return;
        }
        case ScoresAction::WatchReplay:
            MenuSound(game, 0.6f, 1.1f);
            StartPlayback(game, std::move(request.replay));
            game.playback.fromScores = true;
            return;
    }
}
