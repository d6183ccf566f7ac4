// Which form of the reduced composite each tile needs.
#include "render/composite_tiles.h"

#include <algorithm>
#include <cmath>

namespace {

// Below half a texel the composite's rounded shift is zero; the margin covers the
// shader's float rounding.
constexpr float kUnshiftedLimit = 0.45f;

// True when a bloom texel in columns [bx0, bx1] and stored rows [by0, by1] is not black.
bool AnyLit(const unsigned char* rgba, int bloomWidth, int bx0, int bx1, int by0, int by1) {
    for (int y = by0; y <= by1; ++y) {
        const unsigned char* p = rgba + 4 * (static_cast<size_t>(y) * static_cast<size_t>(bloomWidth) + bx0);
        for (int x = bx0; x <= bx1; ++x, p += 4) {
            if ((p[0] | p[1] | p[2]) != 0) return true;
        }
    }
    return false;
}

// The composite's shift along each axis grows with the distance from the centre on
// both axes, so a tile's largest shift is at its corner farthest from the centre.
bool Shifted(const TileRect& r, int width, int height, float aberration) {
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const float cx = std::max(std::fabs(static_cast<float>(r.x0) / w - 0.5f), std::fabs(static_cast<float>(r.x1) / w - 0.5f));
    const float cy = std::max(std::fabs(static_cast<float>(r.y0) / h - 0.5f), std::fabs(static_cast<float>(r.y1) / h - 0.5f));
    const float k = aberration * (0.5f + 2.5f * (cx * cx + cy * cy));
    return cx * k * w >= kUnshiftedLimit || cy * k * h >= kUnshiftedLimit;
}

}  // namespace

void SizeCompositeTiles(CompositeTiles& tiles, int canvasWidth, int canvasHeight) {
    tiles.canvasWidth = canvasWidth;
    tiles.canvasHeight = canvasHeight;
    tiles.columns = (canvasWidth + kCompositeTile - 1) / kCompositeTile;
    tiles.rows = (canvasHeight + kCompositeTile - 1) / kCompositeTile;
    tiles.forms.assign(static_cast<size_t>(tiles.columns) * static_cast<size_t>(tiles.rows),
                       kTileBloom | kTileAberration);
}

TileRect CompositeTileRect(const CompositeTiles& tiles, int column, int row) {
    const int x0 = column * kCompositeTile, y0 = row * kCompositeTile;
    return {x0, y0, std::min(x0 + kCompositeTile, tiles.canvasWidth), std::min(y0 + kCompositeTile, tiles.canvasHeight)};
}

void ChooseCompositeTileForms(CompositeTiles& tiles, const unsigned char* rgba, int bloomWidth, int bloomHeight,
                              float aberration) {
    if (tiles.columns == 0 || bloomWidth <= 0 || bloomHeight <= 0) return;
    for (int row = 0; row < tiles.rows; ++row) {
        for (int column = 0; column < tiles.columns; ++column) {
            const TileRect r = CompositeTileRect(tiles, column, row);
            // Bilinear filtering reads one texel beyond the tile's own on every side.
            const int bx0 = std::max(0, r.x0 * bloomWidth / tiles.canvasWidth - 1);
            const int bx1 = std::min(bloomWidth - 1, (r.x1 * bloomWidth + tiles.canvasWidth - 1) / tiles.canvasWidth);
            const int top = std::max(0, r.y0 * bloomHeight / tiles.canvasHeight - 1);
            const int bottom = std::min(bloomHeight - 1, (r.y1 * bloomHeight + tiles.canvasHeight - 1) / tiles.canvasHeight);
            // Stored rows run from the bottom of the canvas up.
            const bool lit = AnyLit(rgba, bloomWidth, bx0, bx1, bloomHeight - 1 - bottom, bloomHeight - 1 - top);
            const bool shifted = Shifted(r, tiles.canvasWidth, tiles.canvasHeight, aberration);
            tiles.forms[static_cast<size_t>(row * tiles.columns + column)] =
                static_cast<uint8_t>((lit ? kTileBloom : 0) | (shifted ? kTileAberration : 0));
        }
    }
}
