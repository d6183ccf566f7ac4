// Host/guest synchronisation of a running online match: the link work of every
// frame, messages, snapshots, the guest's interpolation and prediction.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <vector>

#include "core/game_event.h"
#include "net/sync_trace.h"
#include "net/wire.h"
#include "platform/raylib.h"

// A guest volley the host may not have taken yet; repeated in every input.
struct PendingVolley {
    uint16_t number = 0;
    Vector2 origin{};     // the ship position when fired
    Vector2 direction{};  // unit
};

// The guest's own shot as shown before (or instead of) the host's copy.
struct PredictedShot {
    Vector2 pos{};
    Vector2 vel{};
    float age = 0;
    bool alive = true;
    uint8_t owner = 0;
    uint16_t number = 0;  // volley number
};

// A snapshot still arriving in fragments.
struct PartialSnapshot {
    uint8_t count = 0;  // 0 until the first fragment fixes it
    uint8_t received = 0;
    std::vector<std::vector<uint8_t>> slots;  // one per fragment index
    std::vector<bool> filled;                  // per index; a fragment may carry no bytes
};

// A complete snapshot, decoded, with the guest's clock when it completed.
struct DecodedSnapshot {
    float hostTime = 0;
    float recvTime = 0;
    SnapshotPayload payload;
};

// Where datagrams go and come from. Empty hooks mean the session's PeerLink; tests join two
// games by setting them.
struct LinkPort {
    std::function<void(const std::vector<uint8_t>&)> send;
    std::function<bool(std::vector<uint8_t>&)> receive;
};

inline constexpr int kMaxDatagramsPerFrame = 4000;
inline constexpr float kSilenceTimeout = 6.0f;
inline constexpr float kSnapshotPeriod = 1.0f / 30.0f;
inline constexpr float kInputPeriod = 1.0f / 60.0f;
inline constexpr size_t kMaxQueuedEvents = 1500;
inline constexpr float kRenderDelay = 0.085f;
inline constexpr size_t kMaxSnapshots = 40;
inline constexpr size_t kMaxHeldEvents = 3000;
inline constexpr size_t kMaxPendingVolleys = 8;
// Guest: snapshot numbers taken at most this far past the newest complete one (far more than
// the snapshots of the silence timeout), and at most this many snapshots in reassembly.
inline constexpr uint32_t kSnapshotSeqWindow = 1024;
inline constexpr size_t kMaxPartialSnapshots = 8;
// Guest: host times beyond this many seconds are not a clock this game can have (float
// seconds stop resolving frames long before), so snapshots carrying them are ignored.
inline constexpr float kMaxHostTime = 1.0e7f;
// Guest: the longest Banner life taken from the host, in hundredths of a second (the game's
// own banners last 1.4 s and 1.7 s; a longer one would only pile up texts).
inline constexpr int32_t kMaxBannerHundredths = 170;
// Host: volleys a guest may fire ahead of its fire cadence, for inputs arriving in clumps.
inline constexpr float kGuestVolleyAllowance = 4.0f;

// Guest: what one snapshot may make the guest show, bounded by what a real level holds (the
// level generator's rules), so a snapshot's cost per frame is the peer's no more.
// Enemies: a level has at most 13 waves (12, one more with SWARM) of at most 80 enemies (a base
// of round(28 x 2.1) = 59 in two-player SWARM, +4 for a spiral, x1.3 for the last wave) and 3
// black-hole waves of 13; every splitter can become two children: 2 x 874 = 1748 alive at most.
inline constexpr size_t kMaxShownEnemies = 2048;
// Black holes: at most 3 a level (two from stage 14, one more with the BLACK HOLES modifier).
inline constexpr size_t kMaxShownBlackHoles = 8;
// Player shots: two per volley every 0.1 s living 3 s, 60 a ship; enemy bullets: the host's cap.
inline constexpr size_t kMaxShownShots = 256;
inline constexpr size_t kMaxShownBullets = 700;
// Guest: the host's events applied in one frame; the rest wait, in order, for the next frames.
// The count bounds cheap events (texts, sounds), the sparks the expensive ones: a bomb's ring and
// some seventy enemy explosions fit in one frame, so honest bursts wait a frame or two at most.
inline constexpr size_t kMaxEventsPerFrame = 240;
inline constexpr uint32_t kEventSparksPerFrame = 6000;
// Guest: snapshots completed by one frame's datagrams are decoded after them, the newest this
// many only, so a flood of small snapshots costs a copy each and no more. None is lost that could
// be shown or that carries news: the render clock never falls more than 0.3 s + 85 ms behind the
// newest snapshot (13 at 30 Hz span that), and the newest carries every event the older ones did
// that the guest does not hold (the host repeats its events from the oldest unacknowledged).
inline constexpr size_t kMaxSnapshotsPerFrame = 13;

