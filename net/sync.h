// Host/guest synchronisation of a running online match: the link work of every
// frame, messages, snapshots, the guest's interpolation and prediction.
#pragma once

struct Game;

struct SyncState {
};

// Receives and handles the datagrams waiting on the link; while connected, pings
// and the silence timeout. Runs every frame while a link exists.
void NetLinkWork(Game& game, float dt);
// Back to the values of no match: sequence numbers, queues, buffers and marks.
void ResetConnectedState(Game& game);
