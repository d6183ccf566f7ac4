// The guest's per-frame link work under a flood: 4000 hostile datagrams arrive every frame
// (the most one frame handles) for 60 frames, and the link work plus the guest's step is
// timed per frame. Bounded, flat times show that nothing held grows with the flood.
//
// Floods: snapshot fragments with falling numbers (each a new partial of 255 fragments),
// snapshots cut short after 40 banner events each (due far ahead, or at once), and random
// bytes behind a valid type byte (any but Bye, which ends the session).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "app/frame.h"
#include "game/game.h"
#include "net/sync.h"
#include "net/wire.h"

namespace {

constexpr int kFrames = 60;
constexpr float kDt = 1.0f / 60.0f;

using Maker = std::function<void(uint32_t frame, int i, std::vector<uint8_t>& out)>;

std::vector<uint8_t> FragmentDatagram(uint32_t seq, uint8_t index, uint8_t count, const std::vector<uint8_t>& payload) {
    NetWriter w;
    w.writeU8(static_cast<uint8_t>(MsgType::Snapshot));
    w.writeU32(seq);
    w.writeU8(index);
    w.writeU8(count);
    w.writeBytes(payload.data(), payload.size());
    return w.bytes;
}

constexpr uint32_t kEventsPerDatagram = 40;  // so a snapshot fits one fragment

// Header, players and banner events, then nothing: the events count, the snapshot fails.
std::vector<uint8_t> EventsOnlyPayload(uint32_t firstSeq, float time) {
    SnapshotPayload snap;
    snap.header.hostTime = time;
    snap.header.screen = static_cast<uint8_t>(Screen::Playing);
    NetWriter w;
    WriteSnapHeader(w, snap.header);
    WriteSnapPlayer(w, snap.players[0]);
    WriteSnapPlayer(w, snap.players[1]);
    WriteSnapEventsHead(w, firstSeq, kEventsPerDatagram);
    for (size_t i = 0; i < kEventsPerDatagram; ++i) {
        QueuedEvent e;
        e.time = time;
        e.event.op = EventOp::Banner;
        e.event.aux = 40;
        e.event.value = 2000000000;
        e.event.text = "FLOOD";
        WriteSnapEvent(w, e);
    }
    return w.bytes;
}

struct Result {
    const char* name;
    std::vector<double> ms;
    size_t partials = 0, events = 0, texts = 0;
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

Result Flood(const char* name, const Maker& make) {
    auto owner = std::make_unique<Game>();
    Game& game = *owner;
    std::deque<std::vector<uint8_t>> inbox;
    game.options.autotest = true;
    game.net.netState = NetState::Connected;
    game.net.onlineMode = GameMode::Coop;
    game.net.sync.port.send = [](const std::vector<uint8_t>&) {};
    game.net.sync.port.receive = [&](std::vector<uint8_t>& out) {
        if (inbox.empty()) return false;
        out = std::move(inbox.front());
        inbox.pop_front();
        return true;
    };
    game.StartGame(GameMode::Coop, NetRole::Guest);

    Result result{name, {}};
    std::vector<uint8_t> datagram;
    for (uint32_t frame = 0; frame < kFrames; ++frame) {
        for (int i = 0; i < kMaxDatagramsPerFrame; ++i) {
            make(frame, i, datagram);
            inbox.push_back(datagram);
        }
        const auto start = std::chrono::steady_clock::now();
        game.clock += kDt;
        game.net.netClock += kDt;
        NetLinkWork(game, kDt);
        PlayerInput inputs[2] = {};
        RunMatchScreen(game, kDt, MenuKeys{}, inputs);
        const auto end = std::chrono::steady_clock::now();
        result.ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        inbox.clear();
    }
    result.partials = game.net.sync.fragments.size();
    result.events = game.net.sync.events.size();
    result.texts = game.floatingTexts.size();
    return result;
}

}  // namespace

int main() {
    const std::vector<uint8_t> piece(kFragmentBytes, 0xAB);
    std::mt19937 rng(17);
    std::vector<Result> results;

    results.push_back(Flood("falling fragment numbers", [&](uint32_t frame, int i, std::vector<uint8_t>& out) {
        // Counting down through the accepted window again and again, each number a new snapshot.
        const uint32_t n = frame * kMaxDatagramsPerFrame + static_cast<uint32_t>(i);
        out = FragmentDatagram(kSnapshotSeqWindow - n % kSnapshotSeqWindow, static_cast<uint8_t>(n / kSnapshotSeqWindow),
                               255, piece);
    }));
    results.push_back(Flood("events, snapshot cut short", [&](uint32_t frame, int i, std::vector<uint8_t>& out) {
        const uint32_t n = frame * kMaxDatagramsPerFrame + static_cast<uint32_t>(i);
        out = FragmentDatagram(1 + n, 0, 1, EventsOnlyPayload(1 + n * kEventsPerDatagram, 1e6f));
    }));
    results.push_back(Flood("banners due at once", [&](uint32_t frame, int i, std::vector<uint8_t>& out) {
        const uint32_t n = frame * kMaxDatagramsPerFrame + static_cast<uint32_t>(i);
        out = FragmentDatagram(1 + n, 0, 1, EventsOnlyPayload(1 + n * kEventsPerDatagram, 0.0f));
    }));
    results.push_back(Flood("random bytes", [&](uint32_t, int, std::vector<uint8_t>& out) {
        out.resize(8 + rng() % 1100);
        for (uint8_t& b : out) b = static_cast<uint8_t>(rng());
        out[0] = static_cast<uint8_t>(1 + rng() % 6);  // any type but Bye, which would end the session
    }));

    std::printf("%-28s %10s %10s %10s %10s %9s %7s %6s\n", "flood (4000 datagrams/frame)", "median ms", "frames1-10",
                "frames51-60", "max ms", "partials", "events", "texts");
    for (const Result& r : results) {
        const std::vector<double> early(r.ms.begin(), r.ms.begin() + 10);
        const std::vector<double> late(r.ms.end() - 10, r.ms.end());
        std::printf("%-28s %10.2f %10.2f %10.2f %10.2f %9zu %7zu %6zu\n", r.name, Median(r.ms), Median(early),
                    Median(late), *std::max_element(r.ms.begin(), r.ms.end()), r.partials, r.events, r.texts);
    }
    return 0;
}
