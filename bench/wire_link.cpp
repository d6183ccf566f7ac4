// The match wire and the direct link: encode and decode of a worst-case snapshot (60
// enemies, 700 bullets, 40 shots, a boss with 28 parts, 120 events) with its payload size,
// and datagrams per second through a loopback PeerLink pair (no STUN, 127.0.0.1 only).
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "net/peer_link.h"
#include "net/wire.h"

namespace {

// Only the sizes matter here, so the values follow simple patterns of the index: every player slot
// is active and alive with a 12-character name, and the events cycle through ops 0 to 24 (i % 25),
// so RivalHit never appears.
SnapshotPayload WorstCaseSnapshot() {
    SnapshotPayload s;
    s.header.levelName = "CRIMSON VORTEX";
    for (SnapPlayer& p : s.players) {
        p.active = p.alive = true;
        p.name = "PLAYERNAME12";
    }
    s.firstSeq = 1000;
    for (int i = 0; i < 120; ++i) {
        QueuedEvent e;
        e.event.op = static_cast<EventOp>(i % 25);
        e.event.text = "LEVEL 12";
        e.event.pos = {float(i * 10), float(i * 5)};
        e.time = i * 0.01f;
        s.events.push_back(e);
    }
    // Bullet positions wrap with i % 1280 and i % 720, so all 700 lie inside a 1280 by 720 field.
    for (int i = 0; i < 60; ++i) s.enemies.push_back({uint16_t(i), uint8_t(i % 7), false, {float(i * 20), 300}, 1, 14, 2});
    for (int i = 0; i < 40; ++i) s.shots.push_back({uint16_t(i), uint8_t(i % 2), 0, {float(i * 30), 200}, {950, 0}});
    for (int i = 0; i < 700; ++i) s.bullets.push_back({{float(i % 1280), float(i % 720)}, {120, -80}, 1, 5, 1.5f});
    s.boss.active = true;
    s.boss.name = "HEXACORE";
    s.boss.parts.resize(28);
    return s;
}

// The snapshot is built once, outside the timed loop; each iteration clears the writer before
// writing, so only the encode is timed.
void BM_EncodeSnapshot(benchmark::State& state) {
    SnapshotPayload snap = WorstCaseSnapshot();
    NetWriter w;
    for (auto _ : state) {
        w.clear();
        WriteSnapshotPayload(w, snap);
        benchmark::DoNotOptimize(w.bytes.data());
    }
    // These counters come from the last iteration's output: the encoded size and the number
    // FragmentCount returns for it.
    state.counters["payload_bytes"] = double(w.bytes.size());
    state.counters["fragments"] = double(FragmentCount(w.bytes.size()));
}
BENCHMARK(BM_EncodeSnapshot)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Encoded once before the loop; each iteration decodes the same bytes into the same out, and
// DoNotOptimize keeps the result from being discarded.
void BM_DecodeSnapshot(benchmark::State& state) {
    NetWriter w;
    WriteSnapshotPayload(w, WorstCaseSnapshot());
    SnapshotPayload out;
    for (auto _ : state) {
        SnapshotReadResult result = ReadSnapshotPayload(w.bytes.data(), w.bytes.size(), out);
        benchmark::DoNotOptimize(result);
    }
    state.counters["payload_bytes"] = double(w.bytes.size());
}
BENCHMARK(BM_DecodeSnapshot)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Polls done about once a millisecond; returning false after 10 seconds lets the caller skip the
// benchmark rather than hang.
bool WaitFor(const std::function<bool()>& done) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Bursts of 64 fragment-sized datagrams host -> guest, each burst drained before the next.
void BM_LinkDatagrams(benchmark::State& state) {
    IceSettings loopback{"", "127.0.0.1"};
    PeerLink host(loopback), guest(loopback);
    // The handshake order matters, and && stops at the first failing step. The host opens with an
    // empty remote description. The guest opens with the host's description once the host's
    // gathering is done. The host then takes the guest's description, and both must reach
    // Connected.
    bool ok = host.open("") && WaitFor([&] { return host.gatheringDone.load(); }) &&
              guest.open(host.localDescription()) && WaitFor([&] { return guest.gatheringDone.load(); }) &&
              host.setRemoteDescription(guest.localDescription()) &&
              WaitFor([&] { return host.state == LinkState::Connected && guest.state == LinkState::Connected; });
    if (!ok) {
        state.SkipWithError("the loopback link did not connect");
        return;
    }
    std::vector<uint8_t> datagram(1107, 0x5A), got;
    int64_t received = 0;
    for (auto _ : state) {
        // Each burst sends 64 copies of the same 1107-byte datagram, filled with 0x5A.
        for (int i = 0; i < 64; ++i) host.send(datagram);
        int inBurst = 0;
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        // A burst waits at most 200 ms. Anything not received by then counts as lost in the
        // counter below.
        while (inBurst < 64 && std::chrono::steady_clock::now() < until) {
            if (guest.receive(got)) {
                ++inBurst;
            } else {
                std::this_thread::yield();
            }
        }
        received += inBurst;
    }
    state.SetItemsProcessed(received);
    // Lost is every datagram sent (64 per iteration) minus those received.
    state.counters["lost"] = double(int64_t(state.iterations()) * 64 - received);
}
// Real time is used because the burst loop mostly waits and yields rather than computing.
BENCHMARK(BM_LinkDatagrams)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
