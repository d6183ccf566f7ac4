// Menu tests' fixture: a Game on the menu whose saves land in a temporary data folder
// and whose lobby requests can only go to a closed loopback port, stepped as the App's
// frame steps the Menu screen, and helpers that make one frame's keys and pointer.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/menu_requests.h"
#include "game/game.h"
#include "persist/preferences.h"
#include "ui/menu.h"

inline MenuKeys Keys(bool up, bool down, bool confirm = false, bool back = false) {
    MenuKeys k;
    k.up = up;
    k.down = down;
    k.confirm = confirm;
    k.back = back;
    return k;
}

inline MenuRawInput Typed(const char* text) {
    MenuRawInput p;
    p.mouse = {-1000, -1000};  // far from every item
    for (const char* c = text; *c && p.typedCount < 16; ++c) p.typed[p.typedCount++] = static_cast<unsigned char>(*c);
    return p;
}

inline MenuRawInput Mouse(float x, float y, bool moved, bool click = false) {
    MenuRawInput p;
    p.mouse = {x, y};
    p.mouseMoved = moved;
    p.click = click;
    return p;
}

inline MenuRawInput Idle() { return Mouse(-1000, -1000, false); }

inline std::vector<LobbyRoom> Rooms(int n) {
    std::vector<LobbyRoom> rooms;
    for (int i = 0; i < n; ++i) rooms.push_back({"ABCD" + std::to_string(2 + i), i % 2 ? "versus" : "coop", "HOST"});
    return rooms;
}

class MenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/lumivex_menu_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        setenv("XDG_DATA_HOME", root.c_str(), 1);
        game = std::make_unique<Game>();
        game->profile.lobbyUrl = "http://127.0.0.1:9/lumivex/lobby/api.php";
        // Keep the open-games request from firing while a test looks at the page.
        menu.listTimer = 1e9f;
    }
    void TearDown() override {
        game.reset();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    void Step(const MenuKeys& keys, const MenuRawInput& pointer = Idle()) {
        RunMenuScreen(*game, prefs, menu, 1.0f / 60, keys, pointer);
        ApplyMenuReturn(menu, game->menuReturn);  // as the frame step does after the menu
    }
    void OpenOnline(int rooms) {
        menu.page = kPageOnline;
        menu.selection = 0;
        menu.openGames = Rooms(rooms);
        menu.listTimer = 1e9f;
    }
    std::string SavedSettings() const {
        std::ifstream in(root / "Lumivex" / "settings.txt");
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    std::filesystem::path root;
    std::unique_ptr<Game> game;
    Preferences prefs;
    MenuState menu;
};

