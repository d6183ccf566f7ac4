// Shapes with raylib's geometry, appended to the batch as indexed triangles.
//
// Lines are quads of the given width without caps; rings and polygons use the
// segment and side counts they are given, with raylib's angle conventions
// (degrees, 0 pointing right, growing clockwise on screen). Filled circles choose
// their segment count from the radius so the outline stays within a quarter
// pixel of the true circle.
#include <cmath>

#include "platform/batch.h"
#include "platform/raylib.h"
#include "platform/shapes_internal.h"

namespace platform {
namespace {

constexpr float kCircleTolerance = 0.25f;  // pixels between the drawn and the true outline
constexpr int kMaxCircleSegments = 256;
constexpr int kRadiusBuckets = 1024;  // radii below 64 looked up in steps of 1/16
constexpr float kBucketsPerPixel = 16.0f;
constexpr int kMaxRingSegments = 4096;

struct CircleTables {
    // Unit circle points of each segment count n, packed one after another.
    int offset[kMaxCircleSegments + 1];
    float cosines[kMaxCircleSegments * (kMaxCircleSegments + 1) / 2];
    float sines[kMaxCircleSegments * (kMaxCircleSegments + 1) / 2];
    // Vertex radius over true radius for n segments: splits the error evenly between
    // the vertices (outside the circle) and the edge midpoints (inside).
    float radiusScale[kMaxCircleSegments + 1];
    unsigned short segmentsForBucket[kRadiusBuckets];
};

CircleTables tables;

int SegmentsForRadiusExact(float radius) {
    if (radius <= kCircleTolerance) return 3;
    // With vertices at 2r/(1+c), c = cos(pi/n), the error is r(1-c)/(1+c); it stays
    // within the tolerance while c >= (r - t)/(r + t).
    float minCos = (radius - kCircleTolerance) / (radius + kCircleTolerance);
    int n = (int)std::ceil(PI / std::acos(minCos));
    if (n < 3) return 3;
    return n > kMaxCircleSegments ? kMaxCircleSegments : n;
}

inline int SegmentsForRadius(float radius) {
    float bucket = radius * kBucketsPerPixel;
    if (bucket < (float)kRadiusBuckets) return tables.segmentsForBucket[(int)bucket];
    return SegmentsForRadiusExact(radius);
}

// Indices of a closed fan: the centre vertex at `center`, its n rim vertices right after it.
inline void PutFanIndices(uint32_t center, int n) {
    uint32_t* idx = batch.indices + batch.indexCount;
    for (int i = 0; i < n - 1; i++) {
        idx[0] = center;
        idx[1] = center + 1 + i;
        idx[2] = center + 2 + i;
        idx += 3;
    }
    idx[0] = center;
    idx[1] = center + n;
    idx[2] = center + 1;
    batch.indexCount += 3 * n;
}

// A ring strip of n segments whose 2(n + 1) vertices alternate outer, inner.
inline void PutStripIndices(uint32_t base, int n) {
    uint32_t* idx = batch.indices + batch.indexCount;
    for (int i = 0; i < n; i++) {
        uint32_t o = base + 2 * i;
        idx[0] = o;
        idx[1] = o + 1;
        idx[2] = o + 3;
        idx[3] = o;
        idx[4] = o + 3;
        idx[5] = o + 2;
        idx += 6;
    }
    batch.indexCount += 6 * n;
}

// Fan of `segments` triangles from startAngle to endAngle (degrees), open or closed.
void PutSector(Vector2 center, float radius, float startAngle, float endAngle, int segments, uint32_t color) {
    if (!Reserve(segments + 2, 3 * segments)) return;
    float step = (endAngle - startAngle) / segments * DEG2RAD;
    float stepCos = std::cos(step), stepSin = std::sin(step);
    float dx = std::cos(startAngle * DEG2RAD) * radius, dy = std::sin(startAngle * DEG2RAD) * radius;
    uint32_t base = (uint32_t)batch.vertexCount;
    Vertex* v = batch.vertices + batch.vertexCount;
    PutVertex(v++, center.x, center.y, 0, 0, color);
    for (int i = 0; i <= segments; i++) {
        PutVertex(v++, center.x + dx, center.y + dy, 0, 0, color);
        float nx = dx * stepCos - dy * stepSin;
        dy = dx * stepSin + dy * stepCos;
        dx = nx;
    }
    batch.vertexCount += segments + 2;
    uint32_t* idx = batch.indices + batch.indexCount;
    for (int i = 0; i < segments; i++) {
        idx[0] = base;
        idx[1] = base + 1 + i;
        idx[2] = base + 2 + i;
        idx += 3;
    }
    batch.indexCount += 3 * segments;
}

// Band between two radii, `segments` quads from startAngle (radians) in steps of `step`.
void PutBand(Vector2 center, float inner, float outer, float startAngle, float step, int segments, uint32_t color) {
    if (!Reserve(2 * (segments + 1), 6 * segments)) return;
    float stepCos = std::cos(step), stepSin = std::sin(step);
    float ux = std::cos(startAngle), uy = std::sin(startAngle);
    uint32_t base = (uint32_t)batch.vertexCount;
    Vertex* v = batch.vertices + batch.vertexCount;
    for (int i = 0; i <= segments; i++) {
        PutVertex(v++, center.x + ux * outer, center.y + uy * outer, 0, 0, color);
        PutVertex(v++, center.x + ux * inner, center.y + uy * inner, 0, 0, color);
        float nx = ux * stepCos - uy * stepSin;
        uy = ux * stepSin + uy * stepCos;
        ux = nx;
    }
    batch.vertexCount += 2 * (segments + 1);
    PutStripIndices(base, segments);
}

}  // namespace

void InitShapeTables() {
    static bool built = false;
    if (built) return;
    built = true;
    int offset = 0;
    for (int n = 1; n <= kMaxCircleSegments; n++) {
        tables.offset[n] = offset;
        for (int i = 0; i < n; i++) {
            double angle = 2.0 * 3.14159265358979323846 * i / n;
            tables.cosines[offset + i] = (float)std::cos(angle);
            tables.sines[offset + i] = (float)std::sin(angle);
        }
        offset += n;
        double c = std::cos(3.14159265358979323846 / n);
        tables.radiusScale[n] = (float)(2.0 / (1.0 + c));
    }
    // Each bucket takes the count of its largest radius, so every radius inside is covered.
    for (int b = 0; b < kRadiusBuckets; b++)
        tables.segmentsForBucket[b] = (unsigned short)SegmentsForRadiusExact((b + 1) / kBucketsPerPixel);
}

int CircleSegmentsForRadius(float radius) { return SegmentsForRadius(radius); }

float CircleVertexRadius(float radius) { return radius * tables.radiusScale[SegmentsForRadius(radius)]; }

}  // namespace platform

