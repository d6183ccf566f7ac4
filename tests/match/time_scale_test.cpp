// Hit-stop and slow motion: started by the match's own events, run down by real time, off online.
#include <gtest/gtest.h>

#include <cmath>

#include "match/time_scale.h"
#include "world/enemies.h"

namespace {

// Sets only op, type and aux. For EnemyDestroyed, type carries the EnemyKind, and the cases vary
// aux separately.
GameEvent Make(EventOp op, uint8_t type = 0, uint8_t aux = 0) {
    GameEvent e;
    e.op = op;
    e.type = type;
    e.aux = aux;
    return e;
}

TEST(TimeScale, SlowMotionThenEaseBack) {
    TimeScale time;
    time.slowMo = 0.15f;
    // Worked numbers: while slow motion runs, the scale is 0.28, so dt 0.1 gives 0.028. slowMo
    // 0.15 lasts through two steps (0.05 is left after the first). The third step eases toward 1
    // with factor 1 - exp(-0.5), which is a rate of 5 per real second.
    EXPECT_FLOAT_EQ(AdvanceTimeScale(time, 0.1f, false), 0.028f);
    EXPECT_FLOAT_EQ(AdvanceTimeScale(time, 0.1f, false), 0.028f);
    const float eased = AdvanceTimeScale(time, 0.1f, false);
    EXPECT_GT(eased, 0.028f);
    EXPECT_LT(eased, 0.1f);
    EXPECT_NEAR(time.scale, 0.28f + 0.72f * (1 - std::exp(-0.5f)), 1e-5);
}

TEST(TimeScale, HitStopFreezesTheWorldStep) {
    TimeScale time;
    time.hitStop = 0.12f;
    // hitStop 0.12 drops to 0.02 after one step of 0.1 and is used up by the second. Both of those
    // steps return 0, and only the third moves the world.
    EXPECT_EQ(AdvanceTimeScale(time, 0.1f, false), 0.0f);
    EXPECT_EQ(AdvanceTimeScale(time, 0.1f, false), 0.0f);
    EXPECT_GT(AdvanceTimeScale(time, 0.1f, false), 0.0f);
}

TEST(TimeScale, OnlineHasNeitherHitStopNorSlowMotion) {
    // Online, the real dt comes back unchanged, and hit-stop, slow motion and scale are all reset,
    // whatever was running.
    TimeScale time{0.5f, 0.5f, 0.28f};
    EXPECT_EQ(AdvanceTimeScale(time, 0.05f, true), 0.05f);
    EXPECT_EQ(time.hitStop, 0);
    EXPECT_EQ(time.slowMo, 0);
    EXPECT_EQ(time.scale, 1);
}

TEST(TimeScale, EventsStartTheirEffects) {
    const uint8_t blackHole = static_cast<uint8_t>(EnemyKind::BlackHole);
    struct Case {
        const char* name;
        GameEvent event;
        GameMode mode;
        bool online;
        float hitStop, slowMo;
    } cases[] = {
        {"a black hole destroyed", Make(EventOp::EnemyDestroyed, blackHole), GameMode::Solo, false, 0.06f, 0},
        {"a black hole cleared away", Make(EventOp::EnemyDestroyed, blackHole, 2), GameMode::Solo, false, 0, 0},
        {"another enemy destroyed", Make(EventOp::EnemyDestroyed, 0), GameMode::Solo, false, 0, 0},
        {"a ship destroyed", Make(EventOp::PlayerDestroyed), GameMode::Coop, false, 0.14f, 0.9f},
        {"a ship destroyed in versus", Make(EventOp::PlayerDestroyed), GameMode::Versus, false, 0, 0},
        {"a bomb", Make(EventOp::BombDetonated), GameMode::Versus, false, 0.1f, 0},
        {"a boss destroyed", Make(EventOp::BossDestroyed), GameMode::Solo, false, 0, 1.1f},
        {"a boss destroyed online", Make(EventOp::BossDestroyed), GameMode::Coop, true, 0, 0},
        {"a bomb online", Make(EventOp::BombDetonated), GameMode::Coop, true, 0, 0},
    };
    // Each case starts effects on a fresh TimeScale from one event. A black hole gives hit-stop
    // only with aux 0. A ship loss gives both effects in coop but none in versus. A boss gives
    // slow motion only. Nothing starts online.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimeScale time;
        StartTimeEffects(time, {c.event}, c.mode, c.online);
        EXPECT_FLOAT_EQ(time.hitStop, c.hitStop);
        EXPECT_FLOAT_EQ(time.slowMo, c.slowMo);
    }
}

}  // namespace
