// Index: the toggles and start-up, the options rows, the options page, the controls
// page with its key prompt, the notice page.
#include "ui/options.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "input/input.h"
#include "audio/sound_bank.h"
#include "game/game.h"
#include "game/saved_data.h"
#include "persist/settings.h"
#include "render/effects_quality.h"
#include "ui/menu.h"

// ---- Toggles and start-up -----------------------------------------------------------

namespace {

void ApplyAudioSettings(Game& game) {
    const GameSettings& s = game.settings;
    setAudioLevels(game.audio, PercentFactor(s.musicVolume), PercentFactor(s.effectsVolume));
    // Without a device the music cannot play; the setting still records the choice.
    setMusicPlaying(game.audio, s.music);
}

}  // namespace

void ToggleMusicSetting(Game& game) {
    game.settings.music = !game.settings.music;
    ApplyAudioSettings(game);
    game.settingsDirty = true;
}

void ToggleFullscreen(Game& game) {
    ToggleBorderlessWindowed();
    game.settings.fullscreen = !game.settings.fullscreen;
    game.settingsDirty = true;
}

void ToggleFpsOverlay(Game& game) {
    game.settings.showFps = !game.settings.showFps;
    game.settingsDirty = true;
}

void ApplyStartupSettings(Game& game, MenuState& menu) {
    ApplyAudioSettings(game);
    if (game.run.automated) {
        game.settings.fullscreen = false;
        return;
    }
    if (game.settings.fullscreen) ToggleBorderlessWindowed();
    if (!game.settings.noticeSeen) ShowNotice(menu, kPageTitle);
}

void SaveChangedSettings(Game& game) {
    if (!game.settingsDirty) return;
    SaveSettings(game);
    game.settingsDirty = false;
}

// ---- Options rows ------------------------------------------------------------------

