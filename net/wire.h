// The match wire protocol: primitive encodings (NetWriter / NetReader), the seven datagram
// types and the snapshot payload. Every multi-byte value is little-endian.
//
// Index: primitives - message types - hello / welcome - guest input - snapshot fragments -
// ping / pong / bye - snapshot payload records - payload writing and reading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/game_event.h"
#include "core/vector_math.h"
#include "platform/raylib.h"

inline constexpr size_t kMaxWireString = 250;

// ---- primitives ----------------------------------------------------------------------

// Appends encoded values to a growable byte array; `clear` keeps the capacity for reuse.
class NetWriter {
public:
    std::vector<uint8_t> bytes;

    void clear() { bytes.clear(); }
    void writeU8(uint32_t v) { bytes.push_back(static_cast<uint8_t>(v)); }
    void writeU16(uint32_t v);
    void writeU32(uint32_t v);
    void writeI8(int32_t v) { writeU8(static_cast<uint32_t>(v)); }
    void writeI16(int32_t v) { writeU16(static_cast<uint32_t>(v)); }
    void writeI32(int32_t v) { writeU32(static_cast<uint32_t>(v)); }
    void writeF32(float v);
    void writeBytes(const uint8_t* data, size_t size) { bytes.insert(bytes.end(), data, data + size); }
    // round(v x 8) per axis, clamped to +-32767, as two i16.
    void writePos(Vector2 v);
    // round(v) per axis, clamped to +-32767, as two i16.
    void writeVec(Vector2 v);
    // Radians as a u16 fraction of a turn (0..65535).
    void writeAngle(float radians);
    // Radians as a u8 fraction of a turn (a full turn wraps to 0).
    void writeAngle8(float radians);
    // Length byte (at most 250) and that many leading bytes of `text`.
    void writeString(std::string_view text);
    // 0..255 from a float: clamped, then truncated (NaN gives 0).
    void writeClampedByte(float v);
};

// Walks one received datagram. Reading past the end sets `underflow`, moves to the end and
// yields zero (an empty string, a zero vector, angle 0); later reads keep yielding zero.
class NetReader {
public:
    NetReader(const uint8_t* data, size_t size) : cursor(data), end(data + size) {}

    uint8_t readU8();
    uint16_t readU16();
    uint32_t readU32();
    int8_t readI8() { return static_cast<int8_t>(readU8()); }
    int16_t readI16() { return static_cast<int16_t>(readU16()); }
    int32_t readI32() { return static_cast<int32_t>(readU32()); }
    float readF32();
    Vector2 readPos();
    Vector2 readVec();
    float readAngle();
    float readAngle8();
    // A string whose length byte announces more than is left yields "" and underflows.
    std::string readString();

    bool underflow() const { return failed; }
    size_t remaining() const { return static_cast<size_t>(end - cursor); }
    const uint8_t* position() const { return cursor; }

private:
    bool take(size_t size);
    const uint8_t* cursor;
    const uint8_t* end;
    bool failed = false;
};

// Direction of a vector as an angle (atan2(y, x)), and the unit vector of an angle.
float DirectionAngle(Vector2 v);
Vector2 AngleDirection(float radians);

// ---- message types -------------------------------------------------------------------

enum class MsgType : uint8_t { Hello = 1, Welcome = 2, GuestInput = 3, Snapshot = 4, Ping = 5, Pong = 6, Bye = 7 };

// The type of a datagram, or nothing for an empty one or an unknown first byte.
std::optional<MsgType> PeekMsgType(const uint8_t* data, size_t size);

// ---- hello / welcome -----------------------------------------------------------------

inline constexpr uint8_t kWireVersion = 1;

void EncodeHello(NetWriter& w, std::string_view name);
// False unless the type, both magic bytes and version 1 are there and nothing underflowed.
bool DecodeHello(const uint8_t* data, size_t size, std::string& name);

struct WelcomeMsg {
    uint8_t mode = 0;  // GameMode: Coop 1, Versus 2
    std::string name;
};
void EncodeWelcome(NetWriter& w, uint8_t mode, std::string_view name);
// False for another type, a version other than 1, or an underflow.
bool DecodeWelcome(const uint8_t* data, size_t size, WelcomeMsg& out);

// ---- guest input ---------------------------------------------------------------------

inline constexpr size_t kMaxSentVolleys = 6;      // the guest sends at most this many
inline constexpr size_t kMaxAcceptedVolleys = 8;  // the host reads at most this many

