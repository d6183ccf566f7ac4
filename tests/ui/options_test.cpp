// The options page, the keyboard controls page and the notice, driven by simulated
// keys, key presses and mouse clicks. Headless: no window is opened.
#include "ui/options.h"

#include <gtest/gtest.h>

#include <fstream>

#include "app/option_changes.h"
#include "audio/sound_bank.h"
#include "game/game.h"
#include "game/saved_data.h"
#include "persist/settings.h"
#include "persist/preferences.h"
#include "tests/ui/menu_fixture.h"

namespace {

MenuKeys Side(bool left, bool right) {
    MenuKeys k;
    k.left = left;
    k.right = right;
    return k;
}

MenuRawInput Pressed(int key) {
    MenuRawInput p = Idle();
    p.pressedKey = key;
    return p;
}

int32_t Row(const char* label) {
    for (int32_t i = 0; i < OptionRowCount(); ++i)
        if (std::string(OptionRowAt(i).label) == label) return i;
    ADD_FAILURE() << "no row " << label;
    return 0;
}

class OptionsTest : public MenuTest {
protected:
    void OpenOptionsFromTheTitle() {
        menu.page = kPageTitle;
        menu.selection = kTitleOptions;
        Step(Keys(false, false, true));
        ASSERT_EQ(menu.page, kPageOptions);
    }
    void Select(const char* label) { menu.selection = Row(label); }
    void OpenControlsAt(int32_t row, int32_t column) {
        menu.page = kPageControls;
        menu.selection = row;
        menu.column = column;
    }
};

}  // namespace

TEST_F(OptionsTest, TitleOpensTheOptionsAndBackSavesThem) {
    EXPECT_EQ(MenuItemCount(menu), kTitleItemCount);
    OpenOptionsFromTheTitle();
    EXPECT_EQ(menu.selection, 0);
    EXPECT_EQ(MenuItemCount(menu), OptionRowCount());

    // Up from the first row wraps to BACK; a hovered row takes the selection when the mouse moves.
    Step(Keys(true, false));
    EXPECT_EQ(menu.selection, OptionRowCount() - 1);
    Step(MenuKeys{}, Mouse(500, OptionRowY(Row("FLASHES")) + 10, true));
    EXPECT_EQ(menu.selection, Row("FLASHES"));

    Step(Side(true, false));
    EXPECT_EQ(prefs.settings.flash, 90);
    EXPECT_TRUE(prefs.settingsDirty);
    EXPECT_EQ(SavedSettings(), "") << "nothing is written while the page is open";
    Step(Keys(false, false, false, true));
    EXPECT_EQ(menu.page, kPageTitle);
    EXPECT_EQ(menu.selection, kTitleOptions);
    EXPECT_FALSE(prefs.settingsDirty);
    EXPECT_NE(SavedSettings().find("flash=90\n"), std::string::npos);

    // The BACK row does the same.
    OpenOptionsFromTheTitle();
    Select("BACK");
    Step(Keys(false, false, true));
    EXPECT_EQ(menu.page, kPageTitle);
}

