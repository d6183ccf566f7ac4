/*
 * Turns each frame's real time into world time. StartTimeEffects reads a step's events and sets
 * the hit-stop and slow-motion timers, and AdvanceTimeScale counts those timers down and scales
 * the frame's step. Online, both return early and the world runs on real time.
 */
#include "match/time_scale.h"

#include <cmath>

#include "world/enemies.h"

float AdvanceTimeScale(TimeScale& time, float dt, bool online) {
    if (online) {
        time = TimeScale{};
        return dt;
    }
    if (time.slowMo > 0) {
        time.slowMo -= dt;
        time.scale = kSlowMoScale;
    } else {
        // Eases scale back toward 1 at the same rate whatever the frame rate: a 1/60 s frame
        // closes about 8% of the gap, taking 0.28 to about 0.34.
        time.scale += (1.0f - time.scale) * (1.0f - std::exp(-5.0f * dt));
    }
    if (time.hitStop > 0) {
        time.hitStop -= dt;
        // Slow motion counted down above while the world stood still.
        return 0;
    }
    return time.scale * dt;
}

void StartTimeEffects(TimeScale& time, const std::vector<GameEvent>& events, GameMode mode, bool online) {
    if (online) return;
    for (const GameEvent& e : events) {
        switch (e.op) {
            case EventOp::EnemyDestroyed:
                // aux 2: removed without a kill (absorbed, cleared), no impact.
                if (e.aux != 2 && e.type == static_cast<uint8_t>(EnemyKind::BlackHole)) time.hitStop = 0.06f;
                break;
            case EventOp::PlayerDestroyed:
                if (mode != GameMode::Versus) {
                    time.hitStop = 0.14f;
                    time.slowMo = 0.9f;
                }
                break;
            case EventOp::BombDetonated: time.hitStop = 0.1f; break;
            case EventOp::BossDestroyed: time.slowMo = 1.1f; break;
            default: break;
        }
    }
}
