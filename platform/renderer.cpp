// Batched immediate-mode renderer on OpenGL 3.3 core.
//
// Every shape appends indexed triangles to one CPU-side vertex array (batch.h).
// The batch is drawn with a single glDrawElements when something that changes how
// it must be drawn changes: texture, shader, blend mode, render target, camera,
// scissor, a uniform of the active shader, or at EndDrawing.
//
// Index: state, matrices, flush, init/shutdown, drawing modes, shaders, stats.
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/batch.h"
#include "platform/gpu.h"
#include "platform/raylib.h"
#include "platform/render_stats.h"
#include "platform/renderer_internal.h"
#include "platform/shapes_internal.h"

namespace platform {

// The single CPU-side batch that shapes append to. FlushBatch empties it, InitRenderer allocates
// its arrays, and ShutdownRenderer frees them.
Batch batch;
// Renderer-wide GL state. requested holds what the caller last asked for, and batchState holds
// what the queued vertices were built under. ResolveDrawState flushes whenever the two differ.
RendererState renderer;

namespace {

// 256 Ki vertices (5 MiB): a full frame of the game fits in one or two flushes.
constexpr int kVertexCapacity = 1 << 18;
// Three indices per vertex. GrowGpuBuffers keeps the GPU index store at the same 3:1 ratio, so a
// full CPU batch always fits once the GPU stores reach capacity.
constexpr int kIndexCapacity = kVertexCapacity * 3;
// The GL buffers start this large (the first launch's notice page, about 35000 vertices,
// fits): a software driver clears every byte of a new store, and clearing the full 8 MiB
// before the first frame costs more than the few re-allocations on the way up.
constexpr int kInitialGpuVertices = 1 << 16;

// Attribute slots fixed before linking, so every program reads the one vertex layout.
constexpr GLuint kAttribPosition = 0;
// Each program binds these names to these slots in LinkProgram, and InitRenderer points the same
// slots at Vertex fields. Only these three slots are enabled.
constexpr GLuint kAttribTexCoord = 1;
constexpr GLuint kAttribColor = 3;

// vertexPosition is declared vec3, but the vertex array feeds two floats, so GL supplies z = 0.
// OrthoTopLeft maps that z into the clip range.
const char* const kDefaultVertexShader = R"(#version 330
in vec3 vertexPosition;
in vec2 vertexTexCoord;
in vec4 vertexColor;
out vec2 fragTexCoord;
out vec4 fragColor;
uniform mat4 mvp;
void main() {
    fragTexCoord = vertexTexCoord;
    fragColor = vertexColor;
    gl_Position = mvp * vec4(vertexPosition, 1.0);
}
)";

// The result is texel × colDiffuse × vertex colour. FlushBatch sets colDiffuse to white and
// texture0 to unit 0 before every draw.
const char* const kDefaultFragmentShader = R"(#version 330
in vec2 fragTexCoord;
in vec4 fragColor;
out vec4 finalColor;
uniform sampler2D texture0;
uniform vec4 colDiffuse;
void main() {
    finalColor = texture(texture0, fragTexCoord) * colDiffuse * fragColor;
}
)";

// Shapes sample the 1x1 white texture, so the default shader's result is fragColor;
// skipping the fetch makes software rasterisers noticeably faster.
const char* const kFlatFragmentShader = R"(#version 330
in vec4 fragColor;
out vec4 finalColor;
uniform vec4 colDiffuse;
void main() {
    finalColor = colDiffuse * fragColor;
}
)";

// Totals since the last ResetRenderStats. FlushBatch adds to them before it checks the counting
// sink, so dropped batches are counted too.
RenderStats stats;
// When true, FlushBatch counts and discards the batch instead of uploading and drawing it.
bool countingSink = false;

// ---- Matrices (column-major, as GL takes them) -------------------------------------

void Identity(float* m) {
    std::memset(m, 0, 16 * sizeof(float));
    m[0] = m[5] = m[10] = m[15] = 1;
}