TEST_F(OptionsTest, PercentRowsStepByTenAndStopAtTheEnds) {
    OpenOptionsFromTheTitle();
    struct Case {
        const char* row;
        int32_t from;
        MenuKeys keys;
        int32_t want;
    } cases[] = {
        {"MUSIC VOLUME", 100, Side(false, true), 100},   // right at the top stays
        {"MUSIC VOLUME", 100, Side(true, false), 90},
        {"EFFECTS VOLUME", 0, Side(true, false), 0},     // left at the bottom stays
        {"EFFECTS VOLUME", 0, Side(false, true), 10},
        {"SCREEN SHAKE", 40, Side(true, true), 40},      // both in one frame cancel out
        {"SCREEN SHAKE", 90, Keys(false, false, true), 100},  // confirm steps up...
        {"FLASHES", 100, Keys(false, false, true), 0},        // ...and wraps to 0
    };
    for (const Case& c : cases) {
        Select(c.row);
        int32_t GameSettings::*field = std::string(c.row) == "MUSIC VOLUME"     ? &GameSettings::musicVolume
                                       : std::string(c.row) == "EFFECTS VOLUME" ? &GameSettings::effectsVolume
                                       : std::string(c.row) == "SCREEN SHAKE"   ? &GameSettings::shake
                                                                                : &GameSettings::flash;
        prefs.settings.*field = c.from;
        Step(c.keys);
        EXPECT_EQ(prefs.settings.*field, c.want) << c.row << " from " << c.from;
        EXPECT_EQ(menu.page, kPageOptions);
    }
    // The volumes reach the audio at once.
    EXPECT_FLOAT_EQ(game->audio.effectsLevel, 0.1f);
    EXPECT_FLOAT_EQ(game->audio.musicLevel, 0.9f);

    // A click left of a value steps down, right of it up, on the label like confirm.
    Select("MUSIC");
    prefs.settings.shake = 50;
    const float y = OptionRowY(Row("SCREEN SHAKE"));
    Step(MenuKeys{}, Mouse(kOptionValueX - 60, y, false, true));
    EXPECT_EQ(prefs.settings.shake, 40);
    EXPECT_EQ(menu.selection, Row("SCREEN SHAKE"));
    Step(MenuKeys{}, Mouse(kOptionValueX + 60, y, false, true));
    EXPECT_EQ(prefs.settings.shake, 50);
    Step(MenuKeys{}, Mouse(400, y, false, true));
    EXPECT_EQ(prefs.settings.shake, 60);
}

TEST_F(OptionsTest, TogglesAndActionRows) {
    OpenOptionsFromTheTitle();
    Select("SHOW FPS");
    Step(Side(false, true));
    EXPECT_TRUE(prefs.settings.showFps);
    Step(Keys(false, false, true));
    EXPECT_FALSE(prefs.settings.showFps);

    // Without an audio device the music cannot play, but the choice is kept and shown.
    Select("MUSIC");
    Step(Keys(false, false, true));
    EXPECT_FALSE(prefs.settings.music);
    EXPECT_EQ(OptionRowAt(Row("MUSIC")).value(prefs), "OFF");
    ToggleMusicSetting(prefs, game->audio);  // what M does on any screen
    EXPECT_EQ(OptionRowAt(Row("MUSIC")).value(prefs), "ON");

    // The effects quality cycles full, reduced, auto both ways (no chain is loaded here).
    Select("EFFECTS QUALITY");
    ASSERT_EQ(prefs.quality, EffectsQuality::Auto);
    Step(Side(false, true));
    EXPECT_EQ(OptionRowAt(Row("EFFECTS QUALITY")).value(prefs), "FULL");
    Step(Keys(false, false, true));
    EXPECT_EQ(prefs.quality, EffectsQuality::Reduced);
    Step(Side(true, false));
    Step(Side(true, false));
    EXPECT_EQ(prefs.quality, EffectsQuality::Auto);

    // Left and right do nothing on a row that only acts.
    Select("KEYBOARD CONTROLS");
    Step(Side(false, true));
    EXPECT_EQ(menu.page, kPageOptions);
    Step(Keys(false, false, true));
    EXPECT_EQ(menu.page, kPageControls);
    Step(Keys(false, false, false, true));
    EXPECT_EQ(menu.page, kPageOptions);
    EXPECT_EQ(menu.selection, Row("KEYBOARD CONTROLS"));

    Select("PHOTOSENSITIVITY NOTICE");
    Step(Keys(false, false, true));
    EXPECT_EQ(menu.page, kPageNotice);
    Step(MenuKeys{}, Pressed(KEY_X));
    EXPECT_EQ(menu.page, kPageOptions);
    EXPECT_EQ(menu.selection, Row("PHOTOSENSITIVITY NOTICE"));
}

