// The post-processing chain.
#include "render/postfx.h"

#include <algorithm>

#include "render/postfx_shaders.h"

namespace {

RenderTexture2D LoadTarget(int w, int h) {
    RenderTexture2D t = LoadRenderTexture(w, h);
    SetTextureFilter(t.texture, TEXTURE_FILTER_BILINEAR);
    SetTextureWrap(t.texture, TEXTURE_WRAP_CLAMP);
    return t;
}

// Render textures are stored upside down, hence the negative source height.
Rectangle FlippedSource(const Texture2D& t) {
    return {0.0f, 0.0f, static_cast<float>(t.width), -static_cast<float>(t.height)};
}

// One full-texture pass of src into dst through shader; setUniforms runs inside the shader mode.
template <typename Fn>
void Pass(const RenderTexture2D& src, const RenderTexture2D& dst, const Shader& shader, Fn&& setUniforms) {
    BeginTextureMode(dst);
    BeginShaderMode(shader);
    setUniforms();
    DrawTexturePro(src.texture, FlippedSource(src.texture),
                   {0.0f, 0.0f, static_cast<float>(dst.texture.width), static_cast<float>(dst.texture.height)},
                   {0.0f, 0.0f}, 0.0f, WHITE);
    EndShaderMode();
    EndTextureMode();
}

}  // namespace

void PostFx::Load(int canvasWidth, int canvasHeight) {
    width = canvasWidth;
    height = canvasHeight;
    halfWidth = width / 2;
    halfHeight = height / 2;
    quarterWidth = width / 4;
    quarterHeight = height / 4;
    scene = LoadTarget(width, height);
    brightHalf = LoadTarget(halfWidth, halfHeight);
    blurHalfA = LoadTarget(halfWidth, halfHeight);
    blurHalfB = LoadTarget(halfWidth, halfHeight);
    blurQuarterA = LoadTarget(quarterWidth, quarterHeight);
    blurQuarterB = LoadTarget(quarterWidth, quarterHeight);
    thresholdShader = LoadShaderFromMemory(nullptr, kThresholdShaderSource);
    blurShader = LoadShaderFromMemory(nullptr, kBlurShaderSource);
    compositeShader = LoadShaderFromMemory(nullptr, kCompositeShaderSource);
    thresholdLoc = GetShaderLocation(thresholdShader, "threshold");
    dirLoc = GetShaderLocation(blurShader, "dir");
    bloomTexLoc = GetShaderLocation(compositeShader, "bloomTex");
    bloomTex2Loc = GetShaderLocation(compositeShader, "bloomTex2");
    bloomIntensityLoc = GetShaderLocation(compositeShader, "bloomIntensity");
    aberrationLoc = GetShaderLocation(compositeShader, "aberration");
    flashLoc = GetShaderLocation(compositeShader, "flash");
    timeLoc = GetShaderLocation(compositeShader, "time");
    resolutionLoc = GetShaderLocation(compositeShader, "resolution");
}

void PostFx::Unload() {
    UnloadShader(thresholdShader);
    UnloadShader(blurShader);
    UnloadShader(compositeShader);
    UnloadRenderTexture(scene);
    UnloadRenderTexture(brightHalf);
    UnloadRenderTexture(blurHalfA);
    UnloadRenderTexture(blurHalfB);
    UnloadRenderTexture(blurQuarterA);
    UnloadRenderTexture(blurQuarterB);
    *this = PostFx{};
}

void PostFx::BeginScene() const { BeginTextureMode(scene); }

void PostFx::EndScene() const { EndTextureMode(); }

