// Replay files: exact round trips, size per minute of play, and every kind of bad file
// answered with its error (never a crash, never a silently different replay).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "replay/replay_codec.h"

namespace {

// A minute of play as a person makes it: jittery frame times around 60 Hz, the mouse aim
// turning every frame, keys pressed and released every second or so, fire held in bursts.
Replay MinuteOfPlay(GameMode mode, int frames = 3600) {
    Replay r;
    r.version = "1.2.0";
    r.buildId = "0123456789";
    r.mode = mode;
    r.startStage = 1;
    r.seed = 0xC0FFEE1234567890ull;
    r.names[0] = "ACE";
    r.names[1] = mode == GameMode::Solo ? "" : "NOVA";
    uint32_t noise = 12345;
    auto next = [&] { return noise = noise * 1664525u + 1013904223u; };
    float angle = 0;
    for (int i = 0; i < frames; ++i) {
        ReplayFrame f;
        f.dt = 1.0f / 60 + static_cast<float>(static_cast<int32_t>(next() >> 20) - 2048) * 1e-7f;
        angle += static_cast<float>(static_cast<int32_t>(next() >> 24) - 128) * 0.0004f;
        const int keys = (i / 50) % 8;
        const float moves[8][2] = {{0, 0}, {1, 0}, {0.70710677f, 0.70710677f}, {0, 1},
                                   {-1, 0}, {0, -1}, {-0.70710677f, 0.70710677f}, {0, 0}};
        // The second player aims with keys: eight directions that change now and then.
        for (int p = 0; p < (mode == GameMode::Solo ? 1 : 2); ++p) {
            ReplayInput& in = f.inputs[p];
            in.moveX = moves[(keys + p * 3) % 8][0];
            in.moveY = moves[(keys + p * 3) % 8][1];
            in.aimX = p == 0 ? std::cos(angle) : moves[(keys + 5) % 8][0];
            in.aimY = p == 0 ? std::sin(angle) : moves[(keys + 5) % 8][1];
            in.fire = (i / 90) % 3 != 0;
            in.bomb = i % 700 == 0;
            in.mouseAim = p == 0;
        }
        r.frames.push_back(f);
    }
    r.marks = {{1, 0, 0x1111}, {2, static_cast<uint32_t>(frames / 3), 0x2222},
               {3, static_cast<uint32_t>(frames * 2 / 3), 0x3333}};
    r.result = {{4200, 1700}, 3, 0xDEADBEEFCAFEF00Dull};
    return r;
}

// Offset of the header's four sizes (frames, marks, unpacked, packed) in an encoded replay.
size_t CountsAt(const Replay& r) {
    return 4 + 1 + 1 + r.version.size() + 1 + r.buildId.size() + 1 + 1 + 4 + 8 + 1 + r.names[0].size() + 1 +
           r.names[1].size();
}

void PutU32(std::string& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(v >> (8 * i));
}

TEST(ReplayCodec, RoundTripsExactly) {
    Replay r = MinuteOfPlay(GameMode::Coop, 600);
    // Values a naive coder loses: negative zero, the smallest frame time, the clamp itself.
    r.frames[3].inputs[0].moveX = -0.0f;
    r.frames[4].dt = std::numeric_limits<float>::denorm_min();
    r.frames[5].dt = kReplayMaxFrameTime;
    r.frames[6].dt = 0;
    r.god = true;
    r.onlineHost = true;
    r.startStage = kReplayMaxStage;
    r.names[1] = std::string(kReplayMaxNameBytes, 'N');
    for (GameMode mode : {GameMode::Solo, GameMode::Coop, GameMode::Versus}) {
        r.mode = mode;
        Replay back;
        std::string detail;
        ASSERT_EQ(DecodeReplay(EncodeReplay(r), back, &detail), ReplayError::None) << detail;
        EXPECT_EQ(back, r);
        EXPECT_TRUE(std::signbit(back.frames[3].inputs[0].moveX));
    }
    Replay empty, back;
    empty.version = "1.2.0";
    ASSERT_EQ(DecodeReplay(EncodeReplay(empty), back), ReplayError::None);
    EXPECT_EQ(back, empty);
    EXPECT_NEAR(ReplaySeconds(MinuteOfPlay(GameMode::Solo)), 60.0, 0.1);
}

TEST(ReplayCodec, MinuteOfPlayIsSmall) {
    for (GameMode mode : {GameMode::Solo, GameMode::Coop}) {
        const size_t bytes = EncodeReplay(MinuteOfPlay(mode)).size();
        std::printf("replay bytes per minute, %s: %zu\n", mode == GameMode::Solo ? "solo" : "co-op", bytes);
        EXPECT_LT(bytes, 30000u);
    }
}

TEST(ReplayCodec, EveryTruncationIsAnError) {
    const std::string bytes = EncodeReplay(MinuteOfPlay(GameMode::Coop, 200));
    for (size_t n = 0; n < bytes.size(); ++n) {
        Replay back;
        const ReplayError error = DecodeReplay(std::string_view(bytes).substr(0, n), back);
        ASSERT_NE(error, ReplayError::None) << n;
        if (n >= 5) {
            EXPECT_EQ(error, ReplayError::Truncated) << n;
        }
    }
}

// A changed byte of the packed body is caught by zlib's checksum or the column checks (or
// falls on deflate's padding and changes nothing); a changed header field decodes only as
// another valid value. Either way nothing crashes.
TEST(ReplayCodec, FlippedBodyBytesNeverGiveAnotherReplay) {
    const Replay r = MinuteOfPlay(GameMode::Versus, 300);
    const std::string bytes = EncodeReplay(r);
    for (size_t at = CountsAt(r) + 16; at < bytes.size(); ++at) {
        for (uint8_t flip : {0x01, 0x80, 0xFF}) {
            std::string bad = bytes;
            bad[at] = static_cast<char>(bad[at] ^ flip);
            Replay back;
            if (DecodeReplay(bad, back) == ReplayError::None) {
                EXPECT_EQ(back, r) << at;
            }
        }
    }
    for (size_t at = 0; at < CountsAt(r) + 16; ++at) {
        std::string bad = bytes;
        bad[at] = static_cast<char>(bad[at] ^ 0x41);
        Replay back;
        DecodeReplay(bad, back);
    }
}

TEST(ReplayCodec, BadFilesGetTheirErrors) {
    const Replay good = MinuteOfPlay(GameMode::Coop, 120);
    const std::string bytes = EncodeReplay(good);
    const size_t counts = CountsAt(good);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    auto with = [&](auto change) {
        Replay r = good;
        change(r);
        return EncodeReplay(r);
    };
    auto patched = [&](size_t at, uint32_t value) {
        std::string b = bytes;
        PutU32(b, at, value);
        return b;
    };
    struct Case {
        const char* name;
        std::string bytes;
        ReplayError error;
    } cases[] = {
        {"empty", "", ReplayError::Truncated},
        {"part of the magic", "LVX", ReplayError::Truncated},
        {"a PNG", "\x89PNG\r\n\x1a\n", ReplayError::NotReplay},
        {"another format", "LVXR\x02" + bytes.substr(5), ReplayError::UnknownFormat},
        {"trailing byte", bytes + "x", ReplayError::TrailingBytes},
        {"too many frames", patched(counts, kReplayMaxFrames + 1), ReplayError::TooLarge},
        {"too many marks", patched(counts + 4, kReplayMaxMarks + 1), ReplayError::TooLarge},
        {"unpacked size past the frames' bound", patched(counts + 8, 200 * 47 + 64 + 3 * 18 + 1), ReplayError::TooLarge},
        {"unpacked size a bomb of the packed one", patched(counts + 12, 1), ReplayError::TooLarge},
        {"unpacked size one short", patched(counts + 8, 0), ReplayError::Corrupt},
        {"fewer frames than the body holds", patched(counts, 119), ReplayError::Corrupt},
        {"frame time NaN", with([&](Replay& r) { r.frames[7].dt = nan; }), ReplayError::BadValue},
        {"frame time past the clamp", with([&](Replay& r) { r.frames[7].dt = std::nextafter(kReplayMaxFrameTime, 1.0f); }),
         ReplayError::BadValue},
        {"frame time negative", with([&](Replay& r) { r.frames[7].dt = -0.001f; }), ReplayError::BadValue},
        {"movement infinite", with([&](Replay& r) { r.frames[9].inputs[1].moveY = inf; }), ReplayError::BadValue},
        {"movement too long", with([&](Replay& r) { r.frames[9].inputs[0].moveX = 1.5f; }), ReplayError::BadValue},
        {"aim NaN", with([&](Replay& r) { r.frames[9].inputs[1].aimX = nan; }), ReplayError::BadValue},
        {"aim too long", with([&](Replay& r) { r.frames[9].inputs[0].aimX = 2; }), ReplayError::BadValue},
        {"unknown mode", with([&](Replay& r) { r.mode = static_cast<GameMode>(3); }), ReplayError::BadValue},
        {"start stage 0", with([&](Replay& r) { r.startStage = 0; }), ReplayError::BadValue},
        {"name with a control character", with([&](Replay& r) { r.names[0] = "A\nB"; }), ReplayError::BadValue},
        {"levels out of order", with([&](Replay& r) { r.marks[2].level = 2; }), ReplayError::BadValue},
        {"mark after the last frame", with([&](Replay& r) { r.marks[2].frame = 121; }), ReplayError::BadValue},
        {"negative score", with([&](Replay& r) { r.result.scores[1] = -5; }), ReplayError::BadValue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Replay back;
        std::string detail;
        EXPECT_EQ(DecodeReplay(c.bytes, back, &detail), c.error) << detail;
        EXPECT_STRNE(DescribeReplayError(c.error), "");
    }
}

// A few hundred bytes that claim the most frames and the largest body the bounds allow are
// refused or read without taking more memory than those bounds.
TEST(ReplayCodec, HostileSizesStayBounded) {
    Replay big;
    big.version = "1.2.0";
    big.frames.resize(20000);
    std::string bytes = EncodeReplay(big);
    std::printf("replay of 20000 idle frames: %zu bytes\n", bytes.size());
    const size_t counts = CountsAt(big);
    PutU32(bytes, counts, kReplayMaxFrames);
    Replay back;
    EXPECT_NE(DecodeReplay(bytes, back), ReplayError::None);
}

}  // namespace
