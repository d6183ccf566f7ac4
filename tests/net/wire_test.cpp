// The match wire protocol: primitive encodings, the seven datagram types and the snapshot
// payload, byte for byte where the layout matters.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "net/wire.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Reads a little-endian 16-bit value at byte offset at; the cast to int16_t turns a set top bit
// into a negative, so bytes 0xFF 0xFF give -1.
int16_t I16At(const Bytes& b, size_t at) { return static_cast<int16_t>(b[at] | b[at + 1] << 8); }
uint16_t U16At(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

// ---- primitives ----

struct PosCase {
    // The position handed to writePos; x and y are the int16 values expected on the wire, and out
    // is what readPos gives back.
    Vector2 in;
    int16_t x, y;
    Vector2 out;
};

// Positions travel as int16 eighths of a unit, rounded and clamped to ±32767: 1262.06 x 8 =
// 10096.48 gives 10096 and reads back as 1262.0; 5000 x 8 = 40000 clamps to 32767, which is
// 4095.875; NaN becomes 0 and infinity clamps.
TEST(WirePrimitives, PositionsRoundToEighthsAndClamp) {
    const PosCase cases[] = {
        {{1262.06f, 17.94f}, 10096, 144, {1262.0f, 18.0f}},
        {{5000.0f, -5000.0f}, 32767, -32767, {4095.875f, -4095.875f}},
        {{0.0625f, -0.0625f}, 1, -1, {0.125f, -0.125f}},  // halves round away from zero
        {{NAN, INFINITY}, 0, 32767, {0.0f, 4095.875f}},
    };
    for (const PosCase& c : cases) {
        NetWriter w;
        w.writePos(c.in);
        ASSERT_EQ(w.bytes.size(), 4u);
        EXPECT_EQ(I16At(w.bytes, 0), c.x);
        EXPECT_EQ(I16At(w.bytes, 2), c.y);
        NetReader r(w.bytes.data(), w.bytes.size());
        Vector2 back = r.readPos();
        EXPECT_FLOAT_EQ(back.x, c.out.x);
        EXPECT_FLOAT_EQ(back.y, c.out.y);
        // Each case reads exactly the four bytes written, so there is no underflow.
        EXPECT_FALSE(r.underflow());
    }
}

// Velocities use whole units, with halves rounded away from zero (2.5 gives 3), and the same
// ±32767 clamp.
TEST(WirePrimitives, VelocitiesRoundToWholeUnitsAndClamp) {
    NetWriter w;
    w.writeVec({2.5f, -40000.0f});
    EXPECT_EQ(I16At(w.bytes, 0), 3);
    EXPECT_EQ(I16At(w.bytes, 2), -32767);
}

// The expected 16-bit and 8-bit encodings of one angle given in radians.
struct AngleCase {
    float radians;
    uint16_t angle;
    uint8_t angle8;
};

// Angles are wrapped into one turn and then scaled, by 65535 for the 16-bit form and by 256 with
// wrap for the byte: pi is half a turn, so 0.5 x 65535 = 32767.5 rounds to 32768 and 0.5 x 256 =
// 128; -pi/2 is 0.75 of a turn, giving 49151 and 192.
TEST(WirePrimitives, AnglesAreFractionsOfATurn) {
    const float pi = std::numbers::pi_v<float>;
    const AngleCase cases[] = {
        {0, 0, 0},
        {-pi / 2, 49151, 192},       // straight up
        {pi, 32768, 128},
        {wm::kTau, 0, 0},          // a full turn is no turn
        {-0.001f, 65525, 0},         // 255.96 of 256 rounds to 256 and wraps to 0
        {3 * wm::kTau + pi / 2, 16384, 64},
        {NAN, 0, 0},
    };
    for (const AngleCase& c : cases) {
        NetWriter w;
        w.writeAngle(c.radians);
        w.writeAngle8(c.radians);
        // writeAngle takes two bytes and writeAngle8 takes one.
        ASSERT_EQ(w.bytes.size(), 3u);
        EXPECT_EQ(U16At(w.bytes, 0), c.angle) << c.radians;
        EXPECT_EQ(w.bytes[2], c.angle8) << c.radians;
        NetReader r(w.bytes.data(), w.bytes.size());
        // Reading divides by the same scales, so the decoded angle is the stored fraction of a
        // turn times tau.
        EXPECT_NEAR(r.readAngle(), c.angle / 65535.0f * wm::kTau, 1e-6);
        EXPECT_NEAR(r.readAngle8(), c.angle8 / 256.0f * wm::kTau, 1e-6);
    }
}

// A string is a length byte and at most 250 bytes; the 'y' at index 249 checks that the last byte
// kept is the 250th, and an empty string is the lone zero length byte.
TEST(WirePrimitives, StringsAreCappedAt250Bytes) {
    std::string name(300, 'x');
    name[249] = 'y';
    NetWriter w;
    w.writeString(name);
    w.writeString("");
    ASSERT_EQ(w.bytes.size(), 1u + 250u + 1u);
    EXPECT_EQ(w.bytes[0], 250);
    NetReader r(w.bytes.data(), w.bytes.size());
    EXPECT_EQ(r.readString(), name.substr(0, 250));
    EXPECT_EQ(r.readString(), "");
    EXPECT_FALSE(r.underflow());
}

// Clamps to 0..255 and then drops the fraction, so 12.9 gives 12 and 255.5 gives 255; NaN gives 0.
TEST(WirePrimitives, ClampedBytesTruncate) {
    const std::pair<float, uint8_t> cases[] = {{-5, 0}, {12.9f, 12}, {255.5f, 255}, {1e9f, 255}, {NAN, 0}};
    for (auto [in, want] : cases) {
        NetWriter w;
        w.writeClampedByte(in);
        EXPECT_EQ(w.bytes.at(0), want) << in;
    }
}

// A read that needs more bytes than remain returns zero, sets underflow for good and leaves
// nothing remaining, so every later read also yields zero.
TEST(WireReader, UnderflowYieldsZeroAndSticks) {
    const Bytes bytes = {0x11, 0x22, 0x33};
    NetReader r(bytes.data(), bytes.size());
    EXPECT_EQ(r.readU16(), 0x2211);
    EXPECT_EQ(r.readU32(), 0u);  // one byte left: nothing read
    EXPECT_TRUE(r.underflow());
    EXPECT_EQ(r.remaining(), 0u);
    EXPECT_EQ(r.readU8(), 0);
    Vector2 v = r.readPos();
    EXPECT_EQ(v.x, 0);
    EXPECT_EQ(v.y, 0);

    // A length byte of 5 with only two bytes behind it yields an empty string, not a partial one.
    const Bytes shortString = {5, 'a', 'b'};
    NetReader s(shortString.data(), shortString.size());
    EXPECT_EQ(s.readString(), "");
    EXPECT_TRUE(s.underflow());
}

// Multi-byte values go lowest byte first, and signed reads sign-extend, so a written -1 byte reads
// back as -1 rather than 255.
TEST(WireReader, LittleEndianAndSignExtension) {
    NetWriter w;
    w.writeU32(0x01020304);
    w.writeI8(-1);
    w.writeI16(-2);
    w.writeF32(-1.5f);
    EXPECT_EQ(w.bytes[0], 0x04);
    EXPECT_EQ(w.bytes[3], 0x01);
    NetReader r(w.bytes.data(), w.bytes.size());
    EXPECT_EQ(r.readU32(), 0x01020304u);
    EXPECT_EQ(r.readI8(), -1);
    EXPECT_EQ(r.readI16(), -2);
    EXPECT_EQ(r.readF32(), -1.5f);
}

// ---- messages ----

TEST(WireMessages, TypeOfADatagram) {
    // Only first bytes 1 to 7 name a message type; an empty datagram and the values 0, 8 and 255
    // give no type.
    const Bytes empty;
    EXPECT_FALSE(PeekMsgType(empty.data(), 0));
    for (uint8_t first : {0, 8, 255}) EXPECT_FALSE(PeekMsgType(&first, 1)) << int(first);
    for (uint8_t first = 1; first <= 7; ++first) EXPECT_EQ(int(*PeekMsgType(&first, 1)), first);
}

// Hello is type 1, the two magic bytes 'L' 'X', protocol version 1 and a length-prefixed name.
TEST(WireMessages, HelloBytesAndRejections) {
    NetWriter w;
    EncodeHello(w, "AB");
    EXPECT_EQ(w.bytes, (Bytes{1, 0x4C, 0x58, 1, 2, 'A', 'B'}));
    std::string name;
    ASSERT_TRUE(DecodeHello(w.bytes.data(), w.bytes.size(), name));
    EXPECT_EQ(name, "AB");

    // Each datagram is rejected for the reason beside it; only the empty-name case decodes.
    const std::pair<Bytes, bool> cases[] = {
        {{1, 'L', 'X', 1, 0}, true},           // empty name is fine
        {{1, 'L', 'X', 1}, false},             // missing name byte
        {{1, 'L', 'X'}, false},                // three bytes
        {{1, 'L', 'Y', 1, 0}, false},          // wrong magic
        {{1, 'M', 'X', 1, 0}, false},
        {{1, 'L', 'X', 2, 0}, false},          // wrong version
        {{1, 'L', 'X', 1, 3, 'a'}, false},     // name cut short
        {{2, 'L', 'X', 1, 0}, false},          // another type
    };
    for (const auto& [bytes, ok] : cases) {
        // The preset value shows whether a successful decode really overwrote the name.
        std::string got = "unchanged";
        EXPECT_EQ(DecodeHello(bytes.data(), bytes.size(), got), ok) << bytes.size();
        if (ok) {
            EXPECT_EQ(got, "");
        }
    }
}

// Welcome is type 2, version 1, the mode byte and a length-prefixed name; a different version or a
// missing name length is rejected.
TEST(WireMessages, WelcomeRoundTripAndVersion) {
    NetWriter w;
    EncodeWelcome(w, 2, "HOST");
    EXPECT_EQ(w.bytes, (Bytes{2, 1, 2, 4, 'H', 'O', 'S', 'T'}));
    WelcomeMsg msg;
    ASSERT_TRUE(DecodeWelcome(w.bytes.data(), w.bytes.size(), msg));
    EXPECT_EQ(msg.mode, 2);
    EXPECT_EQ(msg.name, "HOST");
    const Bytes wrongVersion = {2, 2, 1, 0};
    const Bytes noName = {2, 1, 1};
    EXPECT_FALSE(DecodeWelcome(wrongVersion.data(), wrongVersion.size(), msg));
    EXPECT_FALSE(DecodeWelcome(noName.data(), noName.size(), msg));
}

// Builds a guest input whose volley numbers run across the 16-bit wrap and skip 0: for i = 3,
// 65536 - 65535 gives 1. Volley i starts at x = 10i with direction 0.5i radians.
GuestInputMsg SampleInput(int volleys) {
    GuestInputMsg msg;
    msg.inputSeq = 0x0A0B0C0D;
    msg.eventAck = 77;
    msg.pos = {100.5f, 200.25f};
    msg.vel = {-300, 12};
    msg.aim = -std::numbers::pi_v<float> / 2;
    msg.alive = true;
    msg.bombCounter = 250;
    msg.lastShot = 65535;
    for (int i = 0; i < volleys; ++i) {
        int number = 65533 + i;  // 65533, 65534, 65535, 1, 2, ...
        if (number > 65535) number -= 65535;
        msg.volleys.push_back({static_cast<uint16_t>(number), {float(10 * i), 5}, 0.5f * i});
    }
    return msg;
}

// Layout: type byte, 4-byte inputSeq, 4-byte eventAck, position, velocity, 16-bit aim, alive, bomb
// counter, 16-bit lastShot and a volley count, 24 bytes in all, then 8 bytes per volley.
TEST(WireMessages, GuestInputLayout) {
    NetWriter w;
    EncodeGuestInput(w, SampleInput(2));
    const Bytes& b = w.bytes;
    ASSERT_EQ(b.size(), 24u + 2 * 8);
    EXPECT_EQ(b[0], 3);
    EXPECT_EQ(b[1], 0x0D);
    EXPECT_EQ(b[4], 0x0A);
    EXPECT_EQ(b[5], 77);
    EXPECT_EQ(I16At(b, 9), 804);     // 100.5 x 8
    EXPECT_EQ(I16At(b, 13), -300);
    // -pi/2 is three quarters of a turn, 49151 as in the angle test.
    EXPECT_EQ(U16At(b, 17), 49151);
    EXPECT_EQ(b[19], 1);
    EXPECT_EQ(b[20], 250);
    EXPECT_EQ(U16At(b, 21), 65535);
    EXPECT_EQ(b[23], 2);
    // The first volley starts at byte 24 with its number, and the next starts 8 bytes later.
    EXPECT_EQ(U16At(b, 24), 65533);
    EXPECT_EQ(U16At(b, 32), 65534);
}

// Seven volleys go in and six come back with the oldest (65533) gone, so the list runs 65534,
// 65535, 1, 2, 3, 4; entry 1 is volley i = 2, with origin 20 and direction 1.0.
TEST(WireMessages, GuestInputRoundTripKeepsTheNewestSixVolleys) {
    NetWriter w;
    EncodeGuestInput(w, SampleInput(7));
    GuestInputMsg got;
    ASSERT_TRUE(DecodeGuestInput(w.bytes.data(), w.bytes.size(), got));
    EXPECT_EQ(got.inputSeq, 0x0A0B0C0Du);
    EXPECT_EQ(got.eventAck, 77u);
    EXPECT_FLOAT_EQ(got.pos.x, 100.5f);
    EXPECT_FLOAT_EQ(got.pos.y, 200.25f);
    EXPECT_FLOAT_EQ(got.vel.x, -300);
    EXPECT_TRUE(got.alive);
    EXPECT_EQ(got.bombCounter, 250);
    EXPECT_EQ(got.lastShot, 65535);
    ASSERT_EQ(got.volleys.size(), 6u);
    EXPECT_EQ(got.volleys.front().number, 65534);
    EXPECT_EQ(got.volleys.back().number, 4);
    EXPECT_FLOAT_EQ(got.volleys[1].origin.x, 20);
    EXPECT_NEAR(got.volleys[1].direction, 1.0f, 1e-4);
}

TEST(WireMessages, GuestInputCutInsideItsVolleysIsRejected) {
    NetWriter w;
    EncodeGuestInput(w, SampleInput(3));
    GuestInputMsg got;
    // Every cut of 1 to 24 bytes lands inside the three 8-byte volleys and must fail the whole
    // decode.
    for (size_t cut = 1; cut <= 8 * 3; ++cut) {
        EXPECT_FALSE(DecodeGuestInput(w.bytes.data(), w.bytes.size() - cut, got)) << cut;
    }
    // The host takes at most eight entries even when more are announced.
    Bytes many = w.bytes;
    // Byte 23 is the volley count; 200 are announced while 3 + 5 = 8 entries follow.
    many[23] = 200;
    for (int i = 0; i < 5; ++i) many.insert(many.end(), w.bytes.end() - 8, w.bytes.end());
    ASSERT_TRUE(DecodeGuestInput(many.data(), many.size(), got));
    // Reading stops after eight entries, so the 192 announced but absent ones are never needed.
    EXPECT_EQ(got.volleys.size(), 8u);
}

// Comparison follows the wrap: 1 comes after 65535, 65534 is not newer than 1, and a number is not
// newer than itself.
TEST(WireMessages, VolleyNumbersCompareAcrossTheWrap) {
    EXPECT_TRUE(VolleyNewer(1, 65535));
    EXPECT_TRUE(VolleyNewer(65535, 65534));
    EXPECT_FALSE(VolleyNewer(65534, 1));
    EXPECT_FALSE(VolleyNewer(7, 7));
}

// Ping and Pong are a type byte and a 4-byte float clock; decoding needs all five bytes and the
// requested type, and Pong (type 6) echoes the ping's clock bytes exactly. Bye is the single byte
// 7.
TEST(WireMessages, ClockProbesAndBye) {
    NetWriter ping;
    EncodePing(ping, 12.625f);
    EXPECT_EQ(ping.bytes.size(), 5u);
    float clock = 0;
    ASSERT_TRUE(DecodeClockProbe(ping.bytes.data(), ping.bytes.size(), MsgType::Ping, clock));
    EXPECT_EQ(clock, 12.625f);
    EXPECT_FALSE(DecodeClockProbe(ping.bytes.data(), 4, MsgType::Ping, clock));
    EXPECT_FALSE(DecodeClockProbe(ping.bytes.data(), ping.bytes.size(), MsgType::Pong, clock));

    NetWriter pong;
    EncodePong(pong, clock);
    EXPECT_EQ(pong.bytes[0], 6);
    EXPECT_TRUE(std::equal(ping.bytes.begin() + 1, ping.bytes.end(), pong.bytes.begin() + 1));

    NetWriter bye;
    EncodeBye(bye);
    EXPECT_EQ(bye.bytes, Bytes{7});
}

// ---- fragments ----

TEST(WireFragments, CountsAndPieces) {
    // Each fragment carries up to 1100 payload bytes and a snapshot may use at most 255 fragments:
    // 0 bytes still needs one, 255 x 1100 = 280500 fits, and one byte more gives 0, meaning
    // unsendable.
    const std::pair<size_t, size_t> counts[] = {{0, 1}, {1, 1}, {1100, 1}, {1101, 2}, {280500, 255}, {280501, 0}};
    for (auto [size, want] : counts) EXPECT_EQ(FragmentCount(size), want) << size;

    // 2301 bytes split as 1100 + 1100 + 101 into three fragments; the i * 31 pattern lets the
    // rejoin check catch misordered pieces.
    Bytes payload(2301);
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i * 31);
    NetWriter scratch;
    std::vector<Bytes> sent;
    ASSERT_TRUE(SendSnapshotFragments(42, payload, scratch, [&](const Bytes& d) { sent.push_back(d); }));
    ASSERT_EQ(sent.size(), 3u);
    Bytes joined;
    for (size_t i = 0; i < sent.size(); ++i) {
        SnapshotFragment f;
        ASSERT_TRUE(DecodeSnapshotFragment(sent[i].data(), sent[i].size(), f));
        EXPECT_EQ(f.seq, 42u);
        EXPECT_EQ(f.index, i);
        EXPECT_EQ(f.count, 3);
        joined.insert(joined.end(), f.payload, f.payload + f.payloadSize);
    }
    // Each fragment adds a 7-byte head to its piece.
    EXPECT_EQ(sent[0].size(), 7u + 1100);
    EXPECT_EQ(sent[2].size(), 7u + 101);
    EXPECT_EQ(joined, payload);

    sent.clear();
    // A payload too large to fragment reports failure and sends nothing at all.
    EXPECT_FALSE(SendSnapshotFragments(43, Bytes(280501), scratch, [&](const Bytes& d) { sent.push_back(d); }));
    EXPECT_TRUE(sent.empty());
}

