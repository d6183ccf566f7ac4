// The automated run: the autopilot that replaces the devices, and the
// bookkeeping at the end of every frame (screenshots, statistics, the end).
#include "app/autotest.h"

#include <cmath>

#include "app/app.h"
#include "core/rng.h"
#include "core/vector_math.h"

namespace {

// Scales a vector longer than 1 down to unit length and keeps shorter ones as they are, so (3, 4)
// becomes (0.6, 0.8) and the move never exceeds full deflection.
Vector2 ClampLength(Vector2 v) {
    float len = std::sqrt(v.x * v.x + v.y * v.y);
    return len > 1.0f ? Vector2{v.x / len, v.y / len} : v;
}

// Pushes away from everything within reach, weighted by closeness.
Vector2 Avoidance(const ShownWorld& world, Vector2 s) {
    // Weights fall off with distance g. An enemy weighs 1 - g/150 (0.5 at 75). A bullet weighs 1.4
    // - g/110, so one still weighs 0.4 at the edge of its reach. The boss weighs a flat 1.5 within
    // 260. The g > 1 test skips points on top of the ship, whose direction would be zero. The sum
    // is unbounded; the caller clamps it.
    Vector2 a{0, 0};
    auto push = [&](Vector2 from, float weight) {
        Vector2 d = wm::UnitOr({s.x - from.x, s.y - from.y}, {0, 0});
        a.x += d.x * weight;
        a.y += d.y * weight;
    };
    for (const Enemy& e : world.enemies) {
        float g = wm::Distance(s, e.pos);
        if (e.alive && g > 1 && g < 150) push(e.pos, 1 - g / 150);
    }
    for (const EnemyBullet& b : world.bullets) {
        float g = wm::Distance(s, b.pos);
        if (b.alive && g > 1 && g < 110) push(b.pos, 1.4f - g / 110);
    }
    if (world.boss.active) {
        float g = wm::Distance(s, world.boss.pos);
        if (g > 1 && g < 260) push(world.boss.pos, 1.5f);
    }
    return {a.x * 1.6f, a.y * 1.6f};
}

// The boss's aim point: its centre, or the first prism still alive.
Vector2 BossAimPoint(const Boss& boss) {
    // Prisms are tried in order; if none is alive the boss's centre is used.
    if (static_cast<BossKind>(boss.kind) == BossKind::TwinPrisms) {
        for (const BossPart& part : boss.parts)
            if (part.alive) return part.pos;
    }
    return boss.pos;
}

}  // namespace

PlayerInput Autopilot(const Game& game, AutotestState& run, int slot) {
    const ShownWorld world = ShownWorldOf(game);
    const Player& ship = world.players[slot];
    const Player& rival = world.players[1 - slot];
    const Vector2 s = ship.pos;
    // The slot adds a 2.1 offset to the phase, so the two ships neither circle nor spin in step.
    const float b = 2.1f * static_cast<float>(slot) + run.elapsed;

    // q circles the arena centre at radius 230, and slot 1's argument is offset by PI; the ship
    // heads for q at 0.6 strength.
    Vector2 q = wm::Dir(0.9f * b + static_cast<float>(slot) * PI);
    q = {kArenaCentre.x + 230 * q.x, kArenaCentre.y + 230 * q.y};
    const Vector2 e = wm::UnitOr({q.x - s.x, q.y - s.y}, {0, 0});
    const Vector2 a = Avoidance(world, s);

    PlayerInput input;
    input.move = ClampLength({0.6f * e.x + a.x, 0.6f * e.y + a.y});

    const bool versusRival = game.mode == GameMode::Versus && ShipInPlay(rival);
    bool anyEnemy = false;
    bool haveTarget = false;
    Vector2 t{};
    // o is the squared distance to the nearest living enemy; 1e9 stays when there is none.
    float o = 1e9f;
    for (const Enemy& enemy : world.enemies) {
        if (!enemy.alive) continue;
        anyEnemy = true;
        float dx = enemy.pos.x - s.x, dy = enemy.pos.y - s.y;
        float d2 = dx * dx + dy * dy;
        if (d2 < o) {
            o = d2;
            t = enemy.pos;
            haveTarget = true;
        }
    }

    // Decide between the nearest enemy or boss (aim at t), the rival, or a spinning aim.
    enum class Choice { AimAtTarget, Rival, Spin };
    Choice choice;
    if (!anyEnemy && !world.boss.active) {
        choice = versusRival ? Choice::Rival : Choice::Spin;
    } else {
        bool enemyClose = false;
        // A dying boss (deathTimer > 0) is ignored. 40000 is 200 squared: with no enemy, or the
        // nearest farther than 200, the aim moves to the boss; otherwise the close enemy keeps it.
        if (world.boss.active && world.boss.deathTimer <= 0) {
            if (o > 40000 || !haveTarget) {
                t = BossAimPoint(world.boss);
                haveTarget = true;
            } else {
                enemyClose = true;
            }
        }
        if (!versusRival) {
            choice = Choice::AimAtTarget;
        } else if (!enemyClose && !haveTarget) {
            choice = Choice::Rival;
        } else {
            // 19600 is 140 squared: in versus, an enemy nearer than 140 is shot instead of the
            // rival.
            choice = o > 19600 ? Choice::Rival : Choice::AimAtTarget;
        }
    }

    // Chasing the rival replaces the circling move with half-strength travel toward the rival plus
    // avoidance.
    if (choice == Choice::Rival) {
        t = rival.pos;
        haveTarget = true;
        Vector2 toRival = wm::UnitOr({t.x - s.x, t.y - s.y}, {0, 0});
        input.move = ClampLength({a.x + 0.5f * toRival.x, a.y + 0.5f * toRival.y});
    }
    // With nothing to aim at, the aim turns with 5 * b and sweeps the arena.
    if (choice == Choice::Spin || !haveTarget) {
        input.aim = wm::Dir(5 * b);
    } else {
        input.aim = wm::UnitOr({t.x - s.x, t.y - s.y}, {0, 0});
    }
    input.fire = true;
    input.mouseAim = false;

    const bool crowded = world.enemies.size() > 30 || world.bullets.size() > 160;
    // The bomb needs a crowded screen (over 30 enemies or 160 bullets), at least one bomb, and a 2
    // % draw from the run's own generator, about one frame in fifty.
    input.bomb = crowded && ship.bombs >= 1 && run.rng.uniform() < 0.02f;
    return input;
}

