// The look of every world entity: ships, shots, bullets, the seven enemy kinds,
// the three bosses, floating texts and the crosshair. Reads only; allocates only
// the player name labels.
//
// Index: helpers, ships, shots and bullets, enemies, bosses, texts and crosshair.
#include "render/draw_entities.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/palette.h"
#include "game/game.h"
#include "render/draw_frame.h"
#include "render/glow.h"
#include "render/ship_shape.h"
#include "render/stroke_font.h"
#include "core/vector_math.h"

namespace {

// Enemy bullets use this colour for their halo and ring, and kBulletCore for the bright centre
// disc.
constexpr Color kBulletColor{255, 60, 95, 255};
constexpr Color kBulletCore{255, 225, 235, 255};

// ---- Helpers ------------------------------------------------------------------------

// Local point (x, y) of an entity at angle a, scale s and position p.
Vector2 Local(Vector2 p, float a, float s, float x, float y) {
    // Rotates (x, y) by a, scales it by s, then moves it to p. For example, a = π/2, s = 2 and (1,
    // 0) give p + (0, 2). A local +x axis therefore points along the entity's heading.
    const float c = std::cos(a), sn = std::sin(a);
    return {p.x + s * (x * c - y * sn), p.y + s * (x * sn + y * c)};
}

// Corners of a regular k-gon whose first corner points along angle0.
template <int K>
void DrawInnerPolygon(Vector2 center, float radius, float angle0, Color color, float thickness, float alpha) {
    // Corners are spaced kTau/K apart and drawn as a closed glow polyline. For K = 6 they are 60°
    // apart, starting at angle0.
    Vector2 pts[K];
    for (int k = 0; k < K; ++k) {
        const float a = angle0 + static_cast<float>(k) * wm::kTau / K;
        pts[k] = {center.x + radius * std::cos(a), center.y + radius * std::sin(a)};
    }
    DrawGlowPolyline(pts, K, true, color, thickness, alpha);
}

// A glow line is a two-point open polyline, so it gets the same glow treatment as the outlines.
void DrawGlowLine(Vector2 a, Vector2 b, Color color, float thickness, float alpha) {
    const Vector2 pts[2] = {a, b};
    DrawGlowPolyline(pts, 2, false, color, thickness, alpha);
}

// ---- Enemies ------------------------------------------------------------------------

void DrawBlackHole(const Enemy& e, float s, float f, Color c) {
    // The base size sp pulses ±7% with the enemy's own clock. A dark disc sits under the main
    // ring, and two faint outer rings breathe at different rates. The outermost ring is
    // phase-shifted by 1 so the two rings never swell together: the middle ring spans 1.3–1.9 sp
    // and the outer 1.9–2.9 sp.
    const float sp = s * (1.0f + 0.07f * std::sin(7.0f * e.clock));
    DrawCircleV(e.pos, 1.15f * sp, Color{40, 0, 10, AlphaFromFactor(f)});
    DrawGlowRing(e.pos, sp, c, 3.0f, f);
    const float k = std::sin(3.0f * e.clock);
    DrawGlowRing(e.pos, (1.6f + 0.3f * k) * sp, c, 1.0f, (0.3f + 0.2f * k) * f);
    const float m = std::sin(2.0f * e.clock + 1.0f);
    DrawGlowRing(e.pos, (2.4f + 0.5f * m) * sp, c, 0.8f, 0.18f * f);
}

// ---- Bosses -------------------------------------------------------------------------

void DrawHexacore(const Boss& boss, Color q, float t, unsigned char alphaByte) {
    // The body pulses ±4%. The inner hexagon turns at −1.7 times the outer angle, so it
    // counter-rotates faster than the shell.
    const float r = (1.0f + 0.04f * std::sin(6.0f * boss.clock)) * boss.radius;
    DrawGlowHexagon(boss.pos, r, boss.angle, q, 3.2f, t, 0.14f);
    DrawInnerPolygon<6>(boss.pos, 0.58f * r, -1.7f * boss.angle, q, 2.0f, 0.9f * t);
    DrawCircleV(boss.pos, 0.22f * r, Rgb(Whiten(q, 0.6f), alphaByte));

    // n counts every part, including gaps, so each arc's share of the ring is kTau/n. The
    // half-width g makes an arc cover 84% of its share and leaves a visible space between
    // neighbours. For example, n = 6 gives 60° shares, 50.4° arcs and g = 25.2°.
    const int n = static_cast<int>(boss.parts.size());
    if (n == 0) return;
    const float g = 0.42f * wm::kTau / static_cast<float>(n);
    const Color healthy = Whiten(q, 0.35f);
    for (const BossPart& part : boss.parts) {
        if (part.flag == kTurretGap) continue;  // permanent gaps are not drawn
        Vector2 arc[9];
        // Nine points step from part.angle − g to part.angle + g in eight equal steps of 2g/8.
        for (int i = 0; i < 9; ++i) {
            const float a = part.angle - g + 2.0f * g * static_cast<float>(i) / 8.0f;
            arc[i] = {boss.pos.x + kTurretRingRadius * std::cos(a), boss.pos.y + kTurretRingRadius * std::sin(a)};
        }
        if (part.alive) {
            // h is the fraction of health left. max(1, maxHp) keeps a zero maxHp from dividing by
            // zero. Colour mixes q and the whitened colour by h, and opacity runs from 0.55t at no
            // health to t at full. A hit flash turns the arc white instead.
            const float h = static_cast<float>(part.hp) / static_cast<float>(std::max(1, part.maxHp));
            const Color c = part.hitFlash > 0.0f ? WHITE : Blend(q, healthy, h);
            DrawGlowPolyline(arc, 9, false, c, 3.4f, (0.55f + 0.45f * h) * t);
        } else {
            // Destroyed parts stay as a thin, faint arc, so the ring's layout remains readable.
            DrawGlowPolyline(arc, 9, false, q, 1.0f, 0.18f * t);
        }
    }
}

void DrawSerpent(const Boss& boss, Color q, float t, unsigned char alphaByte, float clock) {
    // Segments are walked from last to first, so earlier segments are painted over later ones. The
    // head, drawn after the loop, covers them all.
    for (auto it = boss.parts.rbegin(); it != boss.parts.rend(); ++it) {
        const BossPart& seg = *it;
        const Color c = seg.hitFlash > 0.0f ? WHITE : q;
        if (seg.flag == kSegmentTail) {
            DrawGlowHexagon(seg.pos, seg.radius + 2.0f, seg.angle, Blend(c, kGold, 0.6f), 2.4f, t, 0.25f);
            // The tail's gold core pulses between 0.35 and 0.5 of the segment radius.
            const float pulse = 0.35f + 0.15f * (0.5f + 0.5f * std::sin(8.0f * clock));
            DrawCircleV(seg.pos, pulse * seg.radius, Rgb(kGold, alphaByte));
        } else {
            DrawGlowSquare(seg.pos, seg.radius, seg.angle, c, 2.2f, t, 0.12f);
        }
    }
    const Vector2 p = boss.pos;
    const float a = boss.angle, r = boss.radius;
    // A faint filled triangle under the head outline gives it body. The nose is 1.35 radii ahead
    // of the boss position, and the two eyes sit ±0.38 radii to each side.
    DrawTriangle(Local(p, a, r, 1.35f, 0.0f), Local(p, a, r, 0.2f, -1.0f), Local(p, a, r, 0.2f, 1.0f),
                 Rgb(q, AlphaFromFactor(0.1f * t)));
    const Vector2 head[5] = {Local(p, a, r, 1.35f, 0.0f), Local(p, a, r, 0.2f, 1.0f), Local(p, a, r, -0.8f, 0.6f),
                             Local(p, a, r, -0.8f, -0.6f), Local(p, a, r, 0.2f, -1.0f)};
    DrawGlowPolyline(head, 5, true, q, 3.0f, t);
    DrawCircleV(Local(p, a, r, 0.35f, 0.38f), 3.5f, Color{255, 255, 255, alphaByte});
    DrawCircleV(Local(p, a, r, 0.35f, -0.38f), 3.5f, Color{255, 255, 255, alphaByte});
    // During wind-up, red dashes run 520 units along the dash direction, flickering between 0.1
    // and 0.9 opacity.
    if (boss.dashState == kSerpentWindUp) {
        DrawMovingDashes(p, boss.dashDir, 520.0f, kAlarmRed.r, kAlarmRed.g, kAlarmRed.b,
                         0.5f + 0.4f * std::sin(25.0f * clock), clock);
    }
}

void DrawTwinPrisms(const Boss& boss, Color q, float t, unsigned char alphaByte, float clock) {
    // The drawing needs exactly two prisms; any other part count draws nothing.
    if (boss.parts.size() != 2) return;
    const BossPart& p0 = boss.parts[0];
    const BossPart& p1 = boss.parts[1];
    // A beam shows only while both prisms live. While charging it is a thin red line flickering at
    // 0–0.6 opacity. While firing it is three stacked lines whose outer widths swell ±15%.
    // Otherwise it is a barely visible thread.
    if (p0.alive && p1.alive) {
        if (boss.beamState == kBeamCharging) {
            DrawLineEx(p0.pos, p1.pos, 2.0f, Rgb(kAlarmRed, AlphaFromFactor(0.3f + 0.3f * std::sin(40.0f * clock))));
        } else if (boss.beamState == kBeamFiring) {
            const float k = 1.0f + 0.15f * std::sin(50.0f * clock);
            DrawLineEx(p0.pos, p1.pos, 22.0f * k, Rgb(q, 45));
            DrawLineEx(p0.pos, p1.pos, 9.0f * k, Rgb(q, 216));
            DrawLineEx(p0.pos, p1.pos, 3.0f, Color{255, 255, 255, 242});
        } else {
            DrawLineEx(p0.pos, p1.pos, 1.0f, Rgb(q, 30));
        }
    }
    for (int i = 0; i < 2; ++i) {
        const BossPart& prism = boss.parts[static_cast<size_t>(i)];
        if (!prism.alive) continue;
        // The second prism is tinted 60% toward pink so the twins can be told apart. A hit flash
        // overrides either tint.
        Color c = i == 0 ? q : Blend(q, Color{255, 70, 170, 255}, 0.6f);
        if (prism.hitFlash > 0.0f) c = WHITE;
        if (prism.flag == kPrismWindUp) {
            DrawMovingDashes(prism.pos, prism.aim, 420.0f, kAlarmRed.r, kAlarmRed.g, kAlarmRed.b,
                             0.55f + 0.35f * std::sin(25.0f * clock), clock);
        }
        DrawGlowTriangle(prism.pos, prism.radius, prism.angle, c, 3.0f, t, 0.14f);
        // The inner triangle starts opposite the outer one and turns at −1.4 times its angle.
        DrawInnerPolygon<3>(prism.pos, 0.55f * prism.radius, wm::kPi - 1.4f * prism.angle, c, 1.8f, 0.9f * t);
        DrawCircleV(prism.pos, 5.0f, Rgb(Whiten(c, 0.6f), alphaByte));
    }
}

}  // namespace

