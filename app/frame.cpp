// One frame: timers, global keys, feedback decay and the world time step, the
// online tick, the screen flow with the world simulation, rendering, and the
// automated run's bookkeeping, in that order.
#include <algorithm>

#include "app/frame.h"
#include "app/app.h"
#include "app/menu_requests.h"
#include "app/option_changes.h"
#include "fx/emitters.h"
#include "game/game.h"
#include "game/high_score_entry.h"
#include "game/leaderboard_runs.h"
#include "render/draw_frame.h"
#include "ui/menu.h"
#include "ui/screen.h"

namespace {

constexpr float kMaxFrameTime = 1.0f / 15.0f;

void ReadInputs(App& app, const DeviceState& devices, PlayerInput inputs[2]) {
    const Game& game = app.game;
    for (int slot = 0; slot < 2; ++slot) {
        inputs[slot] = PlayerInput{};
        const Player& p = ShownWorldOf(game).players[slot];
        if (!p.active || (game.netRole != NetRole::None && slot != game.localSlot)) continue;
        inputs[slot] = app.options.autotest
                           ? Autopilot(game, app.autotest, slot)
                           : ReadPlayerInput(devices, game.schemes[slot], p.pos, app.mouse, app.mouseAimLatch,
                                             app.prefs.keyBindings);
    }
}

void LeaveMatch(Game& game) {
    if (game.netRole != NetRole::None) {
        game.LeaveOnlineMatch();
    } else {
        game.ReturnToMenu("", "");
    }
}

void EffectSteps(Game& game, float worldDt) {
    EmitterStep(PresentationOf(game), worldDt);
    ParticleStep(PresentationOf(game), worldDt);
}

void WatchingScreen(Game& game, float dt, const MenuKeys& keys) {
    if (keys.back || keys.leave) {
        game.ReturnToMenu("", "");
        return;
    }
    PlaybackFrame(game, dt, keys);
    const ReplayPlayback& playback = game.playback;
    EffectSteps(game, playback.paused ? 0.0f : dt * static_cast<float>(playback.speed) * game.match.time.scale);
}

void PlayingScreen(Game& game, HighScores& scores, float dt, const MenuKeys& keys, PlayerInput inputs[2]) {
    if (game.playback.active) {
        WatchingScreen(game, dt, keys);
        return;
    }
    bool pauseChanged = false;
    if (game.paused) {
        if (keys.pause || keys.confirm) {
            game.paused = false;
            playSound(game.audio, SndBlip, 0.6f, 1.2f);
        } else if (keys.leave) {
            game.paused = false;
            LeaveMatch(game);
            return;
        }
        pauseChanged = true;
    } else if (keys.pause && !game.run.automated) {
        game.paused = true;
        playSound(game.audio, SndBlip, 0.6f, 0.7f);
        pauseChanged = true;
    }
    if (pauseChanged) {
        // Offline the world waits for the pause; online the peer keeps playing.
        if (game.netRole == NetRole::None) return;
        if (game.paused) inputs[game.localSlot] = PlayerInput{};
    }
    if (game.netRole == NetRole::Guest) {
        game.GuestStep(dt, inputs[game.localSlot], keys);
        return;
    }
    game.PlayFrame(dt, inputs);
    EnterEndedRun(game, scores);
    EffectSteps(game, game.match.worldDt);
    if (game.netRole == NetRole::Host) game.HostSendStep(dt, scores);
}

void GameOverScreen(Game& game, const HighScores& scores, float dt, const MenuKeys& keys,
                    const PlayerInput inputs[2]) {
    game.gameOverTimer -= dt;
    if (game.netRole == NetRole::Guest) {
        if (keys.back) game.LeaveOnlineMatch();
        if (game.netRole == NetRole::Guest) {
            // The guest never restarts by itself; the host's restart arrives in its snapshots.
            game.GuestStep(dt, inputs[game.localSlot], keys);
            return;
        }
    } else if (game.playback.active) {
        if (game.gameOverTimer <= 0 && (keys.confirm || keys.back)) {
            game.ReturnToMenu("", "");
            return;
        }
    } else if (game.gameOverTimer <= 0) {
        if (game.netRole == NetRole::None) {
            // The retry's ticket is fetched while the screen shows; U sends a personal best.
            PrefetchRunTicket(game, game.mode);
            if (keys.submitRun) SubmitEndedRun(game);
        }
        if (keys.confirm || (game.run.automated && game.gameOverTimer < -2.0f)) {
            if (game.netRole == NetRole::None) {
                StartLocalGame(game, game.mode);
            } else {
                game.StartGame(game.mode, game.netRole);
            }
        } else if (keys.back) {
            LeaveMatch(game);
        }
    }
    if (game.netRole == NetRole::Guest) return;
    // The match is over: its slow motion runs out for the effects alone.
    const float worldDt = AdvanceTimeScale(game.match.time, dt, game.netRole != NetRole::None);
    EffectSteps(game, worldDt);
    updateFloatingTexts(game.floatingTexts, worldDt);
    if (game.netRole == NetRole::Host) game.HostSendStep(dt, scores);
}

}  // namespace

