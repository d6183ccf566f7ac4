// The link work of every frame once the peer is reached: receiving and dispatching
// datagrams, the greeting pair, the ping clock probe, goodbye and silence.
#include "game/online.h"

#include <algorithm>

#include "core/player_name.h"
#include "game/game.h"
#include "net/lobby_protocol.h"
#include "persist/settings.h"

bool LinkExists(const Game& game) { return game.net.peerLink || game.net.sync.port.send; }

bool LinkConnected(const Game& game) {
    if (game.net.sync.port.send) return true;
    return game.net.peerLink && game.net.peerLink->state.load() == LinkState::Connected;
}

void SendDatagram(Game& game, const std::vector<uint8_t>& bytes) {
    if (game.net.sync.port.send) {
        game.net.sync.port.send(bytes);
    } else if (game.net.peerLink) {
        game.net.peerLink->send(bytes);
    }
}

namespace {

bool ReceiveDatagram(Game& game, std::vector<uint8_t>& out) {
    if (game.net.sync.port.receive) return game.net.sync.port.receive(out);
    return game.net.peerLink && game.net.peerLink->receive(out);
}

// The greeting is done: the session is connected and the match starts in the given role.
void StartConnectedMatch(Game& game, NetRole role) {
    game.net.netState = NetState::Connected;
    game.net.gameCode.clear();
    game.StartGame(game.net.onlineMode, role);
}

bool LinkFailed(const Game& game) {
    return !game.net.sync.port.send && game.net.peerLink && game.net.peerLink->state.load() == LinkState::Failed;
}

void HandleHello(Game& game, const uint8_t* data, size_t size) {
    NetSession& net = game.net;
    std::string name;
    if (!net.isHost || !DecodeHello(data, size, name)) return;
    // Every hello is answered: the guest keeps greeting until one welcome gets through.
    NetWriter& w = net.sync.writer;
    w.clear();
    EncodeWelcome(w, static_cast<uint8_t>(net.onlineMode), game.profile.playerName);
    SendDatagram(game, w.bytes);
    if (net.netState != NetState::Handshake) return;
    // Names from the wire get the rule of typed names: the peer's name is shown and could be sent on.
    name = SanitizeName(name);
    net.peerName = name.empty() ? SlotName(1) : name;
    // The game is taken: the lobby forgets it now rather than at the end of the match.
    if (!net.gameCode.empty() && !net.lobbyToken.empty())
        net.closeCall.start(game.profile.lobbyUrl, LobbyCloseFields(net.gameCode, net.lobbyToken));
    net.lobbyToken.clear();
    StartConnectedMatch(game, NetRole::Host);
}

void HandleWelcome(Game& game, const uint8_t* data, size_t size) {
    NetSession& net = game.net;
    WelcomeMsg msg;
    if (!DecodeWelcome(data, size, msg)) return;
    if (net.netState != NetState::Handshake || net.isHost) return;
    // Only the two match modes exist online; anything else from the peer is not a game to start.
    if (msg.mode != static_cast<uint8_t>(GameMode::Coop) && msg.mode != static_cast<uint8_t>(GameMode::Versus))
        return;
    net.onlineMode = static_cast<GameMode>(msg.mode);
    msg.name = SanitizeName(msg.name);
    if (!msg.name.empty()) net.peerName = msg.name;
    StartConnectedMatch(game, NetRole::Guest);
}

void HandleSnapshotFragment(Game& game, const uint8_t* data, size_t size) {
    NetSession& net = game.net;
    SnapshotFragment fragment;
    if (!DecodeSnapshotFragment(data, size, fragment)) return;
    if (game.netRole != NetRole::Guest) {
        // A lost welcome: the host is already playing, so its first snapshot starts the guest.
        if (net.netState != NetState::Handshake || net.isHost) return;
        StartConnectedMatch(game, NetRole::Guest);
    }
    TakeSnapshotFragment(game, fragment);
}

void HandlePing(Game& game, const uint8_t* data, size_t size) {
    float clock = 0;
    if (!DecodeClockProbe(data, size, MsgType::Ping, clock)) return;
    NetWriter& w = game.net.sync.writer;
    w.clear();
    EncodePong(w, clock);
    SendDatagram(game, w.bytes);
}

void HandlePong(Game& game, const uint8_t* data, size_t size) {
    float echoed = 0;
    if (!DecodeClockProbe(data, size, MsgType::Pong, echoed)) return;
    NetSession& net = game.net;
    const float rtt = std::max(0.0f, net.netClock - echoed);
    // A garbage clock from the peer must not poison the shown round-trip time.
    if (!(rtt < 1e6f)) return;
    net.smoothedRtt = net.smoothedRtt <= 0 ? rtt : net.smoothedRtt + (rtt - net.smoothedRtt) * 0.2f;
}

void HandleBye(Game& game) {
    if (game.net.netState != NetState::Connected) return;
    game.CloseOnlineSession(false);
    game.ReturnToMenu("THE OTHER PLAYER LEFT", "");
}

}  // namespace

