// The shape calls behind the glow primitives, the stroke font and the particle
// streaks, read back from the platform layer's vertex batch: which calls, in which
// order, with which alpha bytes, widths and positions. Needs a display (Xvfb is
// fine); without one every test here is skipped.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "fx/particles.h"
#include "platform/batch.h"
#include "platform/raylib.h"
#include "platform/shapes_internal.h"
#include "render/glow.h"
#include "render/stroke_font.h"

namespace {

// One shape call as it lands in the batch: its vertex count and colour, and for a
// line its two end points and width (read from the quad), for a circle its centre.
struct Shape {
    int vertices = 0;
    Color color{};
    Vector2 a{}, b{};
    float width = 0;
};

enum class Kind { Line, Circle, Ring48, Poly4 };

// A batch vertex colour: r, g, b, a bytes in memory order.
Color Unpack(uint32_t packed) {
    const auto* b = reinterpret_cast<const unsigned char*>(&packed);
    return {b[0], b[1], b[2], b[3]};
}

int VertexCount(Kind kind, float radius) {
    switch (kind) {
        case Kind::Line:
            return 4;
        case Kind::Circle:
            return platform::CircleSegmentsForRadius(radius) + 1;
        case Kind::Ring48:
            return 2 * 49;
        case Kind::Poly4:
            return 5;
    }
    return 0;
}

class DrawCallsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        SetTraceLogLevel(LOG_WARNING);
        SetConfigFlags(FLAG_WINDOW_HIDDEN);
        InitWindow(320, 240, "draw call tests");
    }
    static void TearDownTestSuite() { CloseWindow(); }

    void SetUp() override {
        if (!IsWindowReady()) GTEST_SKIP() << "no display for an OpenGL 3.3 window";
        target = LoadRenderTexture(320, 240);
        BeginTextureMode(target);  // flushes: the batch starts empty
        ASSERT_EQ(platform::batch.vertexCount, 0);
    }
    void TearDown() override {
        if (!IsWindowReady()) return;
        EndTextureMode();
        UnloadRenderTexture(target);
    }

    // Splits the batch into the expected calls; fails on any colour or count mismatch.
    std::vector<Shape> Read(const std::vector<std::pair<Kind, float>>& expected) {
        std::vector<Shape> shapes;
        int offset = 0;
        for (const auto& [kind, radius] : expected) {
            Shape s;
            s.vertices = VertexCount(kind, radius);
            if (offset + s.vertices > platform::batch.vertexCount) {
                ADD_FAILURE() << "batch ends early at call " << shapes.size();
                return shapes;
            }
            const platform::Vertex* v = platform::batch.vertices + offset;
            s.color = Unpack(v[0].color);
            for (int i = 1; i < s.vertices; ++i) EXPECT_EQ(v[i].color, v[0].color) << "call " << shapes.size();
            if (kind == Kind::Line) {
                s.a = {(v[0].x + v[1].x) / 2, (v[0].y + v[1].y) / 2};
                s.b = {(v[2].x + v[3].x) / 2, (v[2].y + v[3].y) / 2};
                s.width = std::hypot(v[1].x - v[0].x, v[1].y - v[0].y);
            } else {
                s.a = {v[0].x, v[0].y};
            }
            shapes.push_back(s);
            offset += s.vertices;
        }
        EXPECT_EQ(offset, platform::batch.vertexCount) << "unexpected extra calls";
        return shapes;
    }

    RenderTexture2D target{};
};

void ExpectColor(Color got, Color want) {
    EXPECT_EQ(got.r, want.r);
    EXPECT_EQ(got.g, want.g);
    EXPECT_EQ(got.b, want.b);
    EXPECT_EQ(got.a, want.a);
}

// The expected calls of one three-layer polyline: per layer the segments, then the caps.
std::vector<std::pair<Kind, float>> PolylineCalls(int count, bool closed, float t) {
    std::vector<std::pair<Kind, float>> calls;
    const float capRadius[3] = {1.4f * t, 0.5f * t, 0.2f * t};
    for (float r : capRadius) {
        for (int i = 0; i < (closed ? count : count - 1); ++i) calls.push_back({Kind::Line, 0});
        for (int i = 0; i < count; ++i) calls.push_back({Kind::Circle, r});
    }
    return calls;
}