TEST(WireFragments, MalformedFragmentsAreRejected) {
    SnapshotFragment f;
    // A head alone: type 4, a 4-byte little-endian seq of 1, index 0 and count 1; it decodes with
    // an empty payload.
    const Bytes head = {4, 1, 0, 0, 0, 0, 1};
    EXPECT_TRUE(DecodeSnapshotFragment(head.data(), head.size(), f));
    EXPECT_EQ(f.payloadSize, 0u);
    EXPECT_FALSE(DecodeSnapshotFragment(head.data(), 6, f));
    Bytes oversized = head;
    oversized.resize(7 + 1101);
    // A piece of 1101 bytes, one over the fragment limit, is rejected.
    EXPECT_FALSE(DecodeSnapshotFragment(oversized.data(), oversized.size(), f));
    Bytes otherType = head;
    otherType[0] = 5;
    EXPECT_FALSE(DecodeSnapshotFragment(otherType.data(), otherType.size(), f));
}

// ---- snapshot payload ----

QueuedEvent Event(uint8_t op, float time) {
    // Fills every event field, so the tests can see which ones each op actually carries.
    QueuedEvent e;
    e.event.op = static_cast<EventOp>(op);
    e.event.type = 1;
    e.event.aux = 2;
    e.time = time;
    e.event.pos = {64, 32};
    e.event.value = 1234;
    e.event.dir = {0, 1};
    e.event.text = "LEVEL 5";
    return e;
}

