// Game events: the host's numbered queue, floating texts, and the feedback each
// event leaves (shake, flash, hit-stop, slow motion, multiplier highlight).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/rng.h"
#include "fx/events.h"
#include "game/game.h"

namespace {

class EventTest : public ::testing::Test {
protected:
    // owner is declared before game, and members are initialised in declaration order, so the
    // reference binds to an already built Game.
    std::unique_ptr<Game> owner = std::make_unique<Game>();
    Game& game = *owner;

    void SetUp() override { game.particles.rng.seed(11); }

    // type and aux are cast to uint8_t, so 255 arrives as 255 and larger values wrap, just as
    // bytes from the host would.
    static GameEvent Make(EventOp op, int type = 0, int aux = 0, int32_t value = 0, Vector2 pos = {400, 300}) {
        GameEvent e;
        e.op = op;
        e.type = static_cast<uint8_t>(type);
        e.aux = static_cast<uint8_t>(aux);
        e.value = value;
        e.pos = pos;
        return e;
    }
    // The caller makes sure at least one text exists.
    const FloatingText& LastText() const { return game.floatingTexts.back(); }
};

TEST_F(EventTest, HostQueuesEveryEventNumberedWithItsClock) {
    // Before the role is set to Host, an event is applied but not queued.
    emitEvent(game, Make(EventOp::LevelStart));
    EXPECT_TRUE(game.outbox.events.empty());

    game.netRole = NetRole::Host;
    game.net.netClock = 12.5f;
    // Each queued event takes the current netClock and nextSeq, which rises by one per event: 41,
    // then 42, leaving 43.
    game.outbox.nextSeq = 41;
    emitEvent(game, Make(EventOp::EnemyHit, 3));
    game.net.netClock = 12.75f;
    GameEvent banner = Make(EventOp::Banner, 2, 30, 150);
    banner.text = "INCOMING";
    emitEvent(game, banner);
    ASSERT_EQ(game.outbox.events.size(), 2u);
    EXPECT_EQ(game.outbox.events[0].seq, 41u);
    EXPECT_EQ(game.outbox.events[0].time, 12.5f);
    EXPECT_EQ(game.outbox.events[0].event.op, EventOp::EnemyHit);
    EXPECT_EQ(game.outbox.events[1].seq, 42u);
    EXPECT_EQ(game.outbox.events[1].event.text, "INCOMING");
    EXPECT_EQ(game.outbox.nextSeq, 43u);
    // Applied here as well as queued.
    EXPECT_EQ(LastText().text, "INCOMING");
}

TEST_F(EventTest, EveryOpAppliesWithAnyBytes) {
    // Slot and kind bytes arrive from the host unchecked; none may index out of range.
    for (int op = 0; op < kEventOpCount; ++op) {
        for (int type : {0, 1, 2, 255}) {
            for (int aux : {0, 1, 2, 255}) {
                applyEvent(PresentationOf(game), Make(static_cast<EventOp>(op), type, aux, -5));
            }
        }
    }
    EXPECT_LE(game.fx.shake, 1.0f);
    EXPECT_GE(game.fx.shake, 0.0f);
    EXPECT_LE(game.fx.flash, 1.0f);
}

TEST_F(EventTest, ShakeAccumulatesUpToOne) {
    // Each type-1 kill adds 0.16, giving 0.48 after three. Thirteen would give 2.08, which is
    // clamped to 1.
    for (int i = 0; i < 3; ++i) applyEvent(PresentationOf(game), Make(EventOp::EnemyDestroyed, 1));
    EXPECT_FLOAT_EQ(game.fx.shake, 0.48f);
    for (int i = 0; i < 10; ++i) applyEvent(PresentationOf(game), Make(EventOp::EnemyDestroyed, 1));
    EXPECT_EQ(game.fx.shake, 1.0f);
    // A wreck-cleared enemy (aux 2) gives sparks only.
    game.fx.shake = 0;
    applyEvent(PresentationOf(game), Make(EventOp::EnemyDestroyed, 1, 2));
    EXPECT_EQ(game.fx.shake, 0);
}

TEST_F(EventTest, DeathsAndBlackHolesFlash) {
    const uint8_t blackHole = static_cast<uint8_t>(EnemyKind::BlackHole);
    // A black hole's death flashes at 0.35, and after a player's death the flash reads 0.75.
    applyEvent(PresentationOf(game), Make(EventOp::EnemyDestroyed, blackHole));
    EXPECT_FLOAT_EQ(game.fx.flash, 0.35f);
    applyEvent(PresentationOf(game), Make(EventOp::PlayerDestroyed, 0));
    EXPECT_FLOAT_EQ(game.fx.flash, 0.75f);
    // Clearing the feedback shows that a boss kill seen by a co-op guest flashes at full strength
    // on its own.
    game.fx = Feedback{};
    game.mode = GameMode::Coop;
    game.netRole = NetRole::Guest;
    applyEvent(PresentationOf(game), Make(EventOp::BossDestroyed));
    EXPECT_EQ(game.fx.flash, 1.0f);
}

TEST_F(EventTest, MultiplierUpHighlightsAndShowsTheValue) {
    // type picks the player whose multiplier lights up. The text sits 34 units above the event
    // (300 becomes 266).
    applyEvent(PresentationOf(game), Make(EventOp::MultiplierUp, 1, 0, 25, {300, 300}));
    EXPECT_EQ(game.fx.multiplierFlash[1], 1.0f);
    EXPECT_EQ(game.fx.multiplierFlash[0], 0.0f);
    EXPECT_EQ(LastText().text, "X25");
    EXPECT_EQ(LastText().pos.y, 266);
    EXPECT_EQ(LastText().size, 26);
    EXPECT_FLOAT_EQ(LastText().life, 0.9f);
}

TEST_F(EventTest, ScorePopupsStopAt70Texts) {
    // 69 texts plus one popup make 70. Further popups are dropped rather than pushing older texts
    // out. The popup's alpha is 229.
    for (int i = 0; i < 69; ++i) addFloatingText(game.floatingTexts, "T", {0, 0}, 10, WHITE, 5);
    applyEvent(PresentationOf(game), Make(EventOp::ScorePopup, 0, 0, 250));
    ASSERT_EQ(game.floatingTexts.size(), 70u);
    EXPECT_EQ(LastText().text, "+250");
    EXPECT_EQ(LastText().color.a, 229);
    applyEvent(PresentationOf(game), Make(EventOp::ScorePopup, 0, 0, 250));
    EXPECT_EQ(game.floatingTexts.size(), 70u);
}

TEST_F(EventTest, BannerSizeAndLifeHaveFloors) {
    GameEvent e = Make(EventOp::Banner, 2, 0, 10);
    e.text = "PHASE 2";
    // aux 0 is raised to the size floor of 8. Life follows value in hundredths: 250 gives 2.5 s,
    // while 10 would give 0.1 s and is raised to 0.2 s. type 2 shows gold (255, 215).
    applyEvent(PresentationOf(game), e);
    EXPECT_EQ(LastText().size, 8);
    EXPECT_FLOAT_EQ(LastText().life, 0.2f);
    EXPECT_EQ(LastText().color.r, 255);
    EXPECT_EQ(LastText().color.g, 215);
    e.aux = 40;
    e.value = 250;
    e.type = 99;
    applyEvent(PresentationOf(game), e);
    EXPECT_EQ(LastText().size, 40);
    EXPECT_FLOAT_EQ(LastText().life, 2.5f);
    EXPECT_EQ(LastText().color.a, 255);
}

TEST_F(EventTest, FloatingTextsOfEveryKindStayCapped) {
    // Seven text-making ops are cycled 2000 times with a huge value, so every kind keeps adding
    // texts.
    const EventOp ops[] = {EventOp::Banner, EventOp::BombDetonated, EventOp::MultiplierUp, EventOp::ExtraLife,
                           EventOp::PlayerReturned, EventOp::RivalHit, EventOp::ScorePopup};
    for (int i = 0; i < 2000; ++i) {
        GameEvent e = Make(ops[i % 7], i & 1, 20, 3000000);
        e.text = std::to_string(i);
        applyEvent(PresentationOf(game), e);
    }
    // 1995 % 7 == 0, so event 1995 is a banner showing "1995", and the banner from event 0 has
    // been pushed out.
    ASSERT_EQ(game.floatingTexts.size(), kMaxFloatingTexts);
    // The oldest gave way to the newest (banners carry their number).
    auto shown = [&](const char* text) {
        return std::any_of(game.floatingTexts.begin(), game.floatingTexts.end(),
                           [&](const FloatingText& t) { return t.text == text; });
    };
    EXPECT_TRUE(shown("1995"));
    EXPECT_FALSE(shown("0"));
}

TEST_F(EventTest, ExtraLifeAndReturnTextsNameThePlayer) {
    // In solo the text has no name and is centred at x 640. In co-op it is prefixed with the
    // player's name, and slot 0, whose name was never set, reads as P1.
    game.mode = GameMode::Solo;
    applyEvent(PresentationOf(game), Make(EventOp::ExtraLife, 0));
    EXPECT_EQ(LastText().text, "EXTRA LIFE");
    EXPECT_EQ(LastText().pos.x, 640);
    game.mode = GameMode::Coop;
    game.match.world.players[1].name = "BEA";
    applyEvent(PresentationOf(game), Make(EventOp::ExtraLife, 1));
    EXPECT_EQ(LastText().text, "BEA EXTRA LIFE");
    applyEvent(PresentationOf(game), Make(EventOp::PlayerReturned, 0));
    EXPECT_EQ(LastText().text, "P1 IS BACK");
    // The rival-hit text sits 30 units above the hit and is coloured red at 190.
    applyEvent(PresentationOf(game), Make(EventOp::RivalHit, 1, 0, 0, {500, 500}));
    EXPECT_EQ(LastText().text, "HIT!");
    EXPECT_EQ(LastText().pos.y, 470);
    EXPECT_EQ(LastText().color.r, 190);
}

TEST_F(EventTest, FloatingTextsRiseSlowAndExpireInOrder) {
    // After 0.1 s, B (life 0.05) has expired while A and C keep their order. A rose 4.5 units, its
    // speed fell by exp(-0.25), and maxLife keeps its starting life.
    addFloatingText(game.floatingTexts, "A", {100, 100}, 10, WHITE, 0.5f);
    addFloatingText(game.floatingTexts, "B", {100, 100}, 10, WHITE, 0.05f);
    addFloatingText(game.floatingTexts, "C", {100, 100}, 10, WHITE, 1.0f);
    updateFloatingTexts(game.floatingTexts, 0.1f);
    ASSERT_EQ(game.floatingTexts.size(), 2u);
    EXPECT_EQ(game.floatingTexts[0].text, "A");
    EXPECT_EQ(game.floatingTexts[1].text, "C");
    EXPECT_NEAR(game.floatingTexts[0].pos.y, 95.5f, 1e-4);
    EXPECT_NEAR(game.floatingTexts[0].vel.y, -45 * std::exp(-0.25f), 1e-4);
    EXPECT_FLOAT_EQ(game.floatingTexts[0].maxLife, 0.5f);
}

TEST_F(EventTest, PlayerFiredAddsFourWhiteCoredSparks) {
    // The sparks start 16 units ahead along dir (x 400 becomes 416).
    GameEvent e = Make(EventOp::PlayerFired, 0);
    e.dir = {1, 0};
    applyEvent(PresentationOf(game), e);
    ASSERT_EQ(game.particles.items.size(), 4u);
    for (const Particle& p : game.particles.items) {
        EXPECT_EQ(p.pos.x, 416);
        EXPECT_EQ(p.kind, 2);
        EXPECT_EQ(p.drag, 6);
        EXPECT_GT(p.vel.x, 0);
        EXPECT_GE(p.life, 0.1f);
        EXPECT_LT(p.life, 0.2f);
    }
}

}  // namespace

