// Circle tessellation of the shape code, shared with the renderer's start-up and the tests.
#pragma once

namespace platform {

void InitShapeTables();                  // once, before the first circle
int CircleSegmentsForRadius(float radius);  // segments DrawCircleV spends on this radius
float CircleVertexRadius(float radius);     // distance of those segments' corners from the centre

}  // namespace platform
