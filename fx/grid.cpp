// The warping background grid.
#include "fx/grid.h"

#include <algorithm>
#include <cmath>

#include "core/palette.h"
#include "core/vector_math.h"

namespace {

// Visits the interior nodes within radius of p (border nodes never move).
template <typename Fn>
void ForAffected(Grid& grid, Vector2 p, float radius, Fn&& fn) {
    const float s = grid.spacing;
    // Bounding box of the circle in node indices, clamped to 1..rows-2 and 1..cols-2 so border
    // nodes are never visited; the +1 on the high side covers the truncating cast. E.g. p.y 100,
    // radius 50, spacing 40 gives rows 1 to 4.
    const int rowLo = std::max(1, static_cast<int>((p.y - radius) / s));
    const int rowHi = std::min(grid.rows - 2, static_cast<int>((p.y + radius) / s) + 1);
    const int colLo = std::max(1, static_cast<int>((p.x - radius) / s));
    const int colHi = std::min(grid.cols - 2, static_cast<int>((p.x + radius) / s) + 1);
    const float r2 = radius * radius;
    for (int i = rowLo; i <= rowHi; ++i) {
        for (int j = colLo; j <= colHi; ++j) {
            GridNode& n = grid.nodes[static_cast<size_t>(i * grid.cols + j)];
            // Offset from p to the node's displaced position, not its rest, so a node is tested
            // where it is drawn.
            const Vector2 v{n.rest.x + n.disp.x - p.x, n.rest.y + n.disp.y - p.y};
            const float q = v.x * v.x + v.y * v.y;
            // q is the squared distance, handed on so callbacks need not recompute it; a node
            // exactly at radius is skipped.
            if (q < r2) fn(n, v, q);
        }
    }
}

}  // namespace

void buildGrid(Grid& grid, float width, float height, float spacing) {
    grid.spacing = spacing;
    // Rounded and then +1 so both edges get a node: width 800 at spacing 40 gives 21 columns, x
    // from 0 to 800.
    grid.cols = static_cast<int32_t>(std::lround(width / spacing)) + 1;
    grid.rows = static_cast<int32_t>(std::lround(height / spacing)) + 1;
    // assign zeroes disp and vel everywhere, so rebuilding drops any motion in progress.
    grid.nodes.assign(static_cast<size_t>(grid.cols * grid.rows), GridNode{});
    for (int i = 0; i < grid.rows; ++i) {
        for (int j = 0; j < grid.cols; ++j) {
            grid.nodes[static_cast<size_t>(i * grid.cols + j)].rest = {static_cast<float>(j) * spacing,
                                                                       static_cast<float>(i) * spacing};
        }
    }
}

void gridImpulse(Grid& grid, Vector2 pos, float force, float radius) {
    ForAffected(grid, pos, radius, [&](GridNode& n, Vector2 v, float q) {
        // The +1 keeps a node sitting exactly on the centre finite.
        const float d = std::sqrt(q) + 1.0f;
        // Strength falls linearly to zero at radius and is divided by d so that v * k scales the
        // unit direction. E.g. radius 500, force -900, a node 99 away gives d 100 and k -7.2, a
        // pull of about 713 toward pos.
        const float k = (1.0f - d / radius) * force / d;
        n.vel.x += v.x * k;
        n.vel.y += v.y * k;
    });
}

void gridPush(Grid& grid, Vector2 pos, Vector2 vec, float radius) {
    ForAffected(grid, pos, radius, [&](GridNode& n, Vector2, float q) {
        // Full vec at pos, zero at radius; a node 250 away within radius 500 gets half of vec.
        const float k = 1.0f - std::sqrt(q) / radius;
        n.vel.x += vec.x * k;
        n.vel.y += vec.y * k;
    });
}

