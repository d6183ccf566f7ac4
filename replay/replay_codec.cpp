// Index: byte writer and reader; the header; the body's columns; validation; entry points.
#include "replay/replay_codec.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace {

// The first four bytes of every replay file, checked before anything else is read.
constexpr char kMagic[4] = {'L', 'V', 'X', 'R'};
// Header flag bits; any other bit set makes DecodeReplay refuse the file.
constexpr uint8_t kFlagGod = 1, kFlagOnlineHost = 2;
// Button bits of a player's mask byte; bits 0 to 3 mark which axes changed, and bit 7 must stay
// clear.
constexpr uint8_t kButtonFire = 1 << 4, kButtonBomb = 1 << 5, kButtonMouseAim = 1 << 6;
// Worst cases of the body, for the bound checked before unpacking.
constexpr size_t kBodyFixedBytes = 64;
// A mark is at most two five-byte varints and a raw hash; a frame is one frame-time varint plus,
// per player, a mask byte and four axis varints: 5 + 2 x 21 = 47 bytes.
constexpr size_t kMarkMaxBytes = 5 + 5 + 8;
constexpr size_t kFrameMaxBytes = 5 + 2 * (1 + 4 * 5);
// deflate cannot expand data by more than about 1032 to 1.
constexpr size_t kMaxPackRatio = 1100;
// Slack for rounding of inputs that should be unit length.
constexpr float kLengthSlack = 1.0001f;

// ---- byte writer and reader ----

struct Writer {
    std::string bytes;

    void u8(uint8_t v) { bytes.push_back(static_cast<char>(v)); }
    // Little-endian, low byte first; Reader assembles values in the same order.
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) u8(static_cast<uint8_t>(v >> (8 * i)));
    }
    void u64(uint64_t v) {
        for (int i = 0; i < 8; ++i) u8(static_cast<uint8_t>(v >> (8 * i)));
    }
    // Seven bits per byte, low group first, high bit set while more follow; 300 is written as 0xAC
    // 0x02, and no uint32 takes more than five bytes.
    void varint(uint32_t v) {
        while (v >= 0x80) {
            u8(static_cast<uint8_t>(v | 0x80));
            v >>= 7;
        }
        u8(static_cast<uint8_t>(v));
    }
    // Small signed differences in few bytes.
    void delta(uint32_t from, uint32_t to) {
        // The difference wraps modulo 2^32 and is zigzag-mapped so small negatives stay small:
        // from 5 to 3 gives d = -2, mapped to 3, one byte.
        const int32_t d = static_cast<int32_t>(to - from);
        varint((static_cast<uint32_t>(d) << 1) ^ static_cast<uint32_t>(d >> 31));
    }
    void text(const std::string& s) {
        // The length goes in one byte, so the string must be under 256 bytes; EncodeReplay cuts
        // each text to its limit first.
        u8(static_cast<uint8_t>(s.size()));
        bytes += s;
    }
};

// Reads stop at the first failure; every later read then fails too, so callers check once.
struct Reader {
    std::string_view bytes;
    size_t at = 0;
    bool ok = true;

    bool take(size_t n) {
        // Once a read fails, ok stays false; the size test cannot underflow because at never
        // passes the end.
        if (!ok || bytes.size() - at < n) return ok = false;
        at += n;
        return true;
    }
    uint8_t u8() { return take(1) ? static_cast<uint8_t>(bytes[at - 1]) : 0; }
    uint32_t u32() {
        uint32_t v = 0;
        if (take(4))
            for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at - 4 + i])) << (8 * i);
        return v;
    }
    uint64_t u64() {
        uint64_t v = 0;
        if (take(8))
            for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(static_cast<uint8_t>(bytes[at - 8 + i])) << (8 * i);
        return v;
    }
    uint32_t varint() {
        uint32_t v = 0;
        // At most five bytes are read; the fifth may carry only the top four bits and no
        // continuation bit, so over-long or overflowing encodings fail.
        for (int shift = 0; shift < 35; shift += 7) {
            const uint8_t b = u8();
            if (!ok) return 0;
            // The fifth byte holds the top four bits only.
            if (shift == 28 && b > 0x0F) {
                ok = false;
                return 0;
            }
            v |= static_cast<uint32_t>(b & 0x7F) << shift;
            if (!(b & 0x80)) return v;
        }
        return v;
    }
    uint32_t delta(uint32_t from) {
        const uint32_t z = varint();
        // Undoes the zigzag: an even z is the difference z / 2, an odd one is -(z + 1) / 2, so z =
        // 3 gives -2.
        return from + ((z >> 1) ^ (0u - (z & 1)));
    }
    std::string text(size_t limit) {
        const size_t n = u8();
        if (n > limit || !take(n)) {
            ok = false;
            return {};
        }
        return std::string(bytes.substr(at - n, n));
    }
    bool done() const { return ok && at == bytes.size(); }
};

uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }
float FromBits(uint32_t b) { return std::bit_cast<float>(b); }

// ---- the body's columns ----

float* Fields(ReplayInput& in, int i) {
    float* const fields[4] = {&in.moveX, &in.moveY, &in.aimX, &in.aimY};
    return fields[i];
}
float Field(const ReplayInput& in, int i) {
    const float fields[4] = {in.moveX, in.moveY, in.aimX, in.aimY};
    return fields[i];
}

// What a changed axis is coded against. The aim is a unit vector, so its y follows from its x
// up to a few units in the last place (the sign kept from the last frame). Every other axis
// goes on as it went in the last two frames: a stick held steady or turning smoothly, a cursor
// gliding, give small differences.
uint32_t Predicted(const ReplayInput& before, const ReplayInput& last, const ReplayInput& now, int i) {
    // aimY is predicted from the current aimX, so axis 2 must already hold this frame's value: the
    // decoder fills axes in order 0 to 3, and the encoder passes the whole current input.
    if (i == 3) {
        const float y = std::sqrt(std::max(0.0f, 1.0f - now.aimX * now.aimX));
        return Bits(std::copysign(y, last.aimY));
    }
    // Linear extrapolation on the bit patterns, with wrap-around: last 10 and before 8 predict 12;
    // encoder and decoder run the same arithmetic, so predictions match exactly.
    return 2 * Bits(Field(last, i)) - Bits(Field(before, i));
}

std::string EncodeBody(const Replay& replay) {
    Writer body;
    const ReplayResult& r = replay.result;
    // The result first, each value zigzag-coded against zero; then every mark against the one
    // before, starting from level 0, frame 0.
    for (int32_t v : {r.scores[0], r.scores[1], r.level}) body.delta(0, static_cast<uint32_t>(v));
    body.u64(r.hash);
    ReplayMark previous{0, 0, 0};
    for (const ReplayMark& mark : replay.marks) {
        body.delta(static_cast<uint32_t>(previous.level), static_cast<uint32_t>(mark.level));
        body.delta(previous.frame, mark.frame);
        body.u64(mark.hash);
        previous = mark;
    }
    // Columns: frame times, then the two input masks of each frame, then changed axis values.
    // Like values sit together, which is what deflate finds.
    Writer times, masks, values;
    uint32_t lastDt = 0;
    ReplayInput last[2], before[2];
    for (const ReplayFrame& frame : replay.frames) {
        // Each frame time is coded against the previous one's bits, so a steady frame rate costs
        // one byte.
        times.delta(lastDt, Bits(frame.dt));
        lastDt = Bits(frame.dt);
        for (int p = 0; p < 2; ++p) {
            ReplayInput in = frame.inputs[p];
            uint8_t mask = (in.fire ? kButtonFire : 0) | (in.bomb ? kButtonBomb : 0) | (in.mouseAim ? kButtonMouseAim : 0);
            for (int i = 0; i < 4; ++i) {
                const uint32_t now = Bits(Field(in, i));
                // Only axes that differ from the same player's last frame are written; the mask
                // bit tells the decoder to read one.
                if (Bits(Field(last[p], i)) != now) {
                    mask |= static_cast<uint8_t>(1 << i);
                    values.delta(Predicted(before[p], last[p], in, i), now);
                }
            }
            masks.u8(mask);
            // The history shifts after each player's frame so Predicted sees that player's two
            // frames before the next.
            before[p] = last[p];
            last[p] = in;
        }
    }
    // The frame-time column's length lets the decoder split the columns: masks are exactly two
    // bytes per frame and values take the rest.
    body.u32(static_cast<uint32_t>(times.bytes.size()));
    return body.bytes + times.bytes + masks.bytes + values.bytes;
}

