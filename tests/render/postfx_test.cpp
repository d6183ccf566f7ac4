// The post-processing chain: letterbox arithmetic, and a known scene rendered
// through every pass of both chains (bloom spreads light, flash whitens, bars stay
// black, the reduced picture stays close to the full one, whose pixels are pinned).
// The windowed cases need a display (Xvfb is fine) and are skipped without one.
#include "render/postfx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/gpu.h"

namespace {

TEST(Letterbox, CanvasFitsTheWindowKeepingItsShape) {
    struct Case {
        int w, h;
        Rectangle want;
    };
    const Case cases[] = {
        {1280, 720, {0, 0, 1280, 720}},   {1920, 1080, {0, 0, 1920, 1080}}, {1280, 1024, {0, 152, 1280, 720}},
        {2560, 720, {640, 0, 1280, 720}}, {640, 720, {0, 180, 640, 360}},
    };
    const PostFx fx;
    for (const Case& c : cases) {
        const Rectangle r = fx.LetterboxRect(c.w, c.h);
        EXPECT_FLOAT_EQ(r.x, c.want.x) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(r.y, c.want.y) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(r.width, c.want.width) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(r.height, c.want.height) << c.w << "x" << c.h;
    }
}

TEST(Letterbox, ScreenToCanvasUndoesTheLetterbox) {
    const PostFx fx;
    for (auto [w, h] : {std::pair{1280, 720}, {1920, 1080}, {1280, 1024}, {2560, 720}, {1000, 1000}}) {
        const Vector2 c = fx.ScreenToCanvas({w / 2.0f, h / 2.0f}, w, h);
        EXPECT_FLOAT_EQ(c.x, 640) << w << "x" << h;
        EXPECT_FLOAT_EQ(c.y, 360) << w << "x" << h;
    }
    const Vector2 corner = fx.ScreenToCanvas({0, 152}, 1280, 1024);
    EXPECT_FLOAT_EQ(corner.x, 0);
    EXPECT_FLOAT_EQ(corner.y, 0);
    const Vector2 scaled = fx.ScreenToCanvas({1920, 1080}, 1920, 1080);
    EXPECT_FLOAT_EQ(scaled.x, 1280);
    EXPECT_FLOAT_EQ(scaled.y, 720);
}

class PostFxRender : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        SetTraceLogLevel(LOG_WARNING);
        SetConfigFlags(FLAG_WINDOW_HIDDEN);
        InitWindow(1280, 720, "postfx tests");
    }
    static void TearDownTestSuite() { CloseWindow(); }

    void SetUp() override {
        if (!IsWindowReady()) GTEST_SKIP() << "no display for an OpenGL 3.3 window";
        fx.Load(1280, 720);
        capture = LoadRenderTexture(1280, 720);
    }
    void TearDown() override {
        if (!IsWindowReady()) return;
        UnloadRenderTexture(capture);
        fx.Unload();
    }

    // A dark canvas with one bright horizontal line, composited into the capture texture.
    Image Render(float flash, float bloomIntensity, float aberration = 0.0015f) {
        fx.bloomIntensity = bloomIntensity;
        BeginDrawing();
        fx.BeginScene();
        ClearBackground(Color{4, 3, 12, 255});
        DrawLineEx({300, 360}, {980, 360}, 4, Color{255, 240, 200, 255});
        fx.EndScene();
        fx.Composite(aberration, flash, 0, &capture);
        EndDrawing();
        Image image = LoadImageFromTexture(capture.texture);
        ImageFlipVertical(&image);
        return image;
    }

    PostFx fx;
    RenderTexture2D capture{};
};

int Brightness(Color c) { return c.r + c.g + c.b; }

TEST_F(PostFxRender, LoadCreatesTheSixTargetsAtTheirSizes) {
    EXPECT_EQ(fx.scene.texture.width, 1280);
    EXPECT_EQ(fx.brightHalf.texture.width, 640);
    EXPECT_EQ(fx.blurHalfB.texture.height, 360);
    EXPECT_EQ(fx.blurQuarterA.texture.width, 320);
    EXPECT_EQ(fx.blurQuarterB.texture.height, 180);
    EXPECT_TRUE(IsShaderValid(fx.compositeShader));
    EXPECT_GE(fx.thresholdLoc, 0);
    EXPECT_GE(fx.dirLoc, 0);
    EXPECT_GE(fx.bloomTex2Loc, 0);
    EXPECT_GE(fx.resolutionLoc, 0);
}