struct VolleyEntry {
    uint16_t number = 0;  // 1..65535, wrapping to 1
    Vector2 origin{};
    float direction = 0;  // radians
};

struct GuestInputMsg {
    uint32_t inputSeq = 0;
    uint32_t eventAck = 0;
    Vector2 pos{};
    Vector2 vel{};
    float aim = 0;  // radians
    bool alive = false;
    uint8_t bombCounter = 0;
    uint16_t lastShot = 0;
    std::vector<VolleyEntry> volleys;
};
// Writes at most kMaxSentVolleys entries (the last ones given are the newest and are kept).
void EncodeGuestInput(NetWriter& w, const GuestInputMsg& msg);
// Reads at most kMaxAcceptedVolleys entries; false on underflow (also inside the volley list).
bool DecodeGuestInput(const uint8_t* data, size_t size, GuestInputMsg& out);

// True when volley number a is newer than b on the 16-bit wrap-around circle.
inline bool VolleyNewer(uint16_t a, uint16_t b) { return static_cast<int16_t>(static_cast<uint16_t>(a - b)) > 0; }

// ---- snapshot fragments --------------------------------------------------------------

inline constexpr size_t kFragmentBytes = 1100;
inline constexpr size_t kMaxFragments = 255;
inline constexpr size_t kMaxSnapshotPayload = kFragmentBytes * kMaxFragments;  // 280500

struct SnapshotFragment {
    uint32_t seq = 0;
    uint8_t index = 0;
    uint8_t count = 0;
    const uint8_t* payload = nullptr;  // points into the datagram
    size_t payloadSize = 0;
};

// Fragments a payload of this size needs: 1 for 0..1100 bytes, 0 when it is too large to send.
size_t FragmentCount(size_t payloadSize);
// Cuts `payload` into fragments of snapshot `seq` and hands each datagram to `send` in index
// order, reusing `scratch`. False (nothing sent) when the payload exceeds 280500 bytes.
bool SendSnapshotFragments(uint32_t seq, const std::vector<uint8_t>& payload, NetWriter& scratch,
                           const std::function<void(const std::vector<uint8_t>&)>& send);
// False for another type, a datagram shorter than the 7-byte head, or a piece longer than
// 1100 bytes (which no sender produces and which would let a peer inflate reassembly).
bool DecodeSnapshotFragment(const uint8_t* data, size_t size, SnapshotFragment& out);

// ---- ping / pong / bye ---------------------------------------------------------------

void EncodePing(NetWriter& w, float netClock);
// Pong echoes the four clock bytes of the ping it answers.
void EncodePong(NetWriter& w, float echoedClock);
// Ping or Pong of at least 5 bytes: the carried clock. False otherwise.
bool DecodeClockProbe(const uint8_t* data, size_t size, MsgType type, float& clock);
void EncodeBye(NetWriter& w);

// ---- snapshot payload records ----------------------------------------------------------
// Records hold game-side values; writing quantises them, reading gives the decoded values.

struct SnapHeader {
    float hostTime = 0;
    uint8_t screen = 0;
    uint8_t mode = 0;
    uint8_t levelPhase = 0;
    bool paused = false;
    int32_t level = 0;       // low 16 bits travel
    float phaseTimer = 0;
    float phaseElapsed = 0;
    int32_t stage = 0;       // low 16 bits travel
    float hue = 0;           // 0..360, truncated to whole degrees
    uint8_t modifiers = 0;
    std::string levelName;
    int32_t waveIndex = 0;   // clamped to 0..255
    int32_t waveCount = 0;   // clamped to 0..255
    int32_t roundWinner = -1;
    int32_t matchWinner = -1;
    uint16_t lastGuestShot = 0;
    int32_t bestScore = 0;   // at most 2000000000
};

struct SnapPlayer {
    bool active = false;
    bool alive = false;
    bool out = false;
    Vector2 pos{};
    Vector2 vel{};
    Vector2 aim{1, 0};           // direction; read back as a unit vector
    float invulnerable = 0;      // 1/20 s steps, at most 12.75 s
    float respawnTimer = 0;      // 1/20 s steps
    int32_t lives = 0;
    int32_t bombs = 0;
    int32_t multiplier = 1;
    int32_t roundWins = 0;
    int32_t score = 0;           // at most 2000000000
    int32_t spawnCount = 0;      // low 8 bits travel, read back sign-extended
    std::string name;
};