// ---- Ships --------------------------------------------------------------------------------

void DrawShip(Vector2 position, float angle, float scale, Color color, Color coreColor, float alpha) {
    // PlaceShip receives a local-to-world mapping, so the ship's shape follows position, angle and
    // scale. Line widths are multiplied by scale so a scaled ship keeps its proportions.
    const ShipShape ship = PlaceShip([&](float x, float y) { return Local(position, angle, scale, x, y); });
    DrawGlowPolyline(ship.body, 4, true, color, 2.4f * scale, alpha);
    for (const auto& engine : ship.engines) DrawGlowLine(engine[0], engine[1], color, 1.8f * scale, alpha);
    DrawCircleV(ship.core, kShipCoreRadius * scale, Rgb(coreColor, AlphaFromFactor(alpha)));
}

void DrawPlayers(const Game& game) {
    // No ships are drawn on the menu, and only ships still in play are drawn. Invulnerability adds
    // a ring of radius 22–26 and flickers the ship between 0.1 and 0.8 opacity.
    if (game.screen == Screen::Menu) return;
    const float clock = game.clock;
    const Players& players = ShownWorldOf(game).players;
    for (int slot = 0; slot < 2; ++slot) {
        const Player& pl = players[slot];
        if (!ShipInPlay(pl)) continue;
        const Color color = PlayerColor(slot);
        float alpha = 1.0f;
        if (pl.invulnerable > 0.0f) {
            DrawGlowRing(pl.pos, 24.0f + 2.0f * std::sin(9.0f * clock), color, 1.2f,
                         0.35f + 0.2f * std::sin(9.0f * clock));
            alpha = 0.45f + 0.35f * std::sin(28.0f * clock);
        }
        // The heading comes from the aim vector, not from velocity.
        DrawShip(pl.pos, std::atan2(pl.aim.y, pl.aim.x), 1.0f, color, PlayerCoreColor(slot), alpha);
        // Labels appear only outside solo play. In a networked game the local player's own ship
        // reads "YOU", and the label sits 36 units above the ship.
        if (game.mode != GameMode::Solo) {
            const std::string label = game.netRole != NetRole::None && slot == game.localSlot
                                          ? std::string("YOU")
                                          : PlayerDisplayName(players, slot);
            DrawStrokeText(label.c_str(), {pl.pos.x, pl.pos.y - 36.0f}, 10.0f, Rgb(color, 191), 0.5f, 1.0f);
        }
    }
}

