// The online match as the Game plays it: the link work of every frame, the host's
// snapshots and the guest's input, view and prediction. The transport, the lobby and the
// wire records stay in net/; this is the code that turns the Game into messages and back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "net/sync.h"

struct Game;

// Receives and handles the datagrams waiting on the link; while connected, pings
// and the silence timeout. Runs every frame while a link exists.
void NetLinkWork(Game& game, float dt);
// Back to the values of no match: sequence numbers, queues, buffers and marks.
void ResetConnectedState(Game& game);

// True when datagrams can go out: the link is connected (or a test port is attached).
bool LinkConnected(const Game& game);
// True when there is a link at all (or a test port).
bool LinkExists(const Game& game);
void SendDatagram(Game& game, const std::vector<uint8_t>& bytes);

// Host: one GuestInput datagram.
void TakeGuestInput(Game& game, const uint8_t* data, size_t size);
// Guest: one Snapshot fragment into reassembly, and the snapshot when it completes.
void TakeSnapshotFragment(Game& game, const SnapshotFragment& fragment);
// Guest: the 60 Hz GuestInput with the ship, the last volleys and the bomb counter.
void SendGuestInput(Game& game, float dt);
