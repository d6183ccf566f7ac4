// The options page, the keyboard controls page and the photosensitivity notice:
// their rows and what each row changes, the toggles the page shares with the
// frame's global keys (M, F11, F3), and applying the saved options at start-up.
#pragma once

#include <cstdint>
#include <string>

#include "input/key_bindings.h"

struct Game;
struct MenuState;
struct MenuKeys;
struct MenuRawInput;

// One row of the options page. `value` is what the row shows, or null for a row that
// only acts; `change` takes a step: -1 or +1 from left and right, 0 from confirm.
struct OptionRow {
    const char* label;
    std::string (*value)(const Game& game);
    void (*change)(Game& game, MenuState& menu, int step);
};

int32_t OptionRowCount();
const OptionRow& OptionRowAt(int32_t index);
// Canvas y of an options row's centre; also its mouse target.
float OptionRowY(int32_t index);
// Canvas x of the centre of the options rows' values. A click on a value row left of
// it steps down, right of it steps up; a click on the label acts like confirm.
inline constexpr float kOptionValueX = 800;

// Controls page rows: one per action, then RESET TO DEFAULTS and BACK.
inline constexpr int32_t kControlsReset = kKeyActionCount;
inline constexpr int32_t kControlsBack = kKeyActionCount + 1;
inline constexpr int32_t kControlsRowCount = kKeyActionCount + 2;
// Canvas x of the two keyboard players' key columns.
inline constexpr float kControlsColumnX[kKeyboardPlayers] = {670, 930};
float ControlsRowY(int32_t index);

void OpenOptions(MenuState& menu);
// Shows the notice; any key, button or click goes back to `returnPage`.
void ShowNotice(MenuState& menu, uint8_t returnPage);

// One frame of each page (the screen is Menu).
void RunOptionsPage(Game& game, MenuState& menu, const MenuKeys& keys, const MenuRawInput& raw);
void RunControlsPage(Game& game, MenuState& menu, const MenuKeys& keys, const MenuRawInput& raw);
void RunNoticePage(Game& game, MenuState& menu, const MenuKeys& keys, const MenuRawInput& raw);

// The toggles, shared with the frame's global keys; each marks the settings for saving.
void ToggleMusicSetting(Game& game);
void ToggleFullscreen(Game& game);
void ToggleFpsOverlay(Game& game);

// After LoadSettings: the audio levels and music, fullscreen, and the notice on the first
// start. An automated run keeps its window as placed and never shows the notice.
void ApplyStartupSettings(Game& game, MenuState& menu);
// Writes settings.txt when an option changed since the last write.
void SaveChangedSettings(Game& game);
