// Index: audio levels, toggles, one option's change, start-up and saving.
#include "app/option_changes.h"

#include <algorithm>

#include "audio/sound_bank.h"
#include "game/game.h"
#include "game/saved_data.h"
#include "persist/settings.h"
#include "render/effects_quality.h"
#include "ui/menu.h"
#include "ui/options.h"

namespace {

void ApplyAudioSettings(Game& game) {
    const GameSettings& s = game.settings;
    setAudioLevels(game.audio, PercentFactor(s.musicVolume), PercentFactor(s.effectsVolume));
    // Without a device the music cannot play; the setting still records the choice.
    setMusicPlaying(game.audio, s.music);
}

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

void ChangeOption(Game& game, OptionId option, int step) {
    switch (option) {
        case OptionId::Music:
            ToggleMusicSetting(game);
            return;
        case OptionId::MusicVolume:
            StepPercent(game, &GameSettings::musicVolume, step);
            return;
        case OptionId::EffectsVolume:
            StepPercent(game, &GameSettings::effectsVolume, step);
            return;
        case OptionId::Shake:
            StepPercent(game, &GameSettings::shake, step);
            return;
        case OptionId::Flashes:
            StepPercent(game, &GameSettings::flash, step);
            return;
        case OptionId::Fullscreen:
            ToggleFullscreen(game);
            return;
        case OptionId::ShowFps:
            ToggleFpsOverlay(game);
            return;
        case OptionId::Quality:
            StepQuality(game, step);
            return;
    }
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
