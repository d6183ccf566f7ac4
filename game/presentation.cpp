// The Game hands its effects only what they present with, and owns the outbox beside them.
#include "game/presentation.h"

#include <utility>

#include "game/game.h"

// Players, enemies, shots and boss come from ShownWorldOf(game); every other field is taken
// straight from the Game's own members.
Presentation PresentationOf(Game& game) {
    const ShownWorld world = ShownWorldOf(game);
    return {.particles = game.particles,
            .grid = game.grid,
            .audio = game.audio,
            .feedback = game.fx,
            .floatingTexts = game.floatingTexts,
            .players = world.players,
            .enemies = world.enemies,
            .shots = world.shots,
            .boss = world.boss,
            .screen = game.screen,
            .mode = game.mode,
            .netRole = game.netRole,
            .localSlot = game.localSlot,
            .clock = game.clock};
}

// The event is applied locally first, whatever the role. Only a host also queues it, numbered from
// outbox.nextSeq in emission order and stamped with the link's clock.
void emitEvent(Game& game, const GameEvent& e) {
    applyEvent(PresentationOf(game), e);
    if (game.netRole == NetRole::Host) {
        QueuedEvent q;
        q.seq = game.outbox.nextSeq++;
        q.time = game.net.netClock;
        q.event = e;
        game.outbox.events.push_back(std::move(q));
    }
}