// Many values lie outside what the wire can hold, to test the clamps: hue 400, waveIndex 300,
// bestScore above 2000000000, lives 300, a spawnCount of 255, boss number 300, part hp 40000 and a
// negative part maxHp.
SnapshotPayload SampleSnapshot() {
    SnapshotPayload s;
    SnapHeader& h = s.header;
    h.hostTime = 123.25f;
    h.screen = 1;
    h.mode = 2;
    h.levelPhase = 1;
    h.paused = true;
    h.level = 70000;  // low 16 bits: 4464
    h.phaseTimer = 1.5f;
    h.phaseElapsed = 9.75f;
    h.stage = 17;
    h.hue = 400;
    h.modifiers = 5;
    h.levelName = "NEON DRIFT";
    h.waveIndex = 300;
    h.waveCount = 9;
    h.roundWinner = -1;
    h.matchWinner = 1;
    h.lastGuestShot = 65000;
    h.bestScore = 2100000000;

    SnapPlayer& p = s.players[1];
    p.active = true;
    p.alive = false;
    p.out = true;
    p.pos = {640, 360};
    p.vel = {10.4f, -20.6f};
    p.aim = {0, -1};
    p.invulnerable = 2.52f;
    p.respawnTimer = 20;
    p.lives = 300;
    p.bombs = 2;
    p.multiplier = 30;
    p.roundWins = 1;
    p.score = 2000000001;
    p.spawnCount = 255;
    p.name = "RIVAL";

    s.firstSeq = 500;
    for (uint8_t op : {2, 5, 9, 11, 12}) s.events.push_back(Event(op, 100 + op));

    SnapEnemy e;
    e.id = 0x1234;
    e.kind = 3;
    e.isChild = true;
    e.pos = {10, 20};
    e.angle = std::numbers::pi_v<float>;
    e.radius = 14;
    e.age = 5;
    e.hitFlash = 0.01f;
    e.state = 6;
    e.aim = {0, 1};
    s.enemies = {e, e};
    s.enemies[1].id = 7;
    s.enemies[1].age = 0.7f;

    // The shot fields are, in order, 9, owner 1, tag 40000, position and velocity, as the byte
    // check in RecordLayouts spells out.
    s.shots = {{9, 1, 40000, {1, 2}, {950, -950}}};

    SnapBullet b;
    b.pos = {8, -4};
    b.vel = {0, -100};
    b.kind = 2;
    b.radius = 5;
    b.age = 0.5f;
    s.bullets = {b, b, b};
    s.bullets[1].radius = -3;
    s.bullets[2].radius = 40;
    s.bullets[2].kind = 3;

    SnapBoss& boss = s.boss;
    boss.active = true;
    boss.kind = 2;
    boss.number = 300;
    boss.planNumber = 3;
    boss.name = "HEXACORE";
    boss.color = {10, 20, 30, 99};
    boss.pos = {600, 300};
    boss.vel = {5, 6};
    boss.angle = std::numbers::pi_v<float> / 2;
    boss.radius = 80.7f;
    boss.hp = 5000;
    boss.maxHp = 6000;
    boss.phase = 258;
    boss.phaseCount = 3;
    boss.hitFlash = 0;
    boss.stagger = true;
    boss.deathTimer = 1.234f;
    boss.clock = 42.5f;
    boss.pattern = 4;
    boss.beamState = 1;
    boss.centre = {640, 360};
    boss.ringAngle = 1;
    boss.dashState = 2;
    boss.dashDir = {-1, 0};
    SnapBossPart part;
    part.pos = {1, 2};
    part.angle = 0.5f;
    part.radius = 20;
    part.hp = 40000;
    part.maxHp = -5;
    part.alive = true;
    part.hitFlash = 1;
    part.flag = 0x1FF;
    part.aim = {1, 0};
    // Identical parts let the round trip check any one of them, such as the last at index 27.
    boss.parts.assign(28, part);
    return s;
}