bool DecodeBody(std::string_view raw, uint32_t frameCount, uint32_t markCount, Replay& replay) {
    Reader body{raw};
    ReplayResult& r = replay.result;
    // The counts come from the header; a failed read yields zeros and leaves body.ok false, which
    // is tested once below.
    r.scores[0] = static_cast<int32_t>(body.delta(0));
    r.scores[1] = static_cast<int32_t>(body.delta(0));
    r.level = static_cast<int32_t>(body.delta(0));
    r.hash = body.u64();
    replay.marks.resize(markCount);
    ReplayMark previous{0, 0, 0};
    for (ReplayMark& mark : replay.marks) {
        mark.level = static_cast<int32_t>(body.delta(static_cast<uint32_t>(previous.level)));
        mark.frame = body.delta(previous.frame);
        mark.hash = body.u64();
        previous = mark;
    }
    const uint32_t timeBytes = body.u32();
    // Every frame takes at least one byte of frame time and two of masks: a body too short for
    // its frames is refused before memory is taken for them.
    if (!body.ok || timeBytes < frameCount || timeBytes > raw.size() - body.at ||
        2ull * frameCount > raw.size() - body.at - timeBytes)
        return false;
    // The tests above, evaluated left to right with body.ok first, keep these three slices inside
    // raw.
    Reader times{raw.substr(body.at, timeBytes)};
    Reader masks{raw.substr(body.at + timeBytes, 2ull * frameCount)};
    Reader values{raw.substr(body.at + timeBytes + 2ull * frameCount)};
    // The resize comes only after the size test, so frameCount is bounded by the bytes actually
    // present.
    replay.frames.resize(frameCount);
    uint32_t lastDt = 0;
    ReplayInput last[2], before[2];
    for (ReplayFrame& frame : replay.frames) {
        lastDt = times.delta(lastDt);
        frame.dt = FromBits(lastDt);
        for (int p = 0; p < 2; ++p) {
            const uint8_t mask = masks.u8();
            // The encoder never sets bit 7, so a set one marks a corrupt body.
            if (mask & 0x80) return false;
            // Unchanged axes carry over from the last frame; buttons come fresh from the mask.
            ReplayInput in = last[p];
            in.fire = mask & kButtonFire;
            in.bomb = mask & kButtonBomb;
            in.mouseAim = mask & kButtonMouseAim;
            for (int i = 0; i < 4; ++i) {
                if (mask & (1 << i)) *Fields(in, i) = FromBits(values.delta(Predicted(before[p], last[p], in, i)));
            }
            frame.inputs[p] = in;
            before[p] = last[p];
            last[p] = in;
        }
    }
    // Each column must be consumed to its last byte with no failed read; leftover or missing bytes
    // mean counts and columns disagree.
    return times.done() && masks.done() && values.done();
}

// ---- validation ----

bool Visible(const std::string& s) {
    // Refuses control bytes and DEL; bytes of 0x80 and above pass.
    for (unsigned char c : s) {
        if (c < 0x20 || c == 0x7F) return false;
    }
    return true;
}

bool ShortVector(float x, float y) {
    // Squared length up to kLengthSlack, so a rounded unit vector just over 1 is accepted; NaN or
    // infinity fails.
    return std::isfinite(x) && std::isfinite(y) && x * x + y * y <= kLengthSlack;
}

const char* CheckValues(const Replay& replay) {
    for (const ReplayFrame& frame : replay.frames) {
        // NaN fails both comparisons.
        if (!(frame.dt >= 0 && frame.dt <= kReplayMaxFrameTime)) return "frame time";
        for (const ReplayInput& in : frame.inputs) {
            if (!ShortVector(in.moveX, in.moveY)) return "movement input";
            if (!ShortVector(in.aimX, in.aimY)) return "aim input";
        }
    }
    // Starting at level 0 and frame 0 forces the first mark to level 1 or above; later marks must
    // raise the level, may share a frame, and may reach but not pass the frame count.
    int32_t level = 0;
    uint32_t frame = 0;
    for (const ReplayMark& mark : replay.marks) {
        if (mark.level <= level || mark.frame < frame || mark.frame > replay.frames.size()) return "level mark";
        level = mark.level;
        frame = mark.frame;
    }
    const ReplayResult& r = replay.result;
    if (r.scores[0] < 0 || r.scores[1] < 0 || r.level < 1) return "result";
    return nullptr;
}

ReplayError Fail(ReplayError error, std::string* detail, const char* what) {
    if (detail) *detail = what;
    return error;
}

}  // namespace

std::string EncodeReplay(const Replay& replay) {
    const std::string raw = EncodeBody(replay);
    // compressBound gives room for the worst case; the buffer is trimmed to the size compress2
    // reports.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
              static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION);
    packed.resize(packedSize);

    Writer out;
    // Header: magic, format byte, version and build texts, mode, flags, start stage, seed, two
    // names, frame and mark counts, unpacked and packed body sizes; the packed body follows.
    out.bytes.append(kMagic, sizeof kMagic);
    out.u8(kReplayFormat);
    out.text(replay.version.substr(0, kReplayMaxTextBytes));
    out.text(replay.buildId.substr(0, kReplayMaxTextBytes));
    out.u8(static_cast<uint8_t>(replay.mode));
    out.u8((replay.god ? kFlagGod : 0) | (replay.onlineHost ? kFlagOnlineHost : 0));
    out.u32(static_cast<uint32_t>(replay.startStage));
    out.u64(replay.seed);
    for (const std::string& name : replay.names) out.text(name.substr(0, kReplayMaxNameBytes));
    out.u32(static_cast<uint32_t>(replay.frames.size()));
    out.u32(static_cast<uint32_t>(replay.marks.size()));
    out.u32(static_cast<uint32_t>(raw.size()));
    out.u32(static_cast<uint32_t>(packed.size()));
    return out.bytes + packed;
}