struct SnapEnemy {
    uint16_t id = 0;
    uint8_t kind = 0;            // EnemyKind, 0..127
    bool isChild = false;
    Vector2 pos{};
    float angle = 0;
    float radius = 0;            // quarter units, at most 63.75
    float age = 0;               // read back at most 0.8925 s
    float hitFlash = 0;          // read back as 0.05 s when it was positive
    int32_t state = 0;           // low 2 bits travel
    Vector2 aim{1, 0};           // direction; read back as a unit vector
};

struct SnapShot {
    uint16_t id = 0;
    uint8_t owner = 0;
    uint16_t tag = 0;            // guest volley number (16 bits, compare as such), 0 for none
    Vector2 pos{};
    Vector2 vel{};
};

struct SnapBullet {
    Vector2 pos{};
    Vector2 vel{};               // heading in 1/256 turns, speed in steps of 2 up to 510
    uint8_t kind = 0;            // 0..3
    float radius = 0;            // quarter units, at most 15.75
    float age = 0;               // 1/50 s steps, at most 5.1 s
};

struct SnapBossPart {
    Vector2 pos{};
    float angle = 0;
    float radius = 0;            // whole units, at most 255
    int32_t hp = 0;              // 0..32000
    int32_t maxHp = 0;           // 0..32000
    bool alive = false;
    float hitFlash = 0;          // read back as 0.05 s when it was positive
    int32_t flag = 0;            // low 8 bits travel
    Vector2 aim{1, 0};
};

struct SnapBoss {
    bool active = false;
    uint8_t kind = 0;
    int32_t number = 0;          // at most 255
    int32_t planNumber = 0;      // at most 255
    std::string name;
    Color color{255, 255, 255, 255};
    Vector2 pos{};
    Vector2 vel{};
    float angle = 0;
    float radius = 0;            // whole units, at most 255
    int32_t hp = 0;
    int32_t maxHp = 0;
    int32_t phase = 0;           // low 8 bits travel
    int32_t phaseCount = 0;      // low 8 bits travel
    float hitFlash = 0;          // read back as 0.05 s when it was positive
    bool stagger = false;
    float deathTimer = 0;        // 1/50 s steps, at most 5.1 s
    float clock = 0;
    int32_t pattern = 0;         // low 8 bits travel
    int32_t beamState = 0;       // low 8 bits travel
    Vector2 centre{};
    float ringAngle = 0;
    int32_t dashState = 0;       // low 8 bits travel
    Vector2 dashDir{1, 0};
    std::vector<SnapBossPart> parts;  // at most 255 travel
};

inline constexpr size_t kMaxSnapshotEvents = 120;

struct SnapshotPayload {
    SnapHeader header;
    SnapPlayer players[2];
    uint32_t firstSeq = 0;
    std::vector<QueuedEvent> events;  // seq = firstSeq + index on reading
    std::vector<SnapEnemy> enemies;
    std::vector<SnapShot> shots;
    std::vector<SnapBullet> bullets;
    SnapBoss boss;
};

// ---- payload writing and reading -------------------------------------------------------
// Sections in order: header, players 0 and 1, events, enemies, shots, bullets, boss.
// The writers are also usable one record at a time, straight from the world.

void WriteSnapHeader(NetWriter& w, const SnapHeader& h);
void WriteSnapPlayer(NetWriter& w, const SnapPlayer& p);
// The section head: firstSeq and the count (at most 120) of events written after it.
void WriteSnapEventsHead(NetWriter& w, uint32_t firstSeq, size_t count);
void WriteSnapEvent(NetWriter& w, const QueuedEvent& e);
void WriteSnapEnemy(NetWriter& w, const SnapEnemy& e);
void WriteSnapShot(NetWriter& w, const SnapShot& s);
void WriteSnapBullet(NetWriter& w, const SnapBullet& b);
// The boss section: the active byte, and when active the boss and its parts.
void WriteSnapBoss(NetWriter& w, const SnapBoss& b);

void WriteSnapshotPayload(NetWriter& w, const SnapshotPayload& snap);

struct SnapshotReadResult {
    bool eventsOk = false;  // header, players and events read without underflow
    bool ok = false;        // the whole payload read without underflow
};
// Decodes into `out`, reusing its arrays. The events are usable when eventsOk even if a
// later section underflowed. Counts never cause allocation beyond what the bytes hold.
SnapshotReadResult ReadSnapshotPayload(const uint8_t* data, size_t size, SnapshotPayload& out);