// Header and player records have fixed sizes, 34 and 23 bytes, whatever their values.
TEST(WireSnapshot, RecordLayouts) {
    NetWriter w;
    WriteSnapHeader(w, SnapHeader{});
    EXPECT_EQ(w.bytes.size(), 34u);
    w.clear();
    WriteSnapPlayer(w, SnapPlayer{});
    EXPECT_EQ(w.bytes.size(), 23u);
    // Event records differ by op: 11 bytes for op 2, 13 with op 5's direction, 15 with a value for
    // ops 9 and 11, and op 12 adds its text as a length byte plus 7 characters.
    const std::pair<uint8_t, size_t> eventSizes[] = {{2, 11}, {5, 13}, {9, 15}, {11, 15}, {12, 15 + 8}};
    for (auto [op, size] : eventSizes) {
        w.clear();
        WriteSnapEvent(w, Event(op, 0));
        EXPECT_EQ(w.bytes.size(), size) << int(op);
    }
    w.clear();
    WriteSnapBoss(w, SnapBoss{});
    // An inactive boss is a single zero byte; an active one takes 47.
    EXPECT_EQ(w.bytes, Bytes{0});
    SnapBoss boss;
    boss.active = true;
    w.clear();
    WriteSnapBoss(w, boss);
    EXPECT_EQ(w.bytes.size(), 47u);

    SnapshotPayload s = SampleSnapshot();
    w.clear();
    WriteSnapEnemy(w, s.enemies[1]);
    // Enemy 7: the id as two bytes; 0x83, which is kind 3 with the child bit 0x80; position 10, 20
    // in eighths (80, 160); 128 for the angle pi; 56 for radius 14 in quarters; and 200 for age
    // 0.7 in steps of 0.0035 s, so 255 caps ages at 0.8925 s.
    EXPECT_EQ(w.bytes, (Bytes{0x07, 0x00, 0x83, 0x50, 0x00, 0xA0, 0x00, 128, 56, 200, 5, 64}));
    w.clear();
    WriteSnapShot(w, s.shots[0]);
    // Shot: two bytes of 9, owner 1, tag 40000 as 0x9C40, position in eighths (8, 16) and velocity
    // in whole units (950 is 0x03B6, -950 is 0xFC4A).
    EXPECT_EQ(w.bytes, (Bytes{9, 0, 1, 0x40, 0x9C, 8, 0, 16, 0, 0xB6, 0x03, 0x4A, 0xFC}));
    w.clear();
    WriteSnapBullet(w, s.bullets[0]);
    // Bullet: position in eighths (64, -32), then one byte holding the kind in its top two bits
    // over the radius in quarters in the low six, so radius 5 gives 2 << 6 | 20.
    EXPECT_EQ(w.bytes, (Bytes{0x40, 0x00, 0xE0, 0xFF, 192, 50, (2 << 6) | 20, 25}));
    w.clear();
    WriteSnapBullet(w, s.bullets[1]);
    // A negative radius clamps to 0 in the low six bits.
    EXPECT_EQ(w.bytes[6], 2 << 6);
    w.clear();
    WriteSnapBullet(w, s.bullets[2]);
    // Radius 40 is 160 quarters and clamps to 63, which reads back as 15.75.
    EXPECT_EQ(w.bytes[6], (3 << 6) | 63);
}

