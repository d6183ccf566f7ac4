// Textures and render textures, and drawing them through the batch.
//
// Render textures are drawn into with the same top-left projection as the window,
// so their rows are stored bottom-up ("upside down"): draw them with a negative
// source height to see them the right way up, as with raylib.
#include <epoxy/gl.h>

#include <cmath>

#include "platform/batch.h"
#include "platform/raylib.h"
#include "platform/renderer_internal.h"

using namespace platform;

namespace {

// Allocates an RGBA8 texture of the given size, uploading the pixels if given; with null pixels,
// as for render textures, the storage has no defined contents. It leaves point filtering and
// repeat wrapping set, then rebinds the batch's texture.
GLuint CreateTexture(int width, int height, const void* pixels) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    // raylib's defaults: point filtering, repeating.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    // The batch assumes its own texture stays bound to unit 0.
    glBindTexture(GL_TEXTURE_2D, batch.texture);
    return id;
}

// Texture parameters apply when the batch draws, so pending vertices go out first.
void WithTextureBound(Texture2D texture, GLenum name, GLint value) {
    FlushBatch();
    // Unit 0 is where the batch keeps its texture, so only that binding is disturbed, and it is
    // restored below.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture.id);
    glTexParameteri(GL_TEXTURE_2D, name, value);
    // Without this rebind, the next flush would sample the texture just adjusted instead of the
    // batch's own.
    glBindTexture(GL_TEXTURE_2D, batch.texture);
}

}  // namespace

namespace {

RenderTexture2D MakeRenderTexture(int width, int height, bool withDepth) {
    RenderTexture2D target;
    // A zero vao means the renderer is not up, so no GL call may be made; a size of zero or less
    // is refused before any GL object exists.
    if (!renderer.vao || width <= 0 || height <= 0) {
        TraceLog(LOG_WARNING, "FBO: cannot create a %dx%d render texture", width, height);
        return target;
    }
    FlushBatch();
    target.texture.id = CreateTexture(width, height, nullptr);
    target.texture.width = width;
    target.texture.height = height;
    target.texture.mipmaps = 1;
    target.texture.format = PIXELFORMAT_UNCOMPRESSED_R8G8B8A8;

    // The depth renderbuffer matches the colour texture's size, since both attach to one
    // framebuffer.
    if (withDepth) {
        glGenRenderbuffers(1, &target.depth.id);
        glBindRenderbuffer(GL_RENDERBUFFER, target.depth.id);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        target.depth.width = width;
        target.depth.height = height;
        target.depth.mipmaps = 1;
    }

    // The current framebuffer binding is saved and put back right after the status check, so
    // making a target never changes where later drawing goes.
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glGenFramebuffers(1, &target.id);
    glBindFramebuffer(GL_FRAMEBUFFER, target.id);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.texture.id, 0);
    if (withDepth) glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, target.depth.id);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, (GLuint)previous);
    // On failure, every object made so far is deleted and a value-initialised target is returned,
    // so its ids are zero and IsRenderTextureValid reports false.
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        TraceLog(LOG_WARNING, "FBO: [ID %u] framebuffer is not complete (0x%x)", target.id, status);
        UnloadRenderTexture(target);
        return RenderTexture2D{};
    }
    TraceLog(LOG_INFO, "FBO: [ID %u] framebuffer object created successfully", target.id);
    return target;
}

}  // namespace

RenderTexture2D LoadRenderTexture(int width, int height) { return MakeRenderTexture(width, height, true); }

RenderTexture2D LoadColorRenderTexture(int width, int height) { return MakeRenderTexture(width, height, false); }

// A valid target needs a depth buffer, so a target from LoadColorRenderTexture reports false here.
bool IsRenderTextureValid(RenderTexture2D target) {
    return target.id > 0 && target.texture.id > 0 && target.depth.id > 0;
}

// Each id of zero is skipped. The renderer drops its references before the texture is deleted, so
// no later flush binds a freed id.
void UnloadRenderTexture(RenderTexture2D target) {
    if (!renderer.vao) return;
    if (target.texture.id) {
        ForgetTexture(target.texture.id);
        glDeleteTextures(1, &target.texture.id);
    }
    if (target.depth.id) glDeleteRenderbuffers(1, &target.depth.id);
    if (target.id) glDeleteFramebuffers(1, &target.id);
}

