// The stroke font: every glyph is a few polylines on a 4 x 6 grid (y down), drawn
// as thick round-jointed lines in two passes, a faint wide halo then the line.
// No font file and no texture. Main thread only.
#pragma once

#include <vector>

#include "platform/raylib.h"

struct StrokeGlyph {
    bool defined = false;
    std::vector<std::vector<Vector2>> strokes;  // grid units
};

// The process-wide glyph table, indexed by character code 0..127.
struct StrokeFont {
    StrokeGlyph glyphs[128];
};

// Parses the stroke notation ("x,y x,y|x,y ...") into the glyph, replacing its strokes.
void DefineStrokeGlyph(StrokeGlyph& glyph, const char* strokes);
// The table, filled from the glyph strings on first use.
const StrokeFont& GetStrokeFont();

// Draws text with its top at position.y; align is the fraction of the width left of
// position.x (0 left, 0.5 centred, 1 right); size is the height of a capital in pixels;
// spacing multiplies the advance. Lower case draws as upper case. Allocation-free.
void DrawStrokeText(const char* text, Vector2 position, float size, Color color, float align, float spacing);
// The width DrawStrokeText aligns with: (5 x len - 1) x size / 6 x spacing, 0 for "".
float MeasureStrokeText(const char* text, float size, float spacing);
