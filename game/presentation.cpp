// The Game hands its effects only what they present with, and owns the outbox beside them.
#include "game/presentation.h"

#include <utility>

#include "game/game.h"

Presentation PresentationOf(Game& game) {
    return {game.particles, game.grid,  game.audio, game.fx,     game.floatingTexts, game.players, game.enemies,
            game.shots,     game.boss,  game.screen, game.mode, game.netRole,       game.localSlot, game.clock};
}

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
