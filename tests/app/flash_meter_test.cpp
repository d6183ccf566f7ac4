// The photosensitivity check's flash count over synthetic frame sequences: what counts as
// a general flash (change, darker image, area) and how many lie within one second.
#include "app/flash_meter.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

constexpr int kW = 40, kH = 20;

// Feeds `frames` frames at `fps`; shade(frame, x) is the grey byte of column x.
FlashCount Frames(int frames, float fps, const std::function<unsigned char(int, int)>& shade) {
    FlashMeter meter;
    ResetFlashMeter(meter, kW, kH);
    std::vector<unsigned char> rgba(size_t(kW * kH * 4));
    for (int f = 0; f < frames; ++f) {
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                unsigned char* p = &rgba[size_t(4 * (y * kW + x))];
                p[0] = p[1] = p[2] = shade(f, x);
                p[3] = 255;
            }
        AddFlashFrame(meter, rgba.data(), float(f) / fps);
    }
    EXPECT_EQ(meter.frames, frames);
    return CountFlashes(meter);
}

// Grey 7 is the game's dark background (relative luminance 0.002); grey 100 is 0.127,
// grey 80 is 0.080, grey 240 is 0.871 and 255 is 1.
struct Case {
    const char* name;
    int period;          // frames per on/off cycle at 60 frames per second
    unsigned char dark, bright;
    int litColumns;      // of 40
    int wantMaxPerSecond;
};

}  // namespace

TEST(FlashMeter, GeneralFlashesPerSecond) {
    const Case cases[] = {
        {"whole screen at 10 Hz", 6, 7, 100, 40, 10},
        {"whole screen at 2 Hz", 30, 7, 100, 40, 2},
        {"a quarter of the screen at 10 Hz", 6, 7, 255, 10, 10},
        {"a fifth of the screen", 6, 7, 255, 8, 0},
        {"less than a tenth of full scale", 6, 7, 80, 40, 0},
        {"darker image above 0.8", 6, 240, 255, 40, 0},
    };
    for (const Case& c : cases) {
        const FlashCount got = Frames(120, 60, [&](int f, int x) {
            const bool on = (f % c.period) < c.period / 2 && x < c.litColumns;
            return on ? c.bright : c.dark;
        });
        EXPECT_EQ(got.maxPerSecond, c.wantMaxPerSecond) << c.name;
    }
}

// A flash that fades out over a third of a second, as the game's full-screen flash does,
// is still one rise and one fall: pixels changing a few frames apart change together.
TEST(FlashMeter, GradualRiseAndFadeIsOneFlash) {
    const FlashCount got = Frames(180, 60, [](int f, int x) {
        if (f < 60) return static_cast<unsigned char>(7);
        const int since = f - 60 - x / 8;  // columns lag each other by up to 4 frames
        if (since < 0) return static_cast<unsigned char>(7);
        const float level = std::max(0.0f, 1.0f - float(since) / 20.0f);
        return static_cast<unsigned char>(7 + level * 200);
    });
    EXPECT_EQ(got.transitions, 2);
    EXPECT_EQ(got.flashes, 1);
    EXPECT_EQ(got.maxPerSecond, 1);
}

// Flashes two seconds apart never share a second; a slow drift never flashes.
TEST(FlashMeter, SpacedFlashesAndSlowDrift) {
    const FlashCount spaced = Frames(600, 60, [](int f, int) { return static_cast<unsigned char>(f % 120 < 6 ? 150 : 7); });
    EXPECT_EQ(spaced.flashes, 4);  // the first pulse is already on in the first frame
    EXPECT_EQ(spaced.maxPerSecond, 1);
    const FlashCount drift = Frames(600, 60, [](int f, int) { return static_cast<unsigned char>(7 + f / 4); });
    EXPECT_EQ(drift.flashes, 0);
}
