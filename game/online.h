// The online match as the Game plays it: the link work of every frame, the host's
// snapshots and the guest's input, view and prediction. The transport, the lobby and the
// wire records stay in net/; this is the code that turns the Game into messages and back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "match/player.h"
#include "net/sync.h"

struct Game;

// Host: the guest's ship at its fastest: 410 u/s steered, plus 73 u/s for each of a level's at
// most three black holes (a pull of at most 95000/100 u/s^2 against the steering's damping of 13/s).
inline constexpr float kGuestShipTopSpeed = kShipSpeed + 3 * (95000.0f / 100.0f / kShipResponse);

// Host: how far from the guest's ship, as the host has it, a guest volley may start. The volley
// names the ship's position when it fired, the input carrying it the position when sent, both on
// the guest's own clock, so no network delay lies between them: only the time from the volley's
// frame to the input that carries it, at most one of the slowest frames (1/15 s), and two more
// such frames when the inputs carrying it are lost (the next ones repeat it): 0.2 s at the top
// speed, 126 units, plus 16 for the wire's rounding and the shot's muzzle offset.
inline constexpr float kVolleyOriginTolerance = 142.0f;

// Host: the guest's ship, as the host has it, moves from its last accepted position at most the
// top speed x the host's real time since, plus a carried credit of at most kGuestMoveSlack for
// inputs that arrive unevenly: the time between two inputs that reach the host can exceed the
// time between their sending by the network's jitter and by the gap of lost inputs and slow guest
// frames before them, the 0.2 s of the volley tolerance. A report beyond moves it only that far
// and counts. Many inputs in one frame share the credit, so they cannot add up to a jump.
inline constexpr float kGuestMoveSlack = kVolleyOriginTolerance;
// Host: once the host has put the guest's ship somewhere itself (a respawn, a round or a match
// start), the guest's reports lag until its snapshots show the move. The step that moves it always
// queues an event (PlayerSpawned, LevelStart), and the guest acknowledges an event only with the
// first report made after the snapshot that brought it: reports acknowledging less are from the old
// place and leave the ship where the host put it, uncounted (see NoteHostMovedGuestShip), for at
// most this long (far more than a round trip and a snapshot); a guest that never acknowledges is
// then held to its reach and counted like any other.
inline constexpr double kGuestCatchUpGrace = 1.0;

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
// Host, after a step's events are queued from firstSeq on: when the step put the guest's ship
// somewhere (a new spawn), only reports acknowledging firstSeq or later are taken from now on.
void NoteHostMovedGuestShip(Game& game, uint32_t firstSeq);
// Guest: one Snapshot fragment into reassembly; a completed snapshot waits for
// TakeParkedSnapshots.
void TakeSnapshotFragment(Game& game, const SnapshotFragment& fragment);
// Guest: decodes the snapshots completed since the last call, oldest first (the newest
// kMaxSnapshotsPerFrame of them). Runs once per frame, after the frame's datagrams.
void TakeParkedSnapshots(Game& game);
// Guest: the 60 Hz GuestInput with the ship, the last volleys and the bomb counter.
void SendGuestInput(Game& game, float dt);
