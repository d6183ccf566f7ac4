// What the game asks of the OpenGL driver beyond raylib's calls: which renderer
// draws (to pick the effects quality), and a wait for the GPU (for benchmarks).
#pragma once

#include <cstddef>

#include "platform/raylib.h"

// GL_RENDERER of the current context, e.g. "llvmpipe (LLVM 15.0.6, 256 bits)";
// "" before the window exists.
const char* GetGpuRendererName();

// Until EndBlendMode, draws overwrite the target without blending. A software
// renderer then skips reading the target back, which makes opaque full-screen
// passes noticeably cheaper.
void BeginReplaceMode();

// A render texture without a depth buffer: 2D drawing never tests depth, and a
// software renderer then has one buffer less to clear per frame.
RenderTexture2D LoadColorRenderTexture(int width, int height);

// Draws what is batched and waits until the GPU has finished all of it (glFinish).
void FinishGpuWork();

// Copies a texture's RGBA8 pixels, as stored, into rgba (4 x width x height bytes) without
// allocating; waits for the drawing into it. False, rgba untouched, when it does not fit.
bool ReadTexturePixels(Texture2D texture, unsigned char* rgba, size_t capacity);
