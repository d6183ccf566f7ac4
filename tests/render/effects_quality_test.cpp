// The effects-quality setting: its names, its settings.txt line, the software
// renderer test and the frame-budget judge of "auto".
#include "render/effects_quality.h"

#include <gtest/gtest.h>

namespace {

TEST(EffectsQuality, ParseAcceptsExactlyTheThreeNames) {
    const struct {
        const char* text;
        bool ok;
        EffectsQuality want;
    } cases[] = {
        {"full", true, EffectsQuality::Full},       {"reduced", true, EffectsQuality::Reduced},
        {"auto", true, EffectsQuality::Auto},       {"FULL", false, EffectsQuality::Reduced},
        {"", false, EffectsQuality::Reduced},       {"reduced ", false, EffectsQuality::Reduced},
        {"low", false, EffectsQuality::Reduced},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EffectsQuality q = EffectsQuality::Reduced;
        EXPECT_EQ(ParseEffectsQuality(c.text, q), c.ok);
        EXPECT_EQ(q, c.want);
        if (c.ok) {
            EXPECT_STREQ(EffectsQualityName(q), c.text);
        }
    }
}

TEST(EffectsQuality, SettingsLineReadAndWritten) {
    const struct {
        const char* file;
        EffectsQuality want;
    } cases[] = {
        {"name=ADA\nquality=reduced\n", EffectsQuality::Reduced},
        {"quality=full\r\nstun=\r\n", EffectsQuality::Full},
        {"quality= auto \n", EffectsQuality::Auto},
        {"quality=fast\n", EffectsQuality::Full},  // unknown: the setting stays
        {"quality\n", EffectsQuality::Full},
        {"quality=reduced\nquality=full\n", EffectsQuality::Full},  // the later line wins
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EffectsQuality q = EffectsQuality::Full;
        ParseQualitySettings(c.file, q);
        EXPECT_EQ(q, c.want);
    }
    EXPECT_EQ(FormatQualitySettings(EffectsQuality::Auto), "");
    for (EffectsQuality q : {EffectsQuality::Full, EffectsQuality::Reduced}) {
        EffectsQuality back = EffectsQuality::Auto;
        ParseQualitySettings(FormatQualitySettings(q), back);
        EXPECT_EQ(back, q);
    }
}

TEST(EffectsQuality, SoftwareRenderers) {
    for (const char* soft : {"llvmpipe (LLVM 15.0.6, 256 bits)", "softpipe", "Google SwiftShader",
                             "ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero)), SwiftShader driver)"}) {
        EXPECT_TRUE(IsSoftwareRenderer(soft)) << soft;
    }
    for (const char* hard : {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6)", "Mesa Intel(R) UHD Graphics 620",
                             "NVIDIA GeForce GTX 1060/PCIe/SSE2", ""}) {
        EXPECT_FALSE(IsSoftwareRenderer(hard)) << hard;
    }
}

// Feeds frames of one length for the given seconds; true if the judge asked for reduced.
bool Feed(FrameBudgetWatch& watch, float frame, float seconds) {
    bool reduce = false;
    for (float t = 0; t < seconds; t += frame) reduce = watch.Add(frame) || reduce;
    return reduce;
}

TEST(FrameBudgetWatch, SlowFramesForAWholeWindowAskForReduced) {
    FrameBudgetWatch watch;
    EXPECT_FALSE(Feed(watch, 0.1f, 1.9f));  // start-up is not judged
    EXPECT_FALSE(Feed(watch, 0.1f, 2.5f));  // slow, but not yet a whole window
    EXPECT_TRUE(Feed(watch, 0.1f, 1.0f));
}

TEST(FrameBudgetWatch, FastOrMixedFramesDoNot) {
    FrameBudgetWatch fast;
    EXPECT_FALSE(Feed(fast, 1.0f / 60.0f, 20.0f));
    // Half of every window over budget, as a menu with occasional hitches might be.
    FrameBudgetWatch mixed;
    mixed.grace = 0;
    bool reduce = false;
    for (int i = 0; i < 60; ++i) {
        reduce = mixed.Add(0.1f) || reduce;
        for (int j = 0; j < 6; ++j) reduce = mixed.Add(1.0f / 60.0f) || reduce;
    }
    EXPECT_FALSE(reduce);
}

}  // namespace
