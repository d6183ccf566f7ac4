// Menu logic driven by simulated keys, typed characters and mouse positions, and
// the HUD's number and level texts. Headless: no window is opened.
#include "ui/menu.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "core/palette.h"
#include "game/game.h"
#include "input/input.h"
#include "tests/net/lobby_fake_http.h"
#include "tests/ui/menu_fixture.h"
#include "ui/hud.h"

namespace fs = std::filesystem;

TEST(FormatScore, Table) {
    struct Case {
        int64_t n;
        const char* want;
    } cases[] = {{0, "0"},          {999, "999"},           {1000, "1.000"},
                 {12500, "12.500"}, {1234567, "1.234.567"}, {2147483647, "2.147.483.647"}};
    for (const Case& c : cases) EXPECT_EQ(FormatScore(c.n), c.want);
}

TEST(LevelLabel, BossEveryFourthLevel) {
    struct Case {
        int32_t level;
        const char* want;
    } cases[] = {{1, "LEVEL 1"}, {3, "LEVEL 3"}, {4, "BOSS 1"}, {5, "LEVEL 4"}, {8, "BOSS 2"}, {9, "LEVEL 7"}};
    for (const Case& c : cases) EXPECT_EQ(LevelLabel(c.level), c.want);
}

// The menu's raw input comes from the frame's snapshot: nothing is read from the devices twice.
TEST(MenuRawInput, FromTheDeviceSnapshot) {
    DeviceState d;
    d.typed[0] = 'A';
    d.typed[1] = '7';
    d.typedCount = 2;
    d.keyRepeated[KEY_BACKSPACE] = true;
    d.keyPressed[KEY_C] = true;
    d.pasted = "K2M4X";
    d.mouseDelta = {0, 3};
    d.mousePressed[MOUSE_BUTTON_LEFT] = true;
    d.firstPressedKey = KEY_C;
    d.pads[1].available = true;
    d.pads[3].available = true;
    d.pads[3].pressed[GAMEPAD_BUTTON_RIGHT_FACE_DOWN] = true;
    const MenuRawInput raw = ReadMenuRawInput(d, {320, 200});
    ASSERT_EQ(raw.typedCount, 2);
    EXPECT_EQ(raw.typed[0], 'A');
    EXPECT_EQ(raw.typed[1], '7');
    EXPECT_TRUE(raw.backspace);
    EXPECT_TRUE(raw.copyCode);
    EXPECT_EQ(raw.pasted, "K2M4X");
    EXPECT_EQ(raw.mouse.x, 320);
    EXPECT_EQ(raw.mouse.y, 200);
    EXPECT_TRUE(raw.mouseMoved);
    EXPECT_TRUE(raw.click);
    EXPECT_EQ(raw.pressedKey, KEY_C);
    EXPECT_EQ(raw.gamepads, 2);
    EXPECT_TRUE(raw.padButton);

    const MenuRawInput idle = ReadMenuRawInput(DeviceState{}, {});
    EXPECT_EQ(idle.typedCount, 0);
    EXPECT_FALSE(idle.backspace || idle.copyCode || idle.mouseMoved || idle.click || idle.padButton);
    EXPECT_EQ(idle.gamepads, 0);
}

TEST_F(MenuTest, KeysWrapAroundTheItems) {
    struct Case {
        uint8_t page;
        int rooms;
        int32_t from;
        bool up, down;
        int32_t want;
    } cases[] = {
        {kPageTitle, 0, 0, true, false, 6},   // up from SOLO wraps to QUIT
        {kPageTitle, 0, 6, false, true, 0},   // down from QUIT wraps to SOLO
        {kPageTitle, 0, 2, true, true, 2},    // both in one frame cancel out
        {kPageOnline, 0, 4, false, true, 0},  // BACK is item 4 without open games
        {kPageOnline, 3, 0, true, false, 7},  // up from NAME to BACK below three games
        {kPageOnline, 7, 9, false, true, 0},  // only five games are items: BACK is 9
    };
    for (const Case& c : cases) {
        if (c.page == kPageOnline)
            OpenOnline(c.rooms);
        else
            menu.page = c.page;
        menu.selection = c.from;
        Step(Keys(c.up, c.down));
        EXPECT_EQ(menu.selection, c.want) << "page " << int(c.page) << " from " << c.from;
    }
}

