// The post-processing chain: the frame is drawn into a canvas-sized scene
// texture, then a bright pass, half- and quarter-resolution Gaussian blurs and a
// composite (bloom, chromatic aberration, scanlines, vignette, flash) put it
// letterboxed into the window.
//
// A reduced chain gives the same composition at about a quarter of the cost where
// the GPU is slow or the driver draws on the CPU: the bloom is built at quarter and
// eighth resolution and the composite reads one bloom texture, tile by tile in the
// cheapest form that gives the same pixels (composite_tiles.h). Each chain is created
// the first time it is needed.
#pragma once

#include <vector>

#include "platform/raylib.h"
#include "render/canvas.h"
#include "render/composite_tiles.h"

struct PostFx {
    float bloomIntensity = 1.0f;  // multiplies both bloom layers
    float threshold = 0.55f;      // centre of the bright-pass ramp
    int width = kCanvasWidth, height = kCanvasHeight;
    int halfWidth = kCanvasWidth / 2, halfHeight = kCanvasHeight / 2;
    int quarterWidth = kCanvasWidth / 4, quarterHeight = kCanvasHeight / 4;
    RenderTexture2D scene{};
    RenderTexture2D brightHalf{};
    RenderTexture2D blurHalfA{}, blurHalfB{};        // blurHalfB ends as the tight bloom layer
    RenderTexture2D blurQuarterA{}, blurQuarterB{};  // blurQuarterB ends as the wide bloom layer
    Shader thresholdShader{}, blurShader{}, compositeShader{};
    int thresholdLoc = -1;
    int dirLoc = -1;
    int bloomTexLoc = -1, bloomTex2Loc = -1, bloomIntensityLoc = -1, aberrationLoc = -1, flashLoc = -1, timeLoc = -1,
        resolutionLoc = -1;

    // The reduced chain (see above); loaded only when first used.
    bool reduced = false;  // which chain Composite runs
    RenderTexture2D bloomQuarterA{}, bloomQuarterB{};  // bloomQuarterA ends as both bloom layers mixed
    RenderTexture2D bloomEighthA{}, bloomEighthB{};    // bloomEighthB ends as the wide layer
    Shader reducedThresholdShader{}, reducedBlurShader{}, tightAcrossShader{}, wideDownShader{}, bloomMixShader{};
    Shader reducedComposite[kTileForms]{};  // indexed by the tile form bits
    struct ReducedLocations {
        int threshold = -1, texel = -1, dir = -1, tightTex = -1;
    } reducedLoc;
    struct CompositeLocations {
        int bloomTex = -1, bloomIntensity = -1, aberration = -1, flash = -1, resolution = -1, texel = -1;
    } compositeLoc[kTileForms];
    // Per-frame scratch of the reduced composite, sized at load: the bloom read back and
    // the form of every tile.
    bool readBloomBack = false;  // only where the renderer draws on the CPU: elsewhere a read-back stalls it
    mutable bool composited = false;  // the reduced composite has drawn a frame
    mutable std::vector<unsigned char> bloomPixels;
    mutable CompositeTiles tiles;

    // Once, after the window exists: the scene texture and the chain Composite will run
    // (the full chain: six render textures and three shaders).
    void Load(int canvasWidth, int canvasHeight, bool useReduced = false);
    // The two halves of Load: the render textures, then the chain's shaders.
    void LoadTargets(int canvasWidth, int canvasHeight, bool useReduced);
    void LoadShaders();
    // Switches chains, loading the other one the first time.
    void SetReduced(bool useReduced);
    // Shaders first, then the render textures, of both chains.
    void Unload();
    void BeginScene() const;
    void EndScene() const;
    // Runs every pass and draws the result letterboxed into the window; with a capture
    // texture the composite goes there first and is then copied to the window.
    void Composite(float aberration, float flash, float time, const RenderTexture2D* capture) const;
    // The passes of Composite one by one, for the per-pass benchmark.
    void BrightPass() const;
    void TightBloomPasses() const;  // full: the half-size blur; reduced: the quarter-size blur across
    void WideBloomPasses() const;   // full: the quarter-size blur; reduced: the eighth-size blurs and the mix
    void FinalPass(float aberration, float flash, float time, const RenderTexture2D* capture) const;
    // The window rectangle the canvas occupies, for the current window size.
    Rectangle LetterboxRect() const;
    Rectangle LetterboxRect(int screenWidth, int screenHeight) const;
    // A window position in canvas coordinates.
    Vector2 ScreenToCanvas(Vector2 point) const;
    Vector2 ScreenToCanvas(Vector2 point, int screenWidth, int screenHeight) const;

private:
    void LoadChainTargets();
    // The reduced chain's composite of the scene into dest, tile by tile.
    void ReducedComposite(float aberration, float flash, Rectangle dest) const;
};