TEST_F(DrawCallsTest, PolylineDrawsHaloBodyAndCoreWithRoundJoints) {
    const Vector2 pts[3] = {{10, 10}, {100, 10}, {100, 80}};
    for (bool closed : {true, false}) {
        BeginTextureMode(target);
        DrawGlowPolyline(pts, 3, closed, Color{255, 0, 0, 7}, 4, 1);
        const auto shapes = Read(PolylineCalls(3, closed, 4));
        if (HasFailure()) return;
        const int perLayer = (closed ? 3 : 2) + 3;
        const Color want[3] = {{255, 0, 0, 56}, {255, 0, 0, 255}, {255, 178, 178, 229}};
        const float widths[3] = {11.2f, 4, 1.6f};
        for (int layer = 0; layer < 3; ++layer) {
            const Shape& first = shapes[static_cast<size_t>(layer * perLayer)];
            ExpectColor(first.color, want[layer]);
            EXPECT_NEAR(first.width, widths[layer], 1e-3);
            EXPECT_NEAR(first.a.x, 10, 1e-3);
            EXPECT_NEAR(first.b.x, 100, 1e-3);
            const Shape& cap = shapes[static_cast<size_t>(layer * perLayer + perLayer - 1)];
            ExpectColor(cap.color, want[layer]);
            EXPECT_NEAR(cap.a.y, 80, 1e-3);  // the last point gets its cap, open or closed
        }
        if (closed) {
            EXPECT_NEAR(shapes[2].b.x, 10, 1e-3);  // the closing segment returns to the start
        }
    }
}

TEST_F(DrawCallsTest, LayerAlphaBytesFollowTheAlphaFactor) {
    struct Case {
        float alpha;
        unsigned char halo, body, core;
    };
    const Case cases[] = {
        {1, 56, 255, 229}, {0, 0, 0, 0}, {0.5f, 28, 127, 114}, {1.2f, 67, 255, 255}, {5, 255, 255, 255}};
    const Vector2 pts[2] = {{10, 10}, {60, 10}};
    for (const Case& c : cases) {
        BeginTextureMode(target);
        DrawGlowPolyline(pts, 2, false, Color{0, 100, 200, 255}, 2, c.alpha);
        const auto shapes = Read(PolylineCalls(2, false, 2));
        if (HasFailure()) return;
        EXPECT_EQ(shapes[0].color.a, c.halo) << c.alpha;
        EXPECT_EQ(shapes[3].color.a, c.body) << c.alpha;
        EXPECT_EQ(shapes[6].color.a, c.core) << c.alpha;
    }
    BeginTextureMode(target);
    DrawGlowPolylineSolid(pts, 2, false, Color{0, 100, 200, 0}, 2);
    const auto solid = Read(PolylineCalls(2, false, 2));
    if (HasFailure()) return;
    EXPECT_EQ(solid[0].color.a, 56);
    EXPECT_EQ(solid[3].color.a, 255);
    ExpectColor(solid[6].color, Color{178, 208, 238, 229});
}

TEST_F(DrawCallsTest, PolygonFillOnlyWithPositiveFillAlpha) {
    DrawGlowSquare({100, 100}, 30, 0, Color{10, 20, 30, 255}, 2, 1, 0.1f);
    auto calls = PolylineCalls(4, true, 2);
    calls.insert(calls.begin(), {Kind::Poly4, 0});
    const auto shapes = Read(calls);
    if (HasFailure()) return;
    EXPECT_EQ(shapes[0].color.a, 25);
    // The first corner points along +x at angle 0.
    EXPECT_NEAR(shapes[1].a.x, 130, 1e-3);
    EXPECT_NEAR(shapes[1].a.y, 100, 1e-3);

    BeginTextureMode(target);
    DrawGlowSquare({100, 100}, 30, 0, Color{10, 20, 30, 255}, 2, 1, 0);
    Read(PolylineCalls(4, true, 2));
}

TEST_F(DrawCallsTest, RingDrawsThreeBands) {
    DrawGlowRing({100, 100}, 40, Color{255, 0, 0, 255}, 2, 1);
    const auto shapes = Read({{Kind::Ring48, 0}, {Kind::Ring48, 0}, {Kind::Ring48, 0}});
    if (HasFailure()) return;
    ExpectColor(shapes[0].color, Color{255, 0, 0, 56});
    ExpectColor(shapes[1].color, Color{255, 0, 0, 255});
    ExpectColor(shapes[2].color, Color{255, 178, 178, 229});
    // Band vertices alternate outer and inner: halo spans 40 +- 2.8.
    const platform::Vertex* v = platform::batch.vertices;
    EXPECT_NEAR(std::hypot(v[0].x - 100, v[0].y - 100), 42.8f, 1e-3);
    EXPECT_NEAR(std::hypot(v[1].x - 100, v[1].y - 100), 37.2f, 1e-3);
}