// ---- Shots and bullets --------------------------------------------------------------------

void DrawShotStreak(Vector2 pos, Vector2 vel, int owner) {
    // Any owner other than 1 uses slot 0's colours.
    const int slot = owner == 1 ? 1 : 0;
    const float speed = std::sqrt(vel.x * vel.x + vel.y * vel.y);
    // A zero velocity gives d = 0. Every line then collapses onto pos, so only the tip disc is
    // visible.
    const Vector2 d = speed > 1e-6f ? Vector2{vel.x / speed, vel.y / speed} : Vector2{0.0f, 0.0f};
    const Vector2 tip{pos.x + 4.0f * d.x, pos.y + 4.0f * d.y};
    auto back = [&](float k) { return Vector2{pos.x - k * d.x, pos.y - k * d.y}; };
    // Three stacked lines run from points behind the shot to a tip 4 units ahead: a wide faint one
    // 28 units long, a 20-unit body and a 12-unit core.
    DrawLineEx(back(24.0f), tip, 5.5f, Rgb(kShotColors[slot], 71));
    DrawLineEx(back(16.0f), tip, 2.4f, kShotColors[slot]);
    DrawLineEx(back(8.0f), tip, 1.2f, kShotCoreColors[slot]);
    DrawCircleV(tip, 2.4f, Rgb(kShotCoreColors[slot], 229));
}