// Orthographic projection with the origin at the top left and y pointing down.
void OrthoTopLeft(float* m, float width, float height) {
    Identity(m);
    // With width 800, x = 0 maps to -1 and x = 800 maps to 2·800/800 − 1 = 1. Likewise y = 0 maps
    // to +1 and y = height maps to −1, which puts the origin at the top left with y pointing down.
    m[0] = 2.0f / width;
    m[5] = -2.0f / height;
    // Together with m[14] = −1, a vertex z of 0 lands at clip z = −1, inside the visible range.
    // Depth testing is disabled in InitRenderer anyway.
    m[10] = -2.0f;
    m[12] = -1.0f;
    m[13] = 1.0f;
    m[14] = -1.0f;
}

// Computes out = a × b for column-major 4×4 matrices, where element (row, col) sits at col·4+row.
// out must not alias a or b, because it is written while they are still being read. FlushBatch
// passes projection then view, so the view is applied to a vertex first.
void Multiply(const float* a, const float* b, float* out) {
    for (int col = 0; col < 4; col++)
        for (int row = 0; row < 4; row++) {
            float sum = 0;
            for (int k = 0; k < 4; k++) sum += a[k * 4 + row] * b[col * 4 + k];
            out[col * 4 + row] = sum;
        }
}

// ---- GL helpers ------------------------------------------------------------------

void ApplyBlendMode(int mode) {
    // kBlendReplace is tested before the switch. It turns blending off entirely, so a drawn pixel
    // overwrites the destination, alpha included.
    if (mode == kBlendReplace) {
        glDisable(GL_BLEND);
        return;
    }
    glEnable(GL_BLEND);
    switch (mode) {
        case BLEND_ADDITIVE:
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
            glBlendEquation(GL_FUNC_ADD);
            break;
        case BLEND_MULTIPLIED:
            glBlendFunc(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA);
            glBlendEquation(GL_FUNC_ADD);
            break;
        case BLEND_ADD_COLORS:
            glBlendFunc(GL_ONE, GL_ONE);
            glBlendEquation(GL_FUNC_ADD);
            break;
        case BLEND_SUBTRACT_COLORS:
            glBlendFunc(GL_ONE, GL_ONE);
            glBlendEquation(GL_FUNC_SUBTRACT);
            break;
        case BLEND_ALPHA_PREMULTIPLY:
            glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            glBlendEquation(GL_FUNC_ADD);
            break;
        default:  // BLEND_ALPHA, and the custom modes, which have no factors to set here
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glBlendEquation(GL_FUNC_ADD);
            break;
    }
}

// renderer.boundProgram mirrors GL's current program so repeated binds are skipped. Any code that
// deletes a program must reset it, as UnloadShader does; otherwise a reused id would be wrongly
// treated as already bound.
void UseProgram(unsigned int id) {
    if (renderer.boundProgram != id) {
        glUseProgram(id);
        renderer.boundProgram = id;
    }
}

// Returns the shader id, or 0 after logging the driver's message (cut to 1023 characters). The
// label says "fragment" for every stage that is not the vertex stage.
GLuint CompileStage(GLenum stage, const char* source) {
    GLuint id = glCreateShader(stage);
    glShaderSource(id, 1, &source, nullptr);
    glCompileShader(id);
    GLint ok = 0;
    glGetShaderiv(id, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(id, sizeof log, nullptr, log);
        TraceLog(LOG_WARNING, "SHADER: [ID %u] failed to compile %s shader: %s", id,
                 stage == GL_VERTEX_SHADER ? "vertex" : "fragment", log);
        glDeleteShader(id);
        return 0;
    }
    return id;
}