using namespace platform;

void DrawLineEx(Vector2 startPos, Vector2 endPos, float thick, Color color) {
    float dx = endPos.x - startPos.x, dy = endPos.y - startPos.y;
    float lengthSq = dx * dx + dy * dy;
    if (lengthSq <= 0 || thick <= 0) return;
    UseTexture(batch.whiteTexture);
    if (!Reserve(4, 6)) return;
    float scale = thick * 0.5f / std::sqrt(lengthSq);
    float nx = -dy * scale, ny = dx * scale;  // half the width, perpendicular to the line
    PutQuad(startPos.x - nx, startPos.y - ny, startPos.x + nx, startPos.y + ny, endPos.x + nx, endPos.y + ny,
            endPos.x - nx, endPos.y - ny, PackColor(color));
}

void DrawCircleV(Vector2 center, float radius, Color color) {
    if (radius <= 0) return;
    UseTexture(batch.whiteTexture);
    int n = SegmentsForRadius(radius);
    if (!Reserve(n + 1, 3 * n)) return;
    float r = radius * tables.radiusScale[n];
    const float* cs = tables.cosines + tables.offset[n];
    const float* sn = tables.sines + tables.offset[n];
    uint32_t c = PackColor(color);
    uint32_t base = (uint32_t)batch.vertexCount;
    Vertex* v = batch.vertices + batch.vertexCount;
    PutVertex(v, center.x, center.y, 0, 0, c);
    for (int i = 0; i < n; i++) PutVertex(v + 1 + i, center.x + cs[i] * r, center.y + sn[i] * r, 0, 0, c);
    batch.vertexCount += n + 1;
    PutFanIndices(base, n);
}

