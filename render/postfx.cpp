// The post-processing chain.
#include "render/postfx.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "platform/gpu.h"
#include "render/effects_quality.h"
#include "render/postfx_shaders.h"
#include "render/texel_blur.h"

namespace {

RenderTexture2D LoadTarget(int w, int h) {
    RenderTexture2D t = LoadColorRenderTexture(w, h);
    // Bilinear filtering makes each pass into a smaller target average neighbouring texels;
    // clamping keeps edge taps from reading the far side.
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
    // src is stretched over the whole of dst, so a smaller dst also downsamples in the same draw.
    BeginTextureMode(dst);
    BeginShaderMode(shader);
    setUniforms();
    DrawTexturePro(src.texture, FlippedSource(src.texture),
                   {0.0f, 0.0f, static_cast<float>(dst.texture.width), static_cast<float>(dst.texture.height)},
                   {0.0f, 0.0f}, 0.0f, WHITE);
    EndShaderMode();
    EndTextureMode();
}

// Blur widths of the reduced chain in texels of its sizes, chosen so each layer
// spreads as far on the canvas as the full chain's layer does. The wide layer is built
// from the tight layer blurred across only, so its vertical step also makes up for the
// tight layer's vertical spread (Gaussian spreads add in squares).
constexpr float kReducedTightStep = 0.75f;
// Scaled by the eighth-size texel width into the dir uniform of the reduced blur shader; the other
// two steps are baked into generated shaders, which the static_assert below checks.
constexpr float kReducedWideStep = 1.1f;
constexpr float kReducedWideStepDown = 1.16f;
// The build fails if TexelBlurStepFits rejects either baked step.
static_assert(TexelBlurStepFits(kReducedTightStep) && TexelBlurStepFits(kReducedWideStepDown));

// A texel blur's shader: its constants (how far it reads, along which axis, with which
// weights), then the shared body and its main.
std::string TexelBlurSource(float step, bool down, const char* main) {
    // w[0] is the centre tap's weight, w[i] the weight of the taps i texels away.
    const std::array<float, kTexelBlurReach + 1> w = TexelBlurWeights(step);
    // reach drops past trailing zero weights, so the generated loop reads no taps that add
    // nothing.
    int reach = kTexelBlurReach;
    while (w[static_cast<size_t>(reach)] == 0.0f) --reach;
    // With reach 2 and down false the header reads: const int reach = 2; const ivec2 axis =
    // ivec2(1, 0); const float weights[] = float[](w0, w1, w2).
    std::string source = "#version 330\nconst int reach = " + std::to_string(reach) + ";\nconst ivec2 axis = ivec2(" +
                         (down ? "0, 1" : "1, 0") + ");\nconst float weights[] = float[](";
    for (int i = 0; i <= reach; ++i) {
        char weight[32];
        // %.9e gives enough digits for a float to survive the round trip through text; only the
        // first weight has no leading comma.
        std::snprintf(weight, sizeof weight, "%s%.9e", i == 0 ? "" : ", ", static_cast<double>(w[static_cast<size_t>(i)]));
        source += weight;
    }
    // The body and main come after the constants because they use reach, axis and weights.
    return source + ");\n" + kTexelBlurBody + main;
}

}  // namespace

void PostFx::Load(int canvasWidth, int canvasHeight, bool useReduced) {
    // Targets come first because LoadTargets sets reduced, which LoadShaders reads to pick its
    // chain.
    LoadTargets(canvasWidth, canvasHeight, useReduced);
    LoadShaders();
}

void PostFx::LoadTargets(int canvasWidth, int canvasHeight, bool useReduced) {
    width = canvasWidth;
    height = canvasHeight;
    // Integer division rounds down: a 1280x720 canvas gives 640x360 and 320x180.
    halfWidth = width / 2;
    halfHeight = height / 2;
    quarterWidth = width / 4;
    quarterHeight = height / 4;
    reduced = useReduced;
    scene = LoadTarget(width, height);
    LoadChainTargets();
}

