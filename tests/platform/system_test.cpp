// System helpers that need no window: text formatting, colours, files.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/raylib.h"

// Each result points into one of four rotating buffers, so a pointer stays valid only until four
// more calls.
TEST(TextFormat, RotatesFourBuffers) {
    const char* a = TextFormat("%d", 1);
    const char* b = TextFormat("%s-%d", "x", 2);
    const char* c = TextFormat("%.1f", 3.25);
    const char* d = TextFormat("four");
    EXPECT_STREQ(a, "1");
    EXPECT_STREQ(b, "x-2");
    EXPECT_STREQ(c, "3.2");
    EXPECT_STREQ(d, "four");
    EXPECT_EQ(TextFormat("five"), a);  // the fifth call reuses the first buffer

    // Output longer than the buffer is cut to 1023 characters, and the last three become "...".
    std::string longText(3000, 'z');
    const char* cut = TextFormat("%s", longText.c_str());
    EXPECT_EQ(std::string(cut).size(), 1023u);
    EXPECT_EQ(std::string(cut).substr(1020), "...");
}

TEST(Colors, HsvRoundTripsAndMatchesKnownValues) {
    struct Case {
        Color color;
        float h, s, v;
    } cases[] = {
        {{255, 0, 0, 255}, 0, 1, 1},
        {{0, 255, 0, 255}, 120, 1, 1},
        {{0, 0, 255, 255}, 240, 1, 1},
        {{255, 255, 0, 255}, 60, 1, 1},
        {{80, 240, 255, 255}, 185.14f, 0.6863f, 1},
        {{128, 64, 64, 255}, 0, 0.5f, 0.502f},
    };
    // Example: for (80, 240, 255), v = 255/255 = 1 and s = (255 - 80)/255 = 0.6863. Blue is the
    // maximum, so h = 60 * (4 + (80 - 240)/175) = 185.14. For (128, 64, 64), v = 128/255 and s =
    // 64/128.
    for (const Case& c : cases) {
        Vector3 hsv = ColorToHSV(c.color);
        EXPECT_NEAR(hsv.x, c.h, 0.05f);
        EXPECT_NEAR(hsv.y, c.s, 1e-3f);
        EXPECT_NEAR(hsv.z, c.v, 1e-3f);
        Color back = ColorFromHSV(hsv.x, hsv.y, hsv.z);
        // Hue and saturation pass through floats, so the colour returns only within one step per
        // channel.
        EXPECT_NEAR(back.r, c.color.r, 1);
        EXPECT_NEAR(back.g, c.color.g, 1);
        EXPECT_NEAR(back.b, c.color.b, 1);
        EXPECT_EQ(back.a, 255);
    }
    // With max equal to min, saturation must be exactly zero.
    Vector3 grey = ColorToHSV(Color{90, 90, 90, 255});
    EXPECT_EQ(grey.y, 0);
    // 255 * 0.5 = 127.5 becomes 127, and the alpha factor is clamped to 0..1, as 2.0 and -1.0
    // show.
    EXPECT_EQ(Fade(RED, 0.5f).a, 127);
    EXPECT_EQ(ColorAlpha(RED, 2.0f).a, 255);
    EXPECT_EQ(ColorAlpha(RED, -1.0f).a, 0);
}

TEST(Files, TextRoundTripAndMissingFiles) {
    std::string path = std::string(LUMIVEX_BINARY_DIR) + "/platform_files_test.txt";
    // The file goes into the build directory and is removed again below.
    ASSERT_TRUE(SaveFileText(path.c_str(), "name=ACE\nlobby=x\n"));
    EXPECT_TRUE(FileExists(path.c_str()));
    EXPECT_FALSE(DirectoryExists(path.c_str()));
    char* text = LoadFileText(path.c_str());
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "name=ACE\nlobby=x\n");
    UnloadFileText(text);
    std::remove(path.c_str());

    EXPECT_FALSE(FileExists(path.c_str()));
    // A missing file yields a null pointer, not an empty string.
    EXPECT_EQ(LoadFileText(path.c_str()), nullptr);
    // Saving into a directory that does not exist fails instead of creating it.
    EXPECT_FALSE(SaveFileText((std::string(LUMIVEX_BINARY_DIR) + "/no/such/dir/f.txt").c_str(), "x"));
    EXPECT_TRUE(DirectoryExists(LUMIVEX_BINARY_DIR));
    // FileExists is false for a directory, just as DirectoryExists was false for a file.
    EXPECT_FALSE(FileExists(LUMIVEX_BINARY_DIR));

    std::string appDir = GetApplicationDirectory();
    ASSERT_FALSE(appDir.empty());
    // The application directory is returned with a trailing slash, ready for a file name to be
    // appended.
    EXPECT_EQ(appDir.back(), '/');
    EXPECT_TRUE(DirectoryExists(appDir.c_str()));
}