TEST_F(MenuTest, OnlineItemLayout) {
    struct Case {
        int rooms;
        int32_t count;
        float backY;
    } cases[] = {{0, 5, 484.4f}, {1, 6, 484.4f}, {2, 7, 518.4f}, {5, 10, 620.4f}, {7, 10, 620.4f}};
    for (const Case& c : cases) {
        OpenOnline(c.rooms);
        EXPECT_EQ(MenuItemCount(menu), c.count) << c.rooms;
        EXPECT_NEAR(MenuItemY(menu, c.count - 1), c.backY, 1e-3) << c.rooms;
    }
    OpenOnline(2);
    EXPECT_NEAR(MenuItemY(menu, 0), 194.4f, 1e-3);
    EXPECT_NEAR(MenuItemY(menu, 3), 320.4f, 1e-3);
    EXPECT_NEAR(MenuItemY(menu, 5), 444.4f, 1e-3);
    menu.page = kPageHosting;
    EXPECT_EQ(MenuItemCount(menu), 0);
}

TEST_F(MenuTest, MouseHoverAndHitBoxes) {
    struct Case {
        float x, y;
        bool moved;
        int32_t want;  // selection after the frame, starting from 0
    } cases[] = {
        {640, 340 + 44 * 2, true, 2},       // on VERSUS
        {640, 340 + 44 * 2 + 17, true, 2},  // just inside the 18-pixel band
        {640, 340 + 22, true, 0},           // between SOLO and CO-OP: 22 from both
        {640 + 329, 340 + 44, true, 1},     // near the right edge of the box
        {640 + 331, 340 + 44, true, 0},     // past it
        {640, 340 + 44 * 3, false, 0},      // resting cursor does not take the selection
    };
    for (const Case& c : cases) {
        menu.page = kPageTitle;
        menu.selection = 0;
        Step(MenuKeys{}, Mouse(c.x, c.y, c.moved));
        EXPECT_EQ(menu.selection, c.want) << c.x << "," << c.y;
    }

    // Keys still move the selection while the cursor rests on an item.
    menu.selection = 3;
    Step(Keys(false, true), Mouse(640, 340 + 44 * 3, false));
    EXPECT_EQ(menu.selection, 4);
}

TEST_F(MenuTest, ClickActivatesOnlyOnAnItem) {
    Step(MenuKeys{}, Mouse(640, 340 + 22, true, true));  // between two items
    EXPECT_EQ(menu.page, kPageTitle);
    EXPECT_EQ(game->screen, Screen::Menu);

    Step(MenuKeys{}, Mouse(640, 340 + 44 * 3 + 5, false, true));  // ONLINE
    EXPECT_EQ(menu.page, kPageOnline);
    EXPECT_EQ(menu.selection, 1);  // HOST CO-OP GAME
    EXPECT_FALSE(menu.listReceived);
    EXPECT_LE(menu.listTimer, 0.0f);  // the list is asked for on the next frame
}

TEST_F(MenuTest, TitleItemsStartGamesAndQuit) {
    struct Case {
        int32_t item;
        GameMode mode;
    } cases[] = {{0, GameMode::Solo}, {1, GameMode::Coop}, {2, GameMode::Versus}};
    for (const Case& c : cases) {
        game = std::make_unique<Game>();
        menu = MenuState{};
        game->profile.lobbyUrl = "http://127.0.0.1:9/lumivex/lobby/api.php";  // the run ticket's request
        menu.selection = c.item;
        Step(Keys(false, false, true));
        EXPECT_EQ(game->screen, Screen::Playing) << c.item;
        EXPECT_EQ(game->mode, c.mode) << c.item;
    }
    game = std::make_unique<Game>();
    menu = MenuState{};
    menu.selection = kTitleQuit;
    Step(Keys(false, false, true));
    EXPECT_TRUE(game->quitRequested);
    EXPECT_EQ(game->screen, Screen::Menu);
}

