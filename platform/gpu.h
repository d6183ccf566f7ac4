// What the game asks of the OpenGL driver beyond raylib's calls: which renderer
// draws (to pick the effects quality), and a wait for the GPU (for benchmarks).
#pragma once

// GL_RENDERER of the current context, e.g. "llvmpipe (LLVM 15.0.6, 256 bits)";
// "" before the window exists.
const char* GetGpuRendererName();

// Draws what is batched and waits until the GPU has finished all of it (glFinish).
void FinishGpuWork();
