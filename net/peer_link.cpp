// The peer link over libnice. One agent per link; its GLib main context is iterated by a
// thread of the link's own, so callbacks never run on the frame loop except the state
// signals libnice emits synchronously from calls the frame loop makes (they only store
// atomics, so that is harmless).
#include "net/peer_link.h"

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "net/online_libraries.h"
#include "platform/raylib.h"

namespace {

constexpr unsigned kComponent = 1;

// The library every agent comes from; loaded by the first open(), so only reached after one.
const NiceLibrary& Nice() { return *LoadNiceLibrary(); }
// Longest wait for the relays to confirm that the link's allocations are released.
constexpr int kRelayReleaseWaitMs = 200;

LinkState MapComponentState(unsigned niceState, LinkState current) {
    switch (niceState) {
    case NICE_COMPONENT_STATE_GATHERING: return LinkState::Gathering;
    case NICE_COMPONENT_STATE_CONNECTING: return LinkState::Connecting;
    case NICE_COMPONENT_STATE_CONNECTED:
    case NICE_COMPONENT_STATE_READY: return LinkState::Connected;
    case NICE_COMPONENT_STATE_FAILED: return LinkState::Failed;
    default: return current;  // DISCONNECTED says nothing new about the link
    }
}

bool IsReflexive(const NiceCandidate* candidate) {
    return candidate->type == NICE_CANDIDATE_TYPE_SERVER_REFLEXIVE ||
           candidate->type == NICE_CANDIDATE_TYPE_PEER_REFLEXIVE;
}

std::string FormatCandidateAddress(const NiceCandidate* candidate) {
    const NiceLibrary& lib = Nice();
    char text[NICE_ADDRESS_STRING_LEN] = {};
    lib.nice_address_to_string(&candidate->addr, text);
    std::string port = std::to_string(lib.nice_address_get_port(&candidate->addr));
    if (lib.nice_address_ip_version(&candidate->addr) == 6) return '[' + std::string(text) + "]:" + port;
    return std::string(text) + ":" + port;
}

// Keeps every non-candidate line and as many candidate lines, in order, as fit the limit.
std::string FitDescription(const std::string& sdp) {
    if (sdp.size() <= kMaxDescriptionBytes) return sdp;
    std::string out;
    size_t start = 0;
    while (start < sdp.size()) {
        size_t end = sdp.find('\n', start);
        end = end == std::string::npos ? sdp.size() : end + 1;
        std::string_view line(sdp.data() + start, end - start);
        bool candidate = line.starts_with("a=candidate:");
        if (!candidate || out.size() + line.size() <= kMaxDescriptionBytes) out.append(line);
        start = end;
    }
    return out.size() <= kMaxDescriptionBytes ? out : std::string();
}

}  // namespace

size_t CountCandidates(const std::string& description) {
    size_t count = 0;
    for (size_t at = 0; (at = description.find("a=candidate:", at)) != std::string::npos; at += 12) {
        if (at == 0 || description[at - 1] == '\n') ++count;
    }
    return count;
}

const char* LinkPathName(LinkPath path) {
    switch (path) {
    case LinkPath::Host: return "host";
    case LinkPath::ServerReflexive: return "srflx";
    case LinkPath::Relayed: return "relay";
    case LinkPath::None: break;
    }
    return "none";
}

bool PeerLinkAvailable() { return LoadNiceLibrary() != nullptr; }

PeerLink::PeerLink(IceSettings iceSettings) : settings(std::move(iceSettings)) {}

PeerLink::~PeerLink() { close(); }