void DrawRing(Vector2 center, float innerRadius, float outerRadius, float startAngle, float endAngle, int segments,
              Color color) {
    if (startAngle == endAngle) return;
    if (outerRadius < innerRadius) {
        float t = outerRadius;
        outerRadius = innerRadius;
        innerRadius = t;
    }
    if (outerRadius <= 0) outerRadius = 0.1f;
    if (endAngle < startAngle) {
        float t = endAngle;
        endAngle = startAngle;
        startAngle = t;
    }
    int minSegments = (int)std::ceil((endAngle - startAngle) / 90.0f);
    if (segments < minSegments) {
        // Too few segments asked for: derive them from a half-pixel error, as raylib does.
        float ratio = 1.0f - 0.5f / outerRadius;
        float th = std::acos(2 * ratio * ratio - 1);
        segments = (int)((endAngle - startAngle) * std::ceil(2 * PI / th) / 360);
        if (segments <= 0) segments = minSegments;
    }
    if (segments > kMaxRingSegments) segments = kMaxRingSegments;
    UseTexture(batch.whiteTexture);
    if (innerRadius <= 0) {
        PutSector(center, outerRadius, startAngle, endAngle, segments, PackColor(color));
        return;
    }
    float step = (endAngle - startAngle) / segments * DEG2RAD;
    PutBand(center, innerRadius, outerRadius, startAngle * DEG2RAD, step, segments, PackColor(color));
}

void DrawRectangle(int posX, int posY, int width, int height, Color color) {
    DrawRectangleRec(Rectangle{(float)posX, (float)posY, (float)width, (float)height}, color);
}

void DrawRectangleRec(Rectangle rec, Color color) {
    UseTexture(batch.whiteTexture);
    if (!Reserve(4, 6)) return;
    float x0 = rec.x, y0 = rec.y, x1 = rec.x + rec.width, y1 = rec.y + rec.height;
    PutQuad(x0, y0, x0, y1, x1, y1, x1, y0, PackColor(color));
}

void DrawTriangle(Vector2 v1, Vector2 v2, Vector2 v3, Color color) {
    UseTexture(batch.whiteTexture);
    if (!Reserve(3, 3)) return;
    uint32_t c = PackColor(color);
    uint32_t base = (uint32_t)batch.vertexCount;
    Vertex* v = batch.vertices + batch.vertexCount;
    PutVertex(v + 0, v1.x, v1.y, 0, 0, c);
    PutVertex(v + 1, v2.x, v2.y, 0, 1, c);
    PutVertex(v + 2, v3.x, v3.y, 1, 1, c);
    uint32_t* idx = batch.indices + batch.indexCount;
    idx[0] = base;
    idx[1] = base + 1;
    idx[2] = base + 2;
    batch.vertexCount += 3;
    batch.indexCount += 3;
}

void DrawPoly(Vector2 center, int sides, float radius, float rotation, Color color) {
    if (sides < 3) sides = 3;
    if (sides > kMaxRingSegments) sides = kMaxRingSegments;
    UseTexture(batch.whiteTexture);
    if (!Reserve(sides + 1, 3 * sides)) return;
    float step = 2 * PI / sides;
    float stepCos = std::cos(step), stepSin = std::sin(step);
    float dx = std::cos(rotation * DEG2RAD) * radius, dy = std::sin(rotation * DEG2RAD) * radius;
    uint32_t c = PackColor(color);
    uint32_t base = (uint32_t)batch.vertexCount;
    Vertex* v = batch.vertices + batch.vertexCount;
    PutVertex(v++, center.x, center.y, 0, 0, c);
    for (int i = 0; i < sides; i++) {
        PutVertex(v++, center.x + dx, center.y + dy, 0, 0, c);
        float nx = dx * stepCos - dy * stepSin;
        dy = dx * stepSin + dy * stepCos;
        dx = nx;
    }
    batch.vertexCount += sides + 1;
    PutFanIndices(base, sides);
}