TEST_F(MenuTest, BackMovesBetweenPages) {
    Step(Keys(false, false, false, true));  // no effect on the title menu
    EXPECT_EQ(menu.page, kPageTitle);

    OpenOnline(0);
    Step(Keys(false, false, false, true));
    EXPECT_EQ(menu.page, kPageTitle);
    EXPECT_EQ(menu.selection, 3);

    OpenOnline(2);
    menu.selection = 6;  // BACK below two games
    Step(Keys(false, false, true));
    EXPECT_EQ(menu.page, kPageTitle);
    EXPECT_EQ(menu.selection, 3);

    struct Case {
        MenuKeys keys;
        MenuRawInput raw;
    } leaveMessage[] = {
        {Keys(false, false, true), Idle()},
        {Keys(false, false, false, true), Idle()},
        {MenuKeys{}, Mouse(10, 10, false, true)},
    };
    for (const Case& c : leaveMessage) {
        menu.page = kPageMessage;
        menu.selection = 2;
        menu.listTimer = 5;
        Step(c.keys, c.raw);
        EXPECT_EQ(menu.page, kPageOnline);
        EXPECT_EQ(menu.selection, 0);
        EXPECT_LE(menu.listTimer, 0.0f);
    }

    menu.page = kPageMessage;
    Step(MenuKeys{});
    EXPECT_EQ(menu.page, kPageMessage);

    menu.page = kPageHosting;
    Step(Keys(false, false, false, true));
    EXPECT_EQ(menu.page, kPageOnline);
    EXPECT_EQ(menu.selection, 0);
}

TEST_F(MenuTest, NameEntry) {
    struct Case {
        std::vector<std::string> frames;  // characters typed per frame; "\b" is Backspace
        const char* saved;                // name after Enter
    } cases[] = {
        {{"bob", "  "}, "BOB"},
        {{"   "}, "PLAYER"},                      // no leading spaces: nothing is typed
        {{"ab", "\b", "\b", "\b"}, "PLAYER"},     // emptied with Backspace
        {{"abcdefghijkl", "m"}, "ABCDEFGHIJKL"},  // a 13th character is ignored
        {{"a b!?-", "\xc3\xa9"}, "A B"},          // punctuation and non-ASCII dropped
        {{"r2 d2"}, "R2 D2"},
    };
    for (const Case& c : cases) {
        OpenOnline(0);
        game->profile.playerName = "OLD";
        Step(Keys(false, false, true));  // NAME is item 0
        ASSERT_TRUE(menu.textEntryActive);
        ASSERT_EQ(menu.textEntryTarget, kEntryName);
        menu.nameEntry.clear();
        for (const std::string& f : c.frames) {
            MenuRawInput p = f == "\b" ? Idle() : Typed(f.c_str());
            p.backspace = f == "\b";
            Step(MenuKeys{}, p);
        }
        // Arrow keys do not move the selection while typing.
        Step(Keys(true, false));
        EXPECT_EQ(menu.selection, 0);
        Step(Keys(false, false, true));
        EXPECT_FALSE(menu.textEntryActive);
        EXPECT_EQ(game->profile.playerName, c.saved);
        EXPECT_EQ(SavedSettings().rfind(std::string("name=") + c.saved + "\n", 0), 0u) << SavedSettings();
        EXPECT_EQ(menu.page, kPageOnline);
    }
}

TEST_F(MenuTest, CodeEntry) {
    struct Case {
        const char* typed;
        const char* code;
    } cases[] = {
        {"a7k", "A7K"},
        {"io01", ""},          // look-alikes never enter a code
        {"abcdefg", "ABCDE"},  // a sixth character is ignored
        {"x-y z", "XYZ"},
    };
    for (const Case& c : cases) {
        OpenOnline(0);
        menu.codeEntry.clear();
        menu.selection = 3;
        Step(Keys(false, false, true));
        ASSERT_TRUE(menu.textEntryActive);
        ASSERT_EQ(menu.textEntryTarget, kEntryCode);
        Step(MenuKeys{}, Typed(c.typed));
        EXPECT_EQ(menu.codeEntry, c.code);
        // Escape leaves the field, keeps the code and stays on the page.
        Step(Keys(false, false, false, true));
        EXPECT_FALSE(menu.textEntryActive);
        EXPECT_EQ(menu.codeEntry, c.code);
        EXPECT_EQ(menu.page, kPageOnline);
    }

    // Ctrl+V pastes through the typing rules; the name field takes no paste.
    const struct {
        const char* clip;
        const char* before;
        const char* code;
    } pastes[] = {{" k7qx2\n", "", "K7QX2"}, {"K7QX2", "AB", "ABK7Q"}, {"i0-1\xc3\xa9", "", ""}};
    for (const auto& c : pastes) {
        OpenOnline(0);
        menu.codeEntry = c.before;
        menu.selection = 3;
        Step(Keys(false, false, true));
        MenuRawInput paste = Idle();
        paste.pasted = c.clip;
        Step(MenuKeys{}, paste);
        EXPECT_EQ(menu.codeEntry, c.code) << c.clip;
        Step(Keys(false, false, false, true));
    }
    OpenOnline(0);
    game->profile.playerName = "ADA";
    Step(Keys(false, false, true));
    MenuRawInput paste = Idle();
    paste.pasted = "BOB";
    Step(MenuKeys{}, paste);
    EXPECT_EQ(menu.nameEntry, "ADA");
    EXPECT_EQ(game->profile.playerName, "ADA");
    Step(Keys(false, false, false, true));

    // Enter on four characters closes the field without joining.
    OpenOnline(0);
    menu.codeEntry = "ABCD";
    menu.selection = 3;
    Step(Keys(false, false, true));
    Step(Keys(false, false, true));
    EXPECT_FALSE(menu.textEntryActive);
    EXPECT_EQ(menu.codeEntry, "ABCD");
    EXPECT_EQ(menu.page, kPageOnline);
}