TEST_F(OptionsTest, RebindingAKeyWithRefusalsAndCancel) {
    OpenControlsAt(static_cast<int32_t>(KeyAction::MoveUp), 0);
    EXPECT_EQ(MenuItemCount(menu), kControlsRowCount);
    Step(Keys(false, false, true));
    ASSERT_TRUE(menu.awaitingKey);
    EXPECT_TRUE(menu.textEntryActive) << "the prompt keeps letters from acting as menu keys";

    // While the prompt is open, menu keys do nothing.
    Step(Keys(false, true, true));
    EXPECT_EQ(menu.selection, static_cast<int32_t>(KeyAction::MoveUp));
    EXPECT_TRUE(menu.awaitingKey);

    // A key of another action is refused with a message, and the prompt stays.
    Step(MenuKeys{}, Pressed(KEY_S));
    EXPECT_TRUE(menu.awaitingKey);
    EXPECT_EQ(menu.optionsNote, "S IS ALREADY PLAYER 1 MOVE DOWN - TRY ANOTHER KEY");
    Step(MenuKeys{}, Pressed(KEY_F11));
    EXPECT_EQ(menu.optionsNote, "F11 IS KEPT FOR THE GAME - TRY ANOTHER KEY");
    EXPECT_EQ(prefs.keyBindings.players[0][KeyAction::MoveUp].keys[0], KEY_W);

    Step(MenuKeys{}, Pressed(KEY_E));
    EXPECT_FALSE(menu.awaitingKey);
    EXPECT_FALSE(menu.textEntryActive);
    EXPECT_EQ(menu.optionsNote, "");
    EXPECT_EQ(prefs.keyBindings.players[0][KeyAction::MoveUp].keys[0], KEY_E);
    EXPECT_TRUE(prefs.settingsDirty);

    // Escape, the pad's back button or a click cancels and keeps the key.
    MenuKeys padBack;
    padBack.back = true;
    for (const auto& [keys, pointer] : {std::pair{MenuKeys{}, Pressed(KEY_ESCAPE)}, std::pair{padBack, Idle()},
                                        std::pair{MenuKeys{}, Mouse(10, 10, false, true)}}) {
        OpenControlsAt(static_cast<int32_t>(KeyAction::Bomb), 1);
        Step(Keys(false, false, true));
        ASSERT_TRUE(menu.awaitingKey);
        Step(keys, pointer);
        EXPECT_FALSE(menu.awaitingKey);
        EXPECT_FALSE(menu.textEntryActive);
        EXPECT_EQ(menu.page, kPageControls);
        EXPECT_EQ(prefs.keyBindings.players[1][KeyAction::Bomb].keys[0], KEY_RIGHT_SHIFT);
    }

    // The key reaches the ship, and leaving the options writes it.
    Step(Keys(false, false, false, true));
    Step(Keys(false, false, false, true));
    EXPECT_EQ(menu.page, kPageTitle);
    EXPECT_NE(SavedSettings().find("keys1_up=E\n"), std::string::npos);
}

TEST_F(OptionsTest, ControlsColumnsMouseAndReset) {
    OpenControlsAt(static_cast<int32_t>(KeyAction::Bomb), 0);
    Step(Side(false, true));
    EXPECT_EQ(menu.column, 1);
    Step(Side(false, true));
    EXPECT_EQ(menu.column, 1);
    Step(Side(true, false));
    EXPECT_EQ(menu.column, 0);

    // A click on the second player's FIRE LEFT cell opens its prompt.
    const int32_t fireLeft = static_cast<int32_t>(KeyAction::FireLeft);
    Step(MenuKeys{}, Mouse(kControlsColumnX[1], ControlsRowY(fireLeft) + 5, false, true));
    EXPECT_EQ(menu.selection, fireLeft);
    EXPECT_EQ(menu.column, 1);
    ASSERT_TRUE(menu.awaitingKey);
    Step(MenuKeys{}, Pressed(KEY_KP_4));
    EXPECT_EQ(prefs.keyBindings.players[1][KeyAction::FireLeft].keys[0], KEY_KP_4);

    menu.selection = kControlsReset;
    Step(Keys(false, false, true));
    EXPECT_TRUE(prefs.keyBindings == KeyBindings{});
    EXPECT_EQ(menu.optionsNote, "DEFAULT KEYS RESTORED");
    // Left and right on RESET or BACK keep the column.
    Step(Side(false, true));
    EXPECT_EQ(menu.column, 1);
    Step(Keys(true, false));
    Step(Side(true, false));
    EXPECT_EQ(menu.column, 0);
}