TEST_F(PostFxRender, BloomSpreadsLightAroundABrightLine) {
    for (bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced" : "full");
        fx.SetReduced(reduced);
        Image bloomed = Render(0, 1);
        Image plain = Render(0, 0);
        // On the line both are bright; a few pixels off it only the bloomed frame glows.
        EXPECT_GT(Brightness(GetImageColor(bloomed, 640, 360)), 600);
        for (int dy : {6, 12, 20}) {
            const int glow = Brightness(GetImageColor(bloomed, 640, 360 + dy));
            const int dark = Brightness(GetImageColor(plain, 640, 360 + dy));
            EXPECT_GT(glow, dark + 20) << "dy " << dy;
        }
        // Far from the line the bloom has faded out.
        EXPECT_LT(Brightness(GetImageColor(bloomed, 640, 100)), 40);
        UnloadImage(bloomed);
        UnloadImage(plain);
    }
}

TEST_F(PostFxRender, FullFlashTurnsTheFrameWhite) {
    for (bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced" : "full");
        fx.SetReduced(reduced);
        Image image = Render(1, 1);
        for (auto [x, y] : {std::pair{0, 0}, {640, 360}, {1279, 719}, {100, 600}}) {
            const Color c = GetImageColor(image, x, y);
            EXPECT_EQ(c.r, 255);
            EXPECT_EQ(c.g, 255);
            EXPECT_EQ(c.b, 255);
        }
        UnloadImage(image);
    }
}

TEST_F(PostFxRender, EachChainIsMadeWhenFirstNeeded) {
    EXPECT_EQ(fx.bloomQuarterA.id, 0u);  // loaded for full only
    EXPECT_EQ(fx.reducedComposite[0].id, 0u);
    fx.SetReduced(true);
    EXPECT_EQ(fx.bloomQuarterB.texture.width, 320);
    EXPECT_EQ(fx.bloomEighthB.texture.width, 160);
    EXPECT_EQ(fx.bloomEighthB.texture.height, 90);
    for (const Shader& s : fx.reducedComposite) EXPECT_TRUE(IsShaderValid(s));
    for (const Shader& s : {fx.tightAcrossShader, fx.wideDownShader, fx.bloomMixShader}) EXPECT_TRUE(IsShaderValid(s));
    const PostFx::CompositeLocations& whole = fx.compositeLoc[kTileBloom | kTileAberration];
    for (int loc : {fx.reducedLoc.threshold, fx.reducedLoc.texel, fx.reducedLoc.dir, fx.reducedLoc.tightTex,
                    whole.bloomTex, whole.aberration, whole.flash, whole.resolution}) {
        EXPECT_GE(loc, 0);
    }
    const unsigned fullComposite = fx.compositeShader.id;
    fx.SetReduced(false);  // the full chain is kept, not made again
    EXPECT_EQ(fx.compositeShader.id, fullComposite);
}

// A frame with colours, thin and thick lines, rings and aberration from a shake.
Image Busy(PostFx& fx, const RenderTexture2D& capture) {
    BeginDrawing();
    fx.BeginScene();
    ClearBackground(Color{4, 3, 12, 255});
    BeginBlendMode(BLEND_ADDITIVE);
    for (int i = 0; i < 12; ++i) {
        const float x = 80.0f + 95.0f * static_cast<float>(i);
        const Color c = ColorFromHSV(30.0f * static_cast<float>(i), 0.8f, 1.0f);
        DrawLineEx({x, 60}, {x + 60, 660}, 1.0f + static_cast<float>(i % 4), c);
        DrawRing({x, 360}, 20, 24, 0, 360, 24, c);
    }
    DrawCircleV({640, 200}, 30, Color{255, 255, 255, 255});
    EndBlendMode();
    fx.EndScene();
    fx.Composite(0.02f * 0.8f * 0.8f + 0.0015f, 0.1f, 3.0f, &capture);
    EndDrawing();
    Image image = LoadImageFromTexture(capture.texture);
    ImageFlipVertical(&image);
    return image;
}

