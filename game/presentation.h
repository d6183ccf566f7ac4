// The Game's side of the effects: the Presentation record over its own members, and the
// dispatch of an event, which presents it here and queues it for an online guest.
#pragma once

#include "core/game_event.h"
#include "fx/presentation.h"

struct Game;

// The effects' view of the game this frame; valid while the Game is.
Presentation PresentationOf(Game& game);
// Applies the event here and, on an online host, queues it numbered for the guest.
void emitEvent(Game& game, const GameEvent& e);
