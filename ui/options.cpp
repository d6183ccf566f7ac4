// Index: the options rows, the options page, the controls page with its key prompt,
// the notice page.
#include "ui/options.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "input/input.h"
#include "persist/preferences.h"
#include "ui/menu.h"

// ---- Options rows ------------------------------------------------------------------

namespace {

std::string OnOff(bool on) { return on ? "ON" : "OFF"; }
std::string Percent(int32_t value) { return std::to_string(value) + "%"; }

// toupper is given the char as unsigned char, because it needs a value that an unsigned char can
// hold.
std::string QualityLabel(const Preferences& prefs) {
    std::string name = EffectsQualityName(ActiveEffectsQuality(prefs));
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

// Opens on the first key row in column 0, which is player 1, with any old note cleared.
void OpenControls(MenuState& menu) {
    menu.page = kPageControls;
    menu.selection = 0;
    menu.column = 0;
    menu.optionsNote.clear();
}

// Returns to the title page with the options entry selected.
void LeaveOptions(MenuState& menu) {
    menu.page = kPageTitle;
    menu.selection = kTitleOptions;
}

// Adding an option is adding a row here, its change where the App carries out ChangeOption,
// and its key to settings.txt through its owner.
constexpr OptionRow kOptionRows[] = {
    {"MUSIC", [](const Preferences& p) { return OnOff(p.settings.music); }, OptionRowKind::Value, OptionId::Music},
    {"MUSIC VOLUME", [](const Preferences& p) { return Percent(p.settings.musicVolume); }, OptionRowKind::Value,
     OptionId::MusicVolume},
    {"EFFECTS VOLUME", [](const Preferences& p) { return Percent(p.settings.effectsVolume); }, OptionRowKind::Value,
     OptionId::EffectsVolume},
    {"SCREEN SHAKE", [](const Preferences& p) { return Percent(p.settings.shake); }, OptionRowKind::Value,
     OptionId::Shake},
    {"FLASHES", [](const Preferences& p) { return Percent(p.settings.flash); }, OptionRowKind::Value, OptionId::Flashes},
    {"FULLSCREEN", [](const Preferences& p) { return OnOff(p.settings.fullscreen); }, OptionRowKind::Value,
     OptionId::Fullscreen},
    {"SHOW FPS", [](const Preferences& p) { return OnOff(p.settings.showFps); }, OptionRowKind::Value, OptionId::ShowFps},
    {"EFFECTS QUALITY", QualityLabel, OptionRowKind::Value, OptionId::Quality},
    {"KEYBOARD CONTROLS", nullptr, OptionRowKind::Controls},
    {"PHOTOSENSITIVITY NOTICE", nullptr, OptionRowKind::Notice},
    {"BACK", nullptr, OptionRowKind::Back},
};
// The last three rows: KEYBOARD CONTROLS, the notice, BACK.
constexpr int32_t kOptionsControlsRow = static_cast<int32_t>(std::size(kOptionRows)) - 3;
// The notice row follows the controls row; RunNoticePage returns the selection here.
constexpr int32_t kOptionsNoticeRow = kOptionsControlsRow + 1;

}  // namespace

int32_t OptionRowCount() { return static_cast<int32_t>(std::size(kOptionRows)); }

// An out-of-range index is clamped to the first or last row, so -1 gives MUSIC and 99 gives BACK.
const OptionRow& OptionRowAt(int32_t index) { return kOptionRows[std::clamp(index, 0, OptionRowCount() - 1)]; }

// Rows are 44 apart, starting at 150; BACK, row 10, sits at 590.
float OptionRowY(int32_t index) { return 150.0f + 44.0f * index; }

// Returns the value text of the first row for the option that has a value function, or an empty
// string when no row shows it.
std::string OptionValue(const Preferences& prefs, OptionId option) {
    for (const OptionRow& row : kOptionRows) {
        if (row.value && row.option == option) return row.value(prefs);
    }
    return {};
}

// ---- Options page ---------------------------------------------------------------------

void OpenOptions(MenuState& menu) {
    menu.page = kPageOptions;
    menu.selection = 0;
}

namespace {

// A value row asks for its change (the App sounds it when the value shown changes); rows
// that act sound like any other menu item.
MenuRequest ChangeRow(MenuState& menu, Audio& audio, int32_t index, int step) {
    // Value rows return at once without a sound, because the App sounds them only when the shown
    // value changes; rows that act play the sound first. The default case, BACK, leaves the page
    // and asks for the settings to be saved.
    const OptionRow& row = OptionRowAt(index);
    if (row.kind == OptionRowKind::Value) return {.action = MenuAction::ChangeOption, .option = row.option, .step = step};
    MenuSound(audio, 0.6f, 1.1f);
    switch (row.kind) {
        case OptionRowKind::Controls:
            OpenControls(menu);
            return {};
        case OptionRowKind::Notice:
            ShowNotice(menu, kPageOptions);
            return {};
        default:
            LeaveOptions(menu);
            return {.action = MenuAction::SaveSettings};
    }
}

}  // namespace

MenuRequest RunOptionsPage(MenuState& menu, Audio& audio, const MenuKeys& keys, const MenuRawInput& raw) {
    // Keys move the selection first; a hovered row takes it over only if the mouse moved.
    MoveMenuSelection(menu, audio, keys, OptionRowCount());
    const int32_t hovered = HoveredMenuItem(menu, raw.mouse);
    if (hovered >= 0) {
        if (raw.mouseMoved) menu.selection = hovered;
        if (raw.click) {
            menu.selection = hovered;
            int step = 0;
            // A click right of centre on a value row picks a direction by its x: left of
            // kOptionValueX gives -1, anything at or right of it gives +1. A click left of centre
            // gives step 0, the same as confirm.
            if (OptionRowAt(hovered).value && raw.mouse.x >= 640) step = raw.mouse.x < kOptionValueX ? -1 : 1;
            return ChangeRow(menu, audio, hovered, step);
        }
    }
    // Pressing left and right together gives side 0, so nothing changes. A side step changes only
    // value rows; on action rows it does nothing.
    const int side = (keys.right ? 1 : 0) - (keys.left ? 1 : 0);
    if (keys.confirm) return ChangeRow(menu, audio, menu.selection, 0);
    if (side != 0 && OptionRowAt(menu.selection).value) return ChangeRow(menu, audio, menu.selection, side);
    // Leaving with back saves just as BACK does, so changes made on the page are written either
    // way.
    if (keys.back) {
        LeaveOptions(menu);
        MenuSound(audio, 0.5f, 0.8f);
        return {.action = MenuAction::SaveSettings};
    }
    return {};
}

// ---- Controls page ---------------------------------------------------------------------

float ControlsRowY(int32_t index) {
    // Key rows are 34 apart, starting at 176. After them come the reset row at 500 and, for any
    // other index, BACK at 544.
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
// any other key is bound unless it is refused, and then the prompt stays open. The page
// tries the key on a copy of the bindings for its answer; the App binds it.
MenuRequest RunKeyPrompt(MenuState& menu, const Preferences& prefs, Audio& audio, const MenuKeys& keys,
                         const MenuRawInput& raw) {
    // Escape, the back key or a click cancels the prompt without a request, so Escape itself can
    // never be bound.
    if (raw.pressedKey == KEY_ESCAPE || keys.back || raw.click) {
        CloseKeyPrompt(menu);
        menu.optionsNote.clear();
        MenuSound(audio, 0.5f, 0.8f);
        return {};
    }
    // Zero means no key was pressed this frame, so the prompt keeps waiting.
    if (raw.pressedKey == 0) return {};
    // The prompt opens only on key rows, so the selection is a KeyAction and the column is the
    // player.
    const KeySlot slot{menu.column, static_cast<KeyAction>(menu.selection)};
    KeySlot holder;
    const int key = raw.pressedKey;
    // Rebind is tried on a copy, so prefs stay as they are and only the App binds the key. The
    // copy's answer picks the note, and holder names the slot that already has a taken key.
    KeyBindings trial = prefs.keyBindings;
    switch (Rebind(trial, slot, key, &holder)) {
        case RebindResult::Bound:
            CloseKeyPrompt(menu);
            menu.optionsNote.clear();
            MenuSound(audio, 0.6f, 1.1f);
            return {.action = MenuAction::Rebind, .slot = slot, .key = key};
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
    // A refused key keeps the prompt open with its note, so the player can press another key.
    MenuSound(audio, 0.5f, 0.6f);
    return {};
}

void LeaveControls(MenuState& menu) {
    menu.page = kPageOptions;
    // Returns to the options page on its KEYBOARD CONTROLS row.
    menu.selection = kOptionsControlsRow;
    menu.optionsNote.clear();
}

MenuRequest ActivateControlsRow(MenuState& menu, Audio& audio, int32_t row) {
    MenuSound(audio, 0.6f, 1.1f);
    // Key rows open the prompt, and the reset row notes the change and asks the App for the
    // defaults. Any other row leaves the page, as BACK does.
    if (row < kKeyActionCount) {
        menu.awaitingKey = true;
        // The prompt takes every key, so letters must not also act as menu keys or toggle the music.
        menu.textEntryActive = true;
        menu.optionsNote.clear();
    } else if (row == kControlsReset) {
        menu.optionsNote = "DEFAULT KEYS RESTORED";
        return {.action = MenuAction::ResetKeys};
    } else {
        LeaveControls(menu);
    }
    return {};
}

// The key column under the mouse, or -1 left of both columns.
int32_t ColumnAt(float x) {
    // The columns split at the midpoint of their x positions; anything more than 110 left of the
    // first column is outside both.
    const float split = (kControlsColumnX[0] + kControlsColumnX[1]) / 2;
    if (x >= split) return 1;
    return x >= kControlsColumnX[0] - 110 ? 0 : -1;
}

}  // namespace

MenuRequest RunControlsPage(MenuState& menu, const Preferences& prefs, Audio& audio, const MenuKeys& keys,
                            const MenuRawInput& raw) {
    // While the prompt is open it takes all input, so no menu key acts on the page.
    if (menu.awaitingKey) return RunKeyPrompt(menu, prefs, audio, keys, raw);
    MoveMenuSelection(menu, audio, keys, kControlsRowCount);
    const int32_t side = (keys.right ? 1 : 0) - (keys.left ? 1 : 0);
    // Left picks column 0 and right picks column 1, only on key rows. The sound plays only when
    // the column actually changes.
    if (side != 0 && menu.selection < kKeyActionCount) {
        const int32_t column = side > 0 ? 1 : 0;
        if (column != menu.column) MenuSound(audio, 0.35f, 1.4f);
        menu.column = column;
    }
    const int32_t hovered = HoveredMenuItem(menu, raw.mouse);
    if (hovered >= 0 && (raw.mouseMoved || raw.click)) {
        menu.selection = hovered;
        const int32_t column = ColumnAt(raw.mouse.x);
        // The pointer sets the column only on key rows and only over a column, so hovering over
        // the labels keeps the chosen column.
        if (hovered < kKeyActionCount && column >= 0) menu.column = column;
        if (raw.click) return ActivateControlsRow(menu, audio, hovered);
    }
    if (keys.confirm) return ActivateControlsRow(menu, audio, menu.selection);
    if (keys.back) {
        LeaveControls(menu);
        MenuSound(audio, 0.5f, 0.8f);
    }
    return {};
}

// ---- Notice page -------------------------------------------------------------------------

void ShowNotice(MenuState& menu, uint8_t returnPage) {
    // The page to go back to is stored, so the notice can be shown from more than one page.
    menu.noticeReturn = returnPage;
    menu.page = kPageNotice;
}

MenuRequest RunNoticePage(MenuState& menu, Audio& audio, const MenuKeys& keys, const MenuRawInput& raw) {
    // Any key, pad button, click, confirm or back dismisses the notice; otherwise the page stays
    // as it is.
    if (!(raw.pressedKey != 0 || raw.padButton || raw.click || keys.confirm || keys.back)) return {};
    menu.page = menu.noticeReturn;
    // Back on the options page the selection lands on the notice row; any other return page starts
    // at row 0.
    menu.selection = menu.page == kPageOptions ? kOptionsNoticeRow : 0;
    MenuSound(audio, 0.5f, 1.0f);
    // NoticeSeen is sent on every dismissal, including when the notice was opened from the options
    // page.
    return {.action = MenuAction::NoticeSeen};
}