// The round trip shows the scales and clamps: level keeps its low 16 bits (70000 reads as 4464),
// hue caps at 360, waveIndex at 255 and both scores at 2000000000.
TEST(WireSnapshot, RoundTripDecodesWithTheScales) {
    SnapshotPayload sent = SampleSnapshot();
    NetWriter w;
    WriteSnapshotPayload(w, sent);
    SnapshotPayload got;
    SnapshotReadResult result = ReadSnapshotPayload(w.bytes.data(), w.bytes.size(), got);
    ASSERT_TRUE(result.ok);
    ASSERT_TRUE(result.eventsOk);

    const SnapHeader& h = got.header;
    EXPECT_EQ(h.hostTime, 123.25f);
    EXPECT_EQ(h.screen, 1);
    EXPECT_EQ(h.mode, 2);
    EXPECT_EQ(h.levelPhase, 1);
    EXPECT_TRUE(h.paused);
    EXPECT_EQ(h.level, 70000 & 0xFFFF);
    EXPECT_EQ(h.phaseTimer, 1.5f);
    EXPECT_EQ(h.phaseElapsed, 9.75f);
    EXPECT_EQ(h.stage, 17);
    EXPECT_EQ(h.hue, 360);
    EXPECT_EQ(h.modifiers, 5);
    EXPECT_EQ(h.levelName, "NEON DRIFT");
    EXPECT_EQ(h.waveIndex, 255);
    EXPECT_EQ(h.waveCount, 9);
    EXPECT_EQ(h.roundWinner, -1);
    EXPECT_EQ(h.matchWinner, 1);
    EXPECT_EQ(h.lastGuestShot, 65000);
    EXPECT_EQ(h.bestScore, 2000000000);

    const SnapPlayer& p = got.players[1];
    EXPECT_TRUE(p.active);
    EXPECT_FALSE(p.alive);
    EXPECT_TRUE(p.out);
    EXPECT_FLOAT_EQ(p.pos.x, 640);
    // Velocities 10.4 and -20.6 round to 10 and -21.
    EXPECT_FLOAT_EQ(p.vel.x, 10);
    EXPECT_FLOAT_EQ(p.vel.y, -21);
    EXPECT_NEAR(p.aim.x, 0, 1e-4);
    EXPECT_NEAR(p.aim.y, -1, 1e-4);
    EXPECT_FLOAT_EQ(p.invulnerable, 2.5f);  // round(50.4) / 20
    // Timers are bytes of twentieths, so a respawnTimer of 20 caps at 255 / 20 = 12.75.
    EXPECT_FLOAT_EQ(p.respawnTimer, 12.75f);
    EXPECT_EQ(p.lives, 255);
    EXPECT_EQ(p.multiplier, 30);
    EXPECT_EQ(p.score, 2000000000);
    // A spawnCount of 255 comes back as -1, a signed byte.
    EXPECT_EQ(p.spawnCount, -1);
    EXPECT_EQ(p.name, "RIVAL");
    EXPECT_FALSE(got.players[0].active);

    EXPECT_EQ(got.firstSeq, 500u);
    ASSERT_EQ(got.events.size(), 5u);
    for (size_t i = 0; i < got.events.size(); ++i) {
        const QueuedEvent& e = got.events[i];
        uint8_t op = static_cast<uint8_t>(e.event.op);
        // Events get consecutive seqs counted from firstSeq, and their times come back exact.
        EXPECT_EQ(e.seq, 500 + i);
        EXPECT_EQ(e.time, 100.0f + op);
        EXPECT_EQ(e.event.type, 1);
        EXPECT_EQ(e.event.aux, 2);
        EXPECT_FLOAT_EQ(e.event.pos.x, 64);
        // Only ops 9, 11 and 12 carry a value, only op 5 a direction and only op 12 text; the rest
        // read back as zero or empty.
        EXPECT_EQ(e.event.value, (op == 9 || op == 11 || op == 12) ? 1234 : 0) << int(op);
        EXPECT_NEAR(e.event.dir.y, op == 5 ? 1 : 0, 1e-4) << int(op);
        EXPECT_EQ(e.event.text, op == 12 ? "LEVEL 5" : "") << int(op);
    }

    ASSERT_EQ(got.enemies.size(), 2u);
    const SnapEnemy& e = got.enemies[0];
    EXPECT_EQ(e.id, 0x1234);
    EXPECT_EQ(e.kind, 3);
    EXPECT_TRUE(e.isChild);
    EXPECT_NEAR(e.angle, std::numbers::pi_v<float>, 1e-5);
    EXPECT_FLOAT_EQ(e.radius, 14);
    EXPECT_FLOAT_EQ(e.age, 0.8925f);  // ages past 0.8925 s read as 0.8925 s
    // Any nonzero hit flash reads back as 0.05, as both 0.01 here and the part's 1 do; the boss's
    // zero stays zero.
    EXPECT_FLOAT_EQ(e.hitFlash, 0.05f);
    // State 6 comes back as 2.
    EXPECT_EQ(e.state, 2);
    EXPECT_FLOAT_EQ(got.enemies[1].age, 0.7f);

    ASSERT_EQ(got.shots.size(), 1u);
    EXPECT_EQ(got.shots[0].tag, 40000);
    EXPECT_EQ(got.shots[0].owner, 1);
    EXPECT_FLOAT_EQ(got.shots[0].vel.x, 950);

    ASSERT_EQ(got.bullets.size(), 3u);
    EXPECT_NEAR(got.bullets[0].vel.x, 0, 1e-3);
    EXPECT_NEAR(got.bullets[0].vel.y, -100, 1e-3);
    EXPECT_EQ(got.bullets[0].kind, 2);
    EXPECT_FLOAT_EQ(got.bullets[0].radius, 5);
    EXPECT_FLOAT_EQ(got.bullets[0].age, 0.5f);
    EXPECT_FLOAT_EQ(got.bullets[1].radius, 0);
    // Radii -3 and 40 come back clamped to 0 and 63 quarters.
    EXPECT_FLOAT_EQ(got.bullets[2].radius, 15.75f);

    const SnapBoss& b = got.boss;
    ASSERT_TRUE(b.active);
    EXPECT_EQ(b.kind, 2);
    // Boss number 300 caps at 255; the colour's alpha is not kept and reads back as 255.
    EXPECT_EQ(b.number, 255);
    EXPECT_EQ(b.planNumber, 3);
    EXPECT_EQ(b.name, "HEXACORE");
    EXPECT_EQ(b.color.r, 10);
    EXPECT_EQ(b.color.b, 30);
    EXPECT_EQ(b.color.a, 255);
    // A radius of 80.7 reads back as 80.
    EXPECT_FLOAT_EQ(b.radius, 80);
    EXPECT_EQ(b.hp, 5000);
    EXPECT_EQ(b.maxHp, 6000);
    // Phase 258 keeps only its low byte, 2.
    EXPECT_EQ(b.phase, 2);
    EXPECT_EQ(b.phaseCount, 3);
    EXPECT_EQ(b.hitFlash, 0);
    EXPECT_TRUE(b.stagger);
    EXPECT_FLOAT_EQ(b.deathTimer, 1.24f);  // round(61.7) / 50
    EXPECT_EQ(b.clock, 42.5f);
    EXPECT_EQ(b.pattern, 4);
    EXPECT_EQ(b.beamState, 1);
    EXPECT_EQ(b.dashState, 2);
    EXPECT_NEAR(b.dashDir.x, -1, 1e-4);
    ASSERT_EQ(b.parts.size(), 28u);
    const SnapBossPart& part = b.parts[27];
    // Part hp 40000 caps at 32000, a maxHp of -5 becomes 0, and flag 0x1FF keeps only its low
    // byte.
    EXPECT_EQ(part.hp, 32000);
    EXPECT_EQ(part.maxHp, 0);
    EXPECT_TRUE(part.alive);
    EXPECT_FLOAT_EQ(part.hitFlash, 0.05f);
    EXPECT_EQ(part.flag, 0xFF);
    EXPECT_NEAR(part.angle, 0.5f, 1e-4);
}

