// Renderer state shared by renderer.cpp, textures.cpp and images.cpp.
#pragma once

#include "platform/platform_internal.h"

namespace platform {

constexpr int kExtraTextureUnits = 4;
constexpr int kMaxShaders = 32;
// A blend mode beside raylib's: blending off (BeginReplaceMode).
constexpr int kBlendReplace = 100;

// What the flush needs to know about a linked program.
struct ShaderInfo {
    unsigned int id = 0;  // 0: free slot
    int mvpLoc = -1, colDiffuseLoc = -1, texture0Loc = -1;
    int extraLocs[kExtraTextureUnits] = {-1, -1, -1, -1};
    unsigned int extraTextures[kExtraTextureUnits] = {};  // bound to units 1.. at each flush
};

// The state the batched vertices will be drawn with, and the state asked for by the
// last Begin/End call. They differ only until the next shape resolves them: a change
// that is undone before anything is drawn costs no flush.
struct DrawState {
    ShaderInfo* shader = nullptr;
    int blendMode = 0;
    float view[16] = {};  // camera matrix
};

struct RendererState {
    unsigned int vao = 0, vbo = 0, ibo = 0;  // vao is 0 until the renderer exists
    // Sizes of the vbo's and ibo's stores, in vertices and indices: they grow to the batch's
    // capacity as flushes need it, since the driver clears a new store.
    int gpuVertexCapacity = 0, gpuIndexCapacity = 0;
    ShaderInfo shaders[kMaxShaders];
    ShaderInfo* defaultShader = nullptr;
    ShaderInfo flatShader;  // the default shader without the texture fetch, for untextured shapes
    int* defaultLocs = nullptr;
    DrawState batchState, requested;
    unsigned int boundProgram = 0;
    int appliedBlendMode = -1;  // what GL currently has
    bool inTextureMode = false;
    int targetHeight = 0;  // of the bound framebuffer, for scissor rows
    float projection[16] = {};
};

extern RendererState renderer;

// Makes the requested state the batch's, flushing first if vertices wait under another.
void ResolveDrawState();

// Drops every reference the renderer holds to a texture about to be deleted.
void ForgetTexture(unsigned int id);

}  // namespace platform
