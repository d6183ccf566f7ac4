// The photosensitivity check of an automated run: counts general flashes in the frames
// the player sees, in the manner of the common guidelines. A general flash is a pair of
// opposing changes in relative luminance of at least 10 % of full scale, where the darker
// image is below 0.8, over at least a quarter of the screen; more than three in any one
// second is too many.
#pragma once

#include <cstdint>
#include <vector>

// One change of luminance over a large area: its time in seconds and its direction.
struct FlashTransition {
    float time = 0;
    int8_t direction = 0;  // +1 brighter, -1 darker
};

// When each pixel last changed one way, and whether that change belongs to a large-area
// transition already counted (takenBy is that transition's time, or kNotTaken).
struct PixelChanges {
    static constexpr float kNotTaken = -2e30f;
    std::vector<float> at, takenBy;
    float lastTransition = -1e30f;
};

struct FlashMeter {
    static constexpr float kMinChange = 0.1f;     // relative luminance, of 1
    static constexpr float kDarkerBelow = 0.8f;   // the darker image must be below this
    static constexpr float kMinArea = 0.25f;      // share of the screen
    static constexpr float kConcurrent = 0.25f;   // seconds within which pixels change together

    int32_t width = 0, height = 0;
    // Per pixel: the direction of its last change (0 before the first) and the extreme
    // reached since (the brightest after a rise, the darkest after a fall); before the
    // first change the darkest and brightest seen.
    std::vector<int8_t> direction;
    std::vector<float> extreme, low, high;
    PixelChanges rises, falls;
    std::vector<FlashTransition> transitions;
    int32_t frames = 0;
};

// A flash is a large-area transition followed within a second by an opposing one; each
// transition belongs to at most one flash.
struct FlashCount {
    int32_t flashes = 0;        // in the whole run
    int32_t maxPerSecond = 0;   // most flashes lying within any one second
    int32_t transitions = 0;
};

// Starts a count over frames of width x height pixels.
void ResetFlashMeter(FlashMeter& meter, int32_t width, int32_t height);
// One frame of 8-bit sRGB pixels (r, g, b, a; alpha unused) shown at `time` seconds;
// times must not decrease.
void AddFlashFrame(FlashMeter& meter, const unsigned char* rgba, float time);
// Pairs the transitions so far into flashes.
FlashCount CountFlashes(const FlashMeter& meter);