void DrawPlayerShot(const PlayerShot& shot) { DrawShotStreak(shot.pos, shot.vel, shot.owner); }

void DrawEnemyBullet(const EnemyBullet& b, float clock) {
    const float r = b.radius;
    // Decelerating bullets are drawn as a ring whose size swings between 0.75 and 1.05 radii,
    // varying with height and time.
    if (b.kind == kBulletDecelerating) {
        const float s = (0.9f + 0.15f * std::sin(0.1f * b.pos.y + 9.0f * clock)) * r;
        DrawCircleV(b.pos, 1.9f * s, Rgb(kBulletColor, 30));
        DrawRing(b.pos, s - 1.5f, s + 1.5f, 0.0f, 360.0f, 20, Rgb(kBulletColor, 229));
        DrawCircleV(b.pos, 0.4f * s, Rgb(kBulletCore, 229));
        return;
    }
    // Other bullets fade in over their first 0.08 s, but start at 30% opacity rather than nothing.
    // For example, age 0.04 gives z = 0.5.
    const float z = std::clamp(b.age / 0.08f, 0.3f, 1.0f);
    DrawCircleV(b.pos, 2.0f * r * (0.85f + 0.15f * std::sin(0.05f * b.pos.x + 18.0f * clock)),
                WithAlpha(kBulletColor, 0.16f * z));
    DrawCircleV(b.pos, 1.15f * r, WithAlpha(kBulletColor, 0.85f * z));
    DrawCircleV(b.pos, 0.55f * r, WithAlpha(kBulletCore, z));
}

