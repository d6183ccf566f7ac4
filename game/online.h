// The online match as the Game plays it: the link work of every frame, the host's
// snapshots and the guest's input, view and prediction. The transport, the lobby and the
// wire records stay in net/; this is the code that turns the Game into messages and back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "net/sync.h"

struct Game;

// Host: how far from the guest's ship, as the host has it, a guest volley may start. The volley
// names the ship's position when it fired, the input carrying it the position when sent, both on
// the guest's own clock, so no network delay lies between them: only the time from the volley's
// frame to the input that carries it, at most one of the slowest frames (1/15 s), and two more
// such frames when the inputs carrying it are lost (the next ones repeat it): 0.2 s. The ship
// moves at most 410 u/s steered, plus 73 u/s for each of a level's at most three black holes (a
// pull of at most 95000/100 u/s^2 against the steering's damping of 13/s): 630 u/s, so 126
// units, plus 16 for the wire's rounding and the shot's muzzle offset.
inline constexpr float kVolleyOriginTolerance = 142.0f;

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