ReplayError DecodeReplay(std::string_view bytes, Replay& replay, std::string* detail) {
    // Four bytes or fewer: a prefix of the magic reads as a cut-short replay, anything else as
    // another kind of file; "LV" is Truncated, "XY" NotReplay.
    if (bytes.size() <= sizeof kMagic) {
        const bool start = std::string_view(kMagic, sizeof kMagic).starts_with(bytes);
        return Fail(start ? ReplayError::Truncated : ReplayError::NotReplay, detail, "magic");
    }
    if (std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) return Fail(ReplayError::NotReplay, detail, "magic");
    Reader in{bytes, sizeof kMagic};
    if (in.u8() != kReplayFormat) return Fail(ReplayError::UnknownFormat, detail, "format");
    // replay is filled as fields are read, so on any failure it may be left partly written.
    replay.version = in.text(kReplayMaxTextBytes);
    replay.buildId = in.text(kReplayMaxTextBytes);
    const uint8_t mode = in.u8();
    const uint8_t flags = in.u8();
    replay.startStage = static_cast<int32_t>(in.u32());
    replay.seed = in.u64();
    for (std::string& name : replay.names) name = in.text(kReplayMaxNameBytes);
    const uint32_t frameCount = in.u32();
    const uint32_t markCount = in.u32();
    const uint32_t rawSize = in.u32();
    const uint32_t packedSize = in.u32();
    if (!in.ok) return Fail(ReplayError::Truncated, detail, "header");
    if (mode > static_cast<uint8_t>(GameMode::Versus)) return Fail(ReplayError::BadValue, detail, "mode");
    if (flags & ~(kFlagGod | kFlagOnlineHost)) return Fail(ReplayError::BadValue, detail, "flags");
    if (replay.startStage < 1 || replay.startStage > kReplayMaxStage) return Fail(ReplayError::BadValue, detail, "start stage");
    if (!Visible(replay.version) || !Visible(replay.buildId) || !Visible(replay.names[0]) || !Visible(replay.names[1]))
        return Fail(ReplayError::BadValue, detail, "text");
    replay.mode = static_cast<GameMode>(mode);
    replay.god = flags & kFlagGod;
    replay.onlineHost = flags & kFlagOnlineHost;
    if (frameCount > kReplayMaxFrames) return Fail(ReplayError::TooLarge, detail, "frame count");
    if (markCount > kReplayMaxMarks) return Fail(ReplayError::TooLarge, detail, "level marks");
    // Before any allocation, the unpacked size must fit the worst-case body for the claimed counts
    // and a deflate expansion of the packed size; 1000 frames and no marks allow 64 + 47000 =
    // 47064 bytes.
    const size_t bound = kBodyFixedBytes + markCount * kMarkMaxBytes + size_t{frameCount} * kFrameMaxBytes;
    if (rawSize > bound || rawSize > size_t{packedSize} * kMaxPackRatio)
        return Fail(ReplayError::TooLarge, detail, "body size");
    // The packed body must end the file exactly: fewer bytes are a truncation, more are trailing
    // bytes.
    if (bytes.size() - in.at < packedSize) return Fail(ReplayError::Truncated, detail, "body");
    if (bytes.size() - in.at > packedSize) return Fail(ReplayError::TrailingBytes, detail, "end");

    std::string raw(rawSize, '\0');
    uLongf unpacked = rawSize;
    if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &unpacked, reinterpret_cast<const Bytef*>(bytes.data() + in.at),
                   packedSize) != Z_OK ||
        unpacked != rawSize)
        return Fail(ReplayError::Corrupt, detail, "packed body");
    if (!DecodeBody(raw, frameCount, markCount, replay)) return Fail(ReplayError::Corrupt, detail, "body columns");
    // With the structure decoded, values are held to their ranges; the returned text names the
    // first failing group.
    if (const char* bad = CheckValues(replay)) return Fail(ReplayError::BadValue, detail, bad);
    return ReplayError::None;
}

const char* DescribeReplayError(ReplayError error) {
    switch (error) {
        case ReplayError::None: return "no error";
        case ReplayError::NotReplay: return "not a replay file";
        case ReplayError::UnknownFormat: return "replay of an unknown file format";
        case ReplayError::Truncated: return "truncated file";
        case ReplayError::TooLarge: return "replay too large";
        case ReplayError::Corrupt: return "corrupted file";
        case ReplayError::BadValue: return "value out of range";
        case ReplayError::TrailingBytes: return "bytes after the end of the replay";
    }
    // Reached only for a value outside the listed enumerators.
    return "unknown error";
}