// Returns a linked program or 0. On every failure path, the stage objects it created are deleted
// before returning.
GLuint LinkProgram(const char* vsCode, const char* fsCode) {
    GLuint vs = CompileStage(GL_VERTEX_SHADER, vsCode);
    GLuint fs = CompileStage(GL_FRAGMENT_SHADER, fsCode);
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    // Attribute slots only take effect at the next link, so they must be bound before
    // glLinkProgram for every program to share the one vertex layout.
    glBindAttribLocation(program, kAttribPosition, "vertexPosition");
    glBindAttribLocation(program, kAttribTexCoord, "vertexTexCoord");
    glBindAttribLocation(program, kAttribColor, "vertexColor");
    glLinkProgram(program);
    // The linked program keeps its executable, so the stage objects can be detached and deleted
    // even before the link status is checked.
    glDetachShader(program, vs);
    glDetachShader(program, fs);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        TraceLog(LOG_WARNING, "SHADER: [ID %u] failed to link program: %s", program, log);
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

// Linear search of the fixed shader table. Returns null when no slot holds this id.
ShaderInfo* FindShaderInfo(unsigned int id) {
    for (ShaderInfo& info : renderer.shaders)
        if (info.id == id) return &info;
    return nullptr;
}

// Claims the first slot whose id is 0. Resetting the slot drops any extraTextures or extraLocs
// left by a shader unloaded from it. Uniforms the program lacks get location −1. Returns null when
// every slot is taken, which LoadShaderFromMemory reports as too many shaders.
ShaderInfo* RegisterShader(unsigned int id) {
    for (ShaderInfo& info : renderer.shaders) {
        if (info.id == 0) {
            info = ShaderInfo{};
            info.id = id;
            info.mvpLoc = glGetUniformLocation(id, "mvp");
            info.colDiffuseLoc = glGetUniformLocation(id, "colDiffuse");
            info.texture0Loc = glGetUniformLocation(id, "texture0");
            return &info;
        }
    }
    return nullptr;
}

// raylib keeps 32 standard locations per shader; the ones this layer knows are filled.
int* MakeLocations(const ShaderInfo& info) {
    // The caller owns this array. UnloadShader frees a custom shader's copy, and ShutdownRenderer
    // frees defaultLocs. Slots this layer does not fill stay −1.
    int* locs = static_cast<int*>(std::malloc(32 * sizeof(int)));
    for (int i = 0; i < 32; i++) locs[i] = -1;
    locs[0] = glGetAttribLocation(info.id, "vertexPosition");
    locs[1] = glGetAttribLocation(info.id, "vertexTexCoord");
    locs[5] = glGetAttribLocation(info.id, "vertexColor");
    locs[6] = info.mvpLoc;
    locs[12] = info.colDiffuseLoc;
    locs[15] = info.texture0Loc;
    return locs;
}

// Only records the view. The flush is deferred until the next ResolveDrawState compares requested
// against batchState, so repeated identical requests cost nothing.
void RequestView(const float* view) {
    std::memcpy(renderer.requested.view, view, sizeof renderer.requested.view);
    batch.stateChanged = true;
}

// Called with an empty batch: the new target starts without a camera, as with raylib.
void BindFramebuffer(unsigned int fbo, int width, int height) {
    // targetHeight is kept for BeginScissorMode, which flips scissor rows against it.
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, width, height);
    renderer.targetHeight = height;
    OrthoTopLeft(renderer.projection, (float)width, (float)height);
    float identity[16];
    Identity(identity);
    RequestView(identity);
}

// The texture is not part of this comparison; it lives in batch.texture and is handled separately.
// The view is compared byte by byte, so −0.0 and 0.0 count as a change and cause one extra flush.
bool SameState(const DrawState& a, const DrawState& b) {
    return a.shader == b.shader && a.blendMode == b.blendMode && std::memcmp(a.view, b.view, sizeof a.view) == 0;
}

}  // namespace

// ---- Flush -------------------------------------------------------------------------

void ResolveDrawState() {
    // The order matters: queued vertices are flushed under the old batchState before the new state
    // is adopted. Copying first would draw them with the new shader, blend mode or view.
    batch.stateChanged = false;
    if (SameState(renderer.batchState, renderer.requested)) return;
    FlushBatch();
    renderer.batchState = renderer.requested;
}