void Game::HandleNetMessage(const uint8_t* data, size_t size) {
    const std::optional<MsgType> type = PeekMsgType(data, size);
    if (!type) return;
    switch (*type) {
        case MsgType::Hello:
            HandleHello(*this, data, size);
            break;
        case MsgType::Welcome:
            HandleWelcome(*this, data, size);
            break;
        case MsgType::GuestInput:
            if (netRole == NetRole::Host) TakeGuestInput(*this, data, size);
            break;
        case MsgType::Snapshot:
            if (!net.isHost) HandleSnapshotFragment(*this, data, size);
            break;
        case MsgType::Ping:
            HandlePing(*this, data, size);
            break;
        case MsgType::Pong:
            HandlePong(*this, data, size);
            break;
        case MsgType::Bye:
            HandleBye(*this);
            break;
    }
}

void NetLinkWork(Game& game, float dt) {
    NetSession& net = game.net;
    net.sinceHeard += dt;
    std::vector<uint8_t>& datagram = net.sync.received;
    for (int i = 0; i < kMaxDatagramsPerFrame; ++i) {
        if (!ReceiveDatagram(game, datagram)) break;
        net.sinceHeard = 0;
        game.HandleNetMessage(datagram.data(), datagram.size());
        if (net.netState == NetState::Idle) return;
    }
    TakeParkedSnapshots(game);
    if (net.netState != NetState::Connected) return;
    net.pingTimer -= dt;
    if (net.pingTimer <= 0) {
        net.pingTimer = 1;
        NetWriter& w = net.sync.writer;
        w.clear();
        EncodePing(w, net.netClock);
        SendDatagram(game, w.bytes);
    }
    if (net.sinceHeard > kSilenceTimeout || LinkFailed(game)) {
        game.CloseOnlineSession(false);
        game.ReturnToMenu("CONNECTION LOST", "NOTHING HEARD FROM THE OTHER PLAYER");
    }
}

void ResetConnectedState(Game& game) {
    SyncState& s = game.net.sync;
    game.net.pingTimer = 0;
    game.outbox.events.clear();
    s.snapshotTimer = 0;
    s.snapshotSeq = 0;
    s.eventAck = 0;
    s.inputSeen = false;
    s.inputSeq = 0;
    s.lastGuestVolley = 0;
    s.volleySeen = false;
    s.volleyDue = 0;
    s.droppedVolleys = 0;
    s.lastBombCounter = 0;
    s.bombSeen = false;
    s.shipReach = 0;
    s.reachClock = 0;
    s.reachSpawn = 0;
    s.reachSeen = false;
    s.catchingUp = false;
    s.movedSpawn = 0;
    s.moveSeq = 0;
    s.movedAt = 0;
    s.clampedMoves = 0;
    s.inputTimer = 0;
    s.pendingVolleys.clear();
    s.predictedShots.clear();
    s.ownSpawnCount = -1;
    s.lastAppliedEvent = 0;
    s.events.clear();
    ForgetSnapshots(s);
}
