// Tile forms of the reduced composite: a tile may skip a fetch only where the fetch
// could not change its pixels.
#include "render/composite_tiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kW = 1280, kH = 720, kBloomW = 320, kBloomH = 180;

uint8_t Form(const CompositeTiles& tiles, int column, int row) {
    return tiles.forms[static_cast<size_t>(row * tiles.columns + column)];
}

TEST(CompositeTiles, GridCoversTheCanvasWithEdgeTilesCut) {
    CompositeTiles tiles;
    SizeCompositeTiles(tiles, 100, 50);
    EXPECT_EQ(tiles.columns, (100 + kCompositeTile - 1) / kCompositeTile);
    EXPECT_EQ(tiles.rows, (50 + kCompositeTile - 1) / kCompositeTile);
    const TileRect last = CompositeTileRect(tiles, tiles.columns - 1, tiles.rows - 1);
    EXPECT_EQ(last.x1, 100);
    EXPECT_EQ(last.y1, 50);
    EXPECT_LT(last.x0, 100);
    EXPECT_LT(last.y0, 50);
}

// One lit bloom texel: the tiles whose bilinear reads reach it take the bloom, the rest
// do not; stored rows run bottom-up, so stored row 0 is the canvas's bottom edge.
TEST(CompositeTiles, BloomOnlyWhereALitTexelIsFilteredFrom) {
    struct Case {
        int texelX, storedRow;
        int column, row;  // a tile that must take the bloom
        int farColumn, farRow;
    };
    const int perTile = kCompositeTile * kBloomW / kW;
    const int lastRow = (kH + kCompositeTile - 1) / kCompositeTile - 1;
    const Case cases[] = {
        {0, kBloomH - 1, 0, 0, 5, 5},                          // top-left corner
        {0, 0, 0, lastRow, 0, 0},                              // bottom-left corner
        {3 * perTile, kBloomH - 1, 2, 0, 6, 0},                // first texel of tile 3 also feeds tile 2's last pixels
        {3 * perTile - 1, kBloomH - 1, 3, 0, 6, 0},            // last texel of tile 2 also feeds tile 3's first pixels
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "texel " << c.texelX << "," << c.storedRow);
        std::vector<unsigned char> bloom(4 * kBloomW * kBloomH, 0);
        bloom[4 * (static_cast<size_t>(c.storedRow) * kBloomW + c.texelX) + 2] = 1;  // the faintest blue
        CompositeTiles tiles;
        SizeCompositeTiles(tiles, kW, kH);
        ChooseCompositeTileForms(tiles, bloom.data(), kBloomW, kBloomH, 0.0f);
        EXPECT_EQ(Form(tiles, c.column, c.row), kTileBloom);
        EXPECT_EQ(Form(tiles, c.farColumn, c.farRow), 0);
        int lit = 0;
        for (uint8_t f : tiles.forms) lit += f == kTileBloom;
        EXPECT_LE(lit, 4);  // a texel reaches at most two tiles each way
    }
}

// Wherever a tile skips the aberration, the composite's rounded shift is zero at every
// pixel of it; the centre skips it when calm, the corners never do, and a strong shake
// leaves few tiles without it.
TEST(CompositeTiles, AberrationSkippedOnlyWhereTheRoundedShiftIsZero) {
    const std::vector<unsigned char> dark(4 * kBloomW * kBloomH, 0);
    for (float aberration : {0.0f, 0.0015f, 0.005f, 0.0215f}) {
        SCOPED_TRACE(aberration);
        CompositeTiles tiles;
        SizeCompositeTiles(tiles, kW, kH);
        ChooseCompositeTileForms(tiles, dark.data(), kBloomW, kBloomH, aberration);
        int unshifted = 0;
        for (int row = 0; row < tiles.rows; ++row) {
            for (int column = 0; column < tiles.columns; ++column) {
                if (Form(tiles, column, row) != 0) continue;
                ++unshifted;
                const TileRect r = CompositeTileRect(tiles, column, row);
                for (int y = r.y0; y < r.y1; ++y) {
                    for (int x = r.x0; x < r.x1; ++x) {
                        const float cx = (static_cast<float>(x) + 0.5f) / kW - 0.5f;
                        const float cy = (static_cast<float>(y) + 0.5f) / kH - 0.5f;
                        const float k = aberration * (0.5f + 2.5f * (cx * cx + cy * cy));
                        ASSERT_EQ(std::floor(cx * k * kW + 0.5f), 0.0f) << x << "," << y;
                        ASSERT_EQ(std::floor(cy * k * kH + 0.5f), 0.0f) << x << "," << y;
                    }
                }
            }
        }
        const int all = tiles.columns * tiles.rows;
        if (aberration == 0.0f) {
            EXPECT_EQ(unshifted, all);
        }
        if (aberration == 0.0015f) {
            EXPECT_EQ(Form(tiles, tiles.columns / 2, tiles.rows / 2), 0);
            EXPECT_EQ(Form(tiles, 0, 0), kTileAberration);
            EXPECT_GT(unshifted, all / 4);
        }
        if (aberration == 0.0215f) {
            EXPECT_LT(unshifted, all / 10);
        }
    }
}

}  // namespace
