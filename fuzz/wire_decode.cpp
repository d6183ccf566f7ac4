// Feeds arbitrary datagrams to every decoder of the match wire protocol. The decoders must
// neither crash, read outside the datagram, nor allocate beyond what its bytes can describe.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "net/wire.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

void DecodeAsEveryType(const uint8_t* data, size_t size) {
    std::string name;
    WelcomeMsg welcome;
    GuestInputMsg input;
    SnapshotFragment fragment;
    float clock = 0;
    if (DecodeHello(data, size, name)) Check(name.size() <= 255 && size >= 5);
    if (DecodeWelcome(data, size, welcome)) Check(welcome.name.size() <= 255);
    if (DecodeGuestInput(data, size, input)) Check(input.volleys.size() <= kMaxAcceptedVolleys && size >= 24);
    if (DecodeSnapshotFragment(data, size, fragment)) {
        Check(fragment.payload >= data && fragment.payload + fragment.payloadSize == data + size);
        Check(fragment.payloadSize <= kFragmentBytes);
    }
    DecodeClockProbe(data, size, MsgType::Ping, clock);
    DecodeClockProbe(data, size, MsgType::Pong, clock);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so any read past the datagram lands outside the allocation.
    std::vector<uint8_t> bytes(data, data + size);
    const uint8_t* d = bytes.empty() ? nullptr : bytes.data();
    PeekMsgType(d, size);
    DecodeAsEveryType(d, size);

    // The bytes as a reassembled snapshot payload: every record costs at least one byte, so
    // no array may hold more records than there are bytes.
    SnapshotPayload snap;
    SnapshotReadResult result = ReadSnapshotPayload(d, size, snap);
    Check(!result.ok || result.eventsOk);
    Check(snap.events.size() <= 255 && snap.enemies.size() <= size && snap.shots.size() <= size);
    Check(snap.bullets.size() <= size && snap.boss.parts.size() <= 255);

    // Whatever decoded must encode again without trouble.
    NetWriter w;
    WriteSnapshotPayload(w, snap);
    if (result.ok) Check(ReadSnapshotPayload(w.bytes.data(), w.bytes.size(), snap).ok);
    return 0;
}