TEST_F(MenuTest, CopyCodeOnlyOnceKnown) {
    menu.page = kPageHosting;
    MenuRawInput c = Idle();
    c.copyCode = true;
    Step(MenuKeys{}, c);
    EXPECT_TRUE(game->floatingTexts.empty());

    game->net.gameCode = "K7QX2";
    Step(MenuKeys{}, c);
    ASSERT_EQ(game->floatingTexts.size(), 1u);
    EXPECT_EQ(game->floatingTexts[0].text, "CODE COPIED");
    float life = game->floatingTexts[0].life;
    Step(MenuKeys{});
    EXPECT_LT(game->floatingTexts[0].life, life);  // the notice rises and fades in the menu
}

TEST_F(MenuTest, FloatingTextsNeverStandFrozenOnAMenu) {
    // C then Escape within the notice's life: the notice stays with the hosting page.
    menu.page = kPageHosting;
    game->net.gameCode = "K7QX2";
    MenuRawInput c = Idle();
    c.copyCode = true;
    Step(MenuKeys{}, c);
    ASSERT_EQ(game->floatingTexts.size(), 1u);
    Step(Keys(false, false, false, true));
    EXPECT_EQ(menu.page, kPageOnline);
    EXPECT_TRUE(game->floatingTexts.empty());

    // A match's texts go with the match.
    game->StartGame(GameMode::Solo, NetRole::None);
    addFloatingText(game->floatingTexts, "BOMB!", {640, 300}, 30, kGold, 1.0f);
    game->ReturnToMenu("", "");
    ApplyMenuReturn(menu, game->menuReturn);
    EXPECT_TRUE(game->floatingTexts.empty());

    // Any text that reaches a menu page some other way still ages there and ends.
    for (uint8_t page : {kPageTitle, kPageOnline, kPageMessage}) {
        menu.page = page;
        addFloatingText(game->floatingTexts, "+150", {640, 300}, 14, kGold, 0.7f);
        for (int i = 0; i < 60; ++i) Step(MenuKeys{});
        EXPECT_TRUE(game->floatingTexts.empty()) << int(page);
    }
}

