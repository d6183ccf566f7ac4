// An optional record of what each side of a match shows, for the lossy soak to compare: with
// LUMIVEX_SYNC_TRACE naming a file, the host writes its ships, enemies and newly queued events
// every frame, and the guest what it shows at its render clock and every event it takes off
// its held list. Nothing is written (or opened) when the variable is unset.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <vector>

#include "core/game_event.h"
#include "world/enemies.h"
#include "world/ships.h"

struct SyncState;

class SyncTrace {
public:
    SyncTrace() = default;
    SyncTrace(const SyncTrace&) = delete;
    SyncTrace& operator=(const SyncTrace&) = delete;
    ~SyncTrace();

    // Host, once per frame after the world step: "H time ships enemies", then "Q seq op" lines.
    // Ships and enemies only while playing; events newly queued in outbox.
    void HostFrame(bool playing, float netClock, const Players& players, const std::vector<Enemy>& enemies,
                   const std::deque<QueuedEvent>& outbox);
    // Guest, once per frame after the view is built: "G renderClock starved ships enemies".
    void GuestFrame(bool playing, const SyncState& sync, const Players& players, const std::vector<Enemy>& enemies);
    // Guest: "A seq op" for every event leaving the held list, applied or shown already.
    void GuestEvent(const QueuedEvent& event);

private:
    bool Open();
    std::FILE* file = nullptr;
    bool tried = false;
    uint32_t lastQueued = 0;
};
