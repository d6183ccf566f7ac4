// The online session's state machine: hosting, joining, the lobby exchange,
// connecting, the handshake, and closing.
#include "net/session.h"

#include <algorithm>
#include <cstdlib>

#include "core/player_name.h"
#include "game/game.h"
#include "net/lobby_protocol.h"
#include "net/wire.h"
#include "persist/settings.h"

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

void LobbyError(Game& game, const LobbyReply& reply, LobbyAction action) {
    LobbyErrorText text = DescribeLobbyError(reply.error, action);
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

// The relay a "create", "poll" or "join" reply hands out; an empty host when none.
TurnServer LobbyRelay(const LobbyReply& reply) {
    return ParseLobbyRelay(Field(reply, "turn"), Field(reply, "turnuser"), Field(reply, "turnpass"));
}

// The host takes a relay from a reply: it allocates at once and the description with the
// relayed candidate goes to the lobby on a poll. Fresh credentials are due at half their life.
void HostTakesRelay(NetSession& net, const LobbyReply& reply) {
    TurnServer relay = LobbyRelay(reply);
    if (relay.host.empty()) return;
    net.peerLink->addRelay(relay);
    net.relayDescPending = true;
    const long lifetime = std::strtol(Field(reply, "turnttl").c_str(), nullptr, 10);
    net.relayRenewAt = lifetime > 0 ? net.netClock + static_cast<float>(lifetime) / 2 : 0;
}

// Polls may be refused for a while (a busy lobby, a limit): only a game that is gone ends
// the session; anything else is retried later and later.
bool PollErrorEndsGame(const std::string& error) { return error == "notfound" || error == "forbidden"; }

// A newer description of the other side (with a relayed candidate) joins the running link.
void ApplyNewerPeerDesc(NetSession& net, const std::string& desc) {
    if (desc.empty() || desc == net.peerDesc) return;
    net.peerDesc = desc;
    if (!net.peerLink->setRemoteDescription(desc)) {
        TraceLog(LOG_WARNING, "NET: the other player's newer description was refused; keeping the earlier one");
    }
}

void SendHello(Game& game) {
    NetWriter w;
    EncodeHello(w, game.profile.playerName);
    game.net.peerLink->send(w.bytes);
}

// While the link tries its pairs, each side's newer description still crosses the lobby: the
// guest hands in the one with its relayed candidate, the host picks it up on its polls.
void ConnectingLobbyWork(Game& game, float dt) {
    NetSession& net = game.net;
    LobbyReply reply;
    const bool answered = net.sessionCall.poll(reply);
    if (net.isHost) {
        if (answered && reply.ok && Field(reply, "state") == "joined") ApplyNewerPeerDesc(net, Field(reply, "guest"));
        net.pollTimer -= dt;
        if (net.pollTimer <= 0 && !net.sessionCall.busy() && !net.gameCode.empty()) {
            net.pollTimer = kPollInterval;
            net.sessionCall.start(game.profile.lobbyUrl, LobbyPollFields(net.gameCode, net.lobbyToken));
        }
    } else if (net.guestDescPending && net.peerLink->relayGathered.load() && !net.sessionCall.busy()) {
        net.guestDescPending = false;
        net.sessionCall.start(game.profile.lobbyUrl,
                              LobbyGuestDescFields(net.gameCode, net.guestToken, LocalDescription(net)));
    }
}

}  // namespace

void Game::HostOnlineGame(GameMode onlineMode, const IceSettings& ice) {
    CloseOnlineSession(false);
    net.onlineMode = onlineMode;
    net.isHost = true;
    net.ice = ApplyIceEnvironment(ice);
    net.peerLink = std::make_unique<PeerLink>(net.ice);
    screen = Screen::Menu;
    menuReturn = MenuReturn{MenuReturnTo::Hosting, "", ""};
    if (net.peerLink->open("")) {
        SetState(net, NetState::HostPreparing);
        net.netStatus = "PREPARING THE CONNECTION...";
    } else if (!PeerLinkAvailable()) {
        SessionError(*this, kMissingLibraryTitle, kMissingLibraryText);
    } else {
        SessionError(*this, "NETWORK ERROR", "COULD NOT OPEN A NETWORK CONNECTION");
    }
}

