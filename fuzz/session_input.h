// The input format of the stateful session fuzzers: a sequence of records, each an op byte and
// its operands, read front to back. Raw records carry whole datagrams, so captured traffic
// becomes a seed by writing each received datagram as a raw record and each frame as a step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

enum class SessionOp : uint8_t {
    Raw = 0,        // u16 length, then that many bytes: one datagram as it arrived
    Step = 1,       // u8 frames (1..8), u8 frame time in 1/960 s (1..64)
    Fragment = 2,   // a snapshot fragment with a chosen number, index and count, raw payload
    Snapshot = 3,   // a whole snapshot built from the following bytes, all its fragments
    Input = 4,      // a GuestInput built from the following bytes
    Flood = 5,      // u8 n: the last datagram again, 16 n times
    Control = 6,    // Hello, Welcome, Ping, Pong or Bye with chosen contents
    Burst = 7,      // consecutive snapshots of 120 events each, one op, all due at once
};
inline constexpr int kSessionOps = 8;

// Reads the records; everything past the end reads as zero.
class SessionInput {
public:
    SessionInput(const uint8_t* data, size_t size) : cursor(data), end(data + size) {}

    bool done() const { return cursor >= end; }
    uint8_t u8() { return done() ? 0 : *cursor++; }
    uint16_t u16() { return static_cast<uint16_t>(u8() | u8() << 8); }
    uint32_t u32() { return u16() | static_cast<uint32_t>(u16()) << 16; }
    float f32() {
        const uint32_t bits = u32();
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    }
    void bytes(size_t n, std::vector<uint8_t>& out) {
        const size_t take = n < static_cast<size_t>(end - cursor) ? n : static_cast<size_t>(end - cursor);
        out.assign(cursor, cursor + take);
        cursor += take;
    }

private:
    const uint8_t* cursor;
    const uint8_t* end;
};

// Appends the records a capture writes.
inline void AppendRaw(std::vector<uint8_t>& out, const std::vector<uint8_t>& datagram) {
    const size_t n = datagram.size() < 65535 ? datagram.size() : 65535;
    out.push_back(static_cast<uint8_t>(SessionOp::Raw));
    out.push_back(static_cast<uint8_t>(n & 0xFF));
    out.push_back(static_cast<uint8_t>(n >> 8));
    out.insert(out.end(), datagram.begin(), datagram.begin() + static_cast<std::ptrdiff_t>(n));
}

// One frame of 1/60 s.
inline void AppendStep(std::vector<uint8_t>& out) {
    out.push_back(static_cast<uint8_t>(SessionOp::Step));
    out.push_back(0);   // one frame
    out.push_back(15);  // 16/960 s
}