bool PeerLink::open(const std::string& remoteDescription) {
    close();
    if (!LoadNiceLibrary()) {
        state.exchange(LinkState::Failed);
        return false;
    }
    const NiceLibrary& lib = Nice();
    // LUMIVEX_ICE_DEBUG=1 (with G_MESSAGES_DEBUG=libnice) shows libnice's own trace, for
    // finding out why two networks do not connect.
    const char* debug = std::getenv("LUMIVEX_ICE_DEBUG");
    if (debug && *debug && *debug != '0') {
        lib.nice_debug_enable(TRUE);
    } else {
        lib.nice_debug_disable(TRUE);
    }
    context = lib.g_main_context_new();
    NiceAgent* created = lib.nice_agent_new_full(context, NICE_COMPATIBILITY_RFC5245, NICE_AGENT_OPTION_NONE);
    if (!created) {
        lib.g_main_context_unref(context);
        context = nullptr;
        state.exchange(LinkState::Failed);
        return false;
    }
    agent = created;
    // UDP only, no port mapping on the router; the offering side (the host) controls.
    lib.g_object_set(agent, "ice-tcp", FALSE, "ice-udp", TRUE, "controlling-mode", remoteDescription.empty() ? TRUE : FALSE,
                 nullptr);
    if (lib.g_object_class_find_property(G_OBJECT_GET_CLASS(agent), "upnp")) lib.g_object_set(agent, "upnp", FALSE, nullptr);
    lib.g_signal_connect_data(agent, "component-state-changed", G_CALLBACK(OnComponentState), this, nullptr, GConnectFlags(0));
    lib.g_signal_connect_data(agent, "candidate-gathering-done", G_CALLBACK(OnGatheringDone), this, nullptr, GConnectFlags(0));
    lib.g_signal_connect_data(agent, "new-candidate-full", G_CALLBACK(OnNewCandidate), this, nullptr, GConnectFlags(0));

    // An address list that names nothing usable must not silently widen to every interface.
    std::vector<std::string> addrs = SplitIceAddrs(settings.iceAddrs);
    int added = 0;
    for (const std::string& text : addrs) {
        NiceAddress address;
        lib.nice_address_init(&address);
        if (lib.nice_address_set_from_string(&address, text.c_str()) && lib.nice_agent_add_local_address(agent, &address)) {
            ++added;
        } else {
            // Otherwise hosting fails with a bare network error and nothing points at the setting.
            TraceLog(LOG_WARNING, "NET: iceaddr setting: \"%s\" is not a local IP address", text.c_str());
        }
    }
    streamId = lib.nice_agent_add_stream(agent, 1);
    if ((!addrs.empty() && added == 0) || streamId == 0) {
        stopAgent();
        state.exchange(LinkState::Failed);
        return false;
    }
    lib.nice_agent_set_stream_name(agent, streamId, "application");
    lib.nice_agent_attach_recv(agent, streamId, kComponent, context, OnReceive, this);

    gatheringDone.exchange(false);
    relayGathered.exchange(false);
    state.exchange(LinkState::Gathering);
    if (!remoteDescription.empty() && !applyRemoteDescription(remoteDescription)) {
        stopAgent();
        state.exchange(LinkState::Failed);
        return false;
    }

    bool gatherNow = false;
    {
        // Server names are looked up by GLib's resolver threads, started from the agent thread,
        // so the frame loop never waits for DNS. Gathering waits for the STUN server's name only
        // (a reflexive candidate cannot be added later), and at most kNameLookupTimeoutMs; a
        // relay joins whenever its name answers.
        std::lock_guard lock(relayLock);
        stun = ParseStunServer(settings.stun);
        relays.clear();
        TurnServer own = SettingsRelay(settings);
        if (!own.host.empty()) relays.push_back(own);
        relays.insert(relays.end(), addedRelays.begin(), addedRelays.end());
        gatheringStarted = false;
        pendingLookups = 0;
        if (!stun.host.empty() && !IsNumericHost(stun.host)) lookUp(stun.host, -1);
        for (size_t i = 0; i < relays.size(); ++i) {
            if (!IsNumericHost(relays[i].host)) lookUp(relays[i].host, static_cast<int>(i));
        }
        gatherNow = pendingLookups == 0;
        if (gatherNow && !startGathering()) {
            stopAgent();
            state.exchange(LinkState::Failed);
            return false;
        }
    }

    stopThread.store(false);
    agentThread = std::thread([this, &lib] {
        // Lookups started here answer on this context.
        lib.g_main_context_push_thread_default(context);
        while (!stopThread.load()) lib.g_main_context_iteration(context, TRUE);
        lib.g_main_context_pop_thread_default(context);
    });
    return true;
}

