// Renders the program's icon set from the game's own drawing: the player ship with DrawShip,
// through the full post-processing chain (glow and bloom), on the arena's dark background in a
// rounded square, scaled down to every size the desktop's hicolor theme asks for.
//
// Usage: lumivex_icons <folder> <icon name>   (needs a display; Xvfb works)
// Writes <folder>/<N>x<N>/apps/<icon name>.png for each size N. scripts/make_icons.sh runs it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/palette.h"
#include "platform/raylib.h"
#include "render/canvas.h"
#include "render/draw_frame.h"
#include "render/postfx.h"

namespace {

constexpr int kSizes[] = {16, 22, 24, 32, 48, 64, 128, 256, 512};
constexpr Color kBackground{4, 3, 12, 255};  // the arena's
constexpr int kSquare = kCanvasHeight;        // the icon is cut from the canvas's middle square
constexpr float kCornerShare = 0.2f;          // corner radius of the rounded square, of its side
constexpr float kShipShare = 0.64f;           // the ship's larger extent, of the square's side
constexpr float kAngle = -0.7853982f;         // pointing up and to the right

// The ship's outline points (DrawShip's local geometry) for the scale and centre to fit it.
constexpr Vector2 kOutline[] = {{17, 0}, {-11, -11}, {-5, 0}, {-11, 11}, {-14, -16}, {-14, 16}};

struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;
};

// Coverage of the rounded square at pixel centre (x, y) of a side-long square, with one pixel
// of smooth edge.
float RoundedSquareCoverage(float x, float y, float side) {
    const float radius = kCornerShare * side;
    const float half = side / 2.0f;
    const float dx = std::max(std::fabs(x - half) - (half - radius), 0.0f);
    const float dy = std::max(std::fabs(y - half) - (half - radius), 0.0f);
    const float outside = std::sqrt(dx * dx + dy * dy) - radius;
    return std::clamp(0.5f - outside, 0.0f, 1.0f);
}

// Area-averaged downscale of the square (alpha-weighted colour, so no dark fringe at the edge).
std::vector<unsigned char> Downscale(const std::vector<Rgba>& square, int size) {
    std::vector<unsigned char> out(static_cast<size_t>(size) * size * 4);
    const float step = static_cast<float>(kSquare) / static_cast<float>(size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const int x0 = static_cast<int>(std::floor(x * step)), x1 = static_cast<int>(std::ceil((x + 1) * step));
            const int y0 = static_cast<int>(std::floor(y * step)), y1 = static_cast<int>(std::ceil((y + 1) * step));
            Rgba sum;
            int count = 0;
            for (int sy = y0; sy < std::min(y1, kSquare); ++sy) {
                for (int sx = x0; sx < std::min(x1, kSquare); ++sx) {
                    const Rgba& p = square[static_cast<size_t>(sy) * kSquare + sx];
                    sum.r += p.r * p.a;
                    sum.g += p.g * p.a;
                    sum.b += p.b * p.a;
                    sum.a += p.a;
                    ++count;
                }
            }
            unsigned char* o = &out[(static_cast<size_t>(y) * size + x) * 4];
            const float a = count ? sum.a / static_cast<float>(count) : 0.0f;
            const float w = sum.a > 0 ? 1.0f / sum.a : 0.0f;
            o[0] = static_cast<unsigned char>(std::lround(std::clamp(sum.r * w, 0.0f, 255.0f)));
            o[1] = static_cast<unsigned char>(std::lround(std::clamp(sum.g * w, 0.0f, 255.0f)));
            o[2] = static_cast<unsigned char>(std::lround(std::clamp(sum.b * w, 0.0f, 255.0f)));
            o[3] = static_cast<unsigned char>(std::lround(std::clamp(a * 255.0f, 0.0f, 255.0f)));
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <folder> <icon name>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const std::string name = argv[2];

    SetTraceLogLevel(LOG_WARNING);
    SetConfigFlags(FLAG_WINDOW_HIDDEN);
    InitWindow(kCanvasWidth, kCanvasHeight, "Lumivex icons");
    if (!IsWindowReady()) {
        std::fprintf(stderr, "no window (is DISPLAY set?)\n");
        return 1;
    }
    PostFx postfx;
    postfx.Load(kCanvasWidth, kCanvasHeight, false);
    const RenderTexture2D capture = LoadRenderTexture(kCanvasWidth, kCanvasHeight);

    // Scale and place the ship so that its outline is centred in the square.
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    const float c = std::cos(kAngle), s = std::sin(kAngle);
    for (const Vector2& p : kOutline) {
        const float x = p.x * c - p.y * s, y = p.x * s + p.y * c;
        minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
    const float scale = kShipShare * kSquare / std::max(maxX - minX, maxY - minY);
    const Vector2 position{kCanvasCentre.x - scale * (minX + maxX) / 2.0f,
                           kCanvasCentre.y - scale * (minY + maxY) / 2.0f};

    BeginDrawing();
    postfx.BeginScene();
    ClearBackground(kBackground);
    DrawShip(position, kAngle, scale, PlayerColor(0), PlayerCoreColor(0), 1.0f);
    postfx.EndScene();
    postfx.Composite(0.0015f, 0.0f, 0.0f, &capture);
    EndDrawing();
    Image image = LoadImageFromTexture(capture.texture);
    ImageFlipVertical(&image);

    // The middle square, opaque inside the rounded corners.
    std::vector<Rgba> square(static_cast<size_t>(kSquare) * kSquare);
    const int left = (kCanvasWidth - kSquare) / 2;
    const auto* pixels = static_cast<const unsigned char*>(image.data);
    for (int y = 0; y < kSquare; ++y) {
        for (int x = 0; x < kSquare; ++x) {
            const unsigned char* p = &pixels[(static_cast<size_t>(y) * kCanvasWidth + left + x) * 4];
            square[static_cast<size_t>(y) * kSquare + x] = {
                float(p[0]), float(p[1]), float(p[2]), RoundedSquareCoverage(x + 0.5f, y + 0.5f, float(kSquare))};
        }
    }
    UnloadImage(image);

    int failures = 0;
    for (const int size : kSizes) {
        std::vector<unsigned char> data = Downscale(square, size);
        const std::filesystem::path dir = folder / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
        std::error_code error;
        std::filesystem::create_directories(dir, error);
        const std::string path = (dir / (name + ".png")).string();
        Image icon;
        icon.data = data.data();
        icon.width = icon.height = size;
        icon.mipmaps = 1;
        icon.format = image.format;
        const bool ok = ExportImage(icon, path.c_str());
        std::printf("%s %s\n", ok ? "wrote" : "FAILED", path.c_str());
        failures += ok ? 0 : 1;
    }
    UnloadRenderTexture(capture);
    postfx.Unload();
    CloseWindow();
    return failures ? 1 : 0;
}
