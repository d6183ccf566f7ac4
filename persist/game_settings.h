// The player's options kept in settings.txt: music on/off and the two volumes, the
// strength of screen shake and flashes, fullscreen, the frame-rate overlay, and
// whether the photosensitivity notice has been shown.
#pragma once

#include <cstdint>
#include <string>

// Percent settings move in steps of 10 between 0 and 100.
inline constexpr int32_t kPercentStep = 10;

struct GameSettings {
    bool music = true;            // "music": 1 plays the music loop
    int32_t musicVolume = 100;    // "music_volume", percent of the loop's normal level
    int32_t effectsVolume = 100;  // "effects_volume", percent of every sound effect's level
    int32_t shake = 100;          // "shake", percent of the screen shake the events add
    int32_t flash = 100;          // "flash", percent of the full-screen flash and colour aberration
    bool fullscreen = false;      // "fullscreen": borderless window covering the monitor
    bool showFps = false;         // "show_fps": the frame-rate overlay (F3)
    bool noticeSeen = false;      // "notice_seen": the photosensitivity notice was shown
};

// A percent setting as a factor: 100 gives exactly 1.
inline float PercentFactor(int32_t percent) { return static_cast<float>(percent) / 100.0f; }

// Applies this record's lines of settings.txt (LF or CR LF; other keys are left to their
// owners). Booleans are 0 or 1, percents 0 to 100 in steps of 10; any other value keeps
// the default.
void ParseGameSettings(const std::string& text, GameSettings& settings);
// The lines for the values that differ from the defaults ("" when none do).
std::string FormatGameSettings(const GameSettings& settings);
