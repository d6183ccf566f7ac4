/*
 * Draws the in-match HUD, the level and round banners and the F3 overlay at fixed positions on the
 * canvas, with x = 640 as the centre column and 26 and 1254 as the left and right margins. Every
 * drawing function reads the world through ShownWorldOf(game). DrawHud picks either the solo
 * layout or two mirrored corner panels drawn by DrawPlayerPanel. It then adds the level label, the
 * wave progress, the boss bar, the replay hints and the ping. DrawBanners fades its texts in and
 * out from the level's phase timers, and DrawFpsOverlay stacks its lines upward from the bottom
 * through FpsOverlayLineY.
 */
#include "ui/hud.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/palette.h"
#include "game/game.h"
#include "render/canvas.h"
#include "persist/preferences.h"
#include "render/glow.h"
#include "render/ship_shape.h"
#include "render/stroke_font.h"

namespace {

// Multiplier text colour: a fresh rise (p = 1) shows white, fading back to gold.
Color MultiplierColor(float p) {
    // Each channel is clamped to 0..255 before the cast, since a float outside that range cannot
    // become an unsigned char. With p = 1 the colour is (255, 255, 255), white; with p = 0 it is
    // (255, 215, 80), the gold.
    auto byte = [](float v) { return static_cast<unsigned char>(std::clamp(v, 0.0f, 255.0f)); };
    return {255, byte(215 + 40 * p), byte(80 + 175 * p), 255};
}

// align is passed straight through; the callers here use 0 for a left edge at x, 0.5 for centred
// on x and 1 for a right edge at x.
void Text(const std::string& text, float x, float y, float size, Color color, float align, float spacing = 1) {
    DrawStrokeText(text.c_str(), {x, y}, size, color, align, spacing);
}

// The F3 overlay's name for the kind of candidate pair in use: the link's own name in capitals.
std::string PathLabel(LinkPath path) {
    std::string label = LinkPathName(path);
    // Each char goes through unsigned char because std::toupper takes only values representable as
    // unsigned char (or EOF).
    for (char& c : label) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return label;
}

}  // namespace

// A dot goes before every digit that has a multiple of three digits after it. For 1234567 (seven
// digits) that happens at i = 1 and i = 4, which gives "1.234.567". The reserve leaves room for
// one dot per three digits.
std::string FormatScore(int64_t n) {
    std::string digits = std::to_string(n);
    std::string out;
    out.reserve(digits.size() + digits.size() / 3);
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back('.');
        out.push_back(digits[i]);
    }
    return out;
}

std::string LevelLabel(int32_t level) {
    // Levels below 1 skip the boss test and always get the LEVEL form.
    if (level >= 1 && IsBossLevel(level)) return "BOSS " + std::to_string(BossNumberOfLevel(level));
    return "LEVEL " + std::to_string(StageOfLevel(level));
}

void DrawCentredText(const std::string& text, float y, float size, Color color, float spacing) {
    DrawStrokeText(text.c_str(), {640, y}, size, color, 0.5f, spacing);
}

void DrawShipIcon(Vector2 position, float scale, Color color, Color coreColor) {
    // Local ship coordinates point along +x; the icon points up, so (x, y) maps to (y, -x).
    auto at = [&](float x, float y) { return Vector2{position.x + y * scale, position.y - x * scale}; };
    const ShipShape ship = PlaceShip(at);
    DrawGlowPolylineSolid(ship.body, 4, true, color, 2.4f * scale);
    for (const auto& engine : ship.engines) DrawGlowPolylineSolid(engine, 2, false, color, 1.8f * scale);
    // The core is always drawn opaque, whatever alpha the caller passed.
    coreColor.a = 255;
    DrawCircleV(ship.core, kShipCoreRadius * scale, coreColor);
}

