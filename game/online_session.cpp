// The online session's state machine: hosting, joining, the lobby exchange,
// connecting, the handshake, and closing.
#include "net/session.h"

#include "game/game.h"
#include "net/lobby_protocol.h"
#include "net/wire.h"
#include "persist/settings.h"
#include "ui/menu.h"

namespace {

void SetState(NetSession& net, NetState state) {
    net.netState = state;
    net.stateTime = 0;
}

// Every error closes the session without a Bye and shows its title and text.
void SessionError(Game& game, const std::string& title, const std::string& text) {
    game.CloseOnlineSession(false);
    game.ReturnToMenu(title, text);
}

void LobbyError(Game& game, const LobbyReply& reply) {
    LobbyErrorText text = DescribeLobbyError(reply.error, game.net.isHost);
    SessionError(game, text.title, text.detail);
}

std::string Field(const LobbyReply& reply, const char* key) {
    auto it = reply.fields.find(key);
    return it == reply.fields.end() ? std::string() : it->second;
}

bool GatheringFinished(const NetSession& net) {
    return (net.peerLink && net.peerLink->gatheringDone.load()) || net.stateTime > kGatherWait;
}

std::string LocalDescription(const NetSession& net) {
    return net.peerLink ? net.peerLink->localDescription() : std::string();
}

// The relay a "create" or "peek" reply hands out; an empty host when none.
TurnServer LobbyRelay(const LobbyReply& reply) {
    return ParseLobbyRelay(Field(reply, "turn"), Field(reply, "turnuser"), Field(reply, "turnpass"));
}

void SendHello(Game& game) {
    NetWriter w;
    EncodeHello(w, game.menu.playerName);
    game.net.peerLink->send(w.bytes);
}

}  // namespace

void Game::HostOnlineGame(GameMode onlineMode) {
    CloseOnlineSession(false);
    net.onlineMode = onlineMode;
    net.isHost = true;
    net.peerLink = std::make_unique<PeerLink>(ApplyIceEnvironment(ice));
    screen = Screen::Menu;
    menu.page = kPageHosting;
    if (net.peerLink->open("")) {
        SetState(net, NetState::HostPreparing);
        net.netStatus = "PREPARING THE CONNECTION...";
    } else {
        SessionError(*this, "NETWORK ERROR", "COULD NOT OPEN A NETWORK CONNECTION");
    }
}

void Game::JoinOnlineGame(const std::string& code) {
    CloseOnlineSession(false);
    net.isHost = false;
    net.gameCode = UpperCaseCode(code);
    screen = Screen::Menu;
    menu.page = kPageJoining;
    SetState(net, NetState::GuestLooking);
    net.netStatus = "LOOKING FOR THE GAME...";
    net.sessionCall.start(menu.lobbyUrl, LobbyPeekFields(net.gameCode));
}

