// Renderer checks: draw into a render texture, read the pixels back, compare with
// the geometry and colours raylib would produce. Needs a display (Xvfb is fine);
// without one every test here is skipped.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/gpu.h"
#include "platform/raylib.h"
#include "platform/render_stats.h"
#include "platform/shapes_internal.h"

namespace {

// Edge of both the hidden window and each render target; the fixed pixel probes below, such as 32,
// 50 and kSize - 5, assume 64.
constexpr int kSize = 64;

class RenderTest : public ::testing::Test {
protected:
    // One window serves the whole suite. With no display InitWindow leaves IsWindowReady false,
    // and SetUp turns that into a skip for every test.
    static void SetUpTestSuite() {
        SetTraceLogLevel(LOG_WARNING);
        SetConfigFlags(FLAG_WINDOW_HIDDEN);
        InitWindow(kSize, kSize, "platform tests");
    }
    static void TearDownTestSuite() { CloseWindow(); }

    // The skip comes before LoadRenderTexture because loading a texture needs the GL context that
    // only a ready window gives. Each test gets a fresh 64x64 target.
    void SetUp() override {
        if (!IsWindowReady()) GTEST_SKIP() << "no display for an OpenGL 3.3 window";
        target = LoadRenderTexture(kSize, kSize);
        ASSERT_TRUE(IsRenderTextureValid(target));
    }
    void TearDown() override {
        // A skipped test never loaded the target, so it is unloaded only when the window came up.
        if (IsWindowReady()) UnloadRenderTexture(target);
    }

    // Must be paired with Finish, which ends the texture mode that this opens.
    void Begin(Color background) {
        BeginTextureMode(target);
        ClearBackground(background);
    }
    // The target's pixels with row 0 at the top, as drawn.
    Image Finish() {
        EndTextureMode();
        Image image = LoadImageFromTexture(target.texture);
        // Render textures are stored bottom row first, as RenderTexturesAreStoredUpsideDown shows,
        // so the flip is needed before (x, y) means screen position.
        ImageFlipVertical(&image);
        return image;
    }

