// World drawing: the shake camera, the generator draws per frame, and what a frame
// does or does not draw (ships on the menu, a guest's own shots, a spawning or hit
// enemy), read back from the platform layer's vertex batch. The windowed cases need
// a display (Xvfb is fine) and are skipped without one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "app/app.h"
#include "app/flash_meter.h"
#include "app/frame.h"
#include "core/rng.h"
#include "fx/emitters.h"
#include "game/game.h"
#include "platform/batch.h"
#include "platform/render_stats.h"
#include "render/draw_entities.h"
#include "render/draw_frame.h"
#include "ui/menu.h"
#include "ui/screen.h"

namespace {

// A batch vertex colour: r, g, b, a bytes in memory order.
Color Unpack(uint32_t packed) {
    const auto* b = reinterpret_cast<const unsigned char*>(&packed);
    return {b[0], b[1], b[2], b[3]};
}

TEST(ShakeCamera, CalmIsTheIdentityAndFullShakeStaysInItsBounds) {
    const Camera2D calm = ShakeCamera(0, 0.9f, 0.1f, 0.7f);
    EXPECT_EQ(calm.offset.x, 640);
    EXPECT_EQ(calm.offset.y, 360);
    EXPECT_EQ(calm.target.x, 640);
    EXPECT_EQ(calm.target.y, 360);
    EXPECT_EQ(calm.rotation, 0);
    EXPECT_EQ(calm.zoom, 1);

    const Camera2D hard = ShakeCamera(1, 0, 1, 0);
    EXPECT_FLOAT_EQ(hard.offset.x, 616);
    EXPECT_FLOAT_EQ(hard.offset.y, 384);
    EXPECT_FLOAT_EQ(hard.rotation, -2.2f);
    EXPECT_FLOAT_EQ(hard.zoom, 1.02f);

    const Camera2D half = ShakeCamera(0.5f, 0.75f, 0.5f, 1);
    EXPECT_FLOAT_EQ(half.offset.x, 640 + 0.5f * 24 * 0.25f);
    EXPECT_FLOAT_EQ(half.rotation, 2.2f * 0.25f);
}

TEST(ScaledFeedback, SettingsScaleShakeFlashAndAberration) {
    struct Case {
        float shake, flash, shakeLevel, flashLevel;
        ScreenFeedback want;
    } cases[] = {
        // Full settings: exactly the unscaled values.
        {0.7f, 0.6f, 1, 1, {0.7f, 0.02f * 0.7f * 0.7f + 0.0015f, 0.6f}},
        {0, 0, 1, 1, {0, 0.0015f, 0}},
        // Nothing shakes or flashes at 0 %.
        {1, 1, 0, 0, {0, 0, 0}},
        {1, 1, 0, 1, {0, 0.0015f, 1}},
        {1, 1, 1, 0, {1, 0, 0}},
        {0.8f, 0.5f, 0.5f, 0.5f, {0.4f, (0.02f * 0.16f + 0.0015f) * 0.5f, 0.25f}},
    };
    for (const Case& c : cases) {
        const ScreenFeedback got = ScaledFeedback(c.shake, c.flash, c.shakeLevel, c.flashLevel);
        EXPECT_FLOAT_EQ(got.shake, c.want.shake);
        EXPECT_FLOAT_EQ(got.aberration, c.want.aberration);
        EXPECT_FLOAT_EQ(got.flash, c.want.flash);
    }
    // Bit for bit at 100 %.
    const ScreenFeedback full = ScaledFeedback(0.37f, 0.81f, PercentFactor(100), PercentFactor(100));
    EXPECT_EQ(full.shake, 0.37f);
    EXPECT_EQ(full.aberration, 0.02f * 0.37f * 0.37f + 0.0015f);
    EXPECT_EQ(full.flash, 0.81f);
}

class WorldDrawTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        SetTraceLogLevel(LOG_WARNING);
        SetConfigFlags(FLAG_WINDOW_HIDDEN);
        InitWindow(320, 240, "world drawing tests");
    }
    static void TearDownTestSuite() { CloseWindow(); }

    void SetUp() override {
        if (!IsWindowReady()) GTEST_SKIP() << "no display for an OpenGL 3.3 window";
        target = LoadRenderTexture(1280, 720);
        app = std::make_unique<App>();
        game = &app->game;
        buildGrid(game->grid, 1280, 720, 40);
    }
    void TearDown() override {
        if (IsWindowReady()) UnloadRenderTexture(target);
    }

    // Vertices a drawing call submits, across every flush it causes.
    template <typename Fn>
    long long VerticesOf(Fn&& draw) {
        BeginTextureMode(target);
        ResetRenderStats();
        draw();
        EndTextureMode();
        return GetRenderStats().vertices;
    }

    std::unique_ptr<App> app;
    Game* game = nullptr;
    RenderTexture2D target{};
};