void PeerLink::addRelay(const TurnServer& relay) {
    if (relay.host.empty()) return;
    addedRelays.push_back(relay);
    if (!agent) return;
    relayGathered.exchange(false);  // from now on it tells about this relay too
    std::lock_guard lock(relayLock);
    relays.push_back(relay);
    if (!IsNumericHost(relay.host)) {
        lookUp(relay.host, static_cast<int>(relays.size()) - 1);
    } else if (gatheringStarted) {
        useRelay(relay);
    }
}

// Called with relayLock held. The lookup itself starts on the agent thread, whose default
// context delivers the answer; a timer there gives up on a resolver that never answers.
void PeerLink::lookUp(const std::string& host, int relay) {
    const NiceLibrary& lib = Nice();
    lookups.push_back(std::make_unique<NameLookup>(NameLookup{this, relay, host, lib.g_cancellable_new(), false}));
    if (!gatheringStarted && relay < 0) ++pendingLookups;
    lib.g_main_context_invoke(
        context,
        [](gpointer data) -> gboolean {
            const NiceLibrary& lib = Nice();
            auto* lookup = static_cast<NameLookup*>(data);
            GResolver* resolver = lib.g_resolver_get_default();
            lib.g_resolver_lookup_by_name_async(resolver, lookup->host.c_str(), static_cast<GCancellable*>(lookup->cancel),
                                            OnNameResolved, lookup);
            lib.g_object_unref(resolver);
            GSource* timer = lib.g_timeout_source_new(kNameLookupTimeoutMs);
            lib.g_source_set_callback(
                timer,
                [](gpointer late) -> gboolean {
                    const NiceLibrary& lib = Nice();
                    auto* waiting = static_cast<NameLookup*>(late);
                    if (!lib.g_cancellable_is_cancelled(static_cast<GCancellable*>(waiting->cancel))) {
                        waiting->timedOut = true;
                        lib.g_cancellable_cancel(static_cast<GCancellable*>(waiting->cancel));
                    }
                    return G_SOURCE_REMOVE;
                },
                lookup, nullptr);
            lib.g_source_attach(timer, lib.g_main_context_get_thread_default());
            lib.g_source_unref(timer);
            return G_SOURCE_REMOVE;
        },
        lookups.back().get());
}

void PeerLink::OnNameResolved(GObject* resolver, GAsyncResult* result, void* data) {
    const NiceLibrary& lib = Nice();
    auto* lookup = static_cast<NameLookup*>(data);
    GError* error = nullptr;
    GList* addresses = lib.g_resolver_lookup_by_name_finish(reinterpret_cast<GResolver*>(resolver), result, &error);
    if (error && lib.g_error_matches(error, lib.g_io_error_quark(), G_IO_ERROR_CANCELLED) && !lookup->timedOut) {
        lib.g_error_free(error);
        return;  // the link is closing
    }
    if (lookup->timedOut) {
        TraceLog(LOG_WARNING, "NET: no answer for the name %s within %d ms: going on without that server",
                 lookup->host.c_str(), kNameLookupTimeoutMs);
    }
    std::string address;
    for (GList* it = addresses; it && address.empty(); it = it->next) {
        GInetAddress* inet = static_cast<GInetAddress*>(it->data);
        if (lib.g_inet_address_get_family(inet) != G_SOCKET_FAMILY_IPV4) continue;
        gchar* text = lib.g_inet_address_to_string(inet);
        address = text;
        lib.g_free(text);
    }
    if (address.empty() && addresses) {
        gchar* text = lib.g_inet_address_to_string(static_cast<GInetAddress*>(addresses->data));
        address = text;
        lib.g_free(text);
    }
    if (error) lib.g_error_free(error);
    lib.g_resolver_free_addresses(addresses);

    // An unknown name leaves that server out; the host candidates still work on one network.
    PeerLink* link = lookup->link;
    std::lock_guard lock(link->relayLock);
    if (lookup->relay < 0) {
        link->stun.host = address;
        if (!link->gatheringStarted && --link->pendingLookups == 0 && !link->startGathering())
            link->state.exchange(LinkState::Failed);
    } else {
        link->relays[lookup->relay].host = address;
        if (link->gatheringStarted) link->useRelay(link->relays[lookup->relay]);
    }
}

