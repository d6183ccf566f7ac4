// The online session: the state machine that finds the other player through the
// lobby, opens the direct link, greets the peer and tears everything down again.
// It runs on the frame-loop thread; lobby calls and the ICE agent wait on their own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/modes.h"
#include "net/lobby_call.h"
#include "net/peer_link.h"
#include "net/sync.h"

enum class NetState : uint8_t {
    Idle = 0,
    HostPreparing = 1,   // link opened, gathering candidates
    HostOpening = 2,     // "create" in flight
    HostWaiting = 3,     // game open, polling for a guest
    GuestLooking = 4,    // "peek" in flight
    GuestPreparing = 5,  // link opened with the host's description, gathering
    GuestJoining = 6,    // "join" in flight
    Connecting = 7,      // ICE connectivity checks running
    Handshake = 8,       // direct link up, hello/welcome exchange
    Connected = 9,       // match running over the link
};

// Seconds of the session's timings.
inline constexpr float kGatherWait = 5.0f;
inline constexpr float kFirstPollDelay = 0.5f;
inline constexpr float kPollInterval = 1.0f;
inline constexpr float kConnectTimeout = 20.0f;
inline constexpr float kHandshakeTimeout = 10.0f;
inline constexpr float kHelloInterval = 0.25f;
// Longest wait between polls the lobby refused (it drops a game after 60 s without one).
inline constexpr float kMaxPollBackoff = 8.0f;


struct NetSession {
    std::unique_ptr<PeerLink> peerLink;  // from hosting or joining until the session closes
    LobbyCall sessionCall;               // create, peek, join and poll
    LobbyCall closeCall;                 // fire-and-forget "close"
    NetState netState = NetState::Idle;
    bool isHost = false;
    IceSettings ice;  // the link's settings as hosting or joining began, the environment applied
    float stateTime = 0;  // since the last state change that resets it
    float pollTimer = 0;  // to the next "poll"
    std::string gameCode;   // from "create", or typed by the guest (upper-cased)
    std::string lobbyToken; // the host's token from "create"
    std::string peerName;   // the other player's name
    GameMode onlineMode = GameMode::Coop;  // Coop or Versus
    std::string netStatus;  // status line of the hosting and joining pages
    float helloTimer = 0;   // to the guest's next hello
    float sinceHeard = 0;   // since the peer was last heard
    float pingTimer = 0;
    float netClock = 0;     // counts up by the frame time on every tick, in every state
    double realClock = 0;   // counts up by the real frame time, unclamped: slow frames count in full
    float smoothedRtt = 0;  // round-trip time, seconds
    // The host got a relay with "create": its description with the relayed candidate still has
    // to reach the lobby (on a poll), and whether the poll in flight carries it.
    bool relayDescPending = false;
    bool relayDescInFlight = false;
    // Seconds of netClock when the host takes the fresh relay credentials its polls bring (half
    // their lifetime after it got the current ones); 0 for never.
    float relayRenewAt = 0;
    // Delay before the next poll after a refused one; 0 while polls succeed.
    float pollBackoff = 0;
    // The host's description as the guest applied it, and the guest's as the host applied it:
    // a newer one (with a relayed candidate) is added to the link as it arrives.
    std::string peerDesc;
    // The guest's token from "join", and whether its description with the relayed candidate
    // still has to reach the lobby ("guestdesc").
    std::string guestToken;
    bool guestDescPending = false;

    SyncState sync;  // host and guest synchronisation of a running match
};