// Drawing reads its shake numbers from the frame's feedback: no generator moves.
TEST_F(WorldDrawTest, DrawingDrawsNoRandomNumbers) {
    for (float shake : {0.0f, 0.8f}) {
        game->fx.shake = shake;
        const Rng effects = game->particles.rng;
        const Rng world = game->match.world.rng;
        const Rng shared = SharedRng();
        BeginTextureMode(target);
        DrawFrame({*game, MenuState{}, app->prefs});
        EndTextureMode();
        for (const auto& [before, after] : {std::pair{effects, game->particles.rng}, std::pair{world, game->match.world.rng},
                                            std::pair{shared, SharedRng()}}) {
            EXPECT_EQ(before.s0, after.s0) << shake;
            EXPECT_EQ(before.s1, after.s1) << shake;
        }
    }
}

TEST_F(WorldDrawTest, ShipsAreDrawnOnlyOutsideTheMenu) {
    Player& p = game->match.world.players[0];
    p.active = p.alive = true;
    p.pos = {300, 300};
    game->screen = Screen::Menu;
    EXPECT_EQ(VerticesOf([&] { DrawPlayers(*game); }), 0);
    game->screen = Screen::Playing;
    EXPECT_GT(VerticesOf([&] { DrawPlayers(*game); }), 0);
    p.alive = false;
    EXPECT_EQ(VerticesOf([&] { DrawPlayers(*game); }), 0);
}

// Every shot on screen is exactly one streak: a guest shows its own shots once,
// from its prediction, and never the host's late copies.
TEST_F(WorldDrawTest, AGuestDrawsEachPredictedShotOnceAndNotTheHostCopies) {
    game->screen = Screen::Playing;
    game->localSlot = 1;
    PlayerShot own;
    own.pos = {400, 400};
    own.vel = {950, 0};
    own.owner = 1;
    const long long streak = VerticesOf([&] { DrawShotStreak(own.pos, own.vel, own.owner); });
    ASSERT_GT(streak, 0);
    auto frameVertices = [&] {
        return VerticesOf([&] { DrawFrame({*game, MenuState{}, app->prefs}); });
    };
    for (NetRole role : {NetRole::None, NetRole::Host, NetRole::Guest}) {
        game->netRole = role;
        std::vector<PlayerShot>& shots = role == NetRole::Guest ? game->guestView.shots : game->match.world.shots;
        shots.clear();
        const long long without = frameVertices();
        shots.push_back(own);
        EXPECT_EQ(frameVertices() - without, role == NetRole::Guest ? 0 : streak) << int(role);
    }
    PredictedShot predicted;
    predicted.pos = {400, 400};
    predicted.vel = {950, 0};
    predicted.owner = 1;
    const long long before = frameVertices();
    game->net.sync.predictedShots.push_back(predicted);
    game->net.sync.predictedShots.push_back(predicted);
    EXPECT_EQ(frameVertices() - before, 2 * streak);
}

TEST_F(WorldDrawTest, SpawningEnemyGrowsFromNothingInsideItsOwnColouredRing) {
    Enemy e;
    e.kind = EnemyKind::Wanderer;
    e.pos = {500, 300};
    e.radius = 15;
    e.color = {185, 85, 255, 255};
    e.age = 0;
    e.hitFlash = 0.05f;  // hit while appearing: the shape flashes, the ring does not
    BeginTextureMode(target);
    DrawEnemy(e, 0);
    // The ring's three bands come first: 2 x 49 vertices each.
    ASSERT_GE(platform::batch.vertexCount, 3 * 98);
    const platform::Vertex* v = platform::batch.vertices;
    const Color body = Unpack(v[98].color);
    EXPECT_EQ(body.r, 185);
    EXPECT_EQ(body.g, 85);
    EXPECT_EQ(body.a, 204);  // alpha 0.8 at age 0
    EXPECT_NEAR(std::hypot(v[98].x - 500, v[98].y - 300), 2.4f * 15 + 0.5f, 1e-3);
    // Then the square at size 0: its fill has every corner on the centre, white from the hit.
    ASSERT_GE(platform::batch.vertexCount, 3 * 98 + 5);
    EXPECT_EQ(v[3 * 98 + 1].x, 500);
    EXPECT_EQ(v[3 * 98 + 1].y, 300);
    const Color fill = Unpack(v[3 * 98].color);
    EXPECT_EQ(fill.r, 255);
    EXPECT_EQ(fill.g, 255);
    EXPECT_EQ(fill.a, static_cast<unsigned char>(0.35f * 0.1f * 255));
    EndTextureMode();
}

}  // namespace