TEST_F(MenuTest, OpenGamesListRefreshesFromTheLobby) {
    std::atomic<int> rooms{3};
    FakeHttpServer lobby([&](const FakeRequest&) {
        std::string body = "ok=1\n";
        for (int i = 0; i < rooms; ++i) body += "room=ABCD" + std::to_string(2 + i) + ",coop,BOB,0\n";
        return HttpResponse(200, body);
    });
    game->profile.lobbyUrl = lobby.url("/lumivex/lobby/api.php");
    auto waitForReply = [&] {
        menu.listReceived = false;
        for (int i = 0; i < 500 && !menu.listReceived; ++i) {
            Step(MenuKeys{});
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(menu.listReceived);
    };

    menu.page = kPageTitle;
    menu.selection = 3;
    Step(Keys(false, false, true));  // ONLINE: the first request goes out on the next frame
    waitForReply();
    EXPECT_TRUE(menu.listOk);
    ASSERT_EQ(menu.openGames.size(), 3u);
    ASSERT_EQ(lobby.requests().size(), 1u);
    EXPECT_EQ(lobby.requests()[0].body, "action=list&v=1");

    // A list that shrinks while BACK is selected keeps BACK selected.
    menu.selection = 7;
    rooms = 1;
    menu.listTimer = 0;
    waitForReply();
    EXPECT_EQ(menu.openGames.size(), 1u);
    EXPECT_EQ(menu.selection, 5);

    // No new request before three seconds have passed.
    size_t asked = lobby.requests().size();
    Step(MenuKeys{});
    EXPECT_EQ(lobby.requests().size(), asked);
}

TEST_F(MenuTest, SelectionStaysOnTheChosenItemWhenTheListChanges) {
    std::mutex mutex;
    std::string rooms;
    FakeHttpServer lobby([&](const FakeRequest&) {
        std::lock_guard lock(mutex);
        return HttpResponse(200, "ok=1\n" + rooms);
    });
    game->profile.lobbyUrl = lobby.url("/lumivex/lobby/api.php");
    auto room = [](const char* code) { return std::string("room=") + code + ",coop,BOB,0\n"; };
    const struct {
        std::vector<const char*> before, after;
        int32_t selected, want;
    } cases[] = {
        {{"AAAA2", "BBBB2"}, {"AAAA2", "BBBB2", "CCCC2", "DDDD2"}, 6, 8},  // BACK stays BACK as the list grows
        {{"AAAA2", "BBBB2", "CCCC2"}, {"AAAA2"}, 7, 5},                    // ... and as it shrinks
        {{"AAAA2", "BBBB2"}, {"CCCC2", "AAAA2", "BBBB2"}, 5, 6},           // the chosen game, moved down
        {{"AAAA2", "BBBB2"}, {"CCCC2", "BBBB2"}, 4, 6},                    // the chosen game left: never a stranger's
        {{"AAAA2"}, {"BBBB2", "CCCC2"}, 1, 1},                             // other items keep their place
    };
    for (const auto& c : cases) {
        OpenOnline(0);
        menu.openGames.clear();
        for (const char* code : c.before) menu.openGames.push_back({code, "coop", "BOB"});
        menu.selection = c.selected;
        {
            std::lock_guard lock(mutex);
            rooms.clear();
            for (const char* code : c.after) rooms += room(code);
        }
        menu.listTimer = 0;
        menu.listReceived = false;
        for (int i = 0; i < 500 && !menu.listReceived; ++i) {
            Step(MenuKeys{});
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(menu.listReceived);
        ASSERT_EQ(menu.openGames.size(), c.after.size());
        EXPECT_EQ(menu.selection, c.want) << c.selected;
    }
}

TEST_F(MenuTest, HostWhoseGameTheLobbyDroppedIsToldSo) {
    // The lobby answers the first poll as unreachable, then no longer knows the game.
    std::atomic<int> polls{0};
    FakeHttpServer lobby([&](const FakeRequest& r) {
        if (r.body.find("action=create") == 0) return HttpResponse(200, "ok=1\ncode=K7QX2\ntoken=t0k\n");
        if (r.body.find("action=poll") == 0 && polls++ == 0) return HttpResponse(200, "ok=0\nerror=network\n");
        if (r.body.find("action=poll") == 0) return HttpResponse(200, "ok=0\nerror=notfound\n");
        return HttpResponse(200, "ok=1\n");
    });
    game->profile.lobbyUrl = lobby.url("/lumivex/lobby/api.php");
    game->HostOnlineGame(GameMode::Coop, prefs.ice);
    ApplyMenuReturn(menu, game->menuReturn);
    for (int i = 0; i < 1500 && menu.page == kPageHosting; ++i) {
        game->NetTick(1.0f / 60);
        ApplyMenuReturn(menu, game->menuReturn);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(menu.page, kPageMessage);
    EXPECT_EQ(menu.messageTitle, "GAME CLOSED BY THE LOBBY");
    EXPECT_EQ(menu.messageText, "IT WAS OUT OF TOUCH TOO LONG: HOST A NEW GAME");
    EXPECT_GE(polls.load(), 2);
}

TEST_F(MenuTest, UnreachableLobbyIsReported) {
    FakeHttpServer lobby([](const FakeRequest&) { return HttpResponse(500, "oops"); });
    game->profile.lobbyUrl = lobby.url("/lumivex/lobby/api.php");
    OpenOnline(2);
    menu.listTimer = 0;
    for (int i = 0; i < 500 && !menu.listReceived; ++i) {
        Step(MenuKeys{});
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(menu.listReceived);
    EXPECT_FALSE(menu.listOk);
    EXPECT_EQ(menu.listError, "http500");
    EXPECT_TRUE(menu.openGames.empty());
}
