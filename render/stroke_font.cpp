// The stroke font and its glyph table.
#include "render/stroke_font.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

// One row of the glyph table: a character and its strokes in the notation DefineStrokeGlyph reads,
// points as x,y separated by spaces, strokes separated by '|'.
struct GlyphSource {
    char code;
    const char* strokes;
};

// The whole look of the game's lettering lives in these strings.
constexpr GlyphSource kGlyphTable[] = {
    {'A', "0,6 0,2 2,0 4,2 4,6|0,3.5 4,3.5"},
    {'B', "0,0 0,6|0,0 3,0 4,1 4,2 3,3 0,3|3,3 4,4 4,5 3,6 0,6"},
    {'C', "4,1 3,0 1,0 0,1 0,5 1,6 3,6 4,5"},
    {'D', "0,0 0,6|0,0 3,0 4,1 4,5 3,6 0,6"},
    {'E', "4,0 0,0 0,6 4,6|0,3 3,3"},
    {'F', "4,0 0,0 0,6|0,3 3,3"},
    {'G', "4,1 3,0 1,0 0,1 0,5 1,6 3,6 4,5 4,3 2,3"},
    {'H', "0,0 0,6|4,0 4,6|0,3 4,3"},
    {'I', "1,0 3,0|2,0 2,6|1,6 3,6"},
    {'J', "4,0 4,5 3,6 1,6 0,5"},
    {'K', "0,0 0,6|4,0 0,3 4,6"},
    {'L', "0,0 0,6 4,6"},
    {'M', "0,6 0,0 2,2.5 4,0 4,6"},
    {'N', "0,6 0,0 4,6 4,0"},
    {'O', "1,0 3,0 4,1 4,5 3,6 1,6 0,5 0,1 1,0"},
    {'P', "0,6 0,0 3,0 4,1 4,2.5 3,3.5 0,3.5"},
    {'Q', "1,0 3,0 4,1 4,5 3,6 1,6 0,5 0,1 1,0|2.5,4.5 4,6"},
    {'R', "0,6 0,0 3,0 4,1 4,2.5 3,3.5 0,3.5|2,3.5 4,6"},
    {'S', "4,1 3,0 1,0 0,1 0,2 1,3 3,3 4,4 4,5 3,6 1,6 0,5"},
    {'T', "0,0 4,0|2,0 2,6"},
    {'U', "0,0 0,5 1,6 3,6 4,5 4,0"},
    {'V', "0,0 2,6 4,0"},
    {'W', "0,0 0.5,6 2,3 3.5,6 4,0"},
    {'X', "0,0 4,6|4,0 0,6"},
    {'Y', "0,0 2,3 4,0|2,3 2,6"},
    {'Z', "0,0 4,0 0,6 4,6"},
    {'0', "1,0 3,0 4,1 4,5 3,6 1,6 0,5 0,1 1,0|3.3,1 0.7,5"},
    {'1', "1,1 2,0 2,6|1,6 3,6"},
    {'2', "0,1 1,0 3,0 4,1 4,2 0,6 4,6"},
    {'3', "0,0 4,0 2,2.5 3,2.5 4,3.5 4,5 3,6 1,6 0,5"},
    {'4', "3,6 3,0 0,4 4,4"},
    {'5', "4,0 0,0 0,3 3,3 4,4 4,5 3,6 1,6 0,5"},
    {'6', "3,0 1,0 0,1 0,5 1,6 3,6 4,5 4,4 3,3 0,3"},
    {'7', "0,0 4,0 1.5,6"},
    {'8', "1,0 3,0 4,1 4,2 3,3 1,3 0,2 0,1 1,0|1,3 0,4 0,5 1,6 3,6 4,5 4,4 3,3"},
    {'9', "4,3 1,3 0,2 0,1 1,0 3,0 4,1 4,5 3,6 1,6"},
    {':', "2,1.5 2,2|2,4 2,4.5"},
    {'.', "2,5.5 2,6"},
    {',', "2,5.5 1.5,6.5"},
    {'-', "1,3 3,3"},
    {'+', "1,3 3,3|2,2 2,4"},
    {'=', "1,2 3,2|1,4 3,4"},
    {'!', "2,0 2,4|2,5.5 2,6"},
    {'?', "0,1 1,0 3,0 4,1 4,2 2,3.2 2,4|2,5.5 2,6"},
    {'/', "0,6 4,0"},
    {'\'', "2,0 2,1.5"},
    {'(', "3,0 2,1 1.5,3 2,5 3,6"},
    {')', "1,0 2,1 2.5,3 2,5 1,6"},
    {'<', "3,1 1,3 3,5"},
    {'>', "1,1 3,3 1,5"},
    {'%', "0,6 4,0|0.5,0.5 1.5,0.5 1.5,1.5 0.5,1.5 0.5,0.5|2.5,4.5 3.5,4.5 3.5,5.5 2.5,5.5 2.5,4.5"},
    {'_', "0,6.5 4,6.5"},
    {'*', "2,1.5 2,4.5|0.7,2.2 3.3,3.8|3.3,2.2 0.7,3.8"},
    {'[', "3,0 1.5,0 1.5,6 3,6"},
    {']', "1,0 2.5,0 2.5,6 1,6"},
    {'#', "1.3,0 0.7,6|3.3,0 2.7,6|0,2 4,2|0,4 4,4"},
    {' ', ""},
};