void SetTextureFilter(Texture2D texture, int filter) {
    if (!renderer.vao || texture.id == 0) return;
    // Without mipmaps every smoothing filter is plain bilinear.
    GLint value = filter == TEXTURE_FILTER_POINT ? GL_NEAREST : GL_LINEAR;
    WithTextureBound(texture, GL_TEXTURE_MIN_FILTER, value);
    WithTextureBound(texture, GL_TEXTURE_MAG_FILTER, value);
}

void SetTextureWrap(Texture2D texture, int wrap) {
    if (!renderer.vao || texture.id == 0) return;
    GLint value = GL_REPEAT;
    switch (wrap) {
        case TEXTURE_WRAP_CLAMP: value = GL_CLAMP_TO_EDGE; break;
        case TEXTURE_WRAP_MIRROR_REPEAT: value = GL_MIRRORED_REPEAT; break;
        case TEXTURE_WRAP_MIRROR_CLAMP: value = GL_MIRROR_CLAMP_TO_EDGE; break;
        // Any other value, TEXTURE_WRAP_REPEAT among them, keeps GL_REPEAT.
        default: break;
    }
    WithTextureBound(texture, GL_TEXTURE_WRAP_S, value);
    WithTextureBound(texture, GL_TEXTURE_WRAP_T, value);
}

void DrawTexturePro(Texture2D texture, Rectangle source, Rectangle dest, Vector2 origin, float rotation, Color tint) {
    if (texture.id == 0 || texture.width <= 0 || texture.height <= 0) return;
    bool flipX = false;
    if (source.width < 0) {
        flipX = true;
        source.width = -source.width;
    }
    // A negative height keeps its sign: the top edge samples the source's bottom row.
    if (source.height < 0) source.y -= source.height;
    // Only the source's signs mirror the image; negative destination sizes are made positive.
    if (dest.width < 0) dest.width = -dest.width;
    if (dest.height < 0) dest.height = -dest.height;

    float tlx, tly, trx, try_, blx, bly, brx, bry;
    if (rotation == 0) {
        float x = dest.x - origin.x, y = dest.y - origin.y;
        tlx = blx = x;
        trx = brx = x + dest.width;
        tly = try_ = y;
        bly = bry = y + dest.height;
    } else {
        // The quad turns about (dest.x, dest.y), with origin as the offset of that pivot inside
        // it. For example, at 90 degrees with origin (0, 0), the top-right corner lands at
        // (dest.x, dest.y + width).
        float s = std::sin(rotation * DEG2RAD), c = std::cos(rotation * DEG2RAD);
        float dx = -origin.x, dy = -origin.y;
        tlx = dest.x + dx * c - dy * s;
        tly = dest.y + dx * s + dy * c;
        trx = dest.x + (dx + dest.width) * c - dy * s;
        try_ = dest.y + (dx + dest.width) * s + dy * c;
        blx = dest.x + dx * c - (dy + dest.height) * s;
        bly = dest.y + dx * s + (dy + dest.height) * c;
        brx = dest.x + (dx + dest.width) * c - (dy + dest.height) * s;
        bry = dest.y + (dx + dest.width) * s + (dy + dest.height) * c;
    }
    // Texel rectangles become normalised coordinates. With a 64-wide texture, source x 16 and
    // width 16 give u0 0.25 and u1 0.5; flipX swaps them. For a height of -32 at y 0, y became 32,
    // so v0 is 32/H and v1 is 0.
    float u0 = source.x / texture.width, u1 = (source.x + source.width) / texture.width;
    if (flipX) {
        float t = u0;
        u0 = u1;
        u1 = t;
    }
    float v0 = source.y / texture.height, v1 = (source.y + source.height) / texture.height;

    UseTexture(texture.id);
    if (!Reserve(4, 6)) return;
    uint32_t color = PackColor(tint);
    Vertex* v = batch.vertices + batch.vertexCount;
    // Corners go in the order top-left, bottom-left, bottom-right, top-right, the same order
    // DrawRectangleRec hands PutQuad.
    PutVertex(v + 0, tlx, tly, u0, v0, color);
    PutVertex(v + 1, blx, bly, u0, v1, color);
    PutVertex(v + 2, brx, bry, u1, v1, color);
    PutVertex(v + 3, trx, try_, u1, v0, color);
    CommitQuad();
}