TEST_F(DrawCallsTest, MovingDashesSlideTowardTheStartAndFade) {
    // At time 0 a full dash begins at the start; the one running past the end is cut.
    DrawMovingDashes({0, 50}, {1, 0}, 70, 255, 60, 70, 1, 0);
    auto shapes = Read({{Kind::Line, 0}, {Kind::Line, 0}, {Kind::Line, 0}});
    if (HasFailure()) return;
    const float want[3][2] = {{0, 18}, {30, 48}, {60, 70}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(shapes[static_cast<size_t>(i)].a.x, want[i][0], 1e-3);
        EXPECT_NEAR(shapes[static_cast<size_t>(i)].b.x, want[i][1], 1e-3);
        EXPECT_NEAR(shapes[static_cast<size_t>(i)].width, 2.5f, 1e-3);
    }
    EXPECT_EQ(shapes[0].color.a, 255);
    EXPECT_EQ(shapes[1].color.a, static_cast<unsigned char>((1 - 30.0f / 70) * 255));

    // At 0.1 s (phase 12) the first dash is cut at the start and covers 0 to 6.
    BeginTextureMode(target);
    DrawMovingDashes({0, 50}, {1, 0}, 70, 255, 60, 70, 1, 0.1f);
    shapes = Read({{Kind::Line, 0}, {Kind::Line, 0}, {Kind::Line, 0}});
    if (HasFailure()) return;
    EXPECT_NEAR(shapes[0].a.x, 0, 1e-3);
    EXPECT_NEAR(shapes[0].b.x, 6, 1e-3);
    EXPECT_NEAR(shapes[1].a.x, 18, 1e-3);
}

TEST_F(DrawCallsTest, StrokeTextAlignsAndDrawsLowerCaseAsCapitals) {
    // "-" is one stroke of two points: per pass a cap, a segment and a cap.
    const std::vector<std::pair<Kind, float>> dash = {
        {Kind::Circle, 1.8f},  {Kind::Line, 0}, {Kind::Circle, 1.8f},  // halo: width 2.4 x 1.5
        {Kind::Circle, 0.75f}, {Kind::Line, 0}, {Kind::Circle, 0.75f}};
    // Size 12: scale 2, advance 10; "&-" measures 18 and, centred on 100, starts at 91;
    // the ampersand has no glyph and only advances.
    DrawStrokeText("&-", {100, 20}, 12, Color{200, 100, 50, 255}, 0.5f, 1);
    const auto shapes = Read(dash);
    if (HasFailure()) return;
    EXPECT_NEAR(shapes[1].a.x, 91 + 10 + 2, 1e-3);  // "-" runs from grid x 1 to 3
    EXPECT_NEAR(shapes[1].b.x, 91 + 10 + 6, 1e-3);
    EXPECT_NEAR(shapes[1].a.y, 20 + 6, 1e-3);
    EXPECT_NEAR(shapes[1].width, 3.6f, 1e-3);
    EXPECT_EQ(shapes[0].color.a, 56);
    EXPECT_NEAR(shapes[4].width, 1.5f, 1e-3);
    EXPECT_EQ(shapes[4].color.a, 255);

    // Lower case lands exactly where upper case does.
    BeginTextureMode(target);
    DrawStrokeText("Ab", {40, 40}, 40, WHITE, 0, 1.2f);
    const std::vector<platform::Vertex> upper(platform::batch.vertices,
                                              platform::batch.vertices + platform::batch.vertexCount);
    BeginTextureMode(target);
    DrawStrokeText("aB", {40, 40}, 40, WHITE, 0, 1.2f);
    ASSERT_EQ(platform::batch.vertexCount, static_cast<int>(upper.size()));
    EXPECT_EQ(std::memcmp(upper.data(), platform::batch.vertices, upper.size() * sizeof(platform::Vertex)), 0);
}

TEST_F(DrawCallsTest, ParticleStreaksFollowVelocityAndFade) {
    ParticlePool pool;
    Particle still;
    still.pos = {100, 100};
    still.life = 0.5f;
    still.maxLife = 1;
    still.size = 2;
    still.color = {255, 0, 0, 9};
    addParticle(pool, still);
    Particle core = still;
    core.kind = 2;
    core.vel = {0, 400};
    core.life = 1;
    addParticle(pool, core);
    drawParticles(pool);
    const auto shapes = Read({{Kind::Line, 0}, {Kind::Line, 0}, {Kind::Line, 0}});
    if (HasFailure()) return;
    // Still: horizontal, length 1.5 x size x (0.4 + 0.6 t), alpha from smoothstep(0.5) = 0.5.
    EXPECT_NEAR(shapes[0].b.x - shapes[0].a.x, 1.5f * 2 * 0.7f, 1e-3);
    EXPECT_NEAR(shapes[0].a.y, 100, 1e-3);
    EXPECT_NEAR(shapes[0].width, 0.75f * 2 * 2.2f, 1e-3);
    ExpectColor(shapes[0].color, Color{255, 0, 0, 127});
    // A white-core streak: length from speed (0.035 x 400 = 14) times size, then a half-width white core.
    EXPECT_NEAR(shapes[1].b.y - shapes[1].a.y, 14 * 2, 1e-3);
    EXPECT_NEAR(shapes[1].width, 2 * 1.6f, 1e-3);
    EXPECT_NEAR(shapes[2].width, 1.6f, 1e-3);
    ExpectColor(shapes[2].color, Color{255, 255, 255, 255});
}

}  // namespace