// ---- Enemies ------------------------------------------------------------------------------

void DrawEnemy(const Enemy& e, float clock) {
    const float r = e.radius, a = e.angle;
    const Vector2 p = e.pos;
    const Vector2 dir{std::cos(a), std::sin(a)};
    // d is the materialise progress, running from 0 to 1. Until it reaches 1, size and opacity f
    // both ramp up.
    const float d = std::clamp(e.age / kMaterialiseTime, 0.0f, 1.0f);
    float s = r, f = 1.0f;
    if (d < 1.0f) {
        // Back-eased growth: overshoots a little before settling at full size.
        const float x = d - 1.0f;
        // At d = 0 the size is exactly 0, and at d = 1 it is r. At d = 0.8 it is about 1.046r, the
        // overshoot. f rises from 0.35 to 1.
        s = r * (1.0f + 2.70158f * x * x * x + 1.70158f * x * x);
        f = 0.35f + 0.65f * d;
    }
    const Color c = e.hitFlash > 0.0f ? WHITE : e.color;
    // A spawn ring shrinks from 2.4r to r and fades out. Black holes are excluded because they
    // draw their own rings.
    if (d < 1.0f && e.kind != EnemyKind::BlackHole)
        DrawGlowRing(p, r * (2.4f - 1.4f * d), e.color, 1.0f, 0.8f * (1.0f - d));

    switch (e.kind) {
        case EnemyKind::Wanderer:
            DrawGlowSquare(p, s, a, c, 2.2f, f, 0.1f);
            DrawInnerPolygon<4>(p, 0.45f * s, -1.5f * a, c, 1.4f, 0.8f * f);
            break;
        case EnemyKind::Chaser:
            DrawGlowTriangle(p, 1.15f * s, a, c, 2.2f, f, 0.1f);
            // The chaser's tail trails behind it, from 0.5 to 1.7 sizes opposite its heading.
            DrawGlowLine({p.x - 0.5f * s * dir.x, p.y - 0.5f * s * dir.y},
                         {p.x - 1.7f * s * dir.x, p.y - 1.7f * s * dir.y}, c, 1.4f, 0.7f * f);
            break;
        case EnemyKind::Dodger:
            DrawGlowTriangle(p, s, a, c, 2.0f, f, 0.06f);
            // Two opposed triangles form the dodger's six-pointed star.
            DrawGlowTriangle(p, s, a + wm::kPi, c, 2.0f, f, 0.06f);
            break;
        case EnemyKind::Splitter:
            // Children are drawn thinner and without the inner hexagon.
            DrawGlowHexagon(p, s, a, c, e.isChild ? 1.8f : 2.4f, f, 0.1f);
            if (!e.isChild) DrawInnerPolygon<6>(p, 0.5f * s, -a, c, 1.4f, 0.8f * f);
            break;
        case EnemyKind::BlackHole:
            DrawBlackHole(e, s, f, c);
            break;
        case EnemyKind::Gunner: {
            // The square is turned 45° into a diamond. The barrel runs along the heading from 0.3
            // to 1.45 sizes.
            DrawGlowSquare(p, s, a + wm::kPi / 4.0f, c, 2.2f, f, 0.1f);
            DrawGlowLine({p.x + 0.3f * s * dir.x, p.y + 0.3f * s * dir.y},
                         {p.x + 1.45f * s * dir.x, p.y + 1.45f * s * dir.y}, c, 2.4f, f);
            // When a volley is due, the core swells by up to 3 units and whitens with a fast
            // flicker.
            const float b = e.state == kGunnerVolleyDue ? 0.5f + 0.5f * std::sin(40.0f * clock) : 0.0f;
            DrawCircleV(p, 0.32f * s + 3.0f * b, WithAlpha(Whiten(c, b), f));
            break;
        }
        case EnemyKind::Dasher: {
            // Aim dashes appear only once the dasher has fully materialised and only while it is
            // aiming.
            if (e.state == kDasherAim && e.age >= kMaterialiseTime) {
                DrawMovingDashes(p, e.aim, 260.0f, c.r, c.g, c.b, 0.25f + 0.25f * std::sin(20.0f * clock), clock);
            }
            // The dart's fourth corner is notched inward at −0.35, giving it a swallowtail back.
            const Vector2 dart[4] = {Local(p, a, s, 1.4f, 0.0f), Local(p, a, s, -1.0f, 1.0f),
                                     Local(p, a, s, -0.35f, 0.0f), Local(p, a, s, -1.0f, -1.0f)};
            DrawGlowPolyline(dart, 4, true, c, 2.2f, f);
            break;
        }
    }
}

