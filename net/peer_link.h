// PeerLink: the direct UDP link between the two programs of an online match, one ICE
// agent (libnice, RFC 5245, UDP only, no TURN) running on its own GLib main-context thread.
// The frame loop drives it; the agent thread only flips the atomic flags and fills the
// receive queue.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/ice_settings.h"

enum class LinkState : int32_t { New = 0, Gathering = 1, Connecting = 2, Connected = 3, Failed = 4, Closed = 5 };

// The longest local description handed out; candidates that would not fit are left out.
inline constexpr size_t kMaxDescriptionBytes = 4095;
// Datagrams held before the oldest is dropped (the queue then holds this many plus one).
inline constexpr size_t kMaxQueuedDatagrams = 2000;

// Moves `state` on to `next` in one atomic step unless that would go back: the agent's signals
// only advance the link (Gathering, Connecting, Connected, Failed), and Failed and Closed are
// final for them. True when the state changed.
bool AdvanceLinkState(std::atomic<LinkState>& state, LinkState next);

struct _NiceAgent;
struct _GMainContext;
struct _GObject;
struct _GAsyncResult;

class PeerLink {
public:
    // `settings` chooses the STUN server and local addresses; the default is the built-in
    // STUN server with LUMIVEX_STUN / LUMIVEX_ICE_ADDRS applied.
    explicit PeerLink(IceSettings settings = ApplyIceEnvironment({}));
    ~PeerLink();
    PeerLink(const PeerLink&) = delete;
    PeerLink& operator=(const PeerLink&) = delete;

    // Starts a fresh agent and candidate gathering. The host passes an empty description
    // (it becomes the controlling side) and supplies the guest's later; the guest passes
    // the host's. False (and `state` Failed) when the agent cannot be made, the description
    // is refused or gathering cannot start.
    bool open(const std::string& remoteDescription);
    // Hands the other side's full description to the agent; false without an agent or for
    // empty or malformed text (no credentials, no candidate).
    bool setRemoteDescription(const std::string& description);
    // Credentials and the candidates gathered so far, at most kMaxDescriptionBytes; empty
    // without an agent. Take it once `gatheringDone` is set.
    std::string localDescription() const;
    // "local -> remote" of the selected candidate pair ("ip:port", IPv6 as "[ip]:port");
    // empty before a pair is selected.
    std::string selectedAddresses() const;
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

private:
    bool applyRemoteDescription(const std::string& description);
    bool startGathering(const std::string& stunAddress, uint16_t stunPort);
    void stopAgent();

    static void OnComponentState(_NiceAgent* agent, unsigned streamId, unsigned componentId, unsigned niceState,
                                 void* self);
    static void OnGatheringDone(_NiceAgent* agent, unsigned streamId, void* self);
    static void OnReceive(_NiceAgent* agent, unsigned streamId, unsigned componentId, unsigned len, char* buf,
                          void* self);
    static void OnStunResolved(_GObject* resolver, _GAsyncResult* result, void* self);

    IceSettings settings;
    _NiceAgent* agent = nullptr;
    _GMainContext* context = nullptr;
    unsigned streamId = 0;
    std::thread agentThread;
    std::atomic<bool> stopThread{false};
    void* stunLookup = nullptr;  // GCancellable of a pending STUN name lookup
    uint16_t stunPort = kDefaultStunPort;

    std::mutex queueLock;
    std::deque<std::vector<uint8_t>> rxQueue;
};