namespace {

// Gives the vbo and the ibo stores (bound) for at least this many vertices and indices,
// doubling, up to the batch's capacity.
void GrowGpuBuffers(int vertices, int indices) {
    // Example: with capacity 65536, a batch of 70000 vertices and 250000 indices doubles to
    // 131072, whose 393216 indices suffice. The result is capped at kVertexCapacity (262144).
    int vertexCapacity = std::max(renderer.gpuVertexCapacity, kInitialGpuVertices);
    while (vertexCapacity < vertices || vertexCapacity * 3 < indices) vertexCapacity *= 2;
    vertexCapacity = std::min(vertexCapacity, kVertexCapacity);
    renderer.gpuVertexCapacity = vertexCapacity;
    renderer.gpuIndexCapacity = vertexCapacity * 3;
    // glBufferData replaces the whole store, discarding old contents. This is fine because
    // FlushBatch uploads right after. The ibo is the element buffer recorded in the vertex array
    // bound in InitRenderer.
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)renderer.gpuVertexCapacity * sizeof(Vertex), nullptr, GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)renderer.gpuIndexCapacity * sizeof(uint32_t), nullptr,
                 GL_STREAM_DRAW);
}

}  // namespace

// Does nothing on an empty batch, so state changes with nothing queued cost no draw call.
void FlushBatch() {
    if (batch.vertexCount == 0) return;
    stats.drawCalls++;
    stats.vertices += batch.vertexCount;
    stats.indices += batch.indexCount;
    if (!countingSink) {
        glBindBuffer(GL_ARRAY_BUFFER, renderer.vbo);
        // Grows the GPU stores only when this batch exceeds them, so most flushes just overwrite
        // the start of the existing stores.
        if (batch.vertexCount > renderer.gpuVertexCapacity || batch.indexCount > renderer.gpuIndexCapacity)
            GrowGpuBuffers(batch.vertexCount, batch.indexCount);
        glBufferSubData(GL_ARRAY_BUFFER, 0, (GLsizeiptr)batch.vertexCount * sizeof(Vertex), batch.vertices);
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, (GLsizeiptr)batch.indexCount * sizeof(uint32_t), batch.indices);

        const DrawState& state = renderer.batchState;
        if (state.blendMode != renderer.appliedBlendMode) {
            ApplyBlendMode(state.blendMode);
            renderer.appliedBlendMode = state.blendMode;
        }
        ShaderInfo* shader = state.shader;
        // Only the default shader drawing with the white texture is swapped for the flat program.
        // Custom shaders and textured batches always use their own program.
        if (shader == renderer.defaultShader && batch.texture == batch.whiteTexture) shader = &renderer.flatShader;
        UseProgram(shader->id);
        float mvp[16];
        Multiply(renderer.projection, state.view, mvp);
        glUniformMatrix4fv(shader->mvpLoc, 1, GL_FALSE, mvp);
        // colDiffuse is reset to white at each draw, so a value a caller sets at that location
        // does not survive to the draw.
        glUniform4f(shader->colDiffuseLoc, 1, 1, 1, 1);
        glUniform1i(shader->texture0Loc, 0);
        // Extra textures go to units 1..kExtraTextureUnits, matching the 1 + unit that
        // SetShaderValueTexture writes to the sampler. Unit 0 is selected last, so batch.texture
        // lands there.
        for (int i = 0; i < kExtraTextureUnits; i++) {
            if (shader->extraTextures[i] == 0) continue;
            glActiveTexture(GL_TEXTURE1 + i);
            glBindTexture(GL_TEXTURE_2D, shader->extraTextures[i]);
        }
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, batch.texture);
        glDrawElements(GL_TRIANGLES, batch.indexCount, GL_UNSIGNED_INT, nullptr);
    }
    // Only the counters are reset. The array contents remain and are overwritten by the next
    // shapes.
    batch.vertexCount = 0;
    batch.indexCount = 0;
}

// ---- Init and shutdown ---------------------------------------------------------------