void DrawPlayerPanel(const Game& game, int slot, bool rightSide) {
    const Players& players = ShownWorldOf(game).players;
    const Player& p = players[slot];
    const float x = rightSide ? 1254.0f : 26.0f;
    const float align = rightSide ? 1.0f : 0.0f;
    // s mirrors every horizontal offset, so the icons grow inward from either corner. The right
    // panel's third life icon sits at 1254 - (8 + 24 * 2) = 1198.
    const float s = rightSide ? -1.0f : 1.0f;
    const bool versus = game.mode == GameMode::Versus;

    Text(PlayerDisplayName(players, slot), x, 14, 13, PlayerColor(slot), align);

    if (versus) {
        // Three round marks, one per round needed to win in versus.
        for (int i = 0; i < 3; ++i) {
            float cx = x + s * (8 + 22 * i);
            float cy = 44;
            if (i < p.roundWins) {
                DrawGlowSquare({cx, cy}, 8, PI / 4, kGold, 1.6f, 1, 0.5f);
            } else {
                // The empty mark's corners are fixed around (cx, 44), 5.657 out on each axis, the
                // same centre as the filled gold mark.
                const Vector2 corners[4] = {{cx + 5.656854f, 49.656853f},
                                            {cx - 5.656854f, 49.656853f},
                                            {cx - 5.656853f, 38.343143f},
                                            {cx + 5.656853f, 38.343143f}};
                DrawGlowPolyline(corners, 4, true, kMuted, 1, 0.6f);
            }
        }
    } else {
        Text(FormatScore(p.score), x, 32, 24, kTextWhite, align);
        float flash = game.fx.multiplierFlash[slot];
        // The flash drives both size and colour: at flash 1 the text is 23 high and white; at 0 it
        // is 16 high and gold.
        Text('X' + std::to_string(p.multiplier), x, 62, 16 + 7 * flash, MultiplierColor(flash), align);
    }

    // Versus has no score or multiplier rows, so lives, bombs and status move 24 higher, just
    // below the round marks at y 44.
    const float yLives = versus ? 72.0f : 96.0f;
    const float yBombs = versus ? 96.0f : 120.0f;
    const float yStatus = versus ? 116.0f : 140.0f;
    for (int i = 0; i < p.lives; ++i)
        DrawShipIcon({x + s * (8 + 24 * i), yLives}, 0.55f, PlayerColor(slot), PlayerCoreColor(slot));
    for (int j = 0; j < p.bombs; ++j) DrawGlowSquare({x + s * (8 + 20 * j), yBombs}, 6, 0, kGold, 1.4f, 1, 0.3f);

    // Being out takes precedence over the respawn countdown, which shows only while the player is
    // dead and the timer still runs.
    if (p.out) {
        Text(versus ? "OUT" : "OUT - BACK NEXT LEVEL", x, yStatus, 11, Rgb(kAlarmRed, 204), align);
    } else if (!p.alive && p.respawnTimer > 0) {
        Text(TextFormat("RESPAWN %.1f", p.respawnTimer), x, yStatus, 11, kMuted, align);
    }
}

void DrawBossBar(const Game& game) {
    const Boss& boss = ShownWorldOf(game).boss;
    // The bar opens from the centre over 1.2 s of boss clock and stays 0 wide while the clock is
    // negative. At clock 0.6 it is 260 wide with its left edge e at 510.
    float k = boss.clock / 1.2f;
    float w = k >= 0 ? 520 * std::min(k, 1.0f) : 0;
    float e = 640 - w / 2;

    DrawStrokeText(boss.name.c_str(), {640, 62}, 14, boss.color, 0.5f, 1.2f);
    DrawRectangleRec({e - 2, 84, w + 4, 12}, Rgb(boss.color, 63));
    DrawRectangleRec({e, 86, w, 8}, Color{20, 10, 20, 220});

    // A non-positive maxHp is treated as 1 so the division cannot be by zero; the ratio is clamped
    // to 0..1 either way.
    float maxHp = boss.maxHp <= 0 ? 1.0f : static_cast<float>(boss.maxHp);
    float h = std::clamp(static_cast<float>(boss.hp) / maxHp, 0.0f, 1.0f);
    Color fill = boss.color;
    if (boss.stagger > 0) {
        // While staggered, the fill pulses between the boss colour and white at 30 rad/s of game
        // clock.
        float t = 0.5f + 0.5f * std::sin(30 * game.clock);
        fill = Blend(fill, WHITE, t);
    }
    DrawRectangleRec({e, 86, h * w, 8}, fill);
    DrawRectangleRec({e, 86, h * w, 3}, Color{255, 255, 255, 127});

    int n = boss.phaseCount;
    for (int i = 1; i <= n; ++i) {
        // Tick i of n phases sits at fraction f from the left. Two phases use 0.67 and 0.34;
        // otherwise the ticks are even, so n = 3 gives 0.75, 0.5 and 0.25.
        float f = n == 2 ? (i == 1 ? 0.67f : 0.34f) : 1.0f - static_cast<float>(i) / static_cast<float>(n + 1);
        DrawRectangleRec({e + f * w - 1, 83, 2, 14}, Color{255, 255, 255, 178});
    }
}