// The sparks of the events that light a large area are flare sparks, which the flash
// setting dims; everyday sparks are not. Marking keeps each spark's shape.
TEST_F(EventTest, LargeAreaBurstsAreFlareSparks) {
    // kFlareParticle is a bit within kind. Masking it off shows that a player's death still yields
    // kind-2 white-core sparks while every one of them is also marked as flare.
    const int blackHole = static_cast<int>(EnemyKind::BlackHole);
    const struct {
        EventOp op;
        int type, aux;
        bool flare;
    } cases[] = {
        {EventOp::PlayerDestroyed, 0, 0, true}, {EventOp::PlayerSpawned, 1, 0, true},
        {EventOp::BombDetonated, 0, 0, true},   {EventOp::BombDetonated, 1, 1, true},
        {EventOp::BossPhase, 0, 0, true},       {EventOp::BossExplosion, 0, 2, true},
        {EventOp::BossDestroyed, 0, 0, true},   {EventOp::EnemyDestroyed, blackHole, 0, true},
        {EventOp::EnemyDestroyed, 1, 0, false}, {EventOp::EnemyHit, 1, 0, false},
        {EventOp::ShotExpired, 0, 0, false},
    };
    for (const auto& c : cases) {
        // Clearing first counts only the sparks of this event.
        clearParticles(game.particles);
        applyEvent(PresentationOf(game), Make(c.op, c.type, c.aux));
        ASSERT_FALSE(game.particles.items.empty()) << int(c.op);
        int flare = 0, whiteCore = 0;
        for (const Particle& p : game.particles.items) {
            flare += (p.kind & kFlareParticle) != 0;
            whiteCore += (p.kind & ~kFlareParticle) == 2;
        }
        // A burst is marked as a whole: either every spark carries the flare bit or none does.
        EXPECT_EQ(flare, c.flare ? static_cast<int>(game.particles.items.size()) : 0) << int(c.op);
        if (c.op == EventOp::PlayerDestroyed) {
            EXPECT_GT(whiteCore, 0);
        }
    }
}