bool InitRenderer() {
    // Returns false if either built-in program fails to link. This happens before any buffer or
    // vertex array is created.
    renderer = RendererState{};
    InitShapeTables();
    GLuint program = LinkProgram(kDefaultVertexShader, kDefaultFragmentShader);
    if (!program) return false;
    // defaultShader points into the shader table. flatShader is stored outside it, so
    // FindShaderInfo never returns it and no caller-visible Shader carries its id.
    renderer.defaultShader = RegisterShader(program);
    renderer.defaultLocs = MakeLocations(*renderer.defaultShader);
    GLuint flat = LinkProgram(kDefaultVertexShader, kFlatFragmentShader);
    if (!flat) return false;
    renderer.flatShader.id = flat;
    renderer.flatShader.mvpLoc = glGetUniformLocation(flat, "mvp");
    renderer.flatShader.colDiffuseLoc = glGetUniformLocation(flat, "colDiffuse");
    // batchState and requested start identical, so the first ResolveDrawState does not flush.
    renderer.batchState.shader = renderer.requested.shader = renderer.defaultShader;
    Identity(renderer.batchState.view);
    Identity(renderer.requested.view);

    glGenVertexArrays(1, &renderer.vao);
    glBindVertexArray(renderer.vao);
    glGenBuffers(1, &renderer.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, renderer.vbo);
    glGenBuffers(1, &renderer.ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, renderer.ibo);
    // Both buffers must be bound before this call, because it sizes the array buffer and the
    // element buffer together.
    GrowGpuBuffers(kInitialGpuVertices, kInitialGpuVertices * 3);
    glEnableVertexAttribArray(kAttribPosition);
    glVertexAttribPointer(kAttribPosition, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), (void*)offsetof(Vertex, x));
    glEnableVertexAttribArray(kAttribTexCoord);
    glVertexAttribPointer(kAttribTexCoord, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), (void*)offsetof(Vertex, u));
    glEnableVertexAttribArray(kAttribColor);
    // The colour is four unsigned bytes normalized to 0..1, so 255 reaches the shader as 1.0.
    glVertexAttribPointer(kAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), (void*)offsetof(Vertex, color));

    // A 1×1 white texel. Shapes sample it, and FlushBatch keys the flat-shader substitution to it.
    const unsigned char white[4] = {255, 255, 255, 255};
    glGenTextures(1, &batch.whiteTexture);
    glBindTexture(GL_TEXTURE_2D, batch.whiteTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    batch.texture = batch.whiteTexture;

    // The CPU arrays always hold the full capacity. Only the GPU stores start smaller and grow.
    batch.vertices = static_cast<Vertex*>(std::malloc((size_t)kVertexCapacity * sizeof(Vertex)));
    batch.indices = static_cast<uint32_t*>(std::malloc((size_t)kIndexCapacity * sizeof(uint32_t)));
    batch.vertexCapacity = kVertexCapacity;
    batch.indexCapacity = kIndexCapacity;
    batch.vertexCount = batch.indexCount = 0;

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    // Blending is applied directly here, with appliedBlendMode kept in step, so FlushBatch skips
    // the GL call until the mode actually changes.
    renderer.batchState.blendMode = renderer.requested.blendMode = BLEND_ALPHA;
    ApplyBlendMode(BLEND_ALPHA);
    renderer.appliedBlendMode = BLEND_ALPHA;
    // Binds the default framebuffer and sets the screen projection before the first frame.
    BeginFrameRendering();
    return true;
}

// Resetting both structs afterwards returns the renderer to its pre-init state, so a later
// InitRenderer starts clean.
void ShutdownRenderer() {
    std::free(batch.vertices);
    std::free(batch.indices);
    std::free(renderer.defaultLocs);
    if (renderer.vbo) glDeleteBuffers(1, &renderer.vbo);
    if (renderer.ibo) glDeleteBuffers(1, &renderer.ibo);
    if (renderer.vao) glDeleteVertexArrays(1, &renderer.vao);
    if (batch.whiteTexture) glDeleteTextures(1, &batch.whiteTexture);
    for (ShaderInfo& info : renderer.shaders)
        if (info.id) glDeleteProgram(info.id);
    if (renderer.flatShader.id) glDeleteProgram(renderer.flatShader.id);
    batch = Batch{};
    renderer = RendererState{};
}