const char* LinkOverlayText(const Game& game) {
    // Without a peer link the path shows as the name of LinkPath::None.
    const std::string path = PathLabel(game.net.peerLink ? game.net.peerLink->selectedPath() : LinkPath::None);
    // Only the host keeps the sync counters, so a guest or a local game shows the path alone. The
    // result is raylib's TextFormat buffer, not a string the caller owns.
    if (game.netRole != NetRole::Host) return TextFormat("PATH %s", path.c_str());
    return TextFormat("PATH %s  VOLLEYS DROPPED %u  MOVES CLAMPED %u", path.c_str(), game.net.sync.droppedVolleys,
                      game.net.sync.clampedMoves);
}

const char* EffectsOverlayText(const Preferences& prefs, bool effectsReduced) {
    // "AUTO" is added only when the active quality setting is Auto, that is, when the reduced or
    // full state was chosen automatically.
    const bool chosenByAuto = ActiveEffectsQuality(prefs) == EffectsQuality::Auto;
    if (effectsReduced) return chosenByAuto ? "EFFECTS REDUCED (AUTO)" : "EFFECTS REDUCED";
    return chosenByAuto ? "EFFECTS FULL (AUTO)" : "EFFECTS FULL";
}

void DrawHud(const Game& game, const HighScores& scores) {
    const ShownWorld world = ShownWorldOf(game);
    const int32_t L = world.level.level;
    const bool bossLevel = IsBossLevel(L);

    if (game.mode == GameMode::Solo) {
        const Player& p = world.players[0];
        Text(FormatScore(p.score), 26, 20, 30, kTextWhite, 0);
        float flash = game.fx.multiplierFlash[0];
        Text('X' + std::to_string(p.multiplier), 26, 60, 20 + 8 * flash, MultiplierColor(flash), 0);
        // The HI line takes the larger of the stored best and the live score, so it climbs with
        // the player once the record is passed.
        Text("HI " + FormatScore(std::max(BestScore(scores, game.mode), p.score)), 640, 18, 13, kMuted, 0.5f);
        for (int i = 0; i < p.lives; ++i)
            DrawShipIcon({1246.0f - 30 * i, 32}, 0.65f, PlayerColor(0), PlayerCoreColor(0));
        for (int j = 0; j < p.bombs; ++j) DrawGlowSquare({1246.0f - 24 * j, 66}, 7, 0, kGold, 1.5f, 1, 0.3f);
        // The lives-left notice shows only between a death and the respawn, while the player is
        // still in the game with lives to spend.
        if (!p.alive && !p.out && p.lives > 0) {
            Text(TextFormat("%d %s", p.lives, p.lives == 1 ? "LIFE LEFT" : "LIVES LEFT"), 640, 340, 28, kTextWhite,
                 0.5f);
        }
    } else {
        DrawPlayerPanel(game, 0, false);
        DrawPlayerPanel(game, 1, true);
        if (game.mode == GameMode::Coop) {
            Text("TEAM " + FormatScore(game.TotalScore()), 640, 18, 13, kMuted, 0.5f);
        } else {
            Text("FIRST TO 3", 640, 18, 13, kMuted, 0.5f);
        }
    }

    Color labelColor = Rgb(bossLevel ? kAlarmRed : kTextWhite, 216);
    // Versus numbers rounds by the raw level value; the other modes use the boss or stage label.
    std::string label = game.mode == GameMode::Versus ? "ROUND " + std::to_string(L) : LevelLabel(L);
    Text(label, 640, 38, 15, labelColor, 0.5f);

    const int waveCount = world.level.waveCount;
    // The progress bar shows only while a normal level is being fought outside versus. waveCount >
    // 0 keeps the division defined; wave 3 of 6 fills 80 of the 160 pixels.
    if (!bossLevel && world.level.phase == LevelPhase::Playing && waveCount > 0 && game.mode != GameMode::Versus) {
        DrawRectangleRec({560, 60, 160, 3}, Rgb(kMuted, 89));
        float progress = std::clamp(static_cast<float>(world.level.waveIndex) / waveCount, 0.0f, 1.0f);
        Color bar = ColorFromHSV(game.grid.hue, 0.6f, 1);
        bar.a = 229;
        DrawRectangleRec({560, 60, 160 * progress, 3}, bar);
    }

    // The bar disappears as soon as the boss's death timer starts.
    if (world.boss.active && !(world.boss.deathTimer > 0)) DrawBossBar(game);

    if (game.playback.active) {
        const ReplayPlayback& playback = game.playback;
        // The paused branch is built as std::string so both sides of the conditional have the same
        // type.
        Text(playback.paused ? std::string("REPLAY  PAUSED") : "REPLAY  " + std::to_string(playback.speed) + "X", 640,
             684, 16, kCyan, 0.5f);
        Text("1-4 SPEED   N NEXT LEVEL   SPACE PAUSE", 640, 704, 9, kMuted, 0.5f);
    }

    if (game.netRole != NetRole::None) {
        // The ping line turns red once nothing has been heard from the peer for more than a
        // second.
        Color c = Rgb(game.net.sinceHeard > 1.0f ? kAlarmRed : kMuted, 204);
        // smoothedRtt is in seconds; it is shown as whole milliseconds, truncated.
        Text(TextFormat("ONLINE  PING %d MS", static_cast<int>(game.net.smoothedRtt * 1000)), 26, 694, 10, c, 0);
    }

}