void PostFx::LoadChainTargets() {
    // Each chain loads its targets once, guarded by its first target's id still being 0; switching
    // back and forth keeps both chains and allocates nothing new.
    if (reduced && bloomQuarterA.id == 0) {
        bloomQuarterA = LoadTarget(quarterWidth, quarterHeight);
        bloomQuarterB = LoadTarget(quarterWidth, quarterHeight);
        // The eighth size is width / 8 directly, not quarterWidth / 2.
        bloomEighthA = LoadTarget(width / 8, height / 8);
        bloomEighthB = LoadTarget(width / 8, height / 8);
        // Four bytes per texel of the quarter-size bloom, filled by the read-back in
        // ReducedComposite.
        bloomPixels.assign(4 * static_cast<size_t>(quarterWidth) * static_cast<size_t>(quarterHeight), 0);
        // Decided once here: only software renderers read the bloom back.
        readBloomBack = IsSoftwareRenderer(GetGpuRendererName());
        SizeCompositeTiles(tiles, width, height);
    }
    if (!reduced && brightHalf.id == 0) {
        brightHalf = LoadTarget(halfWidth, halfHeight);
        blurHalfA = LoadTarget(halfWidth, halfHeight);
        blurHalfB = LoadTarget(halfWidth, halfHeight);
        blurQuarterA = LoadTarget(quarterWidth, quarterHeight);
        blurQuarterB = LoadTarget(quarterWidth, quarterHeight);
    }
}

