// The options page, the keyboard controls page and the photosensitivity notice: their
// rows, the selection, the key prompt and its refusals. What a row changes is asked of the
// App as a request (ui/menu_request.h).
#pragma once

#include <cstdint>
#include <string>

#include "input/key_bindings.h"
#include "ui/menu_request.h"

struct Audio;
struct Preferences;
struct MenuState;
struct MenuKeys;
struct MenuRawInput;

// What a row of the options page does besides changing a stored option.
enum class OptionRowKind : uint8_t { Value, Controls, Notice, Back };

// One row of the options page. A value row shows `value` and asks for `option` to change by a
// step: -1 or +1 from left and right, 0 from confirm. The other rows act and have no value.
struct OptionRow {
    const char* label;
    std::string (*value)(const Preferences& prefs);
    OptionRowKind kind = OptionRowKind::Value;
    OptionId option = OptionId::Music;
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

// One frame of each page (the screen is Menu), with the menu sound on `audio`.
MenuRequest RunOptionsPage(MenuState& menu, Audio& audio, const MenuKeys& keys, const MenuRawInput& raw);
MenuRequest RunControlsPage(MenuState& menu, const Preferences& prefs, Audio& audio, const MenuKeys& keys,
                            const MenuRawInput& raw);
MenuRequest RunNoticePage(MenuState& menu, Audio& audio, const MenuKeys& keys, const MenuRawInput& raw);

// What the value row of `option` shows now ("ON", "80%", "FULL", ...).
std::string OptionValue(const Preferences& prefs, OptionId option);
