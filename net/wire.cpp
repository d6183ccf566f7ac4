// Encoding and decoding of the match datagrams.
#include "net/wire.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr uint8_t kMagic0 = 0x4C;  // 'L'
constexpr uint8_t kMagic1 = 0x58;  // 'X'
// Scores above this are written as this value; lower ones, negatives included, pass unchanged.
constexpr int32_t kMaxWireScore = 2000000000;

// Event ops whose records carry extra fields (EventOp of the effects subsystem).
constexpr uint8_t kOpPlayerFired = 5;
constexpr uint8_t kOpMultiplierUp = 9;
constexpr uint8_t kOpScorePopup = 11;
constexpr uint8_t kOpBanner = 12;

// Ops in this set carry a trailing i32; writer and reader test the same set, or every later record
// in the payload is misaligned.
bool EventHasValue(uint8_t op) { return op == kOpMultiplierUp || op == kOpScorePopup || op == kOpBanner; }

// NaN and infinities would make the integer conversions undefined; the world never holds
// them on purpose, so they simply travel as 0 or the clamp limit.
int32_t RoundClamped16(float v) {
    if (std::isnan(v)) return 0;
    // std::round rounds half away from zero: 12.5 gives 13, -40000 clamps to -32767, and
    // infinities clamp to the limits.
    float r = std::round(v);
    return static_cast<int32_t>(std::clamp(r, -32767.0f, 32767.0f));
}

uint8_t ClampByte(float v) {
    if (std::isnan(v)) return 0;
    // Clamps first, then the cast truncates: 3.9 gives 3, -1 gives 0, 300 gives 255.
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f));
}

// Integer overload, so a count like 1000 becomes 255 instead of wrapping to 232.
uint8_t ClampByte(int64_t v) { return static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255)); }

// Fraction of a turn in [0, 1] (1 only when rounding lands there).
float TurnFraction(float radians) {
    if (!std::isfinite(radians)) return 0;
    // Keeping the fractional part maps any angle, negatives included, into the turn: -pi/2 gives
    // -0.25, floor -1, result 0.75.
    float t = radians / wm::kTau;
    return t - std::floor(t);
}

}  // namespace

// ---- primitives ----------------------------------------------------------------------

void NetWriter::writeU16(uint32_t v) {
    // Little-endian, low byte first; writeU8 keeps the low 8 bits of each shifted value, so 0x1234
    // goes out as 34 12.
    writeU8(v);
    writeU8(v >> 8);
}

void NetWriter::writeU32(uint32_t v) {
    writeU8(v);
    writeU8(v >> 8);
    writeU8(v >> 16);
    writeU8(v >> 24);
}

void NetWriter::writeF32(float v) {
    uint32_t bits;
    // memcpy moves the IEEE bit pattern as is, so NaN and the sign of zero travel unchanged.
    std::memcpy(&bits, &v, sizeof bits);
    writeU32(bits);
}

void NetWriter::writePos(Vector2 v) {
    // Eighth-unit precision: x = 10.3 gives round(82.4) = 82, read back as 10.25; beyond about
    // +-4095.9 positions clamp.
    writeI16(RoundClamped16(v.x * 8.0f));
    writeI16(RoundClamped16(v.y * 8.0f));
}

void NetWriter::writeVec(Vector2 v) {
    // Whole units only; a velocity of 3.6 travels as 4.
    writeI16(RoundClamped16(v.x));
    writeI16(RoundClamped16(v.y));
}

// Scaled by 65535, so a fraction that rounds to 1 still fits 16 bits and decodes to a full turn,
// the same direction as 0.
void NetWriter::writeAngle(float radians) { writeU16(static_cast<uint32_t>(std::lroundf(65535.0f * TurnFraction(radians)))); }

void NetWriter::writeAngle8(float radians) {
    // A fraction that rounds to 256 is masked to 0, the same direction.
    writeU8(static_cast<uint32_t>(std::lroundf(256.0f * TurnFraction(radians))) & 0xFF);
}