bool ScreenshotDue(const App& app) {
    // The shots fall at 8, 31, 62 and 92 % of the run; with seconds = 60 that is 4.8, 18.6, 37.2
    // and 55.2 s. The screenshotsTaken <= 3 test comes first and guards the array index.
    static constexpr float kShotFractions[4] = {0.08f, 0.31f, 0.62f, 0.92f};
    const AutotestState& run = app.autotest;
    const GameOptions& opts = app.options;
    return opts.autotest && opts.screenshots && run.screenshotsTaken <= 3 &&
           run.elapsed >= opts.seconds * kShotFractions[run.screenshotsTaken];
}

void AutotestEndOfFrame(App& app) {
    AutotestState& run = app.autotest;
    const GameOptions& opts = app.options;
    Game& game = app.game;
    run.frames += 1;

    // shotDue was set before this frame was drawn, so the capture holds this frame's composite.
    // The image is flipped because render textures are stored bottom-up. Files are numbered 1 to
    // 4.
    if (run.shotDue) {
        run.shotDue = false;
        Image image = LoadImageFromTexture(run.capture.texture);
        ImageFlipVertical(&image);
        ExportImage(image, TextFormat("%s_%d.png", opts.shotPrefix.c_str(), run.screenshotsTaken + 1));
        UnloadImage(image);
        run.screenshotsTaken += 1;
    }

    if (opts.flashCheck) {
        // Every frame is read back: slow, but only for this check.
        Image image = LoadImageFromTexture(run.capture.texture);
        // A change of frame size, including the first frame, resets the meter and drops the counts
        // so far.
        if (image.data != nullptr) {
            if (run.flashes.width != image.width || run.flashes.height != image.height)
                ResetFlashMeter(run.flashes, image.width, image.height);
            AddFlashFrame(run.flashes, static_cast<const unsigned char*>(image.data), run.elapsed);
            UnloadImage(image);
        }
    }

    // The main loop stops after this frame, so both files are written once, at the end.
    if (run.elapsed > opts.seconds) {
        game.quitRequested = true;
        if (opts.flashCheck) {
            const FlashCount count = CountFlashes(run.flashes);
            SaveFileText(TextFormat("%s_flashes.txt", opts.shotPrefix.c_str()),
                         TextFormat("flashes=%d max_per_second=%d transitions=%d frames=%d seconds=%.1f\n",
                                    count.flashes, count.maxPerSecond, count.transitions, run.flashes.frames,
                                    run.elapsed));
        }
        const ShownWorld world = ShownWorldOf(game);
        // The elapsed > 0 test avoids dividing by zero in a run that ended at once.
        const float avgFps = run.elapsed > 0 ? static_cast<float>(run.frames) / run.elapsed : 0.0f;
        const char* line = TextFormat(
            "frames=%d seconds=%.1f avg_fps=%.1f particles=%d enemies=%d shots=%d score=%ld stage=%d boss=%d "
            "bosshp=%d state=%d role=%d net=%s rtt=%.0fms\n",
            run.frames, run.elapsed, avgFps, static_cast<int>(game.particles.items.size()),
            static_cast<int>(world.enemies.size()), static_cast<int>(world.bullets.size()), static_cast<long>(game.TotalScore()),
            world.level.level, world.boss.active ? 1 : 0, world.boss.hp, static_cast<int>(game.screen),
            static_cast<int>(game.netRole), game.NetStatusText().c_str(), game.net.smoothedRtt * 1000.0f);
        SaveFileText(TextFormat("%s_stats.txt", opts.shotPrefix.c_str()), line);
    }
}