void Game::JoinOnlineGame(const std::string& code, const IceSettings& ice) {
    CloseOnlineSession(false);
    net.isHost = false;
    net.ice = ApplyIceEnvironment(ice);
    net.gameCode = UpperCaseCode(code);
    screen = Screen::Menu;
    menuReturn = MenuReturn{MenuReturnTo::Joining, "", ""};
    SetState(net, NetState::GuestLooking);
    net.netStatus = "LOOKING FOR THE GAME...";
    net.sessionCall.start(profile.lobbyUrl, LobbyPeekFields(net.gameCode));
}

void Game::UpdateLobbyFlow(float dt) {
    LobbyReply reply;
    switch (net.netState) {
    case NetState::HostPreparing:
        if (GatheringFinished(net)) {
            const std::string desc = LocalDescription(net);
            // A description without a candidate can never be reached: say so here rather than
            // let the guest find an unusable game.
            if (CountCandidates(desc) == 0)
                return SessionError(*this, "NETWORK ERROR", "NO NETWORK ADDRESS FOUND ON THIS PC");
            const char* modeName = net.onlineMode == GameMode::Versus ? "versus" : "coop";
            net.sessionCall.start(profile.lobbyUrl, LobbyCreateFields(modeName, profile.playerName, desc));
            net.netState = NetState::HostOpening;
            net.netStatus = "OPENING THE GAME...";
        }
        break;
    case NetState::HostOpening:
        if (!net.sessionCall.poll(reply)) break;
        if (!reply.ok) return LobbyError(*this, reply, LobbyAction::Create);
        net.gameCode = Field(reply, "code");
        net.lobbyToken = Field(reply, "token");
        HostTakesRelay(net, reply);
        // A relay of the settings given by name may answer after "create" went out.
        if (TurnServer own; ParseTurnSetting(net.ice.turn, own) && !IsNumericHost(own.host))
            net.relayDescPending = true;
        net.netState = NetState::HostWaiting;
        net.pollTimer = kFirstPollDelay;
        net.netStatus = "WAITING FOR A PLAYER...";
        break;
    case NetState::HostWaiting: {
        net.pollTimer -= dt;
        // The relayed candidate goes out as soon as it exists: a guest joining meanwhile gets
        // the host's description as of its join.
        const bool relayReady = net.relayDescPending && net.peerLink->relayGathered.load();
        if ((net.pollTimer <= 0 || (relayReady && net.pollBackoff == 0)) && !net.sessionCall.busy()) {
            net.pollTimer = net.pollBackoff > 0 ? net.pollBackoff : kPollInterval;
            net.relayDescInFlight = relayReady;
            net.sessionCall.start(profile.lobbyUrl, LobbyPollFields(net.gameCode, net.lobbyToken,
                                                                 net.relayDescInFlight ? LocalDescription(net) : ""));
        }
        if (!net.sessionCall.poll(reply)) break;
        const bool descSent = net.relayDescInFlight;
        net.relayDescInFlight = false;
        if (reply.ok) {
            if (descSent) net.relayDescPending = false;
            net.pollBackoff = 0;
            if (net.relayRenewAt > 0 && net.netClock >= net.relayRenewAt) HostTakesRelay(net, reply);
        }
        if (reply.ok && Field(reply, "state") == "joined") {
            net.peerName = SanitizeName(Field(reply, "guestname"));
            if (net.peerName.empty()) net.peerName = SlotName(1);
            net.peerDesc = Field(reply, "guest");
            if (!net.peerLink->setRemoteDescription(net.peerDesc))
                return SessionError(*this, "CONNECTION ERROR", "THE OTHER PLAYER SENT AN INVALID ADDRESS");
            SetState(net, NetState::Connecting);
            net.pollTimer = kPollInterval;
            net.netStatus = net.peerName + " FOUND - CONNECTING...";
        } else if (reply.ok) {
            net.netStatus = "WAITING FOR A PLAYER...";
        } else if (reply.error == "network") {
            // Same rate as ever, but no early poll for the relayed candidate until one answers.
            net.pollBackoff = kPollInterval;
            net.netStatus = "LOBBY UNREACHABLE, RETRYING...";
        } else if (reply.error == "baddesc" && descSent) {
            // The game stays open with the description the lobby already has.
            TraceLog(LOG_WARNING,
                     "NET: the lobby refused this PC's newer description (baddesc); the game keeps the earlier one");
            net.relayDescPending = false;
        } else if (PollErrorEndsGame(reply.error)) {
            return LobbyError(*this, reply, LobbyAction::Poll);
        } else {
            net.pollBackoff = net.pollBackoff > 0 ? std::min(net.pollBackoff * 2, kMaxPollBackoff) : kPollInterval * 2;
            net.pollTimer = net.pollBackoff;
            net.netStatus = "LOBBY BUSY, RETRYING...";
            TraceLog(LOG_WARNING, "NET: the lobby refused a poll (%s); next one in %.0f s", reply.error.c_str(),
                     static_cast<double>(net.pollBackoff));
        }
        break;
    }
    case NetState::GuestLooking:
        if (!net.sessionCall.poll(reply)) break;
        if (!reply.ok) return LobbyError(*this, reply, LobbyAction::Peek);
        net.onlineMode = Field(reply, "mode") == "versus" ? GameMode::Versus : GameMode::Coop;
        net.peerName = SanitizeName(Field(reply, "name"));
        if (net.peerName.empty()) net.peerName = SlotName(0);
        net.peerDesc = Field(reply, "desc");
        if (CountCandidates(net.peerDesc) == 0)
            return SessionError(*this, "CONNECTION ERROR", "THE HOST FOUND NO NETWORK ADDRESS: ASK THEM TO HOST AGAIN");
        net.peerLink = std::make_unique<PeerLink>(net.ice);
        if (!net.peerLink->open(net.peerDesc)) {
            if (!PeerLinkAvailable()) return SessionError(*this, kMissingLibraryTitle, kMissingLibraryText);
            return SessionError(*this, "CONNECTION ERROR", "THE GAME HAS AN INVALID ADDRESS");
        }
        SetState(net, NetState::GuestPreparing);
        net.netStatus = "CONNECTING TO " + net.peerName + "...";
        break;
    case NetState::GuestPreparing:
        if (GatheringFinished(net)) {
            const std::string desc = LocalDescription(net);
            if (CountCandidates(desc) == 0)
                return SessionError(*this, "NETWORK ERROR", "NO NETWORK ADDRESS FOUND ON THIS PC");
            net.sessionCall.start(profile.lobbyUrl, LobbyJoinFields(net.gameCode, profile.playerName, desc));
            net.netState = NetState::GuestJoining;
        }
        break;
    case NetState::GuestJoining:
        if (!net.sessionCall.poll(reply)) break;
        if (!reply.ok) return LobbyError(*this, reply, LobbyAction::Join);
        // The host's description as of the join: it may have gained a relayed candidate since
        // the peek. The relay comes only with a join; its candidate follows with "guestdesc".
        ApplyNewerPeerDesc(net, Field(reply, "desc"));
        net.guestToken = Field(reply, "token");
        if (TurnServer relay = LobbyRelay(reply); !relay.host.empty() && !net.guestToken.empty()) {
            net.peerLink->addRelay(relay);
            net.guestDescPending = true;
        }
        SetState(net, NetState::Connecting);
        break;
    case NetState::Connecting: {
        ConnectingLobbyWork(*this, dt);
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
        net.closeCall.start(profile.lobbyUrl, LobbyCloseFields(net.gameCode, net.lobbyToken));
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
    net.relayRenewAt = 0;
    net.pollBackoff = 0;
    net.peerDesc.clear();
    net.guestToken.clear();
    net.guestDescPending = false;
    ResetConnectedState(*this);
}

void Game::LeaveOnlineMatch() {
    CloseOnlineSession(true);
    ReturnToMenu("", "");
    menuReturn.to = MenuReturnTo::Online;
}

std::string Game::NetStatusText() const {
    return net.netState == NetState::Connected ? "CONNECTED" : net.netStatus;
}