void PostFx::LoadShaders() {
    // Guarded by the first composite form's id; each form's shader is its switch prefix followed
    // by the shared body, indexed by the kTileBloom and kTileAberration bits.
    if (reduced && reducedComposite[0].id == 0) {
        reducedThresholdShader = LoadShaderFromMemory(nullptr, kReducedThresholdShaderSource);
        reducedBlurShader = LoadShaderFromMemory(nullptr, kReducedBlurShaderSource);
        tightAcrossShader =
            LoadShaderFromMemory(nullptr, TexelBlurSource(kReducedTightStep, false, kTexelBlurMain).c_str());
        wideDownShader = LoadShaderFromMemory(nullptr, TexelBlurSource(kReducedWideStepDown, true, kTexelBlurMain).c_str());
        bloomMixShader = LoadShaderFromMemory(nullptr, TexelBlurSource(kReducedTightStep, true, kBloomMixMain).c_str());
        for (int form = 0; form < kTileForms; ++form) {
            const std::string source = std::string(kReducedCompositeSwitches[form]) + kReducedCompositeBody;
            const Shader& s = reducedComposite[form] = LoadShaderFromMemory(nullptr, source.c_str());
            CompositeLocations& loc = compositeLoc[form];
            // Locations are looked up only for uniforms the form uses; the rest stay -1, which
            // raylib's setters skip.
            if ((form & kTileBloom) != 0) {
                loc.bloomTex = GetShaderLocation(s, "bloomTex");
                loc.bloomIntensity = GetShaderLocation(s, "bloomIntensity");
            }
            if ((form & kTileAberration) != 0) {
                loc.aberration = GetShaderLocation(s, "aberration");
                loc.texel = GetShaderLocation(s, "texel");
            }
            loc.flash = GetShaderLocation(s, "flash");
            loc.resolution = GetShaderLocation(s, "resolution");
        }
        // tightAcrossShader and wideDownShader need no locations: their axis and weights are
        // compiled in.
        reducedLoc.threshold = GetShaderLocation(reducedThresholdShader, "threshold");
        reducedLoc.texel = GetShaderLocation(reducedThresholdShader, "texel");
        reducedLoc.dir = GetShaderLocation(reducedBlurShader, "dir");
        reducedLoc.tightTex = GetShaderLocation(bloomMixShader, "tightTex");
    }
    if (!reduced && compositeShader.id == 0) {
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
}

void PostFx::SetReduced(bool useReduced) {
    // reduced must be set before the two loaders, since they check it to decide which chain to
    // create.
    reduced = useReduced;
    LoadChainTargets();
    LoadShaders();
}

void PostFx::Unload() {
    // A shader with id 0 belongs to a chain never loaded and is skipped.
    for (const Shader& s : {thresholdShader, blurShader, compositeShader, reducedThresholdShader, reducedBlurShader,
                            tightAcrossShader, wideDownShader, bloomMixShader, reducedComposite[0],
                            reducedComposite[1], reducedComposite[2], reducedComposite[3]}) {
        if (s.id != 0) UnloadShader(s);
    }
    for (const RenderTexture2D& t : {scene, brightHalf, blurHalfA, blurHalfB, blurQuarterA, blurQuarterB,
                                     bloomQuarterA, bloomQuarterB, bloomEighthA, bloomEighthB}) {
        // Afterwards the struct is reset to its defaults, so every id is 0 again and a later Load
        // starts from nothing.
        if (t.id != 0) UnloadRenderTexture(t);
    }
    *this = PostFx{};
}

// BeginScene and EndScene bracket the world drawing into scene, which Composite then reads.
void PostFx::BeginScene() const { BeginTextureMode(scene); }

void PostFx::EndScene() const { EndTextureMode(); }

void PostFx::Composite(float aberration, float flash, float time, const RenderTexture2D* capture) const {
    // Order matters: each pass reads the texture the pass before it wrote.
    BrightPass();
    TightBloomPasses();
    WideBloomPasses();
    FinalPass(aberration, flash, time, capture);
}

void PostFx::BrightPass() const {
    if (reduced) {
        // One scene pixel in texture coordinates, e.g. 1/1280 across for a 1280-wide canvas.
        const Vector2 texel{1.0f / static_cast<float>(width), 1.0f / static_cast<float>(height)};
        BeginReplaceMode();
        // The reduced bright pass goes straight from the canvas-size scene to quarter size.
        Pass(scene, bloomQuarterA, reducedThresholdShader, [&] {
            SetShaderValue(reducedThresholdShader, reducedLoc.threshold, &threshold, SHADER_UNIFORM_FLOAT);
            SetShaderValue(reducedThresholdShader, reducedLoc.texel, &texel, SHADER_UNIFORM_VEC2);
        });
        EndBlendMode();
        return;
    }
    // The full chain thresholds into the half-size target.
    Pass(scene, brightHalf, thresholdShader,
         [&] { SetShaderValue(thresholdShader, thresholdLoc, &threshold, SHADER_UNIFORM_FLOAT); });
}

namespace {

// One blur pass of src into dst along dir (in texture coordinates per tap).
void BlurPass(const RenderTexture2D& src, const RenderTexture2D& dst, const Shader& shader, int dirLoc,
              Vector2 dir) {
    Pass(src, dst, shader, [&] { SetShaderValue(shader, dirLoc, &dir, SHADER_UNIFORM_VEC2); });
}

}  // namespace

void PostFx::TightBloomPasses() const {
    if (reduced) {
        BeginReplaceMode();
        // No uniforms: the shader's step and axis are compiled in; bloomQuarterB ends blurred
        // across only.
        Pass(bloomQuarterA, bloomQuarterB, tightAcrossShader, [] {});
        EndBlendMode();
        return;
    }
    // One half-size texel per tap; the two across-then-down rounds ping-pong between the buffers
    // and end in blurHalfB.
    const Vector2 halfX{1.0f / static_cast<float>(halfWidth), 0.0f};
    const Vector2 halfY{0.0f, 1.0f / static_cast<float>(halfHeight)};
    BlurPass(brightHalf, blurHalfA, blurShader, dirLoc, halfX);
    BlurPass(blurHalfA, blurHalfB, blurShader, dirLoc, halfY);
    BlurPass(blurHalfB, blurHalfA, blurShader, dirLoc, halfX);
    BlurPass(blurHalfA, blurHalfB, blurShader, dirLoc, halfY);
}

void PostFx::WideBloomPasses() const {
    if (reduced) {
        // kReducedWideStep eighth-size texels per tap, blurring across while halving quarter to
        // eighth.
        const Vector2 across{kReducedWideStep / static_cast<float>(bloomEighthA.texture.width), 0.0f};
        BeginReplaceMode();
        BlurPass(bloomQuarterB, bloomEighthA, reducedBlurShader, reducedLoc.dir, across);
        // The down blur, with its wider step compiled in.
        Pass(bloomEighthA, bloomEighthB, wideDownShader, [] {});
        // The mix shader was built with the down axis and the tight step, so the tight layer gets
        // its vertical blur here; the result overwrites the bright-pass output in bloomQuarterA.
        Pass(bloomEighthB, bloomQuarterA, bloomMixShader,
             [&] { SetShaderValueTexture(bloomMixShader, reducedLoc.tightTex, bloomQuarterB.texture); });
        EndBlendMode();
        return;
    }
    // The wider 1.3-texel step at quarter size gives the soft outer glow.
    const Vector2 quarterX{1.3f / static_cast<float>(quarterWidth), 0.0f};
    const Vector2 quarterY{0.0f, 1.3f / static_cast<float>(quarterHeight)};
    // The wide layer starts from the finished tight layer, and three across-then-down rounds leave
    // it in blurQuarterB.
    BlurPass(blurHalfB, blurQuarterA, blurShader, dirLoc, quarterX);
    BlurPass(blurQuarterA, blurQuarterB, blurShader, dirLoc, quarterY);
    for (int round = 0; round < 2; ++round) {
        BlurPass(blurQuarterB, blurQuarterA, blurShader, dirLoc, quarterX);
        BlurPass(blurQuarterA, blurQuarterB, blurShader, dirLoc, quarterY);
    }
}

void PostFx::FinalPass(float aberration, float flash, float time, const RenderTexture2D* capture) const {
    const Rectangle box = LetterboxRect();
    // The reduced composite overwrites every pixel it covers, so only bars need the clear.
    if (!reduced || box.x >= 0.5f || box.y >= 0.5f) ClearBackground(BLACK);
    // The same composite draws either into the window box or canvas-sized into a capture texture.
    auto composite = [&](Rectangle dest) {
        if (reduced) {
            ReducedComposite(aberration, flash, dest);
            return;
        }
        const Vector2 resolution{static_cast<float>(width), static_cast<float>(height)};
        BeginShaderMode(compositeShader);
        SetShaderValueTexture(compositeShader, bloomTexLoc, blurHalfB.texture);
        SetShaderValueTexture(compositeShader, bloomTex2Loc, blurQuarterB.texture);
        SetShaderValue(compositeShader, bloomIntensityLoc, &bloomIntensity, SHADER_UNIFORM_FLOAT);
        SetShaderValue(compositeShader, aberrationLoc, &aberration, SHADER_UNIFORM_FLOAT);
        SetShaderValue(compositeShader, flashLoc, &flash, SHADER_UNIFORM_FLOAT);
        SetShaderValue(compositeShader, timeLoc, &time, SHADER_UNIFORM_FLOAT);
        SetShaderValue(compositeShader, resolutionLoc, &resolution, SHADER_UNIFORM_VEC2);
        DrawTexturePro(scene.texture, FlippedSource(scene.texture), dest, {0.0f, 0.0f}, 0.0f, WHITE);
        EndShaderMode();
    };
    if (capture == nullptr) {
        composite(box);
        return;
    }
    // With a capture, the composite runs at canvas resolution into it, and the capture is then
    // scaled into the letterbox.
    BeginTextureMode(*capture);
    composite({0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)});
    EndTextureMode();
    DrawTexturePro(capture->texture, FlippedSource(capture->texture), box, {0.0f, 0.0f}, 0.0f, WHITE);
}

