// The streaming vertex batch behind every shape call. Shapes reserve room, write
// vertices and indices straight into the CPU arrays and move on; FlushBatch uploads
// and draws everything with one call when the GL state has to change.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/platform_internal.h"
#include "platform/raylib.h"

namespace platform {

struct Vertex {
    float x, y;
    float u, v;
    uint32_t color;  // r, g, b, a bytes in memory order
};

struct Batch {
    Vertex* vertices = nullptr;
    uint32_t* indices = nullptr;
    int vertexCount = 0, indexCount = 0;
    int vertexCapacity = 0, indexCapacity = 0;  // zero until the renderer exists
    unsigned int texture = 0;                   // texture bound to unit 0 at the next flush
    unsigned int whiteTexture = 0;              // 1x1 white texture the shapes sample
    bool stateChanged = false;                  // a Begin/End call asked for another draw state
};

extern Batch batch;

inline uint32_t PackColor(Color c) {
    uint32_t packed;
    std::memcpy(&packed, &c, 4);
    return packed;
}

inline void UseTexture(unsigned int id) {
    if (id != batch.texture) {
        if (batch.vertexCount) FlushBatch();
        batch.texture = id;
    }
}

// Makes room for vertexCount vertices and indexCount indices, flushing if needed.
// False when the renderer does not exist or the request can never fit.
void ResolveDrawState();

inline bool Reserve(int vertexCount, int indexCount) {
    if (batch.stateChanged) ResolveDrawState();
    if (batch.vertexCount + vertexCount > batch.vertexCapacity ||
        batch.indexCount + indexCount > batch.indexCapacity) {
        FlushBatch();
        return vertexCount <= batch.vertexCapacity && indexCount <= batch.indexCapacity;
    }
    return true;
}

inline void PutVertex(Vertex* v, float x, float y, float u, float tv, uint32_t color) {
    v->x = x;
    v->y = y;
    v->u = u;
    v->v = tv;
    v->color = color;
}

// Adds the 4 vertices just written past the batch's end as a quad (two triangles 0-1-2, 0-2-3).
inline void CommitQuad() {
    uint32_t* i = batch.indices + batch.indexCount;
    uint32_t base = (uint32_t)batch.vertexCount;
    i[0] = base;
    i[1] = base + 1;
    i[2] = base + 2;
    i[3] = base;
    i[4] = base + 2;
    i[5] = base + 3;
    batch.vertexCount += 4;
    batch.indexCount += 6;
}

// A quad a-b-c-d (in order around its edge) with one colour; the caller has reserved 4 + 6.
inline void PutQuad(float ax, float ay, float bx, float by, float cx, float cy, float dx, float dy, uint32_t color) {
    Vertex* v = batch.vertices + batch.vertexCount;
    PutVertex(v + 0, ax, ay, 0, 0, color);
    PutVertex(v + 1, bx, by, 0, 1, color);
    PutVertex(v + 2, cx, cy, 1, 1, color);
    PutVertex(v + 3, dx, dy, 1, 0, color);
    CommitQuad();
}

}  // namespace platform