uint64_t Fnv1a(const Image& image) {
    const auto* p = static_cast<const unsigned char*>(image.data);
    uint64_t h = 0xCBF29CE484222325ull;
    for (size_t i = 0; i < 4 * static_cast<size_t>(image.width) * static_cast<size_t>(image.height); ++i) {
        h ^= p[i];
        h *= 0x100000001B3ull;
    }
    return h;
}

// The full chain draws exactly the picture it always drew. The fingerprint holds for
// the software renderer the tests run on; other drivers round differently.
TEST_F(PostFxRender, FullChainPixelsArePinned) {
    if (std::string(GetGpuRendererName()).rfind("llvmpipe", 0) != 0) GTEST_SKIP() << "pinned on llvmpipe";
    Image image = Busy(fx, capture);
    EXPECT_EQ(Fnv1a(image), 0xCED0331A04117DFFull) << std::hex << Fnv1a(image);
    UnloadImage(image);
}

// The reduced chain composes the same picture: on average within a few levels of 255
// per channel, the bright parts as bright, the glow between the lines kept.
TEST_F(PostFxRender, ReducedStaysCloseToFull) {
    Image full = Busy(fx, capture);
    fx.SetReduced(true);
    Image reduced = Busy(fx, capture);
    const auto* a = static_cast<const unsigned char*>(full.data);
    const auto* b = static_cast<const unsigned char*>(reduced.data);
    double difference = 0;
    for (size_t i = 0; i < 4u * 1280u * 720u; ++i) difference += std::abs(int(a[i]) - int(b[i]));
    EXPECT_LT(difference / (3.0 * 1280 * 720), 3.0);
    for (auto [x, y] : {std::pair{640, 200}, {640, 170}, {590, 200}, {365, 360}}) {
        EXPECT_NEAR(Brightness(GetImageColor(full, x, y)), Brightness(GetImageColor(reduced, x, y)), 40)
            << x << "," << y;
    }
    UnloadImage(full);
    UnloadImage(reduced);
}

// The reduced chain's first frame draws every tile in the complete form; later frames take
// cheaper forms where the bloom is dark and the aberration small. Both give the same picture.
TEST_F(PostFxRender, ReducedFirstFrameMatchesTheTiledFrames) {
    fx.SetReduced(true);
    Image first = Busy(fx, capture);
    Image tiled = Busy(fx, capture);
    if (fx.readBloomBack) {
        const auto complete = static_cast<uint8_t>(kTileBloom | kTileAberration);
        EXPECT_NE(std::count(fx.tiles.forms.begin(), fx.tiles.forms.end(), complete),
                  static_cast<std::ptrdiff_t>(fx.tiles.forms.size()))
            << "the second frame took no cheaper form";
    }
    EXPECT_EQ(std::memcmp(first.data, tiled.data, 4u * 1280u * 720u), 0);
    UnloadImage(first);
    UnloadImage(tiled);
}

TEST_F(PostFxRender, LetterboxBarsAreBlack) {
    SetWindowSize(1280, 1024);
    for (int i = 0; i < 5 && GetScreenHeight() != 1024; ++i) {
        BeginDrawing();
        EndDrawing();
    }
    if (GetScreenHeight() != 1024) GTEST_SKIP() << "window manager refused the resize";
    BeginDrawing();
    fx.BeginScene();
    ClearBackground(Color{200, 200, 200, 255});
    fx.EndScene();
    fx.Composite(0.0015f, 0, 0, nullptr);
    Image screen = LoadImageFromScreen();
    EndDrawing();
    ASSERT_EQ(screen.height, 1024);
    for (int y : {0, 100, 150, 875, 1023}) {
        const Color c = GetImageColor(screen, 640, y);
        EXPECT_EQ(Brightness(c), 0) << "row " << y;
    }
    EXPECT_GT(Brightness(GetImageColor(screen, 640, 512)), 300);
    UnloadImage(screen);
    SetWindowSize(1280, 720);
}

}  // namespace
