// Game events: the presentation of everything noteworthy the simulation does.
// applyEvent must stay a pure function of the event and the local feedback state,
// because the guest replays the host's events through it.
#include "fx/events.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/game.h"
#include "core/rng.h"
#include "render/palette.h"

namespace {

constexpr Color kPopupColor = Rgb(kTextWhite, 229);

float Rand() { return SharedRng().uniform(); }

// Slot bytes may arrive from the network; anything but 1 indexes slot 0.
int SlotOf(const GameEvent& e) { return e.type == 1 ? 1 : 0; }

void AddShake(Game& game, float amount) { game.fx.shake = std::clamp(game.fx.shake + amount, 0.0f, 1.0f); }
void FlashAtLeast(Game& game, float amount) { game.fx.flash = std::max(game.fx.flash, amount); }
bool Offline(const Game& game) { return game.netRole == NetRole::None; }

Color BannerColor(uint8_t selector) {
    switch (selector) {
        case 1: return kPopupColor;
        case 2: return kGold;
        case 3: return kAlarmRed;
        case 4: return kCyan;
        case 5: return kLime;
        case 6: return WHITE;
        case 7: return kClearGreen;
        default: return kTextWhite;
    }
}

void EnemySpawnedFx(Game& game, const GameEvent& e) {
    if (e.type == static_cast<uint8_t>(EnemyKind::BlackHole)) {
        playSound(game.audio, SndSpawn, 0.7f, 0.5f);
        gridImpulse(game.grid, e.pos, -700, 400);
    } else {
        playSound(game.audio, SndSpawn, 0.22f, 0.9f + 0.3f * Rand());
        gridImpulse(game.grid, e.pos, -140, 140);
    }
}

void EnemyHitFx(Game& game, const GameEvent& e) {
    burst(game.particles, e.pos, 10, EnemyKindColor(e.type), 80, 300, 0.4f, 0.7f);
    playSound(game.audio, SndHit, 0.5f, 0.9f + 0.2f * Rand());
}

void EnemyAbsorbedFx(Game& game, const GameEvent& e) {
    burst(game.particles, e.pos, 18, EnemyKindColor(e.type), 60, 220, 0.5f, 0.8f);
    playSound(game.audio, SndHit, 0.4f, 0.6f);
}

void ShotExpiredFx(Game& game, const GameEvent& e) {
    burst(game.particles, e.pos, 8, kShotColors[SlotOf(e)], 60, 260, 0.4f, 0.7f);
    gridImpulse(game.grid, e.pos, 220, 70);
}

void MuzzleSparks(Game& game, const GameEvent& e) {
    const int slot = SlotOf(e);
    const Color color = kShotCoreColors[slot];
    for (int i = 0; i < 4; ++i) {
        const float turn = Rand() * 1.2f - 0.6f;
        const float speed = 200.0f + 220.0f * Rand();
        const float c = std::cos(turn), s = std::sin(turn);
        Particle p;
        p.pos = {e.pos.x + 16.0f * e.dir.x, e.pos.y + 16.0f * e.dir.y};
        p.vel = {(e.dir.x * c - e.dir.y * s) * speed, (e.dir.x * s + e.dir.y * c) * speed};
        p.life = p.maxLife = 0.1f + 0.1f * Rand();
        p.size = 0.7f;
        p.drag = 6.0f;
        p.kind = 2;
        p.color = color;
        addParticle(game.particles, p);
    }
    const float volume = slot == game.localSlot ? 0.45f : 0.25f;
    const float pitch = (0.93f + 0.14f * Rand()) * (slot == 1 ? 1.12f : 1.0f);
    playSound(game.audio, SndShot, volume, pitch);
}

void EnemyDestroyedFx(Game& game, const GameEvent& e) {
    const Color kc = EnemyKindColor(e.type);
    if (e.aux == 2) {
        burst(game.particles, e.pos, 22, kc, 60, 320, 0.7f, 0.9f);
        return;
    }
    if (e.type == static_cast<uint8_t>(EnemyKind::BlackHole)) {
        burst(game.particles, e.pos, 420, kc, 90, 900, 1.6f, 1.3f);
        ring(game.particles, e.pos, 160, WHITE, 700, 0.8f, 1.2f);
        gridImpulse(game.grid, e.pos, 1800, 650);
        AddShake(game, 0.65f);
        FlashAtLeast(game, 0.35f);
        if (Offline(game)) game.fx.hitStop = 0.06f;
        playSound(game.audio, SndBigExplosion, 0.9f, 1.0f);
        return;
    }
    burst(game.particles, e.pos, e.aux == 1 ? 40 : 75, kc, 90, 520, 0.85f, 1.0f);
    gridImpulse(game.grid, e.pos, 430, 230);
    AddShake(game, 0.16f);
    playSound(game.audio, SndExplosion, 0.45f, 0.85f + 0.35f * Rand());
}

void PlayerDestroyedFx(Game& game, const GameEvent& e) {
    const Color pc = PlayerColor(SlotOf(e));
    burst(game.particles, e.pos, 420, pc, 120, 950, 1.7f, 1.25f);
    burst(game.particles, e.pos, 120, WHITE, 200, 700, 1.0f, 0.8f);
    ring(game.particles, e.pos, 200, pc, 800, 1.0f, 1.3f);
    gridImpulse(game.grid, e.pos, 2300, 720);
    game.fx.flash = 0.75f;
    AddShake(game, 1.0f);
    if (Offline(game) && game.mode != GameMode::Versus) {
        game.fx.hitStop = 0.14f;
        game.fx.slowMo = 0.9f;
    }
    playSound(game.audio, SndPlayerDeath, 0.9f, 1.0f);
}

void PlayerSpawnedFx(Game& game, const GameEvent& e) {
    gridImpulse(game.grid, e.pos, -900, 500);
    ring(game.particles, e.pos, 140, PlayerColor(SlotOf(e)), 650, 1.0f, 1.2f);
    playSound(game.audio, SndSpawn, 0.6f, 0.8f);
}

void BombFx(Game& game, const GameEvent& e) {
    const Color pc = PlayerColor(SlotOf(e));
    if (e.aux == 1) {
        ring(game.particles, e.pos, 220, pc, 700, 1.3f, 1.6f);
        ring(game.particles, e.pos, 120, WHITE, 600, 0.9f, 1.2f);
        gridImpulse(game.grid, e.pos, 1600, 450);
        AddShake(game, 0.5f);
        FlashAtLeast(game, 0.5f);
    } else {
        ring(game.particles, e.pos, 360, pc, 1000, 1.3f, 1.6f);
        ring(game.particles, e.pos, 200, WHITE, 600, 0.9f, 1.2f);
        gridImpulse(game.grid, e.pos, 2800, 1100);
        AddShake(game, 0.9f);
        FlashAtLeast(game, 0.9f);
    }
    if (Offline(game)) game.fx.hitStop = 0.1f;
    playSound(game.audio, SndBomb, 1.0f, 1.0f);
    addFloatingText(game, "BOMB!", {e.pos.x, e.pos.y - 40}, 30, pc, 1.0f);
}

void MultiplierUpFx(Game& game, const GameEvent& e) {
    const int slot = SlotOf(e);
    game.fx.multiplierFlash[slot] = 1.0f;
    const float volume = slot == game.localSlot ? 0.5f : 0.3f;
    playSound(game.audio, SndMultiplier, volume, 1.0f + 0.03f * static_cast<float>(std::min(e.value, 20)));
    addFloatingText(game, 'X' + std::to_string(e.value), {e.pos.x, e.pos.y - 34}, 26, kGold, 0.9f);
}

void ExtraLifeFx(Game& game, const GameEvent& e) {
    FlashAtLeast(game, 0.3f);
    playSound(game.audio, SndExtraLife, 0.7f, 1.0f);
    const std::string text =
        game.mode == GameMode::Solo ? "EXTRA LIFE" : PlayerDisplayName(game.players, SlotOf(e)) + " EXTRA LIFE";
    addFloatingText(game, text, {640, 240}, 36, kGold, 1.6f);
}

void ScorePopupFx(Game& game, const GameEvent& e) {
    if (game.floatingTexts.size() <= kMaxPopupTexts) {
        addFloatingText(game, '+' + std::to_string(e.value), e.pos, 14, kPopupColor, 0.7f);
    }
}

void BannerFx(Game& game, const GameEvent& e) {
    addFloatingText(game, e.text, e.pos, static_cast<float>(std::max<int>(e.aux, 8)), BannerColor(e.type),
                    std::max(0.2f, static_cast<float>(e.value) / 100.0f));
}

void EnemyFiredFx(Game& game, const GameEvent& e) {
    // Only gunners fire.
    burst(game.particles, e.pos, 8, EnemyKindColor(static_cast<uint8_t>(EnemyKind::Gunner)), 60, 240, 0.3f, 0.6f);
    playSound(game.audio, SndEnemyShot, 0.25f, 1.5f);
}

void BossSparkFx(Game& game, const GameEvent& e) {
    const Color bc = game.boss.color;
    if (e.aux == 1) {
        ring(game.particles, e.pos, 30, bc, 160, 0.5f, 0.8f);
        playSound(game.audio, SndTing, 0.35f, 0.7f);
    } else if (e.aux == 2) {
        burst(game.particles, e.pos, 50, bc, 80, 420, 0.7f, 1.0f);
        gridImpulse(game.grid, e.pos, 500, 200);
        AddShake(game, 0.15f);
        playSound(game.audio, SndExplosion, 0.4f, 1.4f);
    } else {
        burst(game.particles, e.pos, 5, WHITE, 60, 240, 0.25f, 0.6f);
        playSound(game.audio, SndTing, 0.18f, 0.9f + 0.3f * Rand());
    }
}

void BossHitFx(Game& game, const GameEvent& e) {
    burst(game.particles, e.pos, 8, game.boss.color, 80, 320, 0.4f, 0.8f);
    playSound(game.audio, SndHit, 0.35f, 0.7f + 0.15f * Rand());
}

void BossFiredFx(Game& game, const GameEvent& e) {
    if (e.aux == 1) {
        playSound(game.audio, SndSiren, 0.35f, 1.6f);
    } else {
        playSound(game.audio, SndEnemyShot, 0.4f, 0.9f + 0.2f * Rand());
        gridImpulse(game.grid, e.pos, 260, 160);
    }
}

void BossPhaseFx(Game& game, const GameEvent& e) {
    ring(game.particles, e.pos, 260, game.boss.color, 900, 1.2f, 1.5f);
    ring(game.particles, e.pos, 160, WHITE, 600, 0.9f, 1.2f);
    gridImpulse(game.grid, e.pos, 2600, 900);
    FlashAtLeast(game, 0.6f);
    AddShake(game, 0.7f);
    playSound(game.audio, SndPhase, 0.9f, 1.0f);
}

void BossExplosionFx(Game& game, const GameEvent& e) {
    const bool large = e.aux >= 2;
    const float m = large ? 1.4f : 1.0f;
    const Color bc = game.boss.color;
    burst(game.particles, e.pos, large ? 126 : 90, bc, 90, large ? 840 : 600, 0.9f, large ? 1.54f : 1.1f);
    burst(game.particles, e.pos, static_cast<int>(30 * m), WHITE, 120, 500, 0.6f, 0.8f);
    gridImpulse(game.grid, e.pos, 700 * m, 260 * m);
    AddShake(game, 0.22f * m);
    playSound(game.audio, SndExplosion, 0.6f, 0.6f + 0.3f * Rand());
}

void BossDestroyedFx(Game& game, const GameEvent& e) {
    const Color bc = game.boss.color;
    burst(game.particles, e.pos, 700, bc, 150, 1300, 2.0f, 1.6f);
    burst(game.particles, e.pos, 260, WHITE, 200, 900, 1.4f, 1.0f);
    ring(game.particles, e.pos, 320, bc, 1100, 1.4f, 1.8f);
    ring(game.particles, e.pos, 220, kGold, 750, 1.2f, 1.4f);
    gridImpulse(game.grid, e.pos, 3600, 1300);
    game.fx.shake = 1.0f;
    game.fx.flash = 1.0f;
    if (Offline(game)) game.fx.slowMo = 1.1f;
    playSound(game.audio, SndBossDeath, 1.0f, 1.0f);
    playSound(game.audio, SndBigExplosion, 0.8f, 0.7f);
}

void BossLevelStartFx(Game& game) {
    playSound(game.audio, SndSiren, 0.8f, 1.0f);
    AddShake(game, 0.25f);
    gridImpulse(game.grid, kArenaCentre, -1200, 900);
}

void LevelStartFx(Game& game) {
    playSound(game.audio, SndLevelStart, 0.6f, 1.0f);
    gridImpulse(game.grid, kArenaCentre, 700, 800);
}

void LevelClearedFx(Game& game, const GameEvent& e) {
    playSound(game.audio, SndLevelClear, 0.75f, e.type == 1 ? 0.9f : 1.0f);
    FlashAtLeast(game, 0.25f);
}

void PlayerReturnedFx(Game& game, const GameEvent& e) {
    const int slot = SlotOf(e);
    playSound(game.audio, SndExtraLife, 0.6f, 1.1f);
    addFloatingText(game, PlayerDisplayName(game.players, slot) + " IS BACK", {e.pos.x, e.pos.y - 40}, 22, PlayerColor(slot),
                    1.6f);
}

void RoundOverFx(Game& game, const GameEvent& e) {
    if (e.type < 2) {
        playSound(game.audio, SndLevelClear, 0.8f, 1.0f);
    } else {
        playSound(game.audio, SndPlayerDeath, 0.8f, 1.0f);
    }
    FlashAtLeast(game, 0.4f);
}

void RivalHitFx(Game& game, const GameEvent& e) {
    addFloatingText(game, "HIT!", {e.pos.x, e.pos.y - 30}, 26, PlayerColor(SlotOf(e)), 1.0f);
}

}  // namespace

