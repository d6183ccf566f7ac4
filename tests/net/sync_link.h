// Two headless games joined by an in-memory link that can lose, delay, duplicate and
// reorder datagrams, driven frame by frame as the frame step drives them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "app/frame.h"
#include "game/game.h"
#include "core/rng.h"
#include "net/sync.h"
#include "net/wire.h"
#include "persist/highscores.h"

struct LinkFaults {
    double loss = 0;       // chance a datagram is dropped
    float delay = 0;       // seconds every datagram takes
    float jitter = 0;      // extra random delay in [0, jitter): reorders datagrams
    double duplicate = 0;  // chance a datagram arrives twice
};

// One direction of the link.
class Wire {
public:
    LinkFaults faults;
    bool cut = false;                                        // drops everything
    std::function<bool(const std::vector<uint8_t>&)> drop;  // drops the datagrams it picks

    void push(const std::vector<uint8_t>& bytes, float now, std::mt19937& rng) {
        if (cut || (drop && drop(bytes))) return;
        std::uniform_real_distribution<double> u(0, 1);
        if (u(rng) < faults.loss) return;
        const int copies = u(rng) < faults.duplicate ? 2 : 1;
        for (int i = 0; i < copies; ++i)
            inFlight.push_back({now + faults.delay + faults.jitter * static_cast<float>(u(rng)), bytes});
    }

    // The earliest datagram due by `now`, if any.
    bool pop(std::vector<uint8_t>& out, float now) {
        size_t best = inFlight.size();
        for (size_t i = 0; i < inFlight.size(); ++i) {
            if (inFlight[i].due <= now && (best == inFlight.size() || inFlight[i].due < inFlight[best].due)) best = i;
        }
        if (best == inFlight.size()) return false;
        out = std::move(inFlight[best].bytes);
        inFlight.erase(inFlight.begin() + static_cast<std::ptrdiff_t>(best));
        return true;
    }

private:
    struct Datagram {
        float due;
        std::vector<uint8_t> bytes;
    };
    std::vector<Datagram> inFlight;
};

inline bool IsType(const std::vector<uint8_t>& bytes, MsgType type) {
    return !bytes.empty() && bytes[0] == static_cast<uint8_t>(type);
}

class LinkedGames {
public:
    std::unique_ptr<Game> hostOwner = std::make_unique<Game>();
    std::unique_ptr<Game> guestOwner = std::make_unique<Game>();
    Game& host = *hostOwner;
    Game& guest = *guestOwner;
    HighScores hostScores, guestScores;  // each side's App tables
    Wire toGuest;
    Wire toHost;
    std::mt19937 rng{1234};
    float now = 0;
    PlayerInput hostInput{};
    PlayerInput guestInput{};
    // Runs between a program's link work and its match screen: what the link work took is
    // there to see before the frame uses it.
    std::function<void(Game&)> afterLinkWork;

    // Both sides in the handshake of a session in `mode`, as the lobby flow leaves them.
    void Open(GameMode mode) {
        for (Game* g : {&host, &guest}) {
            g->seeds.seed(99);
            g->particles.rng.seed(99);
            g->run.automated = true;
            g->net.netState = NetState::Handshake;
            g->net.onlineMode = mode;
        }
        host.net.isHost = true;
        host.profile.playerName = "HOSTY";
        guest.profile.playerName = "GUESTY";
        host.net.sync.port.send = [this](const std::vector<uint8_t>& b) { toGuest.push(b, now, rng); };
        host.net.sync.port.receive = [this](std::vector<uint8_t>& b) { return toHost.pop(b, now); };
        guest.net.sync.port.send = [this](const std::vector<uint8_t>& b) { toHost.push(b, now, rng); };
        guest.net.sync.port.receive = [this](std::vector<uint8_t>& b) { return toGuest.pop(b, now); };
    }

    // One frame of both programs: the link work, hellos while greeting, the match screens.
    void Frame(float dt = 1.0f / 60.0f) {
        now += dt;
        Step(host, dt, dt);
        Step(guest, dt, dt);
    }

    // One frame of one program: dt is the frame step the game takes (clamped to 1/15 s, as the
    // frame loop clamps it), realDt the real time the frame took. The caller advances `now`.
    void Step(Game& g, float dt, float realDt) {
        g.clock += dt;
        g.net.netClock += dt;
        g.net.realClock += realDt;
        if (g.net.netState == NetState::Idle) return;
        if (&g == &guest && g.net.netState == NetState::Handshake) {
            NetWriter w;
            EncodeHello(w, g.profile.playerName);
            g.net.sync.port.send(w.bytes);
        }
        NetLinkWork(g, dt);
        if (g.net.netState == NetState::Idle) return;
        if (afterLinkWork) afterLinkWork(g);
        PlayerInput inputs[2] = {};
        inputs[g.localSlot] = &g == &host ? hostInput : guestInput;
        RunMatchScreen(g, &g == &host ? hostScores : guestScores, dt, MenuKeys{}, inputs);
    }

    void Run(float seconds, const std::function<void()>& eachFrame = {}) {
        const int frames = static_cast<int>(seconds * 60.0f + 0.5f);
        for (int i = 0; i < frames; ++i) {
            Frame();
            if (eachFrame) eachFrame();
        }
    }
};
