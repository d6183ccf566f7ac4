// Counters of the batched renderer, read by tests and benchmarks.
#pragma once

struct RenderStats {
    long long drawCalls = 0;  // batch flushes that reached (or would have reached) the GPU
    long long vertices = 0;
    long long indices = 0;
};

RenderStats GetRenderStats();
void ResetRenderStats();

// While enabled, a flush counts its vertices and drops them instead of uploading and
// drawing, so the cost of vertex generation can be measured alone.
void SetRenderCountingSink(bool enabled);
