// Which form of the reduced composite each square tile of the canvas needs. A tile
// whose bloom texels are all black skips the bloom fetch, and one where the chromatic
// aberration shifts by less than half a texel skips the two extra scene fetches; either
// way its pixels are exactly those the complete form would give there. On a renderer
// that draws on the CPU the composite is the largest pass, so this saves a good part
// of the frame where the picture is dark and calm.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Canvas pixels per tile side: 8 texels of the quarter-size bloom.
inline constexpr int kCompositeTile = 16;

// Bits of a tile's form; 0 is the plain scene (scanlines, vignette and flash only).
enum CompositeTileForm : uint8_t { kTileBloom = 1, kTileAberration = 2, kTileForms = 4 };

struct CompositeTiles {
    int canvasWidth = 0, canvasHeight = 0;
    int columns = 0, rows = 0;
    std::vector<uint8_t> forms;  // per tile, row by row from the top of the canvas
};

// Sizes the grid for a canvas (allocates; once, at load).
void SizeCompositeTiles(CompositeTiles& tiles, int canvasWidth, int canvasHeight);

// Sets every tile's form for one frame: bloom where any texel the tile's pixels filter
// from is lit in rgba (the bloom as stored, bottom row first, bloomWidth x bloomHeight
// covering the canvas); aberration where its shift reaches half a canvas texel.
void ChooseCompositeTileForms(CompositeTiles& tiles, const unsigned char* rgba, int bloomWidth, int bloomHeight,
                              float aberration);

// The canvas rectangle of tile (column, row), cut at the canvas edge.
struct TileRect {
    int x0, y0, x1, y1;
};
TileRect CompositeTileRect(const CompositeTiles& tiles, int column, int row);
