// The post-processing chain: the frame is drawn into a fixed 1280 x 720 scene
// texture, then a bright pass, half- and quarter-resolution Gaussian blurs and a
// composite (bloom, chromatic aberration, scanlines, vignette, flash) put it
// letterboxed into the window.
#pragma once

#include "platform/raylib.h"

struct PostFx {
    float bloomIntensity = 1.0f;  // multiplies both bloom layers
    float threshold = 0.55f;      // centre of the bright-pass ramp
    int width = 1280, height = 720;
    int halfWidth = 640, halfHeight = 360;
    int quarterWidth = 320, quarterHeight = 180;
    RenderTexture2D scene{};
    RenderTexture2D brightHalf{};
    RenderTexture2D blurHalfA{}, blurHalfB{};        // blurHalfB ends as the tight bloom layer
    RenderTexture2D blurQuarterA{}, blurQuarterB{};  // blurQuarterB ends as the wide bloom layer
    Shader thresholdShader{}, blurShader{}, compositeShader{};
    int thresholdLoc = -1;
    int dirLoc = -1;
    int bloomTexLoc = -1, bloomTex2Loc = -1, bloomIntensityLoc = -1, aberrationLoc = -1, flashLoc = -1, timeLoc = -1,
        resolutionLoc = -1;

    // Once, after the window exists: six render textures and three shaders.
    void Load(int canvasWidth, int canvasHeight);
    // Shaders first, then the render textures.
    void Unload();
    void BeginScene() const;
    void EndScene() const;
    // Runs every pass and draws the result letterboxed into the window; with a capture
    // texture the composite goes there first and is then copied to the window.
    void Composite(float aberration, float flash, float time, const RenderTexture2D* capture) const;
    // The window rectangle the canvas occupies, for the current window size.
    Rectangle LetterboxRect() const;
    Rectangle LetterboxRect(int screenWidth, int screenHeight) const;
    // A window position in canvas coordinates.
    Vector2 ScreenToCanvas(Vector2 point) const;
    Vector2 ScreenToCanvas(Vector2 point, int screenWidth, int screenHeight) const;
};
