// Game events: the presentation of everything noteworthy the simulation does.
// applyEvent must stay a pure function of the event and the local feedback state,
// because the guest replays the host's events through it.
#include "fx/events.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/palette.h"
#include "fx/presentation.h"
#include "world/arena.h"

namespace {

constexpr Color kPopupColor = Rgb(kTextWhite, 229);

// Draws from the same generator the emitters use, so each Rand call here shifts the sequence the
// emitters see later in the frame.
float Rand(const Presentation& fx) { return fx.particles.rng.uniform(); }

// Slot bytes may arrive from the network; anything but 1 indexes slot 0.
int SlotOf(const GameEvent& e) { return e.type == 1 ? 1 : 0; }

// Shake adds up but saturates at 1: 0.9 plus 0.16 gives 1.0, not 1.06.
void AddShake(const Presentation& fx, float amount) { fx.feedback.shake = std::clamp(fx.feedback.shake + amount, 0.0f, 1.0f); }
// Only ever raises flash. PlayerDestroyedFx and BossDestroyedFx assign it directly instead, which
// can lower a stronger flash.
void FlashAtLeast(const Presentation& fx, float amount) { fx.feedback.flash = std::max(fx.feedback.flash, amount); }

// The sparks that `add` makes light a large area together, so the flash setting dims them.
template <class Add>
void FlareSparks(const Presentation& fx, Add add) {
    // Every particle appended after this index is treated as a flare, so add must only append to
    // the list.
    const size_t from = fx.particles.items.size();
    add();
    markFlareParticles(fx.particles, from);
}

// Selector bytes come from the event type. Any unknown value falls back to kTextWhite rather than
// failing.
Color BannerColor(uint8_t selector) {
    switch (selector) {
        case kBannerPopup: return kPopupColor;
        case kBannerGold: return kGold;
        case kBannerAlarm: return kAlarmRed;
        case kBannerCyan: return kCyan;
        case kBannerLime: return kLime;
        case kBannerWhite: return WHITE;
        case kBannerClear: return kClearGreen;
        default: return kTextWhite;
    }
}

void EnemySpawnedFx(const Presentation& fx, const GameEvent& e) {
    // Black holes get a slow, low spawn sound and a strong grid pull of -700 over 400 units. Other
    // kinds get a quiet sound with pitch in [0.9, 1.2] and a small pull.
    if (e.type == static_cast<uint8_t>(EnemyKind::BlackHole)) {
        playSound(fx.audio, SndSpawn, 0.7f, 0.5f);
        gridImpulse(fx.grid, e.pos, -700, 400);
    } else {
        playSound(fx.audio, SndSpawn, 0.22f, 0.9f + 0.3f * Rand(fx));
        gridImpulse(fx.grid, e.pos, -140, 140);
    }
}

void EnemyHitFx(const Presentation& fx, const GameEvent& e) {
    burst(fx.particles, e.pos, 10, EnemyKindColor(e.type), 80, 300, 0.4f, 0.7f);
    playSound(fx.audio, SndHit, 0.5f, 0.9f + 0.2f * Rand(fx));
}

void EnemyAbsorbedFx(const Presentation& fx, const GameEvent& e) {
    burst(fx.particles, e.pos, 18, EnemyKindColor(e.type), 60, 220, 0.5f, 0.8f);
    playSound(fx.audio, SndHit, 0.4f, 0.6f);
}

void ShotExpiredFx(const Presentation& fx, const GameEvent& e) {
    // The shot colour is chosen by SlotOf, so any type byte other than 1 takes slot 0's colour.
    burst(fx.particles, e.pos, 8, kShotColors[SlotOf(e)], 60, 260, 0.4f, 0.7f);
    gridImpulse(fx.grid, e.pos, 220, 70);
}

void MuzzleSparks(const Presentation& fx, const GameEvent& e) {
    const int slot = SlotOf(e);
    const Color color = kShotCoreColors[slot];
    // Four sparks start 16 units ahead along dir. Each is rotated by an angle in [-0.6, 0.6]
    // radians using the 2D rotation matrix, so they fan out around the firing direction.
    for (int i = 0; i < 4; ++i) {
        const float turn = Rand(fx) * 1.2f - 0.6f;
        const float speed = 200.0f + 220.0f * Rand(fx);
        const float c = std::cos(turn), s = std::sin(turn);
        Particle p;
        p.pos = {e.pos.x + 16.0f * e.dir.x, e.pos.y + 16.0f * e.dir.y};
        p.vel = {(e.dir.x * c - e.dir.y * s) * speed, (e.dir.x * s + e.dir.y * c) * speed};
        p.life = p.maxLife = 0.1f + 0.1f * Rand(fx);
        p.size = 0.7f;
        p.drag = 6.0f;
        p.kind = 2;
        p.color = color;
        addParticle(fx.particles, p);
    }
    // The local player's shots sound louder (0.45 versus 0.25). Slot 1 is pitched 1.12 times
    // higher, so a draw of 0.5 gives pitch 1.0 for slot 0 and 1.12 for slot 1.
    const float volume = slot == fx.localSlot ? 0.45f : 0.25f;
    const float pitch = (0.93f + 0.14f * Rand(fx)) * (slot == 1 ? 1.12f : 1.0f);
    playSound(fx.audio, SndShot, volume, pitch);
}

void EnemyDestroyedFx(const Presentation& fx, const GameEvent& e) {
    const Color kc = EnemyKindColor(e.type);
    // aux 2 returns after a single burst, before the black-hole branch, so it has no sound, shake
    // or grid kick whatever the kind.
    if (e.aux == 2) {
        burst(fx.particles, e.pos, 22, kc, 60, 320, 0.7f, 0.9f);
        return;
    }
    if (e.type == static_cast<uint8_t>(EnemyKind::BlackHole)) {
        FlareSparks(fx, [&] {
            burst(fx.particles, e.pos, 420, kc, 90, 900, 1.6f, 1.3f);
            ring(fx.particles, e.pos, 160, WHITE, 700, 0.8f, 1.2f);
        });
        gridImpulse(fx.grid, e.pos, 1800, 650);
        AddShake(fx, 0.65f);
        FlashAtLeast(fx, 0.35f);
        playSound(fx.audio, SndBigExplosion, 0.9f, 1.0f);
        return;
    }
    // aux 1 selects the smaller burst (40 instead of 75). Every other aux except 2 takes the full
    // one.
    burst(fx.particles, e.pos, e.aux == 1 ? 40 : 75, kc, 90, 520, 0.85f, 1.0f);
    gridImpulse(fx.grid, e.pos, 430, 230);
    AddShake(fx, 0.16f);
    playSound(fx.audio, SndExplosion, 0.45f, 0.85f + 0.35f * Rand(fx));
}

void PlayerDestroyedFx(const Presentation& fx, const GameEvent& e) {
    const Color pc = PlayerColor(SlotOf(e));
    FlareSparks(fx, [&] {
        burst(fx.particles, e.pos, 420, pc, 120, 950, 1.7f, 1.25f);
        burst(fx.particles, e.pos, 120, WHITE, 200, 700, 1.0f, 0.8f);
        ring(fx.particles, e.pos, 200, pc, 800, 1.0f, 1.3f);
    });
    gridImpulse(fx.grid, e.pos, 2300, 720);
    // Assigned, not raised: a stronger flash already on screen drops to 0.75. Shake plus 1.0
    // always saturates at 1.
    fx.feedback.flash = 0.75f;
    AddShake(fx, 1.0f);
    playSound(fx.audio, SndPlayerDeath, 0.9f, 1.0f);
}

void PlayerSpawnedFx(const Presentation& fx, const GameEvent& e) {
    gridImpulse(fx.grid, e.pos, -900, 500);
    FlareSparks(fx, [&] { ring(fx.particles, e.pos, 140, PlayerColor(SlotOf(e)), 650, 1.0f, 1.2f); });
    playSound(fx.audio, SndSpawn, 0.6f, 0.8f);
}

void BombFx(const Presentation& fx, const GameEvent& e) {
    const Color pc = PlayerColor(SlotOf(e));
    // aux 1 is the smaller variant, with a lighter grid kick, shake and flash. Every other aux
    // gets the full one. Both share the sound and the "BOMB!" text drawn 40 units above.
    if (e.aux == 1) {
        FlareSparks(fx, [&] {
            ring(fx.particles, e.pos, 220, pc, 700, 1.3f, 1.6f);
            ring(fx.particles, e.pos, 120, WHITE, 600, 0.9f, 1.2f);
        });
        gridImpulse(fx.grid, e.pos, 1600, 450);
        AddShake(fx, 0.5f);
        FlashAtLeast(fx, 0.5f);
    } else {
        FlareSparks(fx, [&] {
            ring(fx.particles, e.pos, 360, pc, 1000, 1.3f, 1.6f);
            ring(fx.particles, e.pos, 200, WHITE, 600, 0.9f, 1.2f);
        });
        gridImpulse(fx.grid, e.pos, 2800, 1100);
        AddShake(fx, 0.9f);
        FlashAtLeast(fx, 0.9f);
    }
    playSound(fx.audio, SndBomb, 1.0f, 1.0f);
    addFloatingText(fx.floatingTexts, "BOMB!", {e.pos.x, e.pos.y - 40}, 30, pc, 1.0f);
}

void MultiplierUpFx(const Presentation& fx, const GameEvent& e) {
    const int slot = SlotOf(e);
    fx.feedback.multiplierFlash[slot] = 1.0f;
    const float volume = slot == fx.localSlot ? 0.5f : 0.3f;
    // Pitch rises 0.03 per multiplier step and stops rising at 20. Value 5 gives 1.15 and value 30
    // gives 1.6; a negative value lowers it below 1.
    playSound(fx.audio, SndMultiplier, volume, 1.0f + 0.03f * static_cast<float>(std::min(e.value, 20)));
    addFloatingText(fx.floatingTexts, 'X' + std::to_string(e.value), {e.pos.x, e.pos.y - 34}, 26, kGold, 0.9f);
}

void ExtraLifeFx(const Presentation& fx, const GameEvent& e) {
    FlashAtLeast(fx, 0.3f);
    playSound(fx.audio, SndExtraLife, 0.7f, 1.0f);
    // Solo shows the plain text, while other modes prefix the slot's display name. The text is
    // placed at a fixed screen point rather than the event position.
    const std::string text =
        fx.mode == GameMode::Solo ? "EXTRA LIFE" : PlayerDisplayName(fx.players, SlotOf(e)) + " EXTRA LIFE";
    addFloatingText(fx.floatingTexts, text, {640, 240}, 36, kGold, 1.6f);
}

void ScorePopupFx(const Presentation& fx, const GameEvent& e) {
    // Since 69 is far below kMaxFloatingTexts, popups never force addFloatingText to recycle an
    // older text.
    if (fx.floatingTexts.size() <= kMaxPopupTexts) {
        addFloatingText(fx.floatingTexts, '+' + std::to_string(e.value), e.pos, 14, kPopupColor, 0.7f);
    }
}

void BannerFx(const Presentation& fx, const GameEvent& e) {
    // aux sets the glyph height with a floor of 8, and value is the lifetime in hundredths of a
    // second with a floor of 0.2 s. For example, value 150 gives 1.5 s, while 0 gives 0.2 s.
    addFloatingText(fx.floatingTexts, e.text, e.pos, static_cast<float>(std::max<int>(e.aux, 8)), BannerColor(e.type),
                    std::max(0.2f, static_cast<float>(e.value) / 100.0f));
}

void EnemyFiredFx(const Presentation& fx, const GameEvent& e) {
    // Only gunners fire.
    burst(fx.particles, e.pos, 8, EnemyKindColor(static_cast<uint8_t>(EnemyKind::Gunner)), 60, 240, 0.3f, 0.6f);
    playSound(fx.audio, SndEnemyShot, 0.25f, 1.5f);
}

void BossSparkFx(const Presentation& fx, const GameEvent& e) {
    const Color bc = fx.boss.color;
    // aux 1 gives a ring and a low ting, aux 2 a burst with grid kick and shake, and anything else
    // a small white burst with a random-pitch ting.
    if (e.aux == 1) {
        ring(fx.particles, e.pos, 30, bc, 160, 0.5f, 0.8f);
        playSound(fx.audio, SndTing, 0.35f, 0.7f);
    } else if (e.aux == 2) {
        burst(fx.particles, e.pos, 50, bc, 80, 420, 0.7f, 1.0f);
        gridImpulse(fx.grid, e.pos, 500, 200);
        AddShake(fx, 0.15f);
        playSound(fx.audio, SndExplosion, 0.4f, 1.4f);
    } else {
        burst(fx.particles, e.pos, 5, WHITE, 60, 240, 0.25f, 0.6f);
        playSound(fx.audio, SndTing, 0.18f, 0.9f + 0.3f * Rand(fx));
    }
}

void BossHitFx(const Presentation& fx, const GameEvent& e) {
    burst(fx.particles, e.pos, 8, fx.boss.color, 80, 320, 0.4f, 0.8f);
    playSound(fx.audio, SndHit, 0.35f, 0.7f + 0.15f * Rand(fx));
}

void BossFiredFx(const Presentation& fx, const GameEvent& e) {
    // aux 1 only sounds the siren and leaves the grid alone.
    if (e.aux == 1) {
        playSound(fx.audio, SndSiren, 0.35f, 1.6f);
    } else {
        playSound(fx.audio, SndEnemyShot, 0.4f, 0.9f + 0.2f * Rand(fx));
        gridImpulse(fx.grid, e.pos, 260, 160);
    }
}

void BossPhaseFx(const Presentation& fx, const GameEvent& e) {
    FlareSparks(fx, [&] {
        ring(fx.particles, e.pos, 260, fx.boss.color, 900, 1.2f, 1.5f);
        ring(fx.particles, e.pos, 160, WHITE, 600, 0.9f, 1.2f);
    });
    gridImpulse(fx.grid, e.pos, 2600, 900);
    FlashAtLeast(fx, 0.6f);
    AddShake(fx, 0.7f);
    playSound(fx.audio, SndPhase, 0.9f, 1.0f);
}

void BossExplosionFx(const Presentation& fx, const GameEvent& e) {
    // aux 2 and above scales everything by 1.4: the grid force becomes 980 over 364 units and the
    // shake 0.308.
    const bool large = e.aux >= 2;
    const float m = large ? 1.4f : 1.0f;
    const Color bc = fx.boss.color;
    FlareSparks(fx, [&] {
        burst(fx.particles, e.pos, large ? 126 : 90, bc, 90, large ? 840 : 600, 0.9f, large ? 1.54f : 1.1f);
        burst(fx.particles, e.pos, static_cast<int>(30 * m), WHITE, 120, 500, 0.6f, 0.8f);
    });
    gridImpulse(fx.grid, e.pos, 700 * m, 260 * m);
    AddShake(fx, 0.22f * m);
    playSound(fx.audio, SndExplosion, 0.6f, 0.6f + 0.3f * Rand(fx));
}

void BossDestroyedFx(const Presentation& fx, const GameEvent& e) {
    const Color bc = fx.boss.color;
    FlareSparks(fx, [&] {
        burst(fx.particles, e.pos, 700, bc, 150, 1300, 2.0f, 1.6f);
        burst(fx.particles, e.pos, 260, WHITE, 200, 900, 1.4f, 1.0f);
        ring(fx.particles, e.pos, 320, bc, 1100, 1.4f, 1.8f);
        ring(fx.particles, e.pos, 220, kGold, 750, 1.2f, 1.4f);
    });
    gridImpulse(fx.grid, e.pos, 3600, 1300);
    // Both are set to full regardless of their current values.
    fx.feedback.shake = 1.0f;
    fx.feedback.flash = 1.0f;
    playSound(fx.audio, SndBossDeath, 1.0f, 1.0f);
    playSound(fx.audio, SndBigExplosion, 0.8f, 0.7f);
}

// Ignores the event's position and always acts on the arena centre, as does LevelStartFx.
void BossLevelStartFx(const Presentation& fx) {
    playSound(fx.audio, SndSiren, 0.8f, 1.0f);
    AddShake(fx, 0.25f);
    gridImpulse(fx.grid, kArenaCentre, -1200, 900);
}

void LevelStartFx(const Presentation& fx) {
    playSound(fx.audio, SndLevelStart, 0.6f, 1.0f);
    gridImpulse(fx.grid, kArenaCentre, 700, 800);
}

void LevelClearedFx(const Presentation& fx, const GameEvent& e) {
    // Type 1 plays the clear sound slightly lower, at pitch 0.9.
    playSound(fx.audio, SndLevelClear, 0.75f, e.type == 1 ? 0.9f : 1.0f);
    FlashAtLeast(fx, 0.25f);
}

void PlayerReturnedFx(const Presentation& fx, const GameEvent& e) {
    const int slot = SlotOf(e);
    playSound(fx.audio, SndExtraLife, 0.6f, 1.1f);
    addFloatingText(fx.floatingTexts, PlayerDisplayName(fx.players, slot) + " IS BACK", {e.pos.x, e.pos.y - 40}, 22, PlayerColor(slot),
                    1.6f);
}

void RoundOverFx(const Presentation& fx, const GameEvent& e) {
    // Types 0 and 1 take the level-clear sound; any higher type takes the death sound.
    if (e.type < 2) {
        playSound(fx.audio, SndLevelClear, 0.8f, 1.0f);
    } else {
        playSound(fx.audio, SndPlayerDeath, 0.8f, 1.0f);
    }
    FlashAtLeast(fx, 0.4f);
}

void RivalHitFx(const Presentation& fx, const GameEvent& e) {
    addFloatingText(fx.floatingTexts, "HIT!", {e.pos.x, e.pos.y - 30}, 26, PlayerColor(SlotOf(e)), 1.0f);
}

}  // namespace