void emitEvent(Game& game, const GameEvent& e) {
    applyEvent(game, e);
    if (game.netRole == NetRole::Host) {
        QueuedEvent q;
        q.seq = game.outbox.nextSeq++;
        q.time = game.net.netClock;
        q.event = e;
        game.outbox.events.push_back(std::move(q));
    }
}

void applyEvent(Game& game, const GameEvent& e) {
    switch (e.op) {
        case EventOp::EnemySpawned: EnemySpawnedFx(game, e); break;
        case EventOp::EnemyHit: EnemyHitFx(game, e); break;
        case EventOp::EnemyDestroyed: EnemyDestroyedFx(game, e); break;
        case EventOp::EnemyAbsorbed: EnemyAbsorbedFx(game, e); break;
        case EventOp::ShotExpired: ShotExpiredFx(game, e); break;
        case EventOp::PlayerFired: MuzzleSparks(game, e); break;
        case EventOp::PlayerDestroyed: PlayerDestroyedFx(game, e); break;
        case EventOp::PlayerSpawned: PlayerSpawnedFx(game, e); break;
        case EventOp::BombDetonated: BombFx(game, e); break;
        case EventOp::MultiplierUp: MultiplierUpFx(game, e); break;
        case EventOp::ExtraLife: ExtraLifeFx(game, e); break;
        case EventOp::ScorePopup: ScorePopupFx(game, e); break;
        case EventOp::Banner: BannerFx(game, e); break;
        case EventOp::EnemyFired: EnemyFiredFx(game, e); break;
        case EventOp::BossSpark: BossSparkFx(game, e); break;
        case EventOp::BossHit: BossHitFx(game, e); break;
        case EventOp::BossFired: BossFiredFx(game, e); break;
        case EventOp::BossPhase: BossPhaseFx(game, e); break;
        case EventOp::BossExplosion: BossExplosionFx(game, e); break;
        case EventOp::BossDestroyed: BossDestroyedFx(game, e); break;
        case EventOp::BossLevelStart: BossLevelStartFx(game); break;
        case EventOp::LevelStart: LevelStartFx(game); break;
        case EventOp::LevelCleared: LevelClearedFx(game, e); break;
        case EventOp::PlayerReturned: PlayerReturnedFx(game, e); break;
        case EventOp::RoundOver: RoundOverFx(game, e); break;
        case EventOp::RivalHit: RivalHitFx(game, e); break;
    }
}

void addFloatingText(Game& game, const std::string& text, Vector2 pos, float size, Color color, float life) {
    std::vector<FloatingText>& texts = game.floatingTexts;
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

void updateFloatingTexts(Game& game, float dt) {
    const float drag = std::exp(-2.5f * dt);
    for (FloatingText& t : game.floatingTexts) {
        t.life -= dt;
        t.pos.x += t.vel.x * dt;
        t.pos.y += t.vel.y * dt;
        t.vel.x *= drag;
        t.vel.y *= drag;
    }
    std::erase_if(game.floatingTexts, [](const FloatingText& t) { return t.life <= 0; });
}