// Called with relayLock held. TURN over UDP only: libnice takes a second allocation over TCP
// for a redundant candidate and releases it again.
void PeerLink::useRelay(const TurnServer& relay) {
    if (relay.host.empty() || !IsNumericHost(relay.host)) return;
    const NiceLibrary& lib = Nice();
    lib.nice_agent_set_relay_info(agent, streamId, kComponent, relay.host.c_str(), relay.port, relay.user.c_str(),
                              relay.password.c_str(), NICE_RELAY_TYPE_TURN_UDP);
}

// Called with relayLock held.
bool PeerLink::startGathering() {
    const NiceLibrary& lib = Nice();
    gatheringStarted = true;
    if (!stun.host.empty()) {
        lib.g_object_set(agent, "stun-server", stun.host.c_str(), "stun-server-port", static_cast<guint>(stun.port),
                     nullptr);
    }
    for (const TurnServer& relay : relays) useRelay(relay);
    return lib.nice_agent_gather_candidates(agent, streamId);
}

bool PeerLink::applyRemoteDescription(const std::string& description) {
    if (description.empty()) return false;
    const NiceLibrary& lib = Nice();
    gchar* ufrag = nullptr;
    gchar* pwd = nullptr;
    GSList* candidates = lib.nice_agent_parse_remote_stream_sdp(agent, streamId, description.c_str(), &ufrag, &pwd);
    // Descriptions are full (no trickle): one without credentials or candidates can never connect.
    bool ok = candidates && ufrag && pwd && *ufrag && *pwd &&
              lib.nice_agent_set_remote_credentials(agent, streamId, ufrag, pwd) &&
              lib.nice_agent_set_remote_candidates(agent, streamId, kComponent, candidates) > 0;
    lib.g_slist_free_full(candidates, reinterpret_cast<GDestroyNotify>(lib.nice_candidate_free));
    lib.g_free(ufrag);
    lib.g_free(pwd);
    return ok;
}

bool PeerLink::setRemoteDescription(const std::string& description) {
    if (!agent) return false;
    return applyRemoteDescription(description);
}

std::string PeerLink::localDescription() const {
    if (!agent) return {};
    const NiceLibrary& lib = Nice();
    gchar* sdp = lib.nice_agent_generate_local_stream_sdp(agent, streamId, TRUE);
    if (!sdp) return {};
    std::string text = FitDescription(sdp);
    lib.g_free(sdp);
    return text;
}

std::string PeerLink::selectedAddresses() const {
    if (!agent) return {};
    const NiceLibrary& lib = Nice();
    NiceCandidate* local = nullptr;
    NiceCandidate* remote = nullptr;
    if (!lib.nice_agent_get_selected_pair(agent, streamId, kComponent, &local, &remote) || !local || !remote) return {};
    return FormatCandidateAddress(local) + " -> " + FormatCandidateAddress(remote);
}

LinkPath PeerLink::selectedPath() const {
    if (!agent) return LinkPath::None;
    const NiceLibrary& lib = Nice();
    NiceCandidate* local = nullptr;
    NiceCandidate* remote = nullptr;
    if (!lib.nice_agent_get_selected_pair(agent, streamId, kComponent, &local, &remote) || !local || !remote) {
        return LinkPath::None;
    }
    if (local->type == NICE_CANDIDATE_TYPE_RELAYED || remote->type == NICE_CANDIDATE_TYPE_RELAYED) {
        return LinkPath::Relayed;
    }
    return IsReflexive(local) || IsReflexive(remote) ? LinkPath::ServerReflexive : LinkPath::Host;
}

void PeerLink::send(const uint8_t* data, size_t size) {
    if (!agent || size == 0 || state.load() != LinkState::Connected) return;
    const NiceLibrary& lib = Nice();
    lib.nice_agent_send(agent, streamId, kComponent, static_cast<guint>(size), reinterpret_cast<const gchar*>(data));
}