struct SyncState {
    LinkPort port;  // survives closing: it is wiring, not session state

    // Host. The event queue and its numbering are the Game's (game.outbox).
    float snapshotTimer = 0;
    uint32_t snapshotSeq = 0;
    uint32_t eventAck = 0;
    bool inputSeen = false;
    uint32_t inputSeq = 0;  // host: last input taken; guest: last input sent
    uint16_t lastGuestVolley = 0;
    bool volleySeen = false;
    double volleyDue = 0;     // realClock at which the guest's next volley is due at its fire cadence
    uint32_t droppedVolleys = 0;  // guest volleys not fired: too early for the cadence or from where the ship is not
    uint8_t lastBombCounter = 0;
    bool bombSeen = false;
    // The guest's ship as the host moves it: the distance it may still cover without more time
    // passing, the realClock of the last report, and the spawn the host last put it at.
    float shipReach = 0;
    double reachClock = 0;
    int32_t reachSpawn = 0;
    bool reachSeen = false;
    bool catchingUp = false;  // the guest has not yet reported from where the host last put the ship
    int32_t movedSpawn = 0;   // the spawn at which the host last put it somewhere itself
    uint32_t moveSeq = 0;     // the first event queued with that move: the guest has seen it once it acknowledges this
    double movedAt = 0;       // realClock of that move
    uint32_t clampedMoves = 0;  // guest reports the ship could not have reached, moved only part way

    // Guest.
    float inputTimer = 0;
    uint16_t volleyCounter = 0;  // never reset
    uint8_t bombCounter = 0;     // never reset
    std::deque<PendingVolley> pendingVolleys;
    std::vector<PredictedShot> predictedShots;
    int32_t ownSpawnCount = -1;
    std::map<uint32_t, PartialSnapshot> fragments;
    uint32_t lastSnapshotSeq = 0;
    // Completed payloads waiting for the end of the frame's datagrams: a ring, oldest at
    // parkedFirst, whose buffers are reused.
    std::array<std::vector<uint8_t>, kMaxSnapshotsPerFrame> parked;
    size_t parkedFirst = 0;
    size_t parkedCount = 0;
    std::deque<DecodedSnapshot> snapshots;
    float renderClock = 0;  // never reset
    bool renderClockStarted = false;
    std::deque<QueuedEvent> events;
    uint32_t lastAppliedEvent = 0;

    SyncTrace trace;  // off unless LUMIVEX_SYNC_TRACE is set; survives closing

    // Reused buffers, so the steady state does not allocate.
    NetWriter writer;
    NetWriter scratch;
    std::vector<uint8_t> received;
    SnapshotPayload outgoing;
    GuestInputMsg input;
    DecodedSnapshot spare;
    // Guest: per enemy id, its index in the older bracketing snapshot when stamp is this
    // frame's; 65536 entries, made on first use, so matching ids is one look-up each.
    struct EnemySlot {
        uint32_t stamp = 0;
        uint16_t index = 0;
    };
    std::vector<EnemySlot> enemyIds;
    uint32_t enemyIdStamp = 0;
};

// Guest: empties the fragment and snapshot buffers (the end of a session).
void ForgetSnapshots(SyncState& sync);