// Fills the slot of each table character; the cast to unsigned char keeps the index non-negative,
// and every table character is below 128, so each lands inside glyphs. Characters not in the table
// stay undefined.
StrokeFont BuildFont() {
    StrokeFont font;
    for (const GlyphSource& g : kGlyphTable)
        DefineStrokeGlyph(font.glyphs[static_cast<unsigned char>(g.code)], g.strokes);
    return font;
}

// Draws one pass: each stroke point becomes a disc of diameter width and each pair of consecutive
// points a line of the same width, so joints and stroke ends come out round.
void GlyphPass(const StrokeFont& font, const char* text, float x0, float y0, float scale, float advance, float width,
               Color color) {
    float x = x0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        // Lower case folds onto the table's capitals; the test below keeps the index inside the
        // 128 slots.
        const int code = std::toupper(*p);
        if (code < 128 && font.glyphs[code].defined) {
            for (const auto& stroke : font.glyphs[code].strokes) {
                const size_t n = stroke.size();
                for (size_t i = 0; i < n; ++i) {
                    // Grid units scale by size / 6, so the 6-unit grid height becomes size pixels;
                    // at size 12, grid point (4,6) lands 8 px right of the pen and 12 px below y0.
                    const Vector2 a{x + stroke[i].x * scale, y0 + stroke[i].y * scale};
                    DrawCircleV(a, width * 0.5f, color);
                    if (i + 1 < n) {
                        DrawLineEx(a, {x + stroke[i + 1].x * scale, y0 + stroke[i + 1].y * scale}, width, color);
                    }
                }
            }
        }
        // Every character, drawn or skipped, moves the pen by the same advance, which lets
        // MeasureStrokeText work from the length alone.
        x += advance;
    }
}

}  // namespace

// A notation with no points leaves the glyph defined with no strokes, as the space's row does; an
// empty stroke between two '|' adds nothing.
void DefineStrokeGlyph(StrokeGlyph& glyph, const char* strokes) {
    glyph.strokes.clear();
    glyph.defined = true;
    std::vector<Vector2> current;
    const char* p = strokes;
    for (;;) {
        while (*p == ' ') ++p;
        if (*p == '|' || *p == '\0') {
            if (!current.empty()) glyph.strokes.push_back(current);
            current.clear();
            if (*p == '\0') break;
            ++p;
            continue;
        }
        char* end = nullptr;
        const float x = std::strtof(p, &end);
        if (end == p || *end != ',') break;  // the table keeps to the notation; stop rather than loop
        p = end + 1;
        const float y = std::strtof(p, &end);
        if (end == p) break;
        p = end;
        current.push_back({x, y});
    }
    // Points remain here only when a malformed point broke the loop; the stroke read so far is
    // kept.
    if (!current.empty()) glyph.strokes.push_back(current);
}

const StrokeFont& GetStrokeFont() {
    // Filled on first use, released at process exit.
    static const StrokeFont font = BuildFont();
    return font;
}

float MeasureStrokeText(const char* text, float size, float spacing) {
    const size_t len = std::strlen(text);
    if (len == 0) return 0.0f;
    // Each glyph is 4 grid units wide on a 5-unit advance, so n glyphs span 5n - 1 units; "AB" at
    // size 12 and spacing 1 gives (10 - 1) x 2 = 18 px.
    return (5.0f * static_cast<float>(len) - 1.0f) * (size / 6.0f) * spacing;
}

void DrawStrokeText(const char* text, Vector2 position, float size, Color color, float align, float spacing) {
    const StrokeFont& font = GetStrokeFont();
    const float scale = size / 6.0f;
    const float advance = 5.0f * scale * spacing;
    // align 0.5 with a measured width of 18 starts the text 9 px left of position.x.
    const float x0 = position.x - MeasureStrokeText(text, size, spacing) * align;
    // Line width grows with size but never below 1.5 px: size 12 gives 1.02, so 1.5; size 30 gives
    // 2.55.
    const float thickness = std::max(1.5f, 0.085f * size);
    Color halo = color;
    // The halo keeps 22% of the alpha: 255 becomes 56 after truncation.
    halo.a = static_cast<unsigned char>(static_cast<float>(color.a) * 0.22f);
    // The wide faint pass goes first so the sharp pass is drawn over it.
    GlyphPass(font, text, x0, position.y, scale, advance, 2.4f * thickness, halo);
    GlyphPass(font, text, x0, position.y, scale, advance, thickness, color);
}
