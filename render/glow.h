// Glow drawing primitives: every visible line is drawn three times (a wide faint
// halo, the body, a thin near-white core) with round joints, in the current blend
// mode and 2D mode. Stateless and allocation-free; callers pass small point arrays.
#pragma once

#include "platform/raylib.h"

// Three-layer polyline of count points; closed joins the last point to the first.
// Every layer's alpha byte comes from alpha (the colour's own alpha is ignored).
void DrawGlowPolyline(const Vector2* points, int count, bool closed, Color color, float thickness, float alpha);
// The same three layers with the fixed alpha bytes of alpha 1 (56, 255, 229).
void DrawGlowPolylineSolid(const Vector2* points, int count, bool closed, Color color, float thickness);
// Regular polygons: radius is centre-to-corner, the first corner points along angle (radians).
// fillAlpha > 0 adds a filled polygon with alpha from alpha x fillAlpha under the outline.
void DrawGlowSquare(Vector2 center, float radius, float angle, Color color, float thickness, float alpha,
                    float fillAlpha);
void DrawGlowTriangle(Vector2 center, float radius, float angle, Color color, float thickness, float alpha,
                      float fillAlpha);
void DrawGlowHexagon(Vector2 center, float radius, float angle, Color color, float thickness, float alpha,
                     float fillAlpha);
// Three concentric rings (halo, body, core) of the given width around radius.
void DrawGlowRing(Vector2 center, float radius, Color color, float width, float alpha);
// A dashed line from start along unit direction whose dashes slide back toward the start
// at 120 units/s and fade with distance; time in seconds drives the motion.
void DrawMovingDashes(Vector2 start, Vector2 direction, float length, unsigned char r, unsigned char g, unsigned char b,
                      float alpha, float time);
