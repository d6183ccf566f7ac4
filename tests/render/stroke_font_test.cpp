// The stroke font's measuring and its glyph notation.
#include "render/stroke_font.h"

#include <gtest/gtest.h>

namespace {

TEST(StrokeFont, MeasureFollowsLengthSizeAndSpacing) {
    struct Case {
        const char* text;
        float size, spacing, want;
    };
    const Case cases[] = {
        {"", 12, 1, 0},
        {"AB", 12, 1, 18},          // (10 - 1) x 2
        {"A", 30, 1, 20},           // a single glyph is 4 units wide
        {"HELLO", 6, 1.2f, 28.8f},  // spacing stretches the whole width, last glyph included
        {"a&\x80", 6, 1, 14},       // every byte counts, drawn or not
    };
    for (const Case& c : cases) EXPECT_NEAR(MeasureStrokeText(c.text, c.size, c.spacing), c.want, 1e-4) << c.text;
}

TEST(StrokeFont, TableHoldsTheFiftySevenGlyphs) {
    const StrokeFont& font = GetStrokeFont();
    int defined = 0;
    for (const StrokeGlyph& g : font.glyphs) defined += g.defined;
    EXPECT_EQ(defined, 57);
    EXPECT_TRUE(font.glyphs[' '].defined);
    EXPECT_TRUE(font.glyphs[' '].strokes.empty());
    for (char c : {'&', '$', ';', '"', '|', 'a'}) EXPECT_FALSE(font.glyphs[static_cast<int>(c)].defined) << c;
    // "A": two strokes of five and two points.
    ASSERT_EQ(font.glyphs['A'].strokes.size(), 2u);
    EXPECT_EQ(font.glyphs['A'].strokes[0].size(), 5u);
    EXPECT_EQ(font.glyphs['A'].strokes[1][0].y, 3.5f);
    // The comma and underscore reach below the grid.
    EXPECT_EQ(font.glyphs[','].strokes[0][1].y, 6.5f);
    EXPECT_EQ(font.glyphs['_'].strokes[0][0].y, 6.5f);
}

TEST(StrokeFont, NotationDropsEmptyStrokesAndRedefinitionReplaces) {
    StrokeGlyph g;
    DefineStrokeGlyph(g, "0,0 1.5,2||3,4|");
    ASSERT_EQ(g.strokes.size(), 2u);
    EXPECT_EQ(g.strokes[0][1].x, 1.5f);
    EXPECT_EQ(g.strokes[1][0].y, 4.0f);
    DefineStrokeGlyph(g, "");
    EXPECT_TRUE(g.defined);
    EXPECT_TRUE(g.strokes.empty());
}

}  // namespace