void RunMatchScreen(Game& game, HighScores& scores, float dt, const MenuKeys& keys, PlayerInput inputs[2]) {
    if (game.screen == Screen::Playing) {
        PlayingScreen(game, scores, dt, keys, inputs);
    } else if (game.screen == Screen::GameOver) {
        GameOverScreen(game, scores, dt, keys, inputs);
    }
}

float ClampFrameTime(float dt) {
    if (!(dt > 0.0f)) return 0.0f;
    return std::min(dt, kMaxFrameTime);
}

void AdvanceFeedback(Game& game, float dt) {
    Feedback& fx = game.fx;
    fx.shake = std::max(0.0f, fx.shake - 1.7f * dt);
    fx.flash = std::max(0.0f, fx.flash - 3.0f * dt);
    for (float& m : fx.multiplierFlash) m = std::max(0.0f, m - 2.5f * dt);
    // Three numbers every frame, shaking or not, so the effects' sequence does not depend on the shake.
    for (float& n : fx.shakeNoise) n = game.particles.rng.uniform();
}

void RenderFrame(App& app) {
    Game& game = app.game;
    BeginDrawing();
    app.postfx.BeginScene();
    DrawFrame(FrameView{.game = game,
                        .menu = app.menu,
                        .prefs = app.prefs,
                        .mouse = app.mouse,
                        .mouseAimLatch = app.mouseAimLatch,
                        .effectsReduced = app.postfx.reduced});
    app.postfx.EndScene();
    const ScreenFeedback feedback = ScaledFeedback(game, app.prefs.settings);
    // The flash check reads every frame back; otherwise only screenshot frames need the copy.
    const bool captured = app.autotest.shotDue || (app.options.autotest && app.options.flashCheck);
    const RenderTexture2D* capture = captured ? &app.autotest.capture : nullptr;
    app.postfx.Composite(feedback.aberration, feedback.flash, game.clock, capture);
    EndDrawing();
}

void App::Frame() {
    // A benchmark steps a fixed time per frame, so that a scene is the same from run to run.
    const float dt = options.autotest && options.frameStep > 0.0f ? options.frameStep : ClampFrameTime(GetFrameTime());
    game.clock += dt;
    collectSynthesis(game.audio);
    updateMusic(game.audio);
    mouse = postfx.ScreenToCanvas(GetMousePosition());
    const DeviceState devices = CaptureDevices();
    const MenuKeys keys = ReadMenuKeys(devices, menuRepeat, dt, menu.textEntryActive);
    if (options.autotest) autotest.elapsed += dt;
    if (keys.fullscreenToggle) ToggleFullscreen(prefs);
    if (keys.musicToggle) ToggleMusicSetting(prefs, game.audio);
    if (keys.fpsToggle) ToggleFpsOverlay(prefs);

    AdvanceFeedback(game, dt);
    game.net.realClock += std::max(0.0f, GetFrameTime());
    game.NetTick(dt);
    TickLeaderboardRuns(game, dt);

    if (game.screen == Screen::Menu) {
        RunMenuScreen(game, prefs, menu, dt, keys, ReadMenuRawInput(devices, mouse));
        ParticleStep(PresentationOf(game), dt);
    } else {
        easeGridHue(game.grid, ShownWorldOf(game).level.hue, dt);
        PlayerInput inputs[2];
        ReadInputs(*this, devices, inputs);
        RunMatchScreen(game, prefs.scores, dt, keys, inputs);
    }
    // A match or session that ended this frame shows its menu page in this frame's drawing.
    ApplyMenuReturn(menu, game.menuReturn);

    // A quality picked on the options page switches the chain before the frame is drawn.
    const EffectsQuality quality = ActiveEffectsQuality(prefs);
    if (quality != chainQuality) {
        chainQuality = quality;
        postfx.SetReduced(ChooseReducedEffects(quality, postfx.reduced));
    }
    WatchFrameBudget(postfx, frameBudget, quality, GetFrameTime());
    autotest.shotDue = ScreenshotDue(*this);
    RenderFrame(*this);
    startSynthesis(game.audio);
    if (options.autotest) AutotestEndOfFrame(*this);
}