namespace {

std::string OnOff(bool on) { return on ? "ON" : "OFF"; }
std::string Percent(int32_t value) { return std::to_string(value) + "%"; }

// Left and right move by one step and stop at the ends; confirm steps up and wraps to 0.
void StepPercent(Game& game, int32_t GameSettings::*field, int step) {
    int32_t& v = game.settings.*field;
    const int32_t was = v;
    if (step == 0)
        v = v >= 100 ? 0 : v + kPercentStep;
    else
        v = std::clamp(v + kPercentStep * step, 0, 100);
    if (v != was) game.settingsDirty = true;
    ApplyAudioSettings(game);
}

// Full, reduced, auto and round again from the setting in force; the App switches the chain
// in use in the same frame. The choice made here is the player's: it ends a --quality of this
// run and is saved.
void StepQuality(Game& game, int step) {
    constexpr int kCount = 3;  // EffectsQuality's values are 0, 1, 2
    const int next = (static_cast<int>(ActiveEffectsQuality(game)) + (step < 0 ? kCount - 1 : 1)) % kCount;
    game.quality = static_cast<EffectsQuality>(next);
    game.run.quality.reset();
    game.settingsDirty = true;
}

std::string QualityText(const Game& game) {
    std::string name = EffectsQualityName(ActiveEffectsQuality(game));
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

void OpenControls(MenuState& menu) {
    menu.page = kPageControls;
    menu.selection = 0;
    menu.column = 0;
    menu.optionsNote.clear();
}

void LeaveOptions(Game& game, MenuState& menu) {
    menu.page = kPageTitle;
    menu.selection = kTitleOptions;
    SaveChangedSettings(game);
}

// Adding an option is adding a row here (and its key to settings.txt through its owner).
constexpr OptionRow kOptionRows[] = {
    {"MUSIC", [](const Game& g) { return OnOff(g.settings.music); },
     [](Game& g, MenuState&, int) { ToggleMusicSetting(g); }},
    {"MUSIC VOLUME", [](const Game& g) { return Percent(g.settings.musicVolume); },
     [](Game& g, MenuState&, int step) { StepPercent(g, &GameSettings::musicVolume, step); }},
    {"EFFECTS VOLUME", [](const Game& g) { return Percent(g.settings.effectsVolume); },
     [](Game& g, MenuState&, int step) { StepPercent(g, &GameSettings::effectsVolume, step); }},
    {"SCREEN SHAKE", [](const Game& g) { return Percent(g.settings.shake); },
     [](Game& g, MenuState&, int step) { StepPercent(g, &GameSettings::shake, step); }},
    {"FLASHES", [](const Game& g) { return Percent(g.settings.flash); },
     [](Game& g, MenuState&, int step) { StepPercent(g, &GameSettings::flash, step); }},
    {"FULLSCREEN", [](const Game& g) { return OnOff(g.settings.fullscreen); },
     [](Game& g, MenuState&, int) { ToggleFullscreen(g); }},
    {"SHOW FPS", [](const Game& g) { return OnOff(g.settings.showFps); },
     [](Game& g, MenuState&, int) { ToggleFpsOverlay(g); }},
    {"EFFECTS QUALITY", QualityText, [](Game& g, MenuState&, int step) { StepQuality(g, step); }},
    {"KEYBOARD CONTROLS", nullptr, [](Game&, MenuState& m, int) { OpenControls(m); }},
    {"PHOTOSENSITIVITY NOTICE", nullptr, [](Game&, MenuState& m, int) { ShowNotice(m, kPageOptions); }},
    {"BACK", nullptr, [](Game& g, MenuState& m, int) { LeaveOptions(g, m); }},
};
// The last three rows: KEYBOARD CONTROLS, the notice, BACK.
constexpr int32_t kOptionsControlsRow = static_cast<int32_t>(std::size(kOptionRows)) - 3;
constexpr int32_t kOptionsNoticeRow = kOptionsControlsRow + 1;

}  // namespace

int32_t OptionRowCount() { return static_cast<int32_t>(std::size(kOptionRows)); }

const OptionRow& OptionRowAt(int32_t index) { return kOptionRows[std::clamp(index, 0, OptionRowCount() - 1)]; }

float OptionRowY(int32_t index) { return 150.0f + 44.0f * index; }

// ---- Options page ---------------------------------------------------------------------

void OpenOptions(MenuState& menu) {
    menu.page = kPageOptions;
    menu.selection = 0;
}

namespace {

// Value rows sound on every change (the effects volume previews itself); rows that act
// sound like any other menu item.
void ChangeRow(Game& game, MenuState& menu, int32_t index, int step) {
    const OptionRow& row = OptionRowAt(index);
    const std::string before = row.value ? row.value(game) : std::string();
    row.change(game, menu, step);
    if (!row.value)
        MenuSound(game, 0.6f, 1.1f);
    else if (row.value(game) != before)
        MenuSound(game, 0.5f, 1.25f);
}

}  // namespace

void RunOptionsPage(Game& game, MenuState& menu, const MenuKeys& keys, const MenuRawInput& raw) {
    MoveMenuSelection(game, menu, keys, OptionRowCount());
    const int32_t hovered = HoveredMenuItem(menu, raw.mouse);
    if (hovered >= 0) {
        if (raw.mouseMoved) menu.selection = hovered;
        if (raw.click) {
            menu.selection = hovered;
            int step = 0;
            if (OptionRowAt(hovered).value && raw.mouse.x >= 640) step = raw.mouse.x < kOptionValueX ? -1 : 1;
            ChangeRow(game, menu, hovered, step);
            return;
        }
    }
    const int side = (keys.right ? 1 : 0) - (keys.left ? 1 : 0);
    if (keys.confirm) {
        ChangeRow(game, menu, menu.selection, 0);
    } else if (side != 0 && OptionRowAt(menu.selection).value) {
        ChangeRow(game, menu, menu.selection, side);
    } else if (keys.back) {
        LeaveOptions(game, menu);
        MenuSound(game, 0.5f, 0.8f);
    }
}

// ---- Controls page ---------------------------------------------------------------------

float ControlsRowY(int32_t index) {
    if (index < kKeyActionCount) return 176.0f + 34.0f * index;
    return index == kControlsReset ? 500.0f : 544.0f;
}

namespace {

void CloseKeyPrompt(MenuState& menu) {
    menu.awaitingKey = false;
    menu.textEntryActive = false;
}

std::string SlotText(KeySlot slot) {
    return std::string(slot.player == 0 ? "PLAYER 1 " : "PLAYER 2 ") + KeyActionLabel(slot.action);
}

// The prompt has the keyboard: Escape (or the pad's back button, or a click) cancels,
// any other key is bound unless it is refused, and then the prompt stays open.
void RunKeyPrompt(Game& game, MenuState& menu, const MenuKeys& keys, const MenuRawInput& raw) {
    if (raw.pressedKey == KEY_ESCAPE || keys.back || raw.click) {
        CloseKeyPrompt(menu);
        menu.optionsNote.clear();
        MenuSound(game, 0.5f, 0.8f);
        return;
    }
    if (raw.pressedKey == 0) return;
    const KeySlot slot{menu.column, static_cast<KeyAction>(menu.selection)};
    KeySlot holder;
    const int key = raw.pressedKey;
    switch (Rebind(game.keyBindings, slot, key, &holder)) {
        case RebindResult::Bound:
            CloseKeyPrompt(menu);
            menu.optionsNote.clear();
            game.settingsDirty = true;
            MenuSound(game, 0.6f, 1.1f);
            return;
        case RebindResult::Reserved:
            menu.optionsNote = std::string(KeyName(key)) + " IS KEPT FOR THE GAME - TRY ANOTHER KEY";
            break;
        case RebindResult::Unknown:
            menu.optionsNote = "THAT KEY CANNOT BE USED - TRY ANOTHER KEY";
            break;
        case RebindResult::Taken:
            menu.optionsNote = std::string(KeyName(key)) + " IS ALREADY " + SlotText(holder) + " - TRY ANOTHER KEY";
            break;
    }
    MenuSound(game, 0.5f, 0.6f);
}

void LeaveControls(MenuState& menu) {
    menu.page = kPageOptions;
    menu.selection = kOptionsControlsRow;
    menu.optionsNote.clear();
}

void ActivateControlsRow(Game& game, MenuState& menu, int32_t row) {
    MenuSound(game, 0.6f, 1.1f);
    if (row < kKeyActionCount) {
        menu.awaitingKey = true;
        // The prompt takes every key, so letters must not also act as menu keys or toggle the music.
        menu.textEntryActive = true;
        menu.optionsNote.clear();
    } else if (row == kControlsReset) {
        if (!(game.keyBindings == KeyBindings{})) game.settingsDirty = true;
        game.keyBindings = KeyBindings{};
        menu.optionsNote = "DEFAULT KEYS RESTORED";
    } else {
        LeaveControls(menu);
    }
}

// The key column under the mouse, or -1 left of both columns.
int32_t ColumnAt(float x) {
    const float split = (kControlsColumnX[0] + kControlsColumnX[1]) / 2;
    if (x >= split) return 1;
    return x >= kControlsColumnX[0] - 110 ? 0 : -1;
}

}  // namespace

void RunControlsPage(Game& game, MenuState& menu, const MenuKeys& keys, const MenuRawInput& raw) {
    if (menu.awaitingKey) {
        RunKeyPrompt(game, menu, keys, raw);
        return;
    }
    MoveMenuSelection(game, menu, keys, kControlsRowCount);
    const int32_t side = (keys.right ? 1 : 0) - (keys.left ? 1 : 0);
    if (side != 0 && menu.selection < kKeyActionCount) {
        const int32_t column = side > 0 ? 1 : 0;
        if (column != menu.column) MenuSound(game, 0.35f, 1.4f);
        menu.column = column;
    }
    const int32_t hovered = HoveredMenuItem(menu, raw.mouse);
    if (hovered >= 0 && (raw.mouseMoved || raw.click)) {
        menu.selection = hovered;
        const int32_t column = ColumnAt(raw.mouse.x);
        if (hovered < kKeyActionCount && column >= 0) menu.column = column;
        if (raw.click) {
            ActivateControlsRow(game, menu, hovered);
            return;
        }
    }
    if (keys.confirm) {
        ActivateControlsRow(game, menu, menu.selection);
    } else if (keys.back) {
        LeaveControls(menu);
        MenuSound(game, 0.5f, 0.8f);
    }
}

// ---- Notice page -------------------------------------------------------------------------

void ShowNotice(MenuState& menu, uint8_t returnPage) {
    menu.noticeReturn = returnPage;
    menu.page = kPageNotice;
}

void RunNoticePage(Game& game, MenuState& menu, const MenuKeys& keys, const MenuRawInput& raw) {
    if (!(raw.pressedKey != 0 || raw.padButton || raw.click || keys.confirm || keys.back)) return;
    menu.page = menu.noticeReturn;
    menu.selection = menu.page == kPageOptions ? kOptionsNoticeRow : 0;
    if (!game.settings.noticeSeen) {
        game.settings.noticeSeen = true;
        game.settingsDirty = true;
    }
    SaveChangedSettings(game);
    MenuSound(game, 0.5f, 1.0f);
}