// The viewport uses the render size, but the projection is replaced with one based on the screen
// size. Drawing coordinates are therefore screen units: with an 800×600 screen and a 1600×1200
// render size, x = 800 still reaches the right edge. targetHeight stays the render height.
void BeginFrameRendering() {
    FlushBatch();
    BindFramebuffer(0, core.renderWidth, core.renderHeight);
    OrthoTopLeft(renderer.projection, (float)core.screenWidth, (float)core.screenHeight);
    renderer.inTextureMode = false;
}

// Only acts while drawing to the screen and after initialization. Inside texture mode the target's
// size and projection are left alone until EndTextureMode.
void WindowResized() {
    if (!renderer.inTextureMode && renderer.vao) {
        FlushBatch();
        BeginFrameRendering();
    }
}

// If the batch uses this texture, queued vertices are drawn with it before batch.texture falls
// back to white; otherwise they would be drawn white. Clearing it from every shader's extra units
// stops FlushBatch from binding it.
void ForgetTexture(unsigned int id) {
    if (batch.texture == id) {
        FlushBatch();
        batch.texture = batch.whiteTexture;
    }
    for (ShaderInfo& info : renderer.shaders)
        for (unsigned int& t : info.extraTextures)
            if (t == id) t = 0;
}

}  // namespace platform

using namespace platform;

// ---- Drawing modes ------------------------------------------------------------------