// ---- Bosses ------------------------------------------------------------------------------

void DrawBoss(const Boss& boss, float clock) {
    // t rises from 0.4 to 1 over the entry time; halfway through it is 0.7. The death flicker
    // takes precedence over the stagger flicker and can dim t to 0, while stagger only dims it to
    // 0.2.
    float t = 0.4f + 0.6f * std::clamp(boss.clock / kBossEntryTime, 0.0f, 1.0f);
    if (boss.deathTimer > 0.0f) {
        t *= 0.5f + 0.5f * std::sin(45.0f * clock);
    } else if (boss.stagger > 0.0f) {
        t *= 0.6f + 0.4f * std::sin(30.0f * clock);
    }
    const unsigned char alphaByte = AlphaFromFactor(t);
    // A hit mixes 70% white into the boss colour for every one of its shapes.
    const Color q = boss.hitFlash > 0.0f ? Blend(boss.color, WHITE, 0.7f) : boss.color;
    // A kind value outside the three listed bosses draws nothing.
    switch (static_cast<BossKind>(boss.kind)) {
        case BossKind::Hexacore:
            DrawHexacore(boss, q, t, alphaByte);
            break;
        case BossKind::Serpent:
            DrawSerpent(boss, q, t, alphaByte, clock);
            break;
        case BossKind::TwinPrisms:
            DrawTwinPrisms(boss, q, t, alphaByte, clock);
            break;
    }
}

// ---- Texts and crosshair ------------------------------------------------------------------

void DrawFloatingText(const FloatingText& text) {
    // k is the share of life left. Text stays fully opaque until its last 40%, then fades
    // linearly; for example, k = 0.2 halves the alpha.
    const float k = std::clamp(text.life / text.maxLife, 0.0f, 1.0f);
    const float fade = k < 0.4f ? k / 0.4f : 1.0f;
    Color c = text.color;
    c.a = static_cast<unsigned char>(static_cast<float>(c.a) * fade);
    DrawStrokeText(text.text.c_str(), text.pos, text.size, c, 0.5f, 1.0f);
}

void DrawCrosshair(Vector2 m) {
    const Color c{255, 255, 255, 160};
    // The crosshair is a ring of radius 9–11 with four ticks from 13 to 19 units at right angles,
    // plus a white centre dot.
    DrawRing(m, 9.0f, 11.0f, 0.0f, 360.0f, 24, c);
    for (int k = 0; k < 4; ++k) {
        const float a = static_cast<float>(k) * wm::kPi / 2.0f;
        const Vector2 e{std::cos(a), std::sin(a)};
        DrawLineEx({m.x + 13.0f * e.x, m.y + 13.0f * e.y}, {m.x + 19.0f * e.x, m.y + 19.0f * e.y}, 2.0f, c);
    }
    DrawCircleV(m, 1.8f, WHITE);
}

void DrawMenuPointer(Vector2 m) {
    // The closed outline runs from the tip down 19 units, back in to (5, 14), out to (13, 14), and
    // then closes back to the tip.
    const Vector2 arrow[4] = {m, {m.x, m.y + 19.0f}, {m.x + 5.0f, m.y + 14.0f}, {m.x + 13.0f, m.y + 14.0f}};
    DrawGlowPolyline(arrow, 4, true, kCyan, 2.0f, 0.9f);
}