// Every prefix shorter than the whole payload fails; events are reported good exactly when the
// prefix holds the header, both players and the full event section, whose end eventsEnd marks.
TEST(WireSnapshot, TruncatedPayloadsKeepEventsOnlyWhenTheirSectionIsWhole) {
    SnapshotPayload sent = SampleSnapshot();
    NetWriter w;
    WriteSnapHeader(w, sent.header);
    WriteSnapPlayer(w, sent.players[0]);
    WriteSnapPlayer(w, sent.players[1]);
    WriteSnapEventsHead(w, sent.firstSeq, sent.events.size());
    for (const QueuedEvent& e : sent.events) WriteSnapEvent(w, e);
    const size_t eventsEnd = w.bytes.size();
    w.clear();
    WriteSnapshotPayload(w, sent);

    SnapshotPayload got = SampleSnapshot();  // stale contents must not leak through
    for (size_t size = 0; size < w.bytes.size(); ++size) {
        SnapshotReadResult result = ReadSnapshotPayload(w.bytes.data(), size, got);
        ASSERT_FALSE(result.ok) << size;
        ASSERT_EQ(result.eventsOk, size >= eventsEnd) << size;
        if (result.eventsOk) {
            ASSERT_EQ(got.events.size(), 5u);
        }
        // The sample held two enemies and 28 parts, so these bounds show that a failed read never
        // appends to what got held before.
        ASSERT_LE(got.enemies.size(), 2u);
        ASSERT_LE(got.boss.parts.size(), 28u);
    }
    EXPECT_TRUE(ReadSnapshotPayload(w.bytes.data(), w.bytes.size(), got).ok);
}

// An announced count of 65535 enemies with no bytes behind it must not make the reader reserve
// space: the vector stays empty with zero capacity, while the events before it still read fine.
TEST(WireSnapshot, HugeCountsWithoutBytesAllocateNothing) {
    SnapshotPayload empty;
    NetWriter w;
    WriteSnapHeader(w, empty.header);
    WriteSnapPlayer(w, empty.players[0]);
    WriteSnapPlayer(w, empty.players[1]);
    WriteSnapEventsHead(w, 1, 0);
    w.writeU16(65535);  // enemies announced, none present
    SnapshotPayload got;
    SnapshotReadResult result = ReadSnapshotPayload(w.bytes.data(), w.bytes.size(), got);
    EXPECT_TRUE(result.eventsOk);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(got.enemies.empty());
    EXPECT_EQ(got.enemies.capacity(), 0u);
}

}  // namespace
