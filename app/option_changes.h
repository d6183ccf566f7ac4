// The App's changes to the stored preferences: the toggles the options page shares with the
// frame's global keys (M, F11, F3), a value row's change, applying the saved options at
// start-up and writing them once changed.
#pragma once

#include "ui/menu_request.h"

struct Audio;
struct Game;
struct MenuState;
struct Preferences;

// The toggles, shared with the frame's global keys; each marks the settings for saving.
void ToggleMusicSetting(Preferences& prefs, Audio& audio);
void ToggleFullscreen(Preferences& prefs);
void ToggleFpsOverlay(Preferences& prefs);

// Changes `option` by a step of the options page: -1 or +1 from left and right (percentages
// stop at the ends), 0 from confirm (percentages step up and wrap to 0). Toggles ignore the
// step; the effects quality goes round full, reduced, auto and becomes the player's choice
// over a --quality of this run.
void ChangeOption(Preferences& prefs, Audio& audio, OptionId option, int step);

// After LoadSettings: the audio levels and music, fullscreen, and the notice on the first
// start. An automated run keeps its window as placed and never shows the notice.
void ApplyStartupSettings(Preferences& prefs, Audio& audio, bool automated, MenuState& menu);
// Writes settings.txt when an option changed since the last write (never in an automated run).
void SaveChangedSettings(const Game& game, Preferences& prefs);
