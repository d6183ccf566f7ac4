// Index: audio levels, toggles, one option's change, start-up and saving.
#include "app/option_changes.h"

#include <algorithm>

#include "audio/sound_bank.h"
#include "game/saved_data.h"
#include "persist/preferences.h"
#include "ui/menu.h"
#include "ui/options.h"

namespace {

void ApplyAudioSettings(const GameSettings& s, Audio& audio) {
    setAudioLevels(audio, PercentFactor(s.musicVolume), PercentFactor(s.effectsVolume));
    // Without a device the music cannot play; the setting still records the choice.
    setMusicPlaying(audio, s.music);
}

// Left and right move by one step and stop at the ends; confirm steps up and wraps to 0.
void StepPercent(Preferences& prefs, Audio& audio, int32_t GameSettings::*field, int step) {
    int32_t& v = prefs.settings.*field;
    const int32_t was = v;
    if (step == 0)
        v = v >= 100 ? 0 : v + kPercentStep;
    else
        v = std::clamp(v + kPercentStep * step, 0, 100);
    if (v != was) prefs.settingsDirty = true;
    ApplyAudioSettings(prefs.settings, audio);
}

// Full, reduced, auto and round again from the setting in force; the App switches the chain
// in use in the same frame. The choice made here is the player's: it ends a --quality of this
// run and is saved.
void StepQuality(Preferences& prefs, int step) {
    constexpr int kCount = 3;  // EffectsQuality's values are 0, 1, 2
    const int next = (static_cast<int>(ActiveEffectsQuality(prefs)) + (step < 0 ? kCount - 1 : 1)) % kCount;
    prefs.quality = static_cast<EffectsQuality>(next);
    prefs.runQuality.reset();
    prefs.settingsDirty = true;
}

}  // namespace

void ToggleMusicSetting(Preferences& prefs, Audio& audio) {
    prefs.settings.music = !prefs.settings.music;
    ApplyAudioSettings(prefs.settings, audio);
    prefs.settingsDirty = true;
}

void ToggleFullscreen(Preferences& prefs) {
    ToggleBorderlessWindowed();
    prefs.settings.fullscreen = !prefs.settings.fullscreen;
    prefs.settingsDirty = true;
}

void ToggleFpsOverlay(Preferences& prefs) {
    prefs.settings.showFps = !prefs.settings.showFps;
    prefs.settingsDirty = true;
}

void ChangeOption(Preferences& prefs, Audio& audio, OptionId option, int step) {
    switch (option) {
        case OptionId::Music:
            ToggleMusicSetting(prefs, audio);
            return;
        case OptionId::MusicVolume:
            StepPercent(prefs, audio, &GameSettings::musicVolume, step);
            return;
        case OptionId::EffectsVolume:
            StepPercent(prefs, audio, &GameSettings::effectsVolume, step);
            return;
        case OptionId::Shake:
            StepPercent(prefs, audio, &GameSettings::shake, step);
            return;
        case OptionId::Flashes:
            StepPercent(prefs, audio, &GameSettings::flash, step);
            return;
        case OptionId::Fullscreen:
            ToggleFullscreen(prefs);
            return;
        case OptionId::ShowFps:
            ToggleFpsOverlay(prefs);
            return;
        case OptionId::Quality:
            StepQuality(prefs, step);
            return;
    }
}

void ApplyStartupSettings(Preferences& prefs, Audio& audio, bool automated, MenuState& menu) {
    ApplyAudioSettings(prefs.settings, audio);
    if (automated) {
        prefs.settings.fullscreen = false;
        return;
    }
    if (prefs.settings.fullscreen) ToggleBorderlessWindowed();
    if (!prefs.settings.noticeSeen) ShowNotice(menu, kPageTitle);
}

void SaveChangedSettings(const Game& game, Preferences& prefs) {
    if (!prefs.settingsDirty) return;
    SaveSettings(game, prefs);
    prefs.settingsDirty = false;
}