TEST_F(OptionsTest, NoticeOnTheFirstStartOnly) {
    struct Case {
        bool autotest, seen, shown;
    } cases[] = {{false, false, true}, {false, true, false}, {true, false, false}};
    for (const Case& c : cases) {
        game = std::make_unique<Game>();
        menu = MenuState{};
        game->run.automated = c.autotest;
        prefs.settings.noticeSeen = c.seen;
        ApplyStartupSettings(prefs, game->audio, game->run.automated, menu);
        EXPECT_EQ(menu.page == kPageNotice, c.shown) << c.autotest << c.seen;
    }
    game->run.automated = false;
    ApplyStartupSettings(prefs, game->audio, game->run.automated, menu);
    ASSERT_EQ(menu.page, kPageNotice);

    // Moving the mouse or the stick does not dismiss it; any key, button or click does.
    Step(Keys(true, false), Mouse(300, 300, true));
    EXPECT_EQ(menu.page, kPageNotice);
    MenuRawInput pad = Idle();
    pad.padButton = true;
    Step(MenuKeys{}, pad);
    EXPECT_EQ(menu.page, kPageTitle);
    EXPECT_TRUE(prefs.settings.noticeSeen);
    EXPECT_EQ(SavedSettings(), "name=PLAYER\nnotice_seen=1\n");
}

// A --quality for this run is what the row shows; changing the row replaces it for the
// rest of the run and is saved like any other option.
TEST_F(OptionsTest, QualityRowShowsAndChangesTheSettingInForce) {
    prefs.quality = EffectsQuality::Full;
    prefs.runQuality = EffectsQuality::Reduced;
    OpenOptionsFromTheTitle();
    Select("EFFECTS QUALITY");
    EXPECT_EQ(OptionRowAt(Row("EFFECTS QUALITY")).value(prefs), "REDUCED");

    Step(Side(false, true));
    EXPECT_EQ(OptionRowAt(Row("EFFECTS QUALITY")).value(prefs), "AUTO");
    EXPECT_EQ(ActiveEffectsQuality(prefs), EffectsQuality::Auto);
    EXPECT_FALSE(prefs.runQuality.has_value());
    Step(Side(true, false));
    EXPECT_EQ(ActiveEffectsQuality(prefs), EffectsQuality::Reduced);
    Step(Keys(false, false, false, true));
    EXPECT_EQ(SavedSettings(), "name=PLAYER\nquality=reduced\n");
}

// music=0 in settings.txt is what is heard from the start, though the music is still
// being made when the settings are applied; M then turns it on, and off again.
TEST_F(OptionsTest, SavedMusicOffIsSilentFromTheStartAndMFlipsIt) {
    const char* was = std::getenv("SDL_AUDIODRIVER");
    const std::string oldDriver = was ? was : "";
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::filesystem::create_directories(root / "Lumivex");
    std::ofstream(root / "Lumivex" / "settings.txt") << "music=0\nnotice_seen=1\n";

    Audio& audio = game->audio;
    initAudio(audio);
    ASSERT_EQ(audio.ready, 1);
    LoadSettings(*game, prefs);
    ASSERT_FALSE(prefs.settings.music);
    ApplyStartupSettings(prefs, game->audio, game->run.automated, menu);
    collectSynthesis(audio, true);
    ASSERT_EQ(audio.musicLoaded, 1);
    EXPECT_FALSE(IsMusicStreamPlaying(audio.music));

    ToggleMusicSetting(prefs, game->audio);
    EXPECT_TRUE(prefs.settings.music);
    EXPECT_TRUE(IsMusicStreamPlaying(audio.music));
    ToggleMusicSetting(prefs, game->audio);
    EXPECT_FALSE(IsMusicStreamPlaying(audio.music));

    shutdownAudio(audio);
    if (was)
        setenv("SDL_AUDIODRIVER", oldDriver.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
}
