// CPU images (always RGBA8): read back from textures or the screen, flipped,
// exported as PNG through libpng.
#include <epoxy/gl.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/batch.h"
#include "platform/gpu.h"
#include "platform/platform_internal.h"
#include "platform/raylib.h"
#include "platform/renderer_internal.h"

using namespace platform;

namespace {

// When calloc fails the Image stays all zero, so callers test data; otherwise the pixels start
// zeroed (transparent black) in width * height * 4 bytes.
Image AllocateImage(int width, int height) {
    Image image;
    image.data = std::calloc((size_t)width * height, 4);
    if (!image.data) return image;
    image.width = width;
    image.height = height;
    image.mipmaps = 1;
    image.format = PIXELFORMAT_UNCOMPRESSED_R8G8B8A8;
    return image;
}

// Case-insensitive suffix test in which only the file name's letters are folded, so ext must be
// given in lower case; "Shot.PNG" matches ".png".
bool HasExtension(const char* fileName, const char* ext) {
    size_t n = std::strlen(fileName), e = std::strlen(ext);
    if (n < e) return false;
    for (size_t i = 0; i < e; i++) {
        char c = fileName[n - e + i];
        if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
        if (c != ext[i]) return false;
    }
    return true;
}

}  // namespace

// Rows come out in GL order, first row at the bottom: a render texture reads upside down.
Image LoadImageFromTexture(Texture2D texture) {
    // Nothing is read before the renderer exists (no vertex array object) or for a texture with no
    // name or no size.
    if (!renderer.vao || texture.id == 0 || texture.width <= 0 || texture.height <= 0) return Image{};
    // Batched draws still pending may target this texture, so they are submitted first and the
    // read sees finished pixels.
    FlushBatch();
    Image image = AllocateImage(texture.width, texture.height);
    if (!image.data) return image;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture.id);
    // Pack alignment 1 keeps rows tightly packed at width * 4 bytes, the layout GetImageColor and
    // ExportImage index by.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.data);
    return image;
}

bool ReadTexturePixels(Texture2D texture, unsigned char* rgba, size_t capacity) {
    if (!renderer.vao || texture.id == 0 || texture.width <= 0 || texture.height <= 0 || rgba == nullptr) return false;
    // For example a 640 x 360 texture needs 921600 bytes; any smaller capacity returns false
    // before any GL call.
    if ((size_t)texture.width * (size_t)texture.height * 4 > capacity) return false;
    FlushBatch();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture.id);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // Puts the batch's texture back on unit 0 so the next flush samples the texture the batch
    // expects.
    glBindTexture(GL_TEXTURE_2D, batch.texture);
    return true;
}

// The window's back buffer, the right way up.
Image LoadImageFromScreen() {
    if (!renderer.vao) return Image{};
    FlushBatch();
    GLint framebuffer = 0;
    // The bound framebuffer is saved because reading the window needs framebuffer 0, and an active
    // texture-mode target is rebound below even when the allocation fails.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    Image image = AllocateImage(core.renderWidth, core.renderHeight);
    if (image.data) {
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // glReadPixels delivers the bottom row first, hence the flip that follows.
        glReadPixels(0, 0, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, image.data);
        ImageFlipVertical(&image);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, (GLuint)framebuffer);
    return image;
}

void ImageFlipVertical(Image* image) {
    // Fewer than two rows need no swap; a failed scratch allocation also leaves the image
    // unchanged.
    if (!image || !image->data || image->height < 2) return;
    size_t rowBytes = (size_t)image->width * 4;
    unsigned char* rows = static_cast<unsigned char*>(image->data);
    unsigned char* swap = static_cast<unsigned char*>(std::malloc(rowBytes));
    if (!swap) return;
    // Swaps row pairs moving inward; with an odd height the middle row stays put, e.g. height 5
    // swaps rows 0 and 4, then 1 and 3.
    for (int top = 0, bottom = image->height - 1; top < bottom; top++, bottom--) {
        std::memcpy(swap, rows + top * rowBytes, rowBytes);
        std::memcpy(rows + top * rowBytes, rows + bottom * rowBytes, rowBytes);
        std::memcpy(rows + bottom * rowBytes, swap, rowBytes);
    }
    std::free(swap);
}

bool ExportImage(Image image, const char* fileName) {
    if (!image.data || image.width <= 0 || image.height <= 0 || !fileName) return false;
    if (!HasExtension(fileName, ".png")) {
        TraceLog(LOG_WARNING, "IMAGE: export format not supported: %s", fileName);
        return false;
    }
    FILE* file = std::fopen(fileName, "wb");
    if (!file) {
        TraceLog(LOG_WARNING, "FILEIO: [%s] failed to open file for writing", fileName);
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // On a libpng error control returns through setjmp with a nonzero value and ok stays false;
    // volatile keeps a value stored before the jump from being lost.
    volatile bool ok = false;  // survives libpng's longjmp
    if (png && info && !setjmp(png_jmpbuf(png))) {
        png_init_io(png, file);
        png_set_IHDR(png, info, (png_uint_32)image.width, (png_uint_32)image.height, 8, PNG_COLOR_TYPE_RGBA,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        unsigned char* rows = static_cast<unsigned char*>(image.data);
        // Each row is width * 4 bytes, written in the image's own row order, first row first.
        for (int y = 0; y < image.height; y++) png_write_row(png, rows + (size_t)y * image.width * 4);
        png_write_end(png, nullptr);
        ok = true;
    }
    // Null is passed for structs that were never created, so this one call cleans up after any
    // partial setup.
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    ok = (std::fclose(file) == 0) && ok;
    if (ok) TraceLog(LOG_INFO, "FILEIO: [%s] image exported successfully", fileName);
    else TraceLog(LOG_WARNING, "FILEIO: [%s] failed to export image", fileName);
    return ok;
}

void UnloadImage(Image image) { std::free(image.data); }

Color GetImageColor(Image image, int x, int y) {
    // Coordinates outside the image or a missing buffer give Color{} (all zero) instead of reading
    // outside the pixels.
    if (!image.data || x < 0 || y < 0 || x >= image.width || y >= image.height) return Color{};
    const unsigned char* p = static_cast<const unsigned char*>(image.data) + ((size_t)y * image.width + x) * 4;
    return Color{p[0], p[1], p[2], p[3]};
}
