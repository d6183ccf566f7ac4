// An optional record of what each side of a match shows, for the lossy soak to compare: with
// LUMIVEX_SYNC_TRACE naming a file, the host writes its ships, enemies and newly queued events
// every frame, and the guest what it shows at its render clock and every event it takes off
// its held list. Nothing is written (or opened) when the variable is unset.
#pragma once

#include <cstdint>
#include <cstdio>

struct Game;
struct QueuedEvent;

class SyncTrace {
public:
    SyncTrace() = default;
    SyncTrace(const SyncTrace&) = delete;
    SyncTrace& operator=(const SyncTrace&) = delete;
    ~SyncTrace();

    // Host, once per frame after the world step: "H time ships enemies", then "Q seq op" lines.
    void HostFrame(const Game& game);
    // Guest, once per frame after the view is built: "G renderClock starved ships enemies".
    void GuestFrame(const Game& game);
    // Guest: "A seq op" for every event leaving the held list, applied or shown already.
    void GuestEvent(const QueuedEvent& event);

private:
    bool Open();
    std::FILE* file = nullptr;
    bool tried = false;
    uint32_t lastQueued = 0;
};