void NetWriter::writeString(std::string_view text) {
    // Longer text is cut to its first 250 bytes, so the count always fits the single length byte.
    size_t n = std::min(text.size(), kMaxWireString);
    writeU8(static_cast<uint32_t>(n));
    writeBytes(reinterpret_cast<const uint8_t*>(text.data()), n);
}

void NetWriter::writeClampedByte(float v) { writeU8(ClampByte(v)); }

bool NetReader::take(size_t size) {
    // Once failed, every later read fails too, even one that would fit, and the cursor jumps to
    // the end; callers can therefore check underflow once after reading a whole message.
    if (failed || remaining() < size) {
        failed = true;
        cursor = end;
        return false;
    }
    return true;
}

uint8_t NetReader::readU8() {
    if (!take(1)) return 0;
    return *cursor++;
}

uint16_t NetReader::readU16() {
    if (!take(2)) return 0;
    uint16_t v = static_cast<uint16_t>(cursor[0] | cursor[1] << 8);
    cursor += 2;
    return v;
}

uint32_t NetReader::readU32() {
    if (!take(4)) return 0;
    // Each byte is widened to uint32_t before shifting, so the shift by 24 never lands in the sign
    // bit of a promoted int.
    uint32_t v = static_cast<uint32_t>(cursor[0]) | static_cast<uint32_t>(cursor[1]) << 8 |
                 static_cast<uint32_t>(cursor[2]) << 16 | static_cast<uint32_t>(cursor[3]) << 24;
    cursor += 4;
    return v;
}