    RenderTexture2D target;
};

// Tests draw white on black, so the red channel alone decides lit or dark; anything above half
// counts as lit.
bool Lit(Image image, int x, int y) { return GetImageColor(image, x, y).r > 127; }

// The unsigned char channels promote to int, so a tolerance of 0 demands exact bytes.
void ExpectColorNear(Color got, Color want, int tolerance) {
    EXPECT_NEAR(got.r, want.r, tolerance);
    EXPECT_NEAR(got.g, want.g, tolerance);
    EXPECT_NEAR(got.b, want.b, tolerance);
    EXPECT_NEAR(got.a, want.a, tolerance);
}

// Every pixel whose centre is clearly inside `inside` must be lit and every pixel whose
// centre is clearly outside must stay dark; centres within `margin` of the edge may go
// either way. The signed distance is positive inside.
template <typename SignedDistance>
void ExpectCoverage(Image image, SignedDistance inside, float margin) {
    // Mistakes are counted rather than asserted per pixel, so a bad image gives one failure
    // instead of thousands.
    int wrong = 0;
    for (int y = 0; y < image.height; y++)
        for (int x = 0; x < image.width; x++) {
            // Each pixel is sampled at its centre, the point the rasteriser tests.
            float d = inside(x + 0.5f, y + 0.5f);
            if (d > margin && !Lit(image, x, y)) wrong++;
            if (d < -margin && Lit(image, x, y)) wrong++;
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(RenderTest, LineExCoversItsQuadAndNothingBeyond) {
    struct Case {
        Vector2 a, b;
        float thick;
    } cases[] = {
        {{10, 20}, {50, 20}, 4},
        {{8.3f, 10.7f}, {50.2f, 40.1f}, 5},
        {{40, 5}, {12, 55}, 1.5f},
    };
    for (const Case& c : cases) {
        Begin(BLACK);
        DrawLineEx(c.a, c.b, c.thick, WHITE);
        Image image = Finish();
        // len is nonzero for every case since no case has a == b; the lambda divides by it.
        float dx = c.b.x - c.a.x, dy = c.b.y - c.a.y, len = std::sqrt(dx * dx + dy * dy);
        ExpectCoverage(
            image,
            [&](float px, float py) {
                // along is the projection onto the segment direction and across is the
                // perpendicular distance from the cross product. The minimum of the end and side
                // distances is the signed distance to the quad, which has no round caps. For
                // example, with the first case and pixel (30, 21) sampled at (30.5, 21.5): along =
                // 20.5, len - along = 19.5, across = 1.5, thick/2 - across = 0.5, so the pixel
                // must be lit.
                float along = ((px - c.a.x) * dx + (py - c.a.y) * dy) / len;
                float across = std::fabs((px - c.a.x) * dy - (py - c.a.y) * dx) / len;
                return std::fmin(std::fmin(along, len - along), c.thick / 2 - across);
            },
            0.02f);
        UnloadImage(image);
    }
}

TEST_F(RenderTest, CircleOutlineStaysWithinAQuarterPixel) {
    // The radii include a sub-pixel 0.5 and half-integer sizes, where segment count and rounding
    // are most likely to slip.
    for (float radius : {0.5f, 1.3f, 5.3f, 13.0f, 29.5f}) {
        SCOPED_TRACE(radius);
        // The centre is off the pixel grid, so no radius lines up with pixel edges.
        Vector2 centre{31.7f, 32.2f};
        Begin(BLACK);
        DrawCircleV(centre, radius, WHITE);
        Image image = Finish();
        ExpectCoverage(
            image, [&](float px, float py) { return radius - std::hypot(px - centre.x, py - centre.y); }, 0.25f);
        UnloadImage(image);
    }
    // Tiny circles must use few segments, at most 4 at radius 0.5 and 8 at radius 2.
    EXPECT_LE(platform::CircleSegmentsForRadius(0.5f), 4);
    EXPECT_LE(platform::CircleSegmentsForRadius(2.0f), 8);
}

TEST_F(RenderTest, RingAndPolyFollowRaylibAngles) {
    // 0 to 90 degrees is the quadrant to the right of and below the centre (y grows down).
    Begin(BLACK);
    // The ring has inner radius 10 and outer radius 20 over 0 to 90 degrees. (42, 42) lies about
    // 14.1 from the centre in that quadrant; (22, 42) and (42, 22) are in neighbouring quadrants;
    // the centre lies inside the hole.
    DrawRing(Vector2{32, 32}, 10, 20, 0, 90, 24, WHITE);
    Image ring = Finish();
    EXPECT_TRUE(Lit(ring, 32 + 10, 32 + 10));
    EXPECT_FALSE(Lit(ring, 32 - 10, 32 + 10));
    EXPECT_FALSE(Lit(ring, 32 + 10, 32 - 10));
    EXPECT_FALSE(Lit(ring, 32, 32));
    UnloadImage(ring);

    // A triangle with rotation 0 has a corner on the +x axis; rotation 90 turns it to point down.
    Begin(BLACK);
    // With radius 20 and rotation 0 the corner sits at (52, 32), so x = 49 is lit. The opposite
    // edge lies at 32 - 20 * cos 60 = 22, so x = 18 stays dark.
    DrawPoly(Vector2{32, 32}, 3, 20, 0, WHITE);
    Image poly = Finish();
    EXPECT_TRUE(Lit(poly, 32 + 17, 32));
    EXPECT_FALSE(Lit(poly, 32 - 14, 32));
    UnloadImage(poly);
    Begin(BLACK);
    // The same probes turned onto the y axis: the corner is at (32, 52) and the far edge at y =
    // 42.
    DrawPoly(Vector2{32, 32}, 3, 20, 90, WHITE);
    poly = Finish();
    EXPECT_TRUE(Lit(poly, 32, 32 + 17));
    EXPECT_FALSE(Lit(poly, 32, 32 - 14));
    UnloadImage(poly);
}

TEST_F(RenderTest, AdditiveBlendingAdds) {
    Begin(Color{10, 20, 30, 255});
    BeginBlendMode(BLEND_ADDITIVE);
    // This is opaque on the left half: background (10, 20, 30) plus (100, 50, 25) gives (110, 70,
    // 55), and alpha saturates at 255.
    DrawRectangle(0, 0, 32, 64, Color{100, 50, 25, 255});
    // The right half gets two half-alpha draws, which must add up to about one opaque draw.
    DrawRectangle(32, 0, 32, 64, Color{100, 50, 25, 128});
    DrawRectangle(32, 0, 32, 64, Color{100, 50, 25, 128});
    EndBlendMode();
    Image image = Finish();
    ExpectColorNear(GetImageColor(image, 10, 10), Color{110, 70, 55, 255}, 1);
    // src * alpha added twice: 2 * 100 * 128 / 255 = 100.4
    ExpectColorNear(GetImageColor(image, 50, 10), Color{110, 70, 55, 255}, 2);
    UnloadImage(image);
}

TEST_F(RenderTest, AlphaBlendingBlends) {
    Begin(Color{0, 0, 200, 255});
    // The colour channels blend as src * 128/255 + dst * 127/255: red 200 gives about 100.4, green
    // about 50.2, and blue 200 gives about 99.6.
    DrawRectangle(0, 0, 64, 64, Color{200, 100, 0, 128});
    Image image = Finish();
    // One blend function for colour and alpha, as raylib sets it: a = 128*128/255 + 255*127/255.
    ExpectColorNear(GetImageColor(image, 20, 20), Color{100, 50, 100, 191}, 2);
    UnloadImage(image);
}

// Replace mode writes colour and alpha as drawn, on a render texture without depth
// buffer too; EndBlendMode brings alpha blending back.
TEST_F(RenderTest, ReplaceModeOverwritesUntilEndBlendMode) {
    // The texture has a colour attachment only; the depth id of 0 confirms that replace mode
    // cannot rely on a depth buffer.
    const RenderTexture2D colorOnly = LoadColorRenderTexture(kSize, kSize);
    ASSERT_NE(colorOnly.id, 0u);
    EXPECT_EQ(colorOnly.depth.id, 0u);
    BeginTextureMode(colorOnly);
    ClearBackground(Color{0, 0, 200, 255});
    BeginReplaceMode();
    // In replace mode the left half keeps exactly the drawn bytes, alpha 128 included, so the
    // tolerance is 0.
    DrawRectangle(0, 0, 32, 64, Color{200, 100, 0, 128});
    EndBlendMode();
    // After EndBlendMode the right half must show the same alpha-blended result as
    // AlphaBlendingBlends.
    DrawRectangle(32, 0, 32, 64, Color{200, 100, 0, 128});
    EndTextureMode();
    // No flip is needed because both halves span the full height, so only the column matters.
    Image image = LoadImageFromTexture(colorOnly.texture);
    ExpectColorNear(GetImageColor(image, 10, 10), Color{200, 100, 0, 128}, 0);
    ExpectColorNear(GetImageColor(image, 50, 10), Color{100, 50, 100, 191}, 2);
    UnloadImage(image);
    UnloadRenderTexture(colorOnly);
}

TEST_F(RenderTest, Camera2DMapsWorldToScreenLikeRaylib) {
    struct Case {
        Camera2D camera;
        // The initialisers read offset, target, rotation and zoom. For the second case, (6 - 5) *
        // 2 + 32 = 34. For the third, rotating (10, -1) by 90 degrees gives (1, 10), plus the
        // offset gives (33, 42).
        Vector2 world;   // a 2x2 square drawn here...
        Vector2 screen;  // ...lands around this pixel
    } cases[] = {
        {{{20, 10}, {0, 0}, 0, 1}, {1, 1}, {21, 11}},
        {{{32, 32}, {5, 5}, 0, 2}, {6, 6}, {34, 34}},
        // Positive rotation turns clockwise on screen: +x in the world points down.
        {{{32, 32}, {0, 0}, 90, 1}, {10, -1}, {33, 42}},
    };
    for (const Case& c : cases) {
        Begin(BLACK);
        BeginMode2D(c.camera);
        DrawRectangleRec(Rectangle{c.world.x - 1, c.world.y - 1, 2, 2}, WHITE);
        EndMode2D();
        Image image = Finish();
        int lit = 0;
        for (int y = 0; y < kSize; y++)
            for (int x = 0; x < kSize; x++) lit += Lit(image, x, y);
        EXPECT_TRUE(Lit(image, (int)c.screen.x, (int)c.screen.y)) << c.screen.x << "," << c.screen.y;
        // The lit area is the 2x2 square scaled by zoom squared: 4 pixels at zoom 1 and 16 at zoom
        // 2. A 90 degree turn keeps it axis-aligned on whole pixels, so the count is exact.
        EXPECT_EQ(lit, (int)(4 * c.camera.zoom * c.camera.zoom));
        UnloadImage(image);
    }

    // Shapes drawn before and after EndMode2D in one batch keep their own transforms.
    Begin(BLACK);
    // With offset (20, 30) this square covers 20..22 by 30..32, which (21, 31) probes.
    BeginMode2D(Camera2D{{20, 30}, {0, 0}, 0, 1});
    DrawRectangle(0, 0, 2, 2, WHITE);
    EndMode2D();
    // Drawn after EndMode2D, the same square must land at the origin even though it shares the
    // batch.
    DrawRectangle(0, 0, 2, 2, WHITE);
    Image image = Finish();
    EXPECT_TRUE(Lit(image, 21, 31));
    EXPECT_TRUE(Lit(image, 1, 1));
    UnloadImage(image);
}

TEST_F(RenderTest, RenderTexturesAreStoredUpsideDownAndFlipBackWithNegativeHeight) {
    // This is a separate texture from the fixture's target, read back here without Finish's flip.
    RenderTexture2D source = LoadRenderTexture(kSize, kSize);
    BeginTextureMode(source);
    ClearBackground(BLACK);
    DrawRectangle(0, 0, kSize, 16, RED);  // a band along the top
    EndTextureMode();

    Image stored = LoadImageFromTexture(source.texture);
    // Row kSize - 5 of the raw image is near the end of memory, yet it holds the top band.
    EXPECT_EQ(GetImageColor(stored, 5, kSize - 5).r, RED.r);  // first row of memory is the bottom
    EXPECT_EQ(GetImageColor(stored, 5, 5).r, 0);
    UnloadImage(stored);

    Begin(BLACK);
    // The negative source height samples the texture flipped, so the band returns to the top after
    // Finish.
    DrawTexturePro(source.texture, Rectangle{0, 0, (float)kSize, -(float)kSize}, Rectangle{0, 0, kSize, kSize},
                   Vector2{}, 0, WHITE);
    Image image = Finish();
    EXPECT_EQ(GetImageColor(image, 5, 5).r, RED.r);
    EXPECT_EQ(GetImageColor(image, 5, kSize - 5).r, 0);
    UnloadImage(image);
    UnloadRenderTexture(source);
}

TEST_F(RenderTest, ScissorCountsRowsFromTheTop) {
    Begin(BLACK);
    // The scissor is x 8, y 4, width 16, height 10, with y counted from the top. It covers columns
    // 8..24 and rows 4..14.
    BeginScissorMode(8, 4, 16, 10);
    DrawRectangle(0, 0, kSize, kSize, WHITE);
    EndScissorMode();
    Image image = Finish();
    ExpectCoverage(
        image,
        [](float x, float y) { return std::fmin(std::fmin(x - 8, 24 - x), std::fmin(y - 4, 14 - y)); }, 0.0f);
    UnloadImage(image);
}

// The source has only a fragment stage, declaring the inputs the default vertex stage supplies.
// The output is tint times texel times colDiffuse, so a white rectangle comes out in the tint
// colour.
const char* const kTintShader = R"(
#version 330
in vec2 fragTexCoord;
in vec4 fragColor;
uniform sampler2D texture0;
uniform vec4 colDiffuse;
uniform vec4 tint;
out vec4 finalColor;
void main() {
    finalColor = tint * texture(texture0, fragTexCoord) * colDiffuse;
}
)";

TEST_F(RenderTest, ShaderFromMemoryWithDefaultVertexStageTakesUniforms) {
    // A null vertex source selects the default vertex stage.
    Shader shader = LoadShaderFromMemory(nullptr, kTintShader);
    ASSERT_TRUE(IsShaderValid(shader));
    int tintLoc = GetShaderLocation(shader, "tint");
    ASSERT_GE(tintLoc, 0);

    Begin(BLACK);
    BeginShaderMode(shader);
    const float green[4] = {0, 1, 0, 1};
    const float red[4] = {1, 0, 0, 1};
    // Each white rectangle must come out exactly in the tint that was set before it was drawn.
    SetShaderValue(shader, tintLoc, green, SHADER_UNIFORM_VEC4);
    DrawRectangle(0, 0, 32, 64, WHITE);
    // The change must not reach the rectangle drawn before it.
    SetShaderValue(shader, tintLoc, red, SHADER_UNIFORM_VEC4);
    DrawRectangle(32, 0, 32, 64, WHITE);
    EndShaderMode();
    Image image = Finish();
    ExpectColorNear(GetImageColor(image, 10, 10), Color{0, 255, 0, 255}, 0);
    ExpectColorNear(GetImageColor(image, 50, 10), Color{255, 0, 0, 255}, 0);
    UnloadImage(image);
    UnloadShader(shader);
}

TEST_F(RenderTest, ShaderSamplesAnExtraTexture) {
    // A 4x4 blue texture is bound to the shader's second sampler.
    RenderTexture2D other = LoadRenderTexture(4, 4);
    BeginTextureMode(other);
    ClearBackground(BLUE);
    EndTextureMode();
    Shader shader = LoadShaderFromMemory(nullptr, R"(
#version 330
in vec2 fragTexCoord;
uniform sampler2D texture0;
uniform sampler2D other;
out vec4 finalColor;
void main() { finalColor = texture(other, vec2(0.5)) + 0.0 * texture(texture0, fragTexCoord); }
)");
    Begin(BLACK);
    BeginShaderMode(shader);
    // The shader reads only the centre of other; the zero-weighted texture0 term leaves the output
    // pure blue.
    SetShaderValueTexture(shader, GetShaderLocation(shader, "other"), other.texture);
    DrawRectangle(0, 0, kSize, kSize, WHITE);
    EndShaderMode();
    Image image = Finish();
    ExpectColorNear(GetImageColor(image, 30, 30), BLUE, 0);
    UnloadImage(image);
    UnloadShader(shader);
    UnloadRenderTexture(other);
}

TEST_F(RenderTest, BrokenShaderFallsBackToTheDefault) {
    // The source does not compile. The load must still return a usable shader that draws like the
    // default one.
    Shader fallback = LoadShaderFromMemory(nullptr, "#version 330\nvoid main() { this is not glsl }\n");
    EXPECT_TRUE(IsShaderValid(fallback));
    Begin(BLACK);
    BeginShaderMode(fallback);
    DrawRectangle(0, 0, kSize, kSize, GREEN);
    EndShaderMode();
    Image image = Finish();
    ExpectColorNear(GetImageColor(image, 30, 30), GREEN, 0);
    UnloadImage(image);
    UnloadShader(fallback);  // must leave the default shader alone
    // After the fallback is unloaded, plain drawing must still produce exact colours.
    Begin(BLACK);
    DrawRectangle(0, 0, kSize, kSize, RED);
    Image after = Finish();
    ExpectColorNear(GetImageColor(after, 30, 30), RED, 0);
    UnloadImage(after);
}

TEST_F(RenderTest, ShapesShareOneDrawCallUntilTheStateChanges) {
    BeginTextureMode(target);
    // Stats are reset after BeginTextureMode, so its own flush is not counted.
    ResetRenderStats();
    // All 2500 mixed shapes must land in one batch, so drawCalls stays 0 until something flushes.
    for (int i = 0; i < 500; i++) {
        DrawLineEx(Vector2{(float)(i % 60), 2}, Vector2{(float)(i % 60), 60}, 1, WHITE);
        DrawCircleV(Vector2{30, 30}, 0.5f + (i % 7), WHITE);
        DrawRing(Vector2{30, 30}, 5, 9, 0, 360, 48, WHITE);
        DrawPoly(Vector2{30, 30}, 6, 10, 0, WHITE);
        DrawTriangle(Vector2{0, 0}, Vector2{0, 10}, Vector2{10, 0}, WHITE);
    }
    // Modes switched back and forth with nothing drawn in between cost nothing.
    BeginBlendMode(BLEND_ADDITIVE);
    EndBlendMode();
    BeginMode2D(Camera2D{{3, 3}, {0, 0}, 0, 1});
    EndMode2D();
    // The rectangle is drawn in the same state as the shapes before it, so it joins the same
    // batch.
    DrawRectangle(0, 0, 4, 4, WHITE);
    EXPECT_EQ(GetRenderStats().drawCalls, 0);
    // This is the first state change with vertices pending: it flushes the big batch, then the
    // additive rectangle is flushed separately, for exactly two calls.
    BeginBlendMode(BLEND_ADDITIVE);
    DrawRectangle(0, 0, 4, 4, WHITE);
    EndBlendMode();
    EndTextureMode();
    EXPECT_EQ(GetRenderStats().drawCalls, 2);
}

TEST_F(RenderTest, WindowDrawingFollowsTheWindowSize) {
    SDL_ShowWindow(SDL_GL_GetCurrentWindow());  // a hidden window owns no pixels to read back
    // The reported screen size updates at once, even before the drawable follows.
    SetWindowSize(100, 80);
    EXPECT_EQ(GetScreenWidth(), 100);
    EXPECT_EQ(GetScreenHeight(), 80);
    // The X server resizes the drawable asynchronously; give it a few frames.
    for (int i = 0; i < 5; i++) {
        BeginDrawing();
        EndDrawing();
        SDL_Delay(10);
    }
    BeginDrawing();
    ClearBackground(BLACK);
    DrawRectangle(0, 0, 10, 10, RED);     // top left of the window
    DrawRectangle(90, 70, 10, 10, GREEN);  // bottom right, only visible if the projection followed
    // The pixels are read before EndDrawing swaps buffers, while the back buffer still holds this
    // frame.
    Image screen = LoadImageFromScreen();
    EndDrawing();
    ASSERT_EQ(screen.width, 100);
    ASSERT_EQ(screen.height, 80);
    // The screen image already has row 0 at the top, so no flip is needed here.
    ExpectColorNear(GetImageColor(screen, 2, 2), RED, 0);
    ExpectColorNear(GetImageColor(screen, 95, 75), GREEN, 0);
    ExpectColorNear(GetImageColor(screen, 50, 40), BLACK, 0);
    UnloadImage(screen);
    // The window goes back to 64x64 and hidden, so later tests in the suite see the state
    // SetUpTestSuite made.
    SetWindowSize(kSize, kSize);
    SDL_HideWindow(SDL_GL_GetCurrentWindow());
}

TEST_F(RenderTest, ExportImageWritesAPng) {
    Begin(BLACK);
    DrawRectangle(0, 0, 32, 32, RED);
    Image image = Finish();
    std::string path = std::string(LUMIVEX_BINARY_DIR) + "/platform_export_test.png";
    ASSERT_TRUE(ExportImage(image, path.c_str()));
    // Exporting to a .bmp path must fail; only the PNG path is expected to succeed.
    EXPECT_FALSE(ExportImage(image, (std::string(LUMIVEX_BINARY_DIR) + "/x.bmp").c_str()));
    UnloadImage(image);
    FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    unsigned char signature[8] = {};
    EXPECT_EQ(std::fread(signature, 1, 8, file), 8u);
    std::fclose(file);
    // This is the standard 8-byte PNG file signature.
    const unsigned char png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_EQ(std::memcmp(signature, png, 8), 0);
    std::remove(path.c_str());
}

}  // namespace
