// The scripted match played inside the Game: with the effects stepping and presenting
// every event, and with a frame drawn after every step. Neither may change the match.
#include <gtest/gtest.h>

#include <memory>

#include "app/frame.h"
#include "fx/emitters.h"
#include "game/game.h"
#include "persist/preferences.h"
#include "render/draw_frame.h"
#include "ui/menu.h"
#include "ui/screen.h"
#include "tests/match/scripted_match.h"

namespace {

std::unique_ptr<Game> ScriptedGame() {
    auto game = std::make_unique<Game>();
    game->run.automated = true;  // no high-score file
    game->run.godMode = scripted::Config().godMode;
    game->run.startStage = scripted::Config().startStage;
    game->particles.rng.seed(99);
    buildGrid(game->grid, 1280, 720, 40);
    game->StartGame(GameMode::Solo, NetRole::None, scripted::kSeed);
    return game;
}

// One frame's presentation work around the match step, at the fixed step.
void PresentedStep(Game& game, const PlayerInput inputs[2]) {
    AdvanceFeedback(game, scripted::kDt);
    game.Update(scripted::kDt, inputs);
    EmitterStep(PresentationOf(game), scripted::kDt);
    ParticleStep(PresentationOf(game), scripted::kDt);
}

}  // namespace

TEST(MatchPresentation, EffectsDoNotChangeTheMatch) {
    auto game = ScriptedGame();
    size_t maxParticles = 0;
    const scripted::Outcome got = scripted::Play(game->match, [&](const PlayerInput inputs[2]) {
        PresentedStep(*game, inputs);
        maxParticles = std::max(maxParticles, game->particles.items.size());
    });
    EXPECT_GT(maxParticles, 1000u);  // the effects really ran
    EXPECT_EQ(got.hash, scripted::kHash);
}

TEST(MatchPresentation, DrawingDoesNotChangeTheMatch) {
    SetTraceLogLevel(LOG_WARNING);
    SetConfigFlags(FLAG_WINDOW_HIDDEN);
    InitWindow(320, 180, "match drawing test");
    if (!IsWindowReady()) GTEST_SKIP() << "no display for an OpenGL 3.3 window";
    {
        auto game = ScriptedGame();
        const RenderTexture2D target = LoadRenderTexture(320, 180);
        const scripted::Outcome got = scripted::Play(game->match, [&](const PlayerInput inputs[2]) {
            PresentedStep(*game, inputs);
            BeginTextureMode(target);
            DrawFrame({*game, MenuState{}, Preferences{}});
            EndTextureMode();
        });
        UnloadRenderTexture(target);
        EXPECT_EQ(got.hash, scripted::kHash);
    }
    CloseWindow();
}