float NetReader::readF32() {
    uint32_t bits = readU32();
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

Vector2 NetReader::readPos() {
    // Inverse of writePos: the i16 is sign-extended, then scaled by 1/8, so 82 becomes 10.25.
    float x = readI16() * 0.125f;
    float y = readI16() * 0.125f;
    return {x, y};
}

Vector2 NetReader::readVec() {
    float x = readI16();
    float y = readI16();
    return {x, y};
}

// Divides by 65535 to match writeAngle; results lie in [0, tau], not the (-pi, pi] range
// DirectionAngle gives.
float NetReader::readAngle() { return readU16() / 65535.0f * wm::kTau; }

// Divides by 256, so the largest byte, 255, is just short of a full turn.
float NetReader::readAngle8() { return readU8() / 256.0f * wm::kTau; }

std::string NetReader::readString() {
    size_t n = readU8();
    // take checks the announced length against what remains, so a length past the end yields an
    // empty string and sets underflow.
    if (!take(n)) return {};
    std::string text(reinterpret_cast<const char*>(cursor), n);
    cursor += n;
    return text;
}

float DirectionAngle(Vector2 v) { return std::atan2(v.y, v.x); }

Vector2 AngleDirection(float radians) { return wm::Dir(radians); }

// ---- message types -------------------------------------------------------------------

std::optional<MsgType> PeekMsgType(const uint8_t* data, size_t size) {
    // Types are the contiguous values 1 to 7; an empty datagram or any other first byte is not a
    // message.
    if (size == 0 || data[0] < 1 || data[0] > 7) return std::nullopt;
    return static_cast<MsgType>(data[0]);
}

// ---- hello / welcome -----------------------------------------------------------------

void EncodeHello(NetWriter& w, std::string_view name) {
    // Type, two magic bytes, version, then the length-prefixed name: 5 bytes for an empty name.
    w.writeU8(static_cast<uint8_t>(MsgType::Hello));
    w.writeU8(kMagic0);
    w.writeU8(kMagic1);
    w.writeU8(kWireVersion);
    w.writeString(name);
}

bool DecodeHello(const uint8_t* data, size_t size, std::string& name) {
    NetReader r(data, size);
    if (r.readU8() != static_cast<uint8_t>(MsgType::Hello)) return false;
    uint8_t m0 = r.readU8();
    uint8_t m1 = r.readU8();
    uint8_t version = r.readU8();
    std::string text = r.readString();
    // Failed reads yield zeros and set underflow, so this one test covers a truncated datagram as
    // well as a wrong magic or version.
    if (r.underflow() || m0 != kMagic0 || m1 != kMagic1 || version != kWireVersion) return false;
    // name is assigned only on success, so a bad hello leaves it untouched.
    name = std::move(text);
    return true;
}

void EncodeWelcome(NetWriter& w, uint8_t mode, std::string_view name) {
    w.writeU8(static_cast<uint8_t>(MsgType::Welcome));
    w.writeU8(kWireVersion);
    w.writeU8(mode);
    w.writeString(name);
}

bool DecodeWelcome(const uint8_t* data, size_t size, WelcomeMsg& out) {
    NetReader r(data, size);
    if (r.readU8() != static_cast<uint8_t>(MsgType::Welcome)) return false;
    uint8_t version = r.readU8();
    uint8_t mode = r.readU8();
    std::string name = r.readString();
    if (r.underflow() || version != kWireVersion) return false;
    // out is written only when everything decoded, so a bad datagram leaves the previous welcome
    // intact.
    out.mode = mode;
    out.name = std::move(name);
    return true;
}

// ---- guest input ---------------------------------------------------------------------

void EncodeGuestInput(NetWriter& w, const GuestInputMsg& msg) {
    w.writeU8(static_cast<uint8_t>(MsgType::GuestInput));
    // The fixed part is 23 bytes: type, two u32 fields, position, velocity, u16 aim, alive, bomb
    // counter and u16 last shot.
    w.writeU32(msg.inputSeq);
    w.writeU32(msg.eventAck);
    w.writePos(msg.pos);
    w.writeVec(msg.vel);
    w.writeAngle(msg.aim);
    w.writeU8(msg.alive ? 1 : 0);
    w.writeU8(msg.bombCounter);
    w.writeU16(msg.lastShot);
    size_t count = std::min(msg.volleys.size(), kMaxSentVolleys);
    w.writeU8(static_cast<uint32_t>(count));
    // Starting at size - count keeps the newest entries: with 9 volleys and a cap of 6, indexes 3
    // to 8 go out, 8 bytes each.
    for (size_t i = msg.volleys.size() - count; i < msg.volleys.size(); ++i) {
        const VolleyEntry& v = msg.volleys[i];
        w.writeU16(v.number);
        w.writePos(v.origin);
        w.writeAngle(v.direction);
    }
}

bool DecodeGuestInput(const uint8_t* data, size_t size, GuestInputMsg& out) {
    NetReader r(data, size);
    if (r.readU8() != static_cast<uint8_t>(MsgType::GuestInput)) return false;
    out.inputSeq = r.readU32();
    out.eventAck = r.readU32();
    out.pos = r.readPos();
    out.vel = r.readVec();
    out.aim = r.readAngle();
    // Only bit 0 counts, so any byte with it set reads as alive.
    out.alive = (r.readU8() & 1) != 0;
    out.bombCounter = r.readU8();
    out.lastShot = r.readU16();
    // A larger announced count is cut to 8; bytes of further entries stay unread and do not make
    // the call fail.
    size_t count = std::min<size_t>(r.readU8(), kMaxAcceptedVolleys);
    // The fixed fields above are already overwritten even when the call goes on to return false.
    out.volleys.clear();
    for (size_t i = 0; i < count && !r.underflow(); ++i) {
        VolleyEntry v;
        v.number = r.readU16();
        v.origin = r.readPos();
        v.direction = r.readAngle();
        out.volleys.push_back(v);
    }
    return !r.underflow();
}

// ---- snapshot fragments --------------------------------------------------------------

size_t FragmentCount(size_t payloadSize) {
    if (payloadSize > kMaxSnapshotPayload) return 0;
    // Ceiling division with a floor of 1, so an empty payload still sends one fragment; 2300 bytes
    // gives (2300 + 1099) / 1100 = 3.
    return std::max<size_t>(1, (payloadSize + kFragmentBytes - 1) / kFragmentBytes);
}

bool SendSnapshotFragments(uint32_t seq, const std::vector<uint8_t>& payload, NetWriter& scratch,
                           const std::function<void(const std::vector<uint8_t>&)>& send) {
    size_t count = FragmentCount(payload.size());
    if (count == 0) return false;
    for (size_t i = 0; i < count; ++i) {
        size_t start = i * kFragmentBytes;
        // Every fragment but the last carries 1100 bytes; the last gets the rest, 100 for a
        // 2300-byte payload.
        size_t piece = std::min(kFragmentBytes, payload.size() - start);
        // scratch is reused for every fragment, so send must finish with the bytes before
        // returning; the next pass clears them.
        scratch.clear();
        scratch.writeU8(static_cast<uint8_t>(MsgType::Snapshot));
        scratch.writeU32(seq);
        // Index and count each fit a byte because FragmentCount never exceeds 255.
        scratch.writeU8(static_cast<uint32_t>(i));
        scratch.writeU8(static_cast<uint32_t>(count));
        scratch.writeBytes(payload.data() + start, piece);
        send(scratch.bytes);
    }
    return true;
}

bool DecodeSnapshotFragment(const uint8_t* data, size_t size, SnapshotFragment& out) {
    NetReader r(data, size);
    if (r.readU8() != static_cast<uint8_t>(MsgType::Snapshot)) return false;
    uint32_t seq = r.readU32();
    uint8_t index = r.readU8();
    uint8_t count = r.readU8();
    // Index against count and agreement of count across fragments are not checked here; the caller
    // must compare them.
    if (r.underflow() || r.remaining() > kFragmentBytes) return false;
    out.seq = seq;
    out.index = index;
    out.count = count;
    // payload points into the caller's datagram and is valid only while that buffer lives.
    out.payload = r.position();
    out.payloadSize = r.remaining();
    return true;
}

// ---- ping / pong / bye ---------------------------------------------------------------

void EncodePing(NetWriter& w, float netClock) {
    w.writeU8(static_cast<uint8_t>(MsgType::Ping));
    w.writeF32(netClock);
}

void EncodePong(NetWriter& w, float echoedClock) {
    w.writeU8(static_cast<uint8_t>(MsgType::Pong));
    w.writeF32(echoedClock);
}

bool DecodeClockProbe(const uint8_t* data, size_t size, MsgType type, float& clock) {
    NetReader r(data, size);
    // A type argument other than Ping or Pong is rejected, so no other message is read as a clock.
    if (r.readU8() != static_cast<uint8_t>(type) || (type != MsgType::Ping && type != MsgType::Pong)) return false;
    float value = r.readF32();
    if (r.underflow()) return false;
    clock = value;
    return true;
}

// Bye is the type byte alone.
void EncodeBye(NetWriter& w) { w.writeU8(static_cast<uint8_t>(MsgType::Bye)); }

// ---- snapshot payload ----------------------------------------------------------------

void WriteSnapHeader(NetWriter& w, const SnapHeader& h) {
    // Nothing on the wire marks where a field starts, so ReadSnapHeader must read these fields in
    // this exact order and width.
    w.writeF32(h.hostTime);
    w.writeU8(h.screen);
    w.writeU8(h.mode);
    w.writeU8(h.levelPhase);
    w.writeU8(h.paused ? 1 : 0);
    // writeU16 keeps the low 16 bits, so level 70000 travels as 4464.
    w.writeU16(static_cast<uint32_t>(h.level));
    w.writeF32(h.phaseTimer);
    w.writeF32(h.phaseElapsed);
    w.writeU16(static_cast<uint32_t>(h.stage));
    // Clamped, then truncated by the cast: 359.9 travels as 359; NaN as 0.
    w.writeU16(std::isnan(h.hue) ? 0 : static_cast<uint32_t>(std::clamp(h.hue, 0.0f, 360.0f)));
    w.writeU8(h.modifiers);
    w.writeString(h.levelName);
    // int64_t{} picks the integer ClampByte overload, so wave numbers clamp to 0..255 instead of
    // wrapping.
    w.writeU8(ClampByte(int64_t{h.waveIndex}));
    w.writeU8(ClampByte(int64_t{h.waveCount}));
    // The low byte travels, so -1 goes out as 0xFF and readI8 gives -1 back.
    w.writeI8(h.roundWinner);
    w.writeI8(h.matchWinner);
    w.writeU16(h.lastGuestShot);
    w.writeI32(std::min(h.bestScore, kMaxWireScore));
}

static void ReadSnapHeader(NetReader& r, SnapHeader& h) {
    h.hostTime = r.readF32();
    h.screen = r.readU8();
    h.mode = r.readU8();
    h.levelPhase = r.readU8();
    h.paused = r.readU8() != 0;
    h.level = r.readU16();
    h.phaseTimer = r.readF32();
    h.phaseElapsed = r.readF32();
    h.stage = r.readU16();
    h.hue = r.readU16();
    h.modifiers = r.readU8();
    h.levelName = r.readString();
    h.waveIndex = r.readU8();
    h.waveCount = r.readU8();
    h.roundWinner = r.readI8();
    h.matchWinner = r.readI8();
    h.lastGuestShot = r.readU16();
    h.bestScore = r.readI32();
}

void WriteSnapPlayer(NetWriter& w, const SnapPlayer& p) {
    // Bit 0 active, bit 1 alive, bit 2 out.
    w.writeU8((p.active ? 1 : 0) | (p.alive ? 2 : 0) | (p.out ? 4 : 0));
    w.writePos(p.pos);
    w.writeVec(p.vel);
    // aim travels as an angle only, so its length is lost and it reads back as a unit vector.
    w.writeAngle(DirectionAngle(p.aim));
    // 1/20 s steps with rounding: 1.23 s gives round(24.6) = 25 and reads back as 1.25 s.
    w.writeClampedByte(std::round(p.invulnerable * 20.0f));
    w.writeClampedByte(std::round(p.respawnTimer * 20.0f));
    w.writeU8(ClampByte(int64_t{p.lives}));
    w.writeU8(ClampByte(int64_t{p.bombs}));
    w.writeU8(ClampByte(int64_t{p.multiplier}));
    w.writeU8(ClampByte(int64_t{p.roundWins}));
    w.writeI32(std::min(p.score, kMaxWireScore));
    // Only the low 8 bits travel and readI8 sign-extends, so 200 reads back as -56.
    w.writeI8(p.spawnCount);
    w.writeString(p.name);
}

static void ReadSnapPlayer(NetReader& r, SnapPlayer& p) {
    uint8_t flags = r.readU8();
    p.active = flags & 1;
    p.alive = flags & 2;
    p.out = flags & 4;
    p.pos = r.readPos();
    p.vel = r.readVec();
    p.aim = AngleDirection(r.readAngle());
    p.invulnerable = r.readU8() / 20.0f;
    p.respawnTimer = r.readU8() / 20.0f;
    p.lives = r.readU8();
    p.bombs = r.readU8();
    p.multiplier = r.readU8();
    p.roundWins = r.readU8();
    p.score = r.readI32();
    p.spawnCount = r.readI8();
    p.name = r.readString();
}

void WriteSnapEventsHead(NetWriter& w, uint32_t firstSeq, size_t count) {
    w.writeU32(firstSeq);
    // The count is capped at 120, and the caller must write exactly that many WriteSnapEvent
    // records after it or the reader misaligns.
    w.writeU8(static_cast<uint32_t>(std::min(count, kMaxSnapshotEvents)));
}

void WriteSnapEvent(NetWriter& w, const QueuedEvent& e) {
    uint8_t op = static_cast<uint8_t>(e.event.op);
    // The fixed part is op, type, aux, u32 time and position, 11 bytes; the extras below follow
    // only for ops that carry them, so record length depends on op.
    w.writeU8(op);
    w.writeU8(e.event.type);
    w.writeU8(e.event.aux);
    w.writeF32(e.time);
    w.writePos(e.event.pos);
    if (EventHasValue(op)) w.writeI32(e.event.value);
    if (op == kOpPlayerFired) w.writeAngle(DirectionAngle(e.event.dir));
    if (op == kOpBanner) w.writeString(e.event.text);
}

static void ReadSnapEvent(NetReader& r, QueuedEvent& e) {
    uint8_t op = r.readU8();
    e.event.op = static_cast<EventOp>(op);
    e.event.type = r.readU8();
    e.event.aux = r.readU8();
    e.time = r.readF32();
    e.event.pos = r.readPos();
    // Fields the op does not carry are reset, so a reused record keeps no stale value, direction
    // or text.
    e.event.value = EventHasValue(op) ? r.readI32() : 0;
    e.event.dir = op == kOpPlayerFired ? AngleDirection(r.readAngle()) : Vector2{};
    e.event.text = op == kOpBanner ? r.readString() : std::string();
}

void WriteSnapEnemy(NetWriter& w, const SnapEnemy& e) {
    w.writeU16(e.id);
    // Low 7 bits hold kind and bit 7 marks a child; a kind above 127 loses its top bit.
    w.writeU8((e.kind & 0x7F) | (e.isChild ? 0x80 : 0));
    w.writePos(e.pos);
    w.writeAngle8(e.angle);
    // Quarter units, truncated: radius 5.3 gives 21.2, sent as 21, read back as 5.25.
    w.writeClampedByte(4.0f * e.radius);
    // Scaled so 0.7 s maps to 200: 0.35 s sends 100 and reads back as 0.35 s.
    w.writeClampedByte(e.age / 0.7f * 200.0f);
    // Bit 0 hit flash, bits 1 and 2 the low two bits of state.
    w.writeU8((e.hitFlash > 0 ? 1 : 0) | (e.state & 3) << 1);
    w.writeAngle8(DirectionAngle(e.aim));
}

static void ReadSnapEnemy(NetReader& r, SnapEnemy& e) {
    e.id = r.readU16();
    uint8_t kindAndChild = r.readU8();
    e.kind = kindAndChild & 0x7F;
    e.isChild = (kindAndChild & 0x80) != 0;
    e.pos = r.readPos();
    e.angle = r.readAngle8();
    e.radius = r.readU8() * 0.25f;
    e.age = r.readU8() / 200.0f * 0.7f;
    uint8_t flags = r.readU8();
    // Only whether a flash was on survives; a fixed 0.05 s stands in for it.
    e.hitFlash = (flags & 1) ? 0.05f : 0.0f;
    e.state = (flags >> 1) & 3;
    e.aim = AngleDirection(r.readAngle8());
}

void WriteSnapShot(NetWriter& w, const SnapShot& s) {
    // Shots take 13 bytes: u16 id, owner, u16 tag, position and whole-unit velocity.
    w.writeU16(s.id);
    w.writeU8(s.owner);
    w.writeU16(s.tag);
    w.writePos(s.pos);
    w.writeVec(s.vel);
}

static void ReadSnapShot(NetReader& r, SnapShot& s) {
    s.id = r.readU16();
    s.owner = r.readU8();
    s.tag = r.readU16();
    s.pos = r.readPos();
    s.vel = r.readVec();
}

void WriteSnapBullet(NetWriter& w, const SnapBullet& b) {
    w.writePos(b.pos);
    w.writeAngle8(DirectionAngle(b.vel));
    // Speed is halved into one byte and truncated: 301 sends 150 and reads back as 300; speeds
    // over 510 clamp.
    w.writeClampedByte(std::hypot(b.vel.x, b.vel.y) * 0.5f);
    float quarterRadius = 4.0f * b.radius;
    // Capped at 63 to fit the low 6 bits beside the 2 kind bits; zero, negatives and NaN fail the
    // test and give 0.
    uint32_t radiusBits = quarterRadius > 0 ? static_cast<uint32_t>(std::min(quarterRadius, 63.0f)) : 0;
    w.writeU8((b.kind & 3u) << 6 | radiusBits);
    // 1/50 s steps, truncated: 0.53 s gives 26.5, sent as 26, read back as 0.52 s.
    w.writeClampedByte(50.0f * b.age);
}

static void ReadSnapBullet(NetReader& r, SnapBullet& b) {
    b.pos = r.readPos();
    Vector2 heading = AngleDirection(r.readAngle8());
    float speed = r.readU8() * 2.0f;
    b.vel = {heading.x * speed, heading.y * speed};
    uint8_t kindAndRadius = r.readU8();
    b.kind = kindAndRadius >> 6;
    b.radius = (kindAndRadius & 63) * 0.25f;
    b.age = r.readU8() / 50.0f;
}

static void WriteSnapBossPart(NetWriter& w, const SnapBossPart& p) {
    w.writePos(p.pos);
    w.writeAngle(p.angle);
    w.writeClampedByte(p.radius);
    // Clamped to 0..32000 so the value fits the u16.
    w.writeU16(static_cast<uint32_t>(std::clamp(p.hp, 0, 32000)));
    w.writeU16(static_cast<uint32_t>(std::clamp(p.maxHp, 0, 32000)));
    w.writeU8((p.alive ? 1 : 0) | (p.hitFlash > 0 ? 2 : 0));
    w.writeU8(static_cast<uint32_t>(p.flag));
    w.writeAngle(DirectionAngle(p.aim));
}

static void ReadSnapBossPart(NetReader& r, SnapBossPart& p) {
    p.pos = r.readPos();
    p.angle = r.readAngle();
    p.radius = r.readU8();
    p.hp = r.readU16();
    p.maxHp = r.readU16();
    uint8_t flags = r.readU8();
    p.alive = flags & 1;
    p.hitFlash = (flags & 2) ? 0.05f : 0.0f;
    p.flag = r.readU8();
    p.aim = AngleDirection(r.readAngle());
}

void WriteSnapBoss(NetWriter& w, const SnapBoss& b) {
    // An inactive boss is this single 0 byte; everything after it is written only when active.
    w.writeU8(b.active ? 1 : 0);
    if (!b.active) return;
    w.writeU8(b.kind);
    w.writeU8(ClampByte(int64_t{b.number}));
    w.writeU8(ClampByte(int64_t{b.planNumber}));
    w.writeString(b.name);
    w.writeU8(b.color.r);
    w.writeU8(b.color.g);
    w.writeU8(b.color.b);
    w.writePos(b.pos);
    w.writeVec(b.vel);
    w.writeAngle(b.angle);
    w.writeClampedByte(b.radius);
    // Boss hit points travel as full i32, unlike those of parts.
    w.writeI32(b.hp);
    w.writeI32(b.maxHp);
    w.writeU8(static_cast<uint32_t>(b.phase));
    w.writeU8(static_cast<uint32_t>(b.phaseCount));
    w.writeU8((b.hitFlash > 0 ? 1 : 0) | (b.stagger ? 2 : 0));
    w.writeClampedByte(std::round(50.0f * b.deathTimer));
    w.writeF32(b.clock);
    w.writeU8(static_cast<uint32_t>(b.pattern));
    w.writeU8(static_cast<uint32_t>(b.beamState));
    w.writePos(b.centre);
    w.writeAngle(b.ringAngle);
    w.writeU8(static_cast<uint32_t>(b.dashState));
    w.writeAngle(DirectionAngle(b.dashDir));
    // The count must fit a byte, so parts beyond 255 are dropped from the end.
    size_t count = std::min<size_t>(b.parts.size(), 255);
    w.writeU8(static_cast<uint32_t>(count));
    for (size_t i = 0; i < count; ++i) WriteSnapBossPart(w, b.parts[i]);
}

static void ReadSnapBoss(NetReader& r, SnapBoss& b) {
    b.active = r.readU8() != 0;
    // Cleared before the early return, so an inactive boss keeps no parts from an earlier read.
    b.parts.clear();
    if (!b.active) return;
    b.kind = r.readU8();
    b.number = r.readU8();
    b.planNumber = r.readU8();
    b.name = r.readString();
    b.color.r = r.readU8();
    b.color.g = r.readU8();
    b.color.b = r.readU8();
    // Alpha is not sent and always reads back opaque.
    b.color.a = 255;
    b.pos = r.readPos();
    b.vel = r.readVec();
    b.angle = r.readAngle();
    b.radius = r.readU8();
    b.hp = r.readI32();
    b.maxHp = r.readI32();
    b.phase = r.readU8();
    b.phaseCount = r.readU8();
    uint8_t flags = r.readU8();
    b.hitFlash = (flags & 1) ? 0.05f : 0.0f;
    b.stagger = (flags & 2) != 0;
    b.deathTimer = r.readU8() / 50.0f;
    b.clock = r.readF32();
    b.pattern = r.readU8();
    b.beamState = r.readU8();
    b.centre = r.readPos();
    b.ringAngle = r.readAngle();
    b.dashState = r.readU8();
    b.dashDir = AngleDirection(r.readAngle());
    size_t count = r.readU8();
    for (size_t i = 0; i < count && !r.underflow(); ++i) {
        SnapBossPart part;
        ReadSnapBossPart(r, part);
        // A part whose read crossed the end is dropped, so a large count in a short payload adds
        // nothing.
        if (!r.underflow()) b.parts.push_back(part);
    }
}

void WriteSnapshotPayload(NetWriter& w, const SnapshotPayload& snap) {
    WriteSnapHeader(w, snap.header);
    // Exactly two players, with no count on the wire, so both ends must agree on two.
    WriteSnapPlayer(w, snap.players[0]);
    WriteSnapPlayer(w, snap.players[1]);
    // The head and the loop use the same capped count, so the announced number matches the records
    // written.
    size_t eventCount = std::min(snap.events.size(), kMaxSnapshotEvents);
    WriteSnapEventsHead(w, snap.firstSeq, eventCount);
    for (size_t i = 0; i < eventCount; ++i) WriteSnapEvent(w, snap.events[i]);
    // Each list gets a u16 count capped at 65535, and its loop stops at the same cap.
    w.writeU16(static_cast<uint32_t>(std::min<size_t>(snap.enemies.size(), 65535)));
    for (size_t i = 0; i < snap.enemies.size() && i < 65535; ++i) WriteSnapEnemy(w, snap.enemies[i]);
    w.writeU16(static_cast<uint32_t>(std::min<size_t>(snap.shots.size(), 65535)));
    for (size_t i = 0; i < snap.shots.size() && i < 65535; ++i) WriteSnapShot(w, snap.shots[i]);
    w.writeU16(static_cast<uint32_t>(std::min<size_t>(snap.bullets.size(), 65535)));
    for (size_t i = 0; i < snap.bullets.size() && i < 65535; ++i) WriteSnapBullet(w, snap.bullets[i]);
    WriteSnapBoss(w, snap.boss);
}

// Reads `count` records with `read`, stopping at the first underflow, so a huge announced
// count costs no more than the bytes that are really there.
template <typename T, typename Read>
static void ReadRecords(NetReader& r, size_t count, std::vector<T>& out, Read read) {
    out.clear();
    for (size_t i = 0; i < count && !r.underflow(); ++i) {
        T record;
        read(r, record);
        if (!r.underflow()) out.push_back(std::move(record));
    }
}

SnapshotReadResult ReadSnapshotPayload(const uint8_t* data, size_t size, SnapshotPayload& out) {
    NetReader r(data, size);
    SnapshotReadResult result;
    // Sections follow the writer's order with no framing, so one short section leaves every later
    // one zeroed or empty.
    ReadSnapHeader(r, out.header);
    ReadSnapPlayer(r, out.players[0]);
    ReadSnapPlayer(r, out.players[1]);
    out.firstSeq = r.readU32();
    size_t eventCount = r.readU8();
    ReadRecords(r, eventCount, out.events, ReadSnapEvent);
    // Events carry no sequence numbers; each is rebuilt as firstSeq plus its index, wrapping as
    // unsigned.
    for (size_t i = 0; i < out.events.size(); ++i) out.events[i].seq = out.firstSeq + static_cast<uint32_t>(i);
    // Taken before the later sections are read, so events stay usable when enemies, shots, bullets
    // or the boss are cut short.
    result.eventsOk = !r.underflow();
    // The u16 count is read as the argument, before ReadRecords clears and refills the list.
    ReadRecords(r, r.readU16(), out.enemies, ReadSnapEnemy);
    ReadRecords(r, r.readU16(), out.shots, ReadSnapShot);
    ReadRecords(r, r.readU16(), out.bullets, ReadSnapBullet);
    ReadSnapBoss(r, out.boss);
    result.ok = !r.underflow();
    return result;
}