void PostFx::Composite(float aberration, float flash, float time, const RenderTexture2D* capture) const {
    Pass(scene, brightHalf, thresholdShader,
         [&] { SetShaderValue(thresholdShader, thresholdLoc, &threshold, SHADER_UNIFORM_FLOAT); });

    auto blur = [&](const RenderTexture2D& src, const RenderTexture2D& dst, Vector2 dir) {
        Pass(src, dst, blurShader, [&] { SetShaderValue(blurShader, dirLoc, &dir, SHADER_UNIFORM_VEC2); });
    };
    const Vector2 halfX{1.0f / static_cast<float>(halfWidth), 0.0f};
    const Vector2 halfY{0.0f, 1.0f / static_cast<float>(halfHeight)};
    blur(brightHalf, blurHalfA, halfX);
    blur(blurHalfA, blurHalfB, halfY);
    blur(blurHalfB, blurHalfA, halfX);
    blur(blurHalfA, blurHalfB, halfY);

    // The wider 1.3-texel step at quarter size gives the soft outer glow.
    const Vector2 quarterX{1.3f / static_cast<float>(quarterWidth), 0.0f};
    const Vector2 quarterY{0.0f, 1.3f / static_cast<float>(quarterHeight)};
    blur(blurHalfB, blurQuarterA, quarterX);
    blur(blurQuarterA, blurQuarterB, quarterY);
    for (int round = 0; round < 2; ++round) {
        blur(blurQuarterB, blurQuarterA, quarterX);
        blur(blurQuarterA, blurQuarterB, quarterY);
    }

    ClearBackground(BLACK);
    const Rectangle box = LetterboxRect();
    auto composite = [&](Rectangle dest) {
        BeginShaderMode(compositeShader);
        SetShaderValueTexture(compositeShader, bloomTexLoc, blurHalfB.texture);
        SetShaderValueTexture(compositeShader, bloomTex2Loc, blurQuarterB.texture);
        SetShaderValue(compositeShader, bloomIntensityLoc, &bloomIntensity, SHADER_UNIFORM_FLOAT);
        SetShaderValue(compositeShader, aberrationLoc, &aberration, SHADER_UNIFORM_FLOAT);
        SetShaderValue(compositeShader, flashLoc, &flash, SHADER_UNIFORM_FLOAT);
        SetShaderValue(compositeShader, timeLoc, &time, SHADER_UNIFORM_FLOAT);
        const Vector2 resolution{static_cast<float>(width), static_cast<float>(height)};
        SetShaderValue(compositeShader, resolutionLoc, &resolution, SHADER_UNIFORM_VEC2);
        DrawTexturePro(scene.texture, FlippedSource(scene.texture), dest, {0.0f, 0.0f}, 0.0f, WHITE);
        EndShaderMode();
    };
    if (capture == nullptr) {
        composite(box);
        return;
    }
    BeginTextureMode(*capture);
    composite({0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)});
    EndTextureMode();
    DrawTexturePro(capture->texture, FlippedSource(capture->texture), box, {0.0f, 0.0f}, 0.0f, WHITE);
}

namespace {

float LetterboxScale(int screenWidth, int screenHeight, int width, int height) {
    return std::min(static_cast<float>(screenWidth) / static_cast<float>(width),
                    static_cast<float>(screenHeight) / static_cast<float>(height));
}

}  // namespace

Rectangle PostFx::LetterboxRect(int screenWidth, int screenHeight) const {
    const float sw = static_cast<float>(screenWidth), sh = static_cast<float>(screenHeight);
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const float scale = LetterboxScale(screenWidth, screenHeight, width, height);
    return {(sw - w * scale) / 2.0f, (sh - h * scale) / 2.0f, w * scale, h * scale};
}

Rectangle PostFx::LetterboxRect() const { return LetterboxRect(GetScreenWidth(), GetScreenHeight()); }

Vector2 PostFx::ScreenToCanvas(Vector2 point, int screenWidth, int screenHeight) const {
    const Rectangle box = LetterboxRect(screenWidth, screenHeight);
    const float scale = LetterboxScale(screenWidth, screenHeight, width, height);
    return {(point.x - box.x) / scale, (point.y - box.y) / scale};
}

Vector2 PostFx::ScreenToCanvas(Vector2 point) const {
    return ScreenToCanvas(point, GetScreenWidth(), GetScreenHeight());
}