void Game::UpdateLobbyFlow(float dt) {
    LobbyReply reply;
    switch (net.netState) {
    case NetState::HostPreparing:
        if (GatheringFinished(net)) {
            const char* modeName = net.onlineMode == GameMode::Versus ? "versus" : "coop";
            net.sessionCall.start(menu.lobbyUrl,
                                  LobbyCreateFields(modeName, menu.playerName, LocalDescription(net)));
            net.netState = NetState::HostOpening;
            net.netStatus = "OPENING THE GAME...";
        }
        break;
    case NetState::HostOpening:
        if (!net.sessionCall.poll(reply)) break;
        if (!reply.ok) return LobbyError(*this, reply);
        net.gameCode = Field(reply, "code");
        net.lobbyToken = Field(reply, "token");
        if (TurnServer relay = LobbyRelay(reply); !relay.host.empty()) {
            net.peerLink->addRelay(relay);
            net.relayDescPending = true;
        }
        net.netState = NetState::HostWaiting;
        net.pollTimer = kFirstPollDelay;
        net.netStatus = "WAITING FOR A PLAYER...";
        break;
    case NetState::HostWaiting:
        net.pollTimer -= dt;
        if (net.pollTimer <= 0 && !net.sessionCall.busy()) {
            net.pollTimer = kPollInterval;
            net.relayDescInFlight = net.relayDescPending && net.peerLink->relayGathered.load();
            net.sessionCall.start(menu.lobbyUrl, LobbyPollFields(net.gameCode, net.lobbyToken,
                                                                 net.relayDescInFlight ? LocalDescription(net) : ""));
        }
        if (!net.sessionCall.poll(reply)) break;
        if (reply.ok && net.relayDescInFlight) net.relayDescPending = false;
        net.relayDescInFlight = false;
        if (reply.ok && Field(reply, "state") == "joined") {
            net.peerName = SanitizeName(Field(reply, "guestname"));
            if (net.peerName.empty()) net.peerName = "P2";
            if (!net.peerLink->setRemoteDescription(Field(reply, "guest")))
                return SessionError(*this, "CONNECTION ERROR", "THE OTHER PLAYER SENT AN INVALID ADDRESS");
            SetState(net, NetState::Connecting);
            net.netStatus = net.peerName + " FOUND - CONNECTING...";
        } else if (reply.ok) {
            net.netStatus = "WAITING FOR A PLAYER...";
        } else if (reply.error == "network") {
            net.netStatus = "LOBBY UNREACHABLE, RETRYING...";
        } else {
            return LobbyError(*this, reply);
        }
        break;
    case NetState::GuestLooking:
        if (!net.sessionCall.poll(reply)) break;
        if (!reply.ok) return LobbyError(*this, reply);
        net.onlineMode = Field(reply, "mode") == "versus" ? GameMode::Versus : GameMode::Coop;
        net.peerName = SanitizeName(Field(reply, "name"));
        if (net.peerName.empty()) net.peerName = "P1";
        net.peerLink = std::make_unique<PeerLink>(ApplyIceEnvironment(ice));
        net.peerLink->addRelay(LobbyRelay(reply));
        if (!net.peerLink->open(Field(reply, "desc")))
            return SessionError(*this, "CONNECTION ERROR", "THE GAME HAS AN INVALID ADDRESS");
        SetState(net, NetState::GuestPreparing);
        net.netStatus = "CONNECTING TO " + net.peerName + "...";
        break;
    case NetState::GuestPreparing:
        if (GatheringFinished(net)) {
            net.sessionCall.start(menu.lobbyUrl, LobbyJoinFields(net.gameCode, menu.playerName, LocalDescription(net)));
            net.netState = NetState::GuestJoining;
        }
        break;
    case NetState::GuestJoining:
        if (!net.sessionCall.poll(reply)) break;
        if (!reply.ok) return LobbyError(*this, reply);
        SetState(net, NetState::Connecting);
        break;
    case NetState::Connecting: {
        LinkState link = net.peerLink ? net.peerLink->state.load() : LinkState::Failed;
        if (link == LinkState::Connected) {
            SetState(net, NetState::Handshake);
            net.sinceHeard = 0;
            net.helloTimer = 0;
            net.netStatus = "CONNECTED - STARTING...";
            TraceLog(LOG_INFO, "NET: collegati %s", net.peerLink->selectedAddresses().c_str());
            // Shown at the default log level: whether the match runs through a relay matters.
            TraceLog(LOG_WARNING, "NET: path %s", LinkPathName(net.peerLink->selectedPath()));
        } else if (link == LinkState::Failed || net.stateTime > kConnectTimeout) {
            return SessionError(*this, "COULD NOT CONNECT",
                                "THE ROUTERS BLOCKED THE DIRECT LINK: TRY AGAIN, OR SWAP WHO HOSTS");
        }
        break;
    }
    case NetState::Handshake:
        if (!net.isHost) {
            net.helloTimer -= dt;
            if (net.helloTimer <= 0) {
                net.helloTimer = kHelloInterval;
                SendHello(*this);
            }
        }
        if (net.stateTime > kHandshakeTimeout)
            return SessionError(*this, "CONNECTION FAILED", "NO ANSWER FROM THE OTHER PLAYER");
        break;
    case NetState::Idle:
    case NetState::Connected:
        break;
    }
}

void Game::NetTick(float dt) {
    net.netClock += dt;
    if (net.netState == NetState::Idle) return;
    net.stateTime += dt;
    if (net.netState != NetState::Connected) {
        UpdateLobbyFlow(dt);
        if (net.netState == NetState::Idle) return;
    }
    if (net.peerLink) NetLinkWork(*this, dt);
}

void Game::CloseOnlineSession(bool sayBye) {
    if (net.peerLink) {
        if (sayBye && net.peerLink->state.load() == LinkState::Connected) {
            NetWriter w;
            EncodeBye(w);
            for (int i = 0; i < 3; ++i) net.peerLink->send(w.bytes);
        }
        net.peerLink->close();
        net.peerLink.reset();
    }
    if (!net.gameCode.empty() && !net.lobbyToken.empty())
        net.closeCall.start(menu.lobbyUrl, LobbyCloseFields(net.gameCode, net.lobbyToken));
    net.sessionCall.forget();
    net.netState = NetState::Idle;
    net.isHost = false;
    net.stateTime = 0;
    net.gameCode.clear();
    net.lobbyToken.clear();
    net.netStatus.clear();
    net.sinceHeard = 0;
    net.smoothedRtt = 0;
    net.relayDescPending = false;
    net.relayDescInFlight = false;
    ResetConnectedState(*this);
}

void Game::LeaveOnlineMatch() {
    CloseOnlineSession(true);
    ReturnToMenu("", "");
    menu.page = kPageOnline;
    menu.selection = 0;
    menu.listTimer = 0;
}

std::string Game::NetStatusText() const {
    return net.netState == NetState::Connected ? "CONNECTED" : net.netStatus;
}
