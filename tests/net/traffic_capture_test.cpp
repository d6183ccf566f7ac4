// Records real match traffic as seeds for the session fuzzers: with LUMIVEX_CAPTURE_DIR set,
// short stretches of what each side of a lossy in-memory match receives are written there as
// fuzz inputs (guest_session/ and host_session/). Skipped otherwise.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/session_input.h"
#include "tests/net/sync_link.h"

namespace {

// A named stretch of one match to record: the mode is passed to Open, start is match time in
// seconds and length is the seconds recorded after start.
struct Window {
    const char* name;
    GameMode mode;
    float start;  // seconds into the match
    float length;
};

// Creates the directory tree first, then writes the bytes raw, replacing any earlier seed of the
// same name.
void WriteSeed(const std::filesystem::path& dir, const std::string& name, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                      static_cast<std::streamsize>(bytes.size()));
}

TEST(TrafficCapture, WritesSessionFuzzSeeds) {
    const char* target = std::getenv("LUMIVEX_CAPTURE_DIR");
    // An unset or empty variable skips the test, so ordinary runs write nothing.
    if (!target || !*target) GTEST_SKIP() << "set LUMIVEX_CAPTURE_DIR to write seeds";
    const std::filesystem::path root(target);
    const Window windows[] = {{"coop_start", GameMode::Coop, 0, 0.6f},
                              {"coop_mid", GameMode::Coop, 12, 0.5f},
                              {"versus_start", GameMode::Versus, 0, 0.6f},
                              {"versus_mid", GameMode::Versus, 9, 0.5f}};
    for (const Window& w : windows) {
        LinkedGames link;
        link.Open(w.mode);
        // Both directions get the same fault settings, so each side's seed comes from a lossy
        // link.
        link.toGuest.faults = {0.05, 0.03f, 0.02f, 0.02};
        link.toHost.faults = link.toGuest.faults;
        // The first byte says how the harness opens: bit 0 versus, bit 1 already connected.
        const uint8_t flags = static_cast<uint8_t>((w.mode == GameMode::Versus ? 1 : 0) | (w.start > 0 ? 2 : 0));
        std::vector<uint8_t> guestSeed{flags}, hostSeed{flags};
        bool recording = false;
        for (Game* side : {&link.guest, &link.host}) {
            std::vector<uint8_t>& seed = side == &link.guest ? guestSeed : hostSeed;
            auto receive = side->net.sync.port.receive;
            // The wrapper keeps its own copy of the original receive and calls it first; only
            // datagrams it actually delivers are appended, and only while recording is on.
            side->net.sync.port.receive = [&, receive](std::vector<uint8_t>& b) {
                if (!receive(b)) return false;
                if (recording) AppendRaw(seed, b);
                return true;
            };
        }
        int frame = 0;
        link.Run(w.start + w.length, [&] {
            ++frame;
            const float a = 0.05f * static_cast<float>(frame);
            // Inputs are smooth functions of the frame number, so every run drives the same
            // motion; the last field is true every 200th host frame and every 150th guest frame.
            link.hostInput = {{std::cos(a), std::sin(a)}, {std::cos(2 * a), std::sin(2 * a)}, true, frame % 200 == 0};
            link.guestInput = {{std::sin(a), std::cos(a)}, {std::sin(3 * a), std::cos(3 * a)}, true, frame % 150 == 0};
            // Step markers are added before recording is updated, so the frame in which now
            // reaches start adds no marker, and recording begins with the next frame's traffic.
            if (recording) {
                AppendStep(guestSeed);
                AppendStep(hostSeed);
            }
            recording = link.now >= w.start;
        });
        // A match that never connected writes no seeds, because the failed assertion ends the
        // test.
        ASSERT_EQ(link.guest.net.netState, NetState::Connected);
        WriteSeed(root / "guest_session", w.name, guestSeed);
        WriteSeed(root / "host_session", w.name, hostSeed);
        std::printf("%s: guest seed %zu bytes, host seed %zu bytes\n", w.name, guestSeed.size(), hostSeed.size());
    }
}

}  // namespace
