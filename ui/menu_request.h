// What a menu page asks the App to carry out. The pages change only the menu's own state
// (and play the menu sound); everything else they want done comes back as one request per
// frame. Adding an action is adding a value here and a case where the App carries it out.
#pragma once

#include <cstdint>
#include <string>

#include "core/modes.h"
#include "input/key_bindings.h"
#include "replay/replay.h"

enum class MenuAction : uint8_t {
    None,
    StartLocal,    // mode: a match on this PC
    HostOnline,    // mode
    JoinOnline,    // text: the game code
    CloseSession,  // the hosting or joining page was left
    CodeCopied,    // the game code went to the clipboard: show the notice
    SetName,       // text: the player's name as typed and cleaned, to use and store
    ChangeOption,  // option, step: a value row of the options page
    Rebind,        // slot, key: a key the page checked is known and free
    ResetKeys,     // the default keyboard controls
    SaveSettings,  // the options page was left: write what changed
    NoticeSeen,    // the photosensitivity notice was read
    WatchLocal,    // mode, score: the stored replay of a line of this PC's high scores
    WatchReplay,   // replay: a run downloaded from the leaderboard
    Quit,
};

// The stored options a value row of the options page changes.
enum class OptionId : uint8_t { Music, MusicVolume, EffectsVolume, Shake, Flashes, Fullscreen, ShowFps, Quality };

struct MenuRequest {
    MenuAction action = MenuAction::None;
    GameMode mode = GameMode::Solo;
    std::string text{};
    OptionId option = OptionId::Music;
    int32_t step = 0;  // ChangeOption: -1 or +1 from left and right, 0 from confirm
    KeySlot slot{};
    int key = 0;  // KEY_*
    int32_t score = 0;
    Replay replay{};
};