float FpsOverlayLineY(const Game& game, int line) {
    // The menus keep the bottom line for the version text.
    const float bottom = game.screen == Screen::Menu ? 672.0f : 690.0f;
    return bottom - 18.0f * static_cast<float>(line);
}

void DrawFpsOverlay(const Game& game, const Preferences& prefs, bool effectsReduced) {
    // With the setting off, nothing is drawn, not even the link line.
    if (!prefs.settings.showFps) return;
    Text(TextFormat("%d FPS  %d P", GetFPS(), static_cast<int>(game.particles.items.size())), 1254,
         FpsOverlayLineY(game, 0), 12, kMuted, 1);
    DrawStrokeText(EffectsOverlayText(prefs, effectsReduced), {1254, FpsOverlayLineY(game, 1)}, 12, kMuted, 1, 1);
    // Which candidate pair carries the online match: direct, through a NAT, or relayed.
    if (game.net.peerLink && game.net.peerLink->state.load() == LinkState::Connected) {
        DrawStrokeText(LinkOverlayText(game), {1254, FpsOverlayLineY(game, 2)}, 12, kMuted, 1, 1);
    }
}

void DrawBanners(const Game& game) {
    const ShownWorld world = ShownWorldOf(game);
    const int32_t L = world.level.level;
    const bool versus = game.mode == GameMode::Versus;
    const float clock = game.clock;

    if (world.level.phase == LevelPhase::Intro) {
        // Intro alpha is the product of a fade-out over the last 0.4 s of phaseTimer and a fade-in
        // over the first 0.3 s of phaseElapsed. At 0.15 s elapsed with 2 s left it is 1 * 0.5 =
        // 0.5.
        float a = std::clamp(std::max(world.level.phaseTimer, 0.0f) / 0.4f, 0.0f, 1.0f) *
                  std::clamp(world.level.phaseElapsed / 0.3f, 0.0f, 1.0f);
        if (!IsBossLevel(L)) {
            std::string title = versus ? "ROUND " + std::to_string(L) : LevelLabel(L);
            DrawStrokeText(title.c_str(), {640, 259.2f}, 60, WithAlpha(kTextWhite, a), 0.5f, 1.2f);
            DrawStrokeText(world.levelName.c_str(), {640, 360}, 22, WithAlpha(ColorFromHSV(world.level.hue, 0.6f, 1), a),
                           0.5f, 1.3f);
            std::string mods = modifierLabel(world.level.modifiers);
            if (!mods.empty()) DrawStrokeText(mods.c_str(), {640, 403.2f}, 14, WithAlpha(kGold, a), 0.5f, 1.2f);
            if (versus) {
                DrawStrokeText("SHOOT YOUR RIVAL - LAST ONE STANDING WINS", {640, 446.4f}, 12, WithAlpha(kMuted, a),
                               0.5f, 1);
            }
        } else {
            // Boss intros put a faint red band behind the warning texts, scaled by the same alpha.
            DrawRectangle(0, 237, kCanvasWidth, 216, WithAlpha(kAlarmRed, 0.07f * a));
            // The warning pulses at 12 rad/s and is still capped by the intro fade.
            float pulse = std::clamp((0.55f + 0.45f * std::sin(12 * clock)) * a, 0.0f, 1.0f);
            DrawStrokeText("WARNING", {640, 259.2f}, 64, WithAlpha(kAlarmRed, pulse), 0.5f, 1.25f);
            std::string sub = versus ? "BOSS ROUND" : "BOSS " + std::to_string(BossNumberOfLevel(L));
            DrawStrokeText(sub.c_str(), {640, 360}, 20, WithAlpha(kTextWhite, a), 0.5f, 1.2f);
            DrawStrokeText(world.bossName.c_str(), {640, 403.2f}, 30, WithAlpha(ColorFromHSV(world.level.bossHue, 0.7f, 1), a),
                           0.5f, 1.2f);
        }
        // The intro draws only its own texts; the cleared texts below never show in the same
        // frame.
        return;
    }
    if (world.level.phase != LevelPhase::Cleared) return;

    const float t = world.level.phaseTimer;
    // In the cleared phase the timer counts up: the texts fade in over its first 0.4 s and out
    // over the 0.3 s before 3.2. At t = 3.05 alpha is 0.5.
    float a = std::clamp(t / 0.4f, 0.0f, 1.0f) * std::clamp((3.2f - t) / 0.3f, 0.0f, 1.0f);
    if (versus) {
        std::string text = "DRAW";
        Color color = kTextWhite;
        // Any round winner other than slot 0 or 1 is shown as a draw.
        if (world.level.roundWinner == 0 || world.level.roundWinner == 1) {
            text = PlayerDisplayName(world.players, world.level.roundWinner) +
                   (world.level.matchWinner < 0 ? " WINS THE ROUND" : " WINS THE MATCH");
            color = PlayerColor(world.level.roundWinner);
        }
        DrawStrokeText(text.c_str(), {640, 288}, 44, WithAlpha(color, a), 0.5f, 1.15f);
        DrawStrokeText(TextFormat("%d - %d", world.players[0].roundWins, world.players[1].roundWins), {640, 374.4f}, 30,
                       WithAlpha(kGold, a), 0.5f, 1);
        return;
    }
    const bool bossLevel = IsBossLevel(L);
    DrawStrokeText(bossLevel ? "BOSS DEFEATED" : "LEVEL CLEAR", {640, 273.6f}, 52,
                   WithAlpha(bossLevel ? kGold : kClearGreen, a), 0.5f, 1.15f);
    // The bonus shown is 5000 per boss number or 1000 per stage, computed in 64 bits.
    int64_t bonus = bossLevel ? 5000LL * world.level.bossNumber : 1000LL * world.level.stage;
    DrawStrokeText(("BONUS " + FormatScore(bonus)).c_str(), {640, 360}, 22, WithAlpha(kTextWhite, a), 0.5f, 1);
    // The warning previews the next level when that level is a boss level.
    if (IsBossLevel(L + 1)) {
        float pulse = std::clamp(a * (0.6f + 0.4f * std::sin(8 * clock)), 0.0f, 1.0f);
        DrawStrokeText("A BOSS IS COMING", {640, 410.4f}, 15, WithAlpha(kAlarmRed, pulse), 0.5f, 1);
    }
}