int updateGrid(Grid& grid, float dt) {
    // E.g. dt 0.02 gives ceil(2.4) = 3 sub-steps of about 0.0067 s; dt 0 still runs one sub-step
    // with h 0.
    const int steps = std::max(1, static_cast<int>(std::ceil(dt * 120.0f)));
    const float h = dt / static_cast<float>(steps);
    // Applied once per sub-step, so the total decay over dt is exp(-3.2 dt) whatever the step
    // count.
    const float damping = std::exp(-3.2f * h);
    const float limit = 1.1f * grid.spacing;
    const int cols = grid.cols;
    for (int step = 0; step < steps; ++step) {
        // In place: the left and upper neighbours already hold this sub-step's displacement.
        for (int i = 1; i < grid.rows - 1; ++i) {
            // Border nodes are skipped, so the four neighbour reads below always stay inside the
            // array.
            for (int j = 1; j < cols - 1; ++j) {
                GridNode* n = &grid.nodes[static_cast<size_t>(i * cols + j)];
                const Vector2 d = n->disp;
                const Vector2 l = (n - 1)->disp, r = (n + 1)->disp, u = (n - cols)->disp, w = (n + cols)->disp;
                // Four springs of stiffness 110 toward the neighbours, plus a pull of 28 back
                // toward rest.
                const float ax = 110.0f * (l.x - d.x) + 110.0f * (r.x - d.x) + 110.0f * (u.x - d.x) +
                                 110.0f * (w.x - d.x) - 28.0f * d.x;
                const float ay = 110.0f * (l.y - d.y) + 110.0f * (r.y - d.y) + 110.0f * (u.y - d.y) +
                                 110.0f * (w.y - d.y) - 28.0f * d.y;
                // Velocity is updated first and the new velocity then moves the node, which keeps
                // the springs stable at this step size.
                n->vel.x = (n->vel.x + ax * h) * damping;
                n->vel.y = (n->vel.y + ay * h) * damping;
                Vector2 nd{d.x + n->vel.x * h, d.y + n->vel.y * h};
                const float len = wm::Length(nd);
                // The length of the displacement is capped at 1.1 spacings, keeping its direction.
                if (len > limit) {
                    nd.x *= limit / len;
                    nd.y *= limit / len;
                }
                n->disp = nd;
            }
        }
    }
    return steps;
}

void drawGrid(const Grid& grid) {
    const int cols = grid.cols, rows = grid.rows;
    const Color base = grid.baseColor, hot = grid.hotColor;
    auto line = [&](const GridNode& a, const GridNode& b) {
        // Mean endpoint displacement over 28 units, clamped to 0..1. Squaring it keeps the colour
        // near base until the line is well stretched, while the width grows linearly: a mean of 14
        // gives t 0.5, blend 0.25 and width 1.8.
        const float e = (wm::Length(a.disp) + wm::Length(b.disp)) * 0.5f / 28.0f;
        const float t = std::clamp(e, 0.0f, 1.0f);
        const float t2 = t * t;
        const Color c = Blend(base, hot, t2);
        DrawLineEx({a.rest.x + a.disp.x, a.rest.y + a.disp.y}, {b.rest.x + b.disp.x, b.rest.y + b.disp.y},
                   1.0f + 1.6f * t, c);
    };
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < cols; ++j) {
            const GridNode& n = grid.nodes[static_cast<size_t>(i * cols + j)];
            // Each node draws only its right and lower edges, so every segment is drawn once.
            if (j + 1 < cols) line(n, grid.nodes[static_cast<size_t>(i * cols + j + 1)]);
            if (i + 1 < rows) line(n, grid.nodes[static_cast<size_t>((i + 1) * cols + j)]);
        }
    }
}

void easeGridHue(Grid& grid, float levelHue, float dt) {
    // The signed gap wraps into -180..180: hue 350 toward 10 gives 200 - 180 = 20, going forward
    // through 360.
    const float delta = std::fmod(levelHue - grid.hue + 540.0f, 360.0f) - 180.0f;
    // Closes 1.5 dt of the gap per call, at most all of it; the +360 keeps fmod's result
    // non-negative.
    grid.hue = std::fmod(grid.hue + std::min(1.0f, 1.5f * dt) * delta + 360.0f, 360.0f);
    grid.hotColor = ColorFromHSV(grid.hue, 0.62f, 1.0f);
    const Color b = ColorFromHSV(grid.hue, 0.75f, 1.0f);
    // The base colour is the same hue at saturation 0.75, each channel scaled to 28 %, and opaque.
    grid.baseColor = {static_cast<unsigned char>(b.r * 0.28f), static_cast<unsigned char>(b.g * 0.28f),
                      static_cast<unsigned char>(b.b * 0.28f), 255};
}

void resetGridColors(Grid& grid) {
    grid.baseColor = kGridBaseDefault;
    grid.hotColor = kGridHotDefault;
    grid.hue = kGridHueDefault;
}