namespace {

// A match frame through the whole chain into a capture texture, saved for a person to look at.
class MatchPicture : public WorldDrawTest {
protected:
    void SetUp() override {
        WorldDrawTest::SetUp();
        if (IsSkipped()) return;
        app->postfx.Load(1280, 720);
        game->run.automated = true;  // a screenshot frame: the composite goes into the capture texture
        app->autotest.shotDue = true;
        app->autotest.capture = LoadRenderTexture(1280, 720);
        game->StartGame(GameMode::Solo, NetRole::None);
    }
    void TearDown() override {
        if (IsWindowReady() && !IsSkipped()) {
            UnloadRenderTexture(app->autotest.capture);
            app->postfx.Unload();
        }
        WorldDrawTest::TearDown();
    }
    // Mean of r + g + b over the frame.
    double Render(const char* name) {
        RenderFrame(*app);
        Image image = LoadImageFromTexture(app->autotest.capture.texture);
        ImageFlipVertical(&image);
        ExportImage(image, (std::string(LUMIVEX_BINARY_DIR) + "/" + name + ".png").c_str());
        double sum = 0;
        for (int y = 0; y < 720; y += 4)
            for (int x = 0; x < 1280; x += 4) {
                const Color c = GetImageColor(image, x, y);
                sum += c.r + c.g + c.b;
            }
        UnloadImage(image);
        return sum / (320.0 * 180.0);
    }
};

}  // namespace

TEST_F(MatchPicture, FlashAndShakeSettingsAtZeroAndFull) {
    game->match.world.players[0].pos = {640, 420};
    GameEvent death;
    death.op = EventOp::PlayerDestroyed;
    death.pos = {640, 420};
    applyEvent(PresentationOf(*game), death);
    ParticleStep(PresentationOf(*game), 0.05f);
    ASSERT_GT(game->fx.flash, 0.7f);
    ASSERT_EQ(game->fx.shake, 1.0f);
    const float flash = game->fx.flash, shake = game->fx.shake;
    for (bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced chain" : "full chain");
        app->postfx.SetReduced(reduced);
        const std::string chain = reduced ? "_reduced" : "";
        game->fx.flash = flash;
        game->fx.shake = shake;
        app->prefs.settings.flash = app->prefs.settings.shake = 100;
        const double full = Render(("match_flash_100" + chain).c_str());
        app->prefs.settings.flash = 50;
        const double half = Render(("match_flash_50" + chain).c_str());
        app->prefs.settings.flash = 0;
        app->prefs.settings.shake = 0;
        const double none = Render(("match_flash_0" + chain).c_str());
        // The same moment with nothing to flash or shake (the setting still dims the death's sparks).
        game->fx.flash = game->fx.shake = 0;
        const double still = Render(("match_no_flash" + chain).c_str());
        // The flash adds 0.75 to every channel at 100 %, half that at 50 %; at 0 % the frame is the
        // still one.
        EXPECT_GT(full, still + 400);
        EXPECT_GT(half, still + 200);
        EXPECT_LT(half, full - 100);
        EXPECT_NEAR(none, still, 2);
    }
}

// A death is the largest everyday flare: the white flash, the lattice lighting up around
// it and its sparks with their bloom. Over its first second, frame by frame as the frame
// step runs it, FLASHES 0 (no shake) barely brightens the frame and shows no change large
// enough to start a general flash; 100 does both.
TEST_F(MatchPicture, ADeathAtFlashesZeroLightsNoLargeArea) {
    const Vector2 at{640, 420};
    game->match.world.players[0].pos = at;
    game->match.world.levelPhase = LevelPhase::Playing;
    for (int32_t level : {0, 100}) {
        SCOPED_TRACE(level);
        app->prefs.settings.flash = level;
        app->prefs.settings.shake = 0;
        buildGrid(game->grid, 1280, 720, 40);
        clearParticles(game->particles);
        game->fx = Feedback{};
        FlashMeter meter;
        ResetFlashMeter(meter, 1280, 720);
        std::vector<double> greys;  // mean grey of each frame, of 255
        auto shoot = [&](float time) {
            RenderFrame(*app);
            Image image = LoadImageFromTexture(app->autotest.capture.texture);
            AddFlashFrame(meter, static_cast<const unsigned char*>(image.data), time);
            double sum = 0;
            const auto* px = static_cast<const unsigned char*>(image.data);
            for (int i = 0; i < 1280 * 720; ++i) sum += px[4 * i] + px[4 * i + 1] + px[4 * i + 2];
            greys.push_back(sum / (3.0 * 1280 * 720));
            if (meter.frames == 4) {
                ImageFlipVertical(&image);
                ExportImage(image, (std::string(LUMIVEX_BINARY_DIR) + "/death_flashes_" + std::to_string(level) + ".png").c_str());
            }
            UnloadImage(image);
        };
        shoot(0);
        GameEvent death;
        death.op = EventOp::PlayerDestroyed;
        death.pos = at;
        applyEvent(PresentationOf(*game), death);
        constexpr float kDt = 1.0f / 20;
        for (int frame = 1; frame <= 20; ++frame) {
            AdvanceFeedback(*game, kDt);
            ParticleStep(PresentationOf(*game), kDt);
            shoot(kDt * static_cast<float>(frame));
        }
        const double rise = *std::max_element(greys.begin(), greys.end()) - greys.front();
        if (level == 0) {
            // The lattice flaring and the sparks with their bloom once took the whole frame from 7 to over 40.
            EXPECT_LT(rise, 5.0);
            EXPECT_TRUE(meter.transitions.empty()) << meter.transitions.size();
        } else {
            EXPECT_GT(rise, 100.0);
            EXPECT_FALSE(meter.transitions.empty());
        }
    }
}