void PostFx::ReducedComposite(float aberration, float flash, Rectangle dest) const {
    // The tiles' forms come from the finished bloom: dark tiles skip its fetch. Without
    // the read-back every tile takes the complete form. So does the chain's first frame (the
    // pixels are the same): its read-back would wait for the scene to be drawn, and the driver
    // would ready the other forms' shaders in the frame a starting player waits for.
    if (!readBloomBack || !composited ||
        !ReadTexturePixels(bloomQuarterA.texture, bloomPixels.data(), bloomPixels.size())) {
        std::fill(tiles.forms.begin(), tiles.forms.end(), static_cast<uint8_t>(kTileBloom | kTileAberration));
    } else {
        ChooseCompositeTileForms(tiles, bloomPixels.data(), quarterWidth, quarterHeight, aberration);
    }
    composited = true;
    const Vector2 resolution{static_cast<float>(width), static_cast<float>(height)};
    const Vector2 texel{1.0f / resolution.x, 1.0f / resolution.y};
    // Canvas pixels to window pixels, e.g. 1920 / 1280 = 1.5 for a canvas shown 1.5 times larger.
    const float sx = dest.width / static_cast<float>(width), sy = dest.height / static_cast<float>(height);
    // Unfiltered reads here; the bright pass filters the same texture.
    SetTextureFilter(scene.texture, TEXTURE_FILTER_POINT);
    BeginReplaceMode();
    for (int form = 0; form < kTileForms; ++form) {
        // Forms no tile uses are skipped without binding their shader.
        if (std::find(tiles.forms.begin(), tiles.forms.end(), form) == tiles.forms.end()) continue;
        const Shader& s = reducedComposite[form];
        const CompositeLocations& loc = compositeLoc[form];
        BeginShaderMode(s);
        SetShaderValueTexture(s, loc.bloomTex, bloomQuarterA.texture);
        SetShaderValue(s, loc.bloomIntensity, &bloomIntensity, SHADER_UNIFORM_FLOAT);
        SetShaderValue(s, loc.aberration, &aberration, SHADER_UNIFORM_FLOAT);
        SetShaderValue(s, loc.flash, &flash, SHADER_UNIFORM_FLOAT);
        SetShaderValue(s, loc.resolution, &resolution, SHADER_UNIFORM_VEC2);
        SetShaderValue(s, loc.texel, &texel, SHADER_UNIFORM_VEC2);
        for (int row = 0; row < tiles.rows; ++row) {
            // Forms are stored row by row, columns entries per row.
            const uint8_t* forms = tiles.forms.data() + static_cast<size_t>(row * tiles.columns);
            for (int column = 0; column < tiles.columns;) {
                if (forms[column] != form) {
                    ++column;
                    continue;
                }
                // One quad per run of tiles of this form: fewer, larger triangles rasterise faster.
                int end = column + 1;
                while (end < tiles.columns && forms[end] == form) ++end;
                const TileRect first = CompositeTileRect(tiles, column, row);
                const TileRect last = CompositeTileRect(tiles, end - 1, row);
                column = end;
                // Neighbouring quads compute their shared edge alike, so no pixel falls between them.
                const float x0 = dest.x + static_cast<float>(first.x0) * sx;
                const float x1 = dest.x + static_cast<float>(last.x1) * sx;
                const float y0 = dest.y + static_cast<float>(first.y0) * sy;
                const float y1 = dest.y + static_cast<float>(first.y1) * sy;
                // The source rectangle flips vertically because render textures are upside down:
                // on a 720-high canvas a tile with y0 0 and y1 90 reads from y 630 with height
                // -90.
                const Rectangle source{static_cast<float>(first.x0), static_cast<float>(height - first.y1),
                                       static_cast<float>(last.x1 - first.x0), -static_cast<float>(first.y1 - first.y0)};
                DrawTexturePro(scene.texture, source, {x0, y0, x1 - x0, y1 - y0}, {0.0f, 0.0f}, 0.0f, WHITE);
            }
        }
        EndShaderMode();
    }
    EndBlendMode();
    // Restored because the next frame's bright pass reads scene filtered.
    SetTextureFilter(scene.texture, TEXTURE_FILTER_BILINEAR);
}

namespace {

float LetterboxScale(int screenWidth, int screenHeight, int width, int height) {
    // The smaller ratio keeps the whole canvas visible: a 1920x1200 window for a 1280x720 canvas
    // gives min(1.5, 1.667) = 1.5, so 1920x1080 at y 60.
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

// Uses the window's current size, so each call follows resizes.
Rectangle PostFx::LetterboxRect() const { return LetterboxRect(GetScreenWidth(), GetScreenHeight()); }

Vector2 PostFx::ScreenToCanvas(Vector2 point, int screenWidth, int screenHeight) const {
    const Rectangle box = LetterboxRect(screenWidth, screenHeight);
    const float scale = LetterboxScale(screenWidth, screenHeight, width, height);
    // The letterbox mapping inverted: in the example above (960, 600) maps to (960 / 1.5, 540 /
    // 1.5) = (640, 360); points in the bars land outside the canvas range.
    return {(point.x - box.x) / scale, (point.y - box.y) / scale};
}

// Like LetterboxRect(), reads the current window size on every call.
Vector2 PostFx::ScreenToCanvas(Vector2 point) const {
    return ScreenToCanvas(point, GetScreenWidth(), GetScreenHeight());
}