bool PeerLink::receive(std::vector<uint8_t>& out) {
    std::lock_guard lock(queueLock);
    if (rxQueue.empty()) return false;
    out = std::move(rxQueue.front());
    rxQueue.pop_front();
    return true;
}

void PeerLink::OnDatagram(const uint8_t* data, size_t size) {
    std::vector<uint8_t> copy(data, data + size);
    std::lock_guard lock(queueLock);
    if (rxQueue.size() > kMaxQueuedDatagrams) rxQueue.pop_front();
    rxQueue.push_back(std::move(copy));
}

void PeerLink::stopAgent() {
    // A link never opened has nothing to stop (and need not load the library to find that out).
    if (!agent && !context && lookups.empty() && !agentThread.joinable()) return;
    const NiceLibrary& lib = Nice();
    for (const auto& lookup : lookups) lib.g_cancellable_cancel(static_cast<GCancellable*>(lookup->cancel));
    bool relayed = false;
    {
        std::lock_guard lock(relayLock);
        relayed = !relays.empty();
    }
    if (agentThread.joinable() && agent && relayed) releaseRelays();
    if (agentThread.joinable()) {
        stopThread.store(true);
        lib.g_main_context_wakeup(context);
        agentThread.join();
    }
    // A lookup still answering would deliver to the context, which nobody iterates any more.
    for (const auto& lookup : lookups) lib.g_object_unref(lookup->cancel);
    lookups.clear();
    if (agent) {
        lib.g_signal_handlers_disconnect_matched(agent, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
        if (streamId) lib.nice_agent_attach_recv(agent, streamId, kComponent, context, nullptr, nullptr);
        lib.g_object_unref(agent);
        agent = nullptr;
    }
    streamId = 0;
    if (context) {
        lib.g_main_context_unref(context);
        context = nullptr;
    }
}

// Frees the allocations on the relays now rather than when they time out there. The agent
// thread sends the requests (the answer comes back on its context); the wait is short and
// bounded, and a relay that does not answer keeps the allocation until it expires.
void PeerLink::releaseRelays() {
    relaysReleased.store(false);
    const NiceLibrary& lib = Nice();
    lib.g_main_context_invoke(
        context,
        [](gpointer self) -> gboolean {
            auto* link = static_cast<PeerLink*>(self);
            const NiceLibrary& lib = Nice();
            lib.nice_agent_close_async(
                link->agent,
                [](GObject*, GAsyncResult*, gpointer done) { static_cast<PeerLink*>(done)->relaysReleased.store(true); },
                link);
            return G_SOURCE_REMOVE;
        },
        this);
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRelayReleaseWaitMs);
    while (!relaysReleased.load() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void PeerLink::close() {
    stopAgent();
    std::lock_guard lock(queueLock);
    rxQueue.clear();
    state.exchange(LinkState::Closed);
    gatheringDone.exchange(false);
    relayGathered.exchange(false);
}

bool AdvanceLinkState(std::atomic<LinkState>& state, LinkState next) {
    LinkState current = state.load();
    // libnice signals from its own thread and, inside calls, from the frame loop: a plain read
    // then write could let a late signal undo a newer state.
    while (current < LinkState::Failed && next > current) {
        if (state.compare_exchange_weak(current, next)) return true;
    }
    return false;
}

void PeerLink::OnComponentState(NiceAgent*, unsigned, unsigned, unsigned niceState, void* self) {
    auto* link = static_cast<PeerLink*>(self);
    AdvanceLinkState(link->state, MapComponentState(niceState, link->state.load()));
}

void PeerLink::OnGatheringDone(NiceAgent*, unsigned, void* self) {
    static_cast<PeerLink*>(self)->gatheringDone.exchange(true);
}

void PeerLink::OnNewCandidate(NiceAgent*, NiceCandidate* candidate, void* self) {
    if (candidate->type == NICE_CANDIDATE_TYPE_RELAYED) static_cast<PeerLink*>(self)->relayGathered.exchange(true);
}

void PeerLink::OnReceive(NiceAgent*, unsigned, unsigned, unsigned len, char* buf, void* self) {
    static_cast<PeerLink*>(self)->OnDatagram(reinterpret_cast<const uint8_t*>(buf), len);
}
