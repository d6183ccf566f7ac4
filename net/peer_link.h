// PeerLink: the UDP link between the two programs of an online match, one ICE agent (libnice,
// RFC 5245, UDP candidates, optionally relayed through TURN servers) running on its own GLib
// main-context thread.
// The frame loop drives it; the agent thread only flips the atomic flags and fills the
// receive queue.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/ice_settings.h"

enum class LinkState : int32_t { New = 0, Gathering = 1, Connecting = 2, Connected = 3, Failed = 4, Closed = 5 };

// The kind of the selected candidate pair: both ends on their own addresses, at least one seen
// through a NAT (server- or peer-reflexive), or at least one end on a TURN relay.
enum class LinkPath : uint8_t { None, Host, ServerReflexive, Relayed };
// "none", "host", "srflx" or "relay".
const char* LinkPathName(LinkPath path);

// The longest local description handed out; candidates that would not fit are left out.
inline constexpr size_t kMaxDescriptionBytes = 4095;
// Datagrams held before the oldest is dropped (the queue then holds this many plus one).
inline constexpr size_t kMaxQueuedDatagrams = 2000;

// Longest wait for the STUN or TURN server's name to resolve: gathering (and with it the local
// candidates) never waits longer for a resolver that does not answer.
inline constexpr int kNameLookupTimeoutMs = 2000;

// The candidate lines of an ICE description: none means nobody can ever reach its owner.
size_t CountCandidates(const std::string& description);

// Moves `state` on to `next` in one atomic step unless that would go back: the agent's signals
// only advance the link (Gathering, Connecting, Connected, Failed), and Failed and Closed are
// final for them. True when the state changed.
bool AdvanceLinkState(std::atomic<LinkState>& state, LinkState next);

// False when libnice cannot be loaded (the first call opens it, as the first open() does): no
// link can open then, and the log says why.
bool PeerLinkAvailable();

struct _NiceAgent;
struct _GMainContext;
struct _GObject;
struct _GAsyncResult;
struct _NiceCandidate;
struct _GCancellable;

class PeerLink {
public:
    // `settings` chooses the STUN server, the relay and the local addresses; the default is the
    // built-in STUN server with LUMIVEX_STUN / LUMIVEX_TURN / LUMIVEX_ICE_ADDRS applied.
    explicit PeerLink(IceSettings settings = ApplyIceEnvironment({}));
    ~PeerLink();
    PeerLink(const PeerLink&) = delete;
    PeerLink& operator=(const PeerLink&) = delete;

    // Starts a fresh agent and candidate gathering. The host passes an empty description
    // (it becomes the controlling side) and supplies the guest's later; the guest passes
    // the host's. False (and `state` Failed) when the agent cannot be made, the description
    // is refused or gathering cannot start.
    bool open(const std::string& remoteDescription);
    // Adds a TURN relay (UDP only). Before `open` it joins the first gathering;
    // on an open link the agent allocates on it at once and `relayGathered` tells when the
    // relayed candidate is in, so a fresh description can be handed out.
    void addRelay(const TurnServer& relay);
    // Hands the other side's full description to the agent; false without an agent or for
    // empty or malformed text (no credentials, no candidate).
    bool setRemoteDescription(const std::string& description);
    // Credentials and the candidates gathered so far, at most kMaxDescriptionBytes; empty
    // without an agent. Take it once `gatheringDone` is set.
    std::string localDescription() const;
    // "local -> remote" of the selected candidate pair ("ip:port", IPv6 as "[ip]:port");
    // empty before a pair is selected.
    std::string selectedAddresses() const;
    // The kind of the selected pair; None before a pair is selected.
    LinkPath selectedPath() const;
    // Sends one datagram when the link is Connected and `size` > 0; otherwise nothing.
    // A datagram that cannot be sent is lost.
    void send(const uint8_t* data, size_t size);
    void send(const std::vector<uint8_t>& bytes) { send(bytes.data(), bytes.size()); }
    // Moves the oldest received datagram into `out`; false when none is waiting.
    bool receive(std::vector<uint8_t>& out);
    // Stops the agent and its thread, then empties the queue; state Closed. Idempotent.
    void close();

    // Receive path of the agent thread (public so the queue limit can be exercised directly).
    void OnDatagram(const uint8_t* data, size_t size);

    // Read by the frame loop at any time.
    std::atomic<LinkState> state{LinkState::New};
    std::atomic<bool> gatheringDone{false};
    std::atomic<bool> relayGathered{false};  // a relayed local candidate exists

private:
    // One name lookup of the STUN server (`relay` -1) or of relays[relay].
    struct NameLookup {
        PeerLink* link;
        int relay;
        std::string host;
        _GCancellable* cancel;
        bool timedOut;  // the resolver did not answer within kNameLookupTimeoutMs
    };

    bool applyRemoteDescription(const std::string& description);
    void lookUp(const std::string& host, int relay);
    void useRelay(const TurnServer& relay);
    bool startGathering();
    void releaseRelays();
    void stopAgent();

    static void OnComponentState(_NiceAgent* agent, unsigned streamId, unsigned componentId, unsigned niceState,
                                 void* self);
    static void OnGatheringDone(_NiceAgent* agent, unsigned streamId, void* self);
    static void OnReceive(_NiceAgent* agent, unsigned streamId, unsigned componentId, unsigned len, char* buf,
                          void* self);
    static void OnNewCandidate(_NiceAgent* agent, _NiceCandidate* candidate, void* self);
    static void OnNameResolved(_GObject* resolver, _GAsyncResult* result, void* lookup);

    IceSettings settings;
    _NiceAgent* agent = nullptr;
    _GMainContext* context = nullptr;
    unsigned streamId = 0;
    std::thread agentThread;
    std::atomic<bool> stopThread{false};
    std::vector<std::unique_ptr<NameLookup>> lookups;  // owned here, cancelled by stopAgent

    // Server addresses, with names replaced by numeric addresses as lookups answer. Guarded by
    // relayLock: the frame loop adds relays while lookups finish on the agent thread.
    std::mutex relayLock;
    StunServer stun;
    std::vector<TurnServer> relays;       // this opening's: the setting's, then addedRelays
    std::vector<TurnServer> addedRelays;  // frame loop only; kept for a re-open
    int pendingLookups = 0;         // STUN lookups the first gathering still waits for (relays join later)
    bool gatheringStarted = false;  // later relays go to the agent at once
    std::atomic<bool> relaysReleased{false};

    std::mutex queueLock;
    std::deque<std::vector<uint8_t>> rxQueue;
};