void ClearBackground(Color color) {
    if (!renderer.vao) return;
    // Shapes queued before the clear are drawn first, then cleared, preserving call order. glClear
    // honours an active scissor rectangle.
    FlushBatch();
    glClearColor(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void BeginMode2D(Camera2D camera) {
    // Example: rotation 0, zoom 2, target (100,50), offset (400,300) gives m[12] = −200+400 = 200
    // and m[13] = −100+300 = 200. The world point (100,50) then maps to (2·100+200, 2·50+200) =
    // (400,300), so the target lands on the offset.
    float c = std::cos(camera.rotation * DEG2RAD) * camera.zoom;
    float s = std::sin(camera.rotation * DEG2RAD) * camera.zoom;
    float m[16];
    Identity(m);
    // screen = rotate(zoom * (world - target)) + offset
    m[0] = c;
    m[1] = s;
    m[4] = -s;
    m[5] = c;
    m[12] = -c * camera.target.x + s * camera.target.y + camera.offset.x;
    m[13] = -s * camera.target.x - c * camera.target.y + camera.offset.y;
    RequestView(m);
}

// Drawing returns to the plain target projection, just as after BindFramebuffer.
void EndMode2D() {
    float identity[16];
    Identity(identity);
    RequestView(identity);
}

// Only records the mode. The flush and the GL change wait for ResolveDrawState and FlushBatch.
// Modes do not nest: EndBlendMode always returns to BLEND_ALPHA.
void BeginBlendMode(int mode) {
    renderer.requested.blendMode = mode;
    batch.stateChanged = true;
}

void EndBlendMode() { BeginBlendMode(BLEND_ALPHA); }

void BeginTextureMode(RenderTexture2D target) {
    if (!renderer.vao) return;
    // Queued vertices belong to the previous target, so they are flushed before the framebuffer
    // changes. Modes do not nest; EndTextureMode always returns to the screen.
    FlushBatch();
    BindFramebuffer(target.id, target.texture.width, target.texture.height);
    renderer.inTextureMode = true;
}

void EndTextureMode() {
    if (!renderer.vao) return;
    FlushBatch();
    BeginFrameRendering();
}

void BeginShaderMode(Shader shader) {
    ShaderInfo* info = FindShaderInfo(shader.id);
    // An id not found in the table falls back to the default shader instead of failing.
    renderer.requested.shader = info ? info : renderer.defaultShader;
    batch.stateChanged = true;
}

void EndShaderMode() {
    renderer.requested.shader = renderer.defaultShader;
    batch.stateChanged = true;
}

// Scissor rectangles are given from the top left; GL counts rows from the bottom.
void BeginScissorMode(int x, int y, int width, int height) {
    if (!renderer.vao) return;
    FlushBatch();
    glEnable(GL_SCISSOR_TEST);
    // Example: with targetHeight 600, a rectangle at y = 100 with height 50 becomes GL row 600 −
    // 150 = 450.
    glScissor(x, renderer.targetHeight - (y + height), width, height);
}

void EndScissorMode() {
    if (!renderer.vao) return;
    FlushBatch();
    glDisable(GL_SCISSOR_TEST);
}

// ---- Shaders ----------------------------------------------------------------------------

Shader LoadShaderFromMemory(const char* vsCode, const char* fsCode) {
    Shader shader;
    if (!renderer.vao) return shader;
    // A null source for either stage uses the built-in default for that stage.
    GLuint program = LinkProgram(vsCode ? vsCode : kDefaultVertexShader, fsCode ? fsCode : kDefaultFragmentShader);
    ShaderInfo* info = program ? RegisterShader(program) : nullptr;
    // The fallback returns the default id and the shared defaultLocs. UnloadShader returns early
    // for the default id, so those shared locations are never freed there.
    if (!info) {
        if (program) {
            TraceLog(LOG_WARNING, "SHADER: too many shaders loaded");
            glDeleteProgram(program);
        }
        TraceLog(LOG_WARNING, "SHADER: failed to load custom shader code, using default shader");
        shader.id = renderer.defaultShader->id;
        shader.locs = renderer.defaultLocs;
        return shader;
    }
    shader.id = program;
    // Each custom shader gets its own location array, which UnloadShader frees.
    shader.locs = MakeLocations(*info);
    TraceLog(LOG_INFO, "SHADER: [ID %u] program shader loaded successfully", program);
    return shader;
}

bool IsShaderValid(Shader shader) { return shader.id > 0 && shader.locs != nullptr; }

void UnloadShader(Shader shader) {
    // The default shader and id 0 are never unloaded.
    if (!renderer.vao || shader.id == 0 || shader.id == renderer.defaultShader->id) return;
    ShaderInfo* info = FindShaderInfo(shader.id);
    if (!info) return;
    // Vertices queued under this shader are drawn with it before its program is deleted.
    if (renderer.batchState.shader == info) {
        FlushBatch();
        renderer.batchState.shader = renderer.defaultShader;
    }
    if (renderer.requested.shader == info) renderer.requested.shader = renderer.defaultShader;
    // GL may hand this id to a later program, so the cached binding is cleared to force a real
    // glUseProgram.
    if (renderer.boundProgram == shader.id) renderer.boundProgram = 0;
    glDeleteProgram(shader.id);
    *info = ShaderInfo{};
    std::free(shader.locs);
}

// A plain GL lookup. A missing uniform yields −1, which the setters reject.
int GetShaderLocation(Shader shader, const char* uniformName) {
    if (!renderer.vao || shader.id == 0) return -1;
    int loc = glGetUniformLocation(shader.id, uniformName);
    if (loc < 0) TraceLog(LOG_INFO, "SHADER: [ID %u] failed to find shader uniform: %s", shader.id, uniformName);
    return loc;
}

namespace {

// A uniform change must not reach vertices appended before it.
void PrepareUniformChange(unsigned int program) {
    // Uniforms belong to one program, so the batch is flushed only when the queued vertices use
    // this program. The program is then bound because glUniform* writes to the current program.
    if (renderer.batchState.shader && renderer.batchState.shader->id == program) FlushBatch();
    UseProgram(program);
}

}  // namespace

// value must hold count elements of the chosen type. For example, count 3 with SHADER_UNIFORM_VEC2
// reads six floats.
void SetShaderValueV(Shader shader, int locIndex, const void* value, int uniformType, int count) {
    if (!renderer.vao || locIndex < 0 || shader.id == 0 || !value) return;
    PrepareUniformChange(shader.id);
    const float* f = static_cast<const float*>(value);
    const int* i = static_cast<const int*>(value);
    switch (uniformType) {
        case SHADER_UNIFORM_FLOAT: glUniform1fv(locIndex, count, f); break;
        case SHADER_UNIFORM_VEC2: glUniform2fv(locIndex, count, f); break;
        case SHADER_UNIFORM_VEC3: glUniform3fv(locIndex, count, f); break;
        case SHADER_UNIFORM_VEC4: glUniform4fv(locIndex, count, f); break;
        case SHADER_UNIFORM_INT:
        // A sampler uniform takes a texture unit index, set the same way as an int.
        case SHADER_UNIFORM_SAMPLER2D: glUniform1iv(locIndex, count, i); break;
        case SHADER_UNIFORM_IVEC2: glUniform2iv(locIndex, count, i); break;
        case SHADER_UNIFORM_IVEC3: glUniform3iv(locIndex, count, i); break;
        case SHADER_UNIFORM_IVEC4: glUniform4iv(locIndex, count, i); break;
        default: TraceLog(LOG_WARNING, "SHADER: failed to set uniform value, data type not recognized");
    }
}

void SetShaderValue(Shader shader, int locIndex, const void* value, int uniformType) {
    SetShaderValueV(shader, locIndex, value, uniformType, 1);
}

// Like raylib, the texture goes to one of the units after unit 0 and is bound at draw time.
void SetShaderValueTexture(Shader shader, int locIndex, Texture2D texture) {
    if (!renderer.vao || locIndex < 0) return;
    ShaderInfo* info = FindShaderInfo(shader.id);
    if (!info) return;
    // A unit already tied to this location is reused first, then the first empty unit. Example:
    // with all units free, location 7 gets unit 0 and the sampler is set to 1 (texture unit 1); a
    // second call for location 7 reuses unit 0.
    int unit = -1;
    for (int i = 0; i < kExtraTextureUnits && unit < 0; i++)
        if (info->extraLocs[i] == locIndex) unit = i;
    for (int i = 0; i < kExtraTextureUnits && unit < 0; i++)
        if (info->extraTextures[i] == 0) unit = i;
    if (unit < 0) {
        TraceLog(LOG_WARNING, "SHADER: [ID %u] no free texture unit for sampler %d", shader.id, locIndex);
        return;
    }
    // The texture is bound at draw time, so queued vertices of this program must draw before the
    // unit's texture changes.
    PrepareUniformChange(shader.id);
    info->extraLocs[unit] = locIndex;
    info->extraTextures[unit] = texture.id;
    glUniform1i(locIndex, 1 + unit);
}

// ---- Stats --------------------------------------------------------------------------------

RenderStats GetRenderStats() { return stats; }
// Counts restart from zero. The counting-sink setting is unchanged.
void ResetRenderStats() { stats = RenderStats{}; }
void SetRenderCountingSink(bool enabled) {
    // Vertices queued before the switch are drawn or dropped under the old setting, not the new
    // one.
    FlushBatch();
    countingSink = enabled;
}

// ---- Driver queries ------------------------------------------------------------------------

const char* GetGpuRendererName() {
    // Returns an empty string before initialization or when the driver gives no name. A non-empty
    // result points to a string owned by GL.
    if (!renderer.vao) return "";
    const GLubyte* name = glGetString(GL_RENDERER);
    return name ? reinterpret_cast<const char*>(name) : "";
}

// Disables blending until EndBlendMode, which returns to BLEND_ALPHA.
void BeginReplaceMode() { BeginBlendMode(kBlendReplace); }

void FinishGpuWork() {
    if (!renderer.vao) return;
    FlushBatch();
    // glFinish returns only when every issued GL command, including the draw just flushed, has
    // completed.
    glFinish();
}