void applyEvent(const Presentation& fx, const GameEvent& e) {
    // An op without a case here is simply ignored, so an unknown byte from the network has no
    // effect.
    switch (e.op) {
        case EventOp::EnemySpawned: EnemySpawnedFx(fx, e); break;
        case EventOp::EnemyHit: EnemyHitFx(fx, e); break;
        case EventOp::EnemyDestroyed: EnemyDestroyedFx(fx, e); break;
        case EventOp::EnemyAbsorbed: EnemyAbsorbedFx(fx, e); break;
        case EventOp::ShotExpired: ShotExpiredFx(fx, e); break;
        case EventOp::PlayerFired: MuzzleSparks(fx, e); break;
        case EventOp::PlayerDestroyed: PlayerDestroyedFx(fx, e); break;
        case EventOp::PlayerSpawned: PlayerSpawnedFx(fx, e); break;
        case EventOp::BombDetonated: BombFx(fx, e); break;
        case EventOp::MultiplierUp: MultiplierUpFx(fx, e); break;
        case EventOp::ExtraLife: ExtraLifeFx(fx, e); break;
        case EventOp::ScorePopup: ScorePopupFx(fx, e); break;
        case EventOp::Banner: BannerFx(fx, e); break;
        case EventOp::EnemyFired: EnemyFiredFx(fx, e); break;
        case EventOp::BossSpark: BossSparkFx(fx, e); break;
        case EventOp::BossHit: BossHitFx(fx, e); break;
        case EventOp::BossFired: BossFiredFx(fx, e); break;
        case EventOp::BossPhase: BossPhaseFx(fx, e); break;
        case EventOp::BossExplosion: BossExplosionFx(fx, e); break;
        case EventOp::BossDestroyed: BossDestroyedFx(fx, e); break;
        case EventOp::BossLevelStart: BossLevelStartFx(fx); break;
        case EventOp::LevelStart: LevelStartFx(fx); break;
        case EventOp::LevelCleared: LevelClearedFx(fx, e); break;
        case EventOp::PlayerReturned: PlayerReturnedFx(fx, e); break;
        case EventOp::RoundOver: RoundOverFx(fx, e); break;
        case EventOp::RivalHit: RivalHitFx(fx, e); break;
    }
}

void addFloatingText(std::vector<FloatingText>& texts, const std::string& text, Vector2 pos, float size, Color color, float life) {
    // At the cap, the oldest text (the front) is dropped before the push, so the count stays at
    // kMaxFloatingTexts. Erasing the front shifts every remaining element.
    if (texts.size() >= kMaxFloatingTexts) texts.erase(texts.begin());
    FloatingText t;
    t.pos = pos;
    t.text = text;
    t.life = life;
    t.maxLife = life;
    t.size = size;
    t.color = color;
    texts.push_back(std::move(t));
}

void updateFloatingTexts(std::vector<FloatingText>& texts, float dt) {
    // The drag factor depends only on elapsed time, not frame rate: after 1 s of any frame rate,
    // velocity is scaled by exp(-2.5) ≈ 0.082, so the default -45 rise slows to about -3.7.
    // Position moves with the velocity from before this frame's drag.
    const float drag = std::exp(-2.5f * dt);
    for (FloatingText& t : texts) {
        t.life -= dt;
        t.pos.x += t.vel.x * dt;
        t.pos.y += t.vel.y * dt;
        t.vel.x *= drag;
        t.vel.y *= drag;
    }
    std::erase_if(texts, [](const FloatingText& t) { return t.life <= 0; });
}
