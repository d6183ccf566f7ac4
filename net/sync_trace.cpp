/*
 * Writes a plain-text trace of a match to the file named by an environment variable: an H line per
 * host frame, a G line per guest frame, a Q line per newly queued host event and an A line per
 * event the guest takes. Every public method first calls Open, which looks the variable up only on
 * its first call, so the file appears only when something is traced. Both sides print ships and
 * enemies in one shared format, so their lines can be compared.
 */
#include "net/sync_trace.h"

#include <cstdlib>

#include "net/sync.h"

namespace {

void WriteShips(std::FILE* f, const Players& players) {
    for (const Player& p : players)
        std::fprintf(f, " %d %.3f %.3f %d", p.alive ? 1 : 0, p.pos.x, p.pos.y, static_cast<int>(p.spawnCount & 0xFF));
}

void WriteEnemies(std::FILE* f, const std::vector<Enemy>& enemies) {
    // The live count comes first, so a reader knows how many id/x/y triples follow; dead enemies
    // are left out.
    size_t live = 0;
    for (const Enemy& e : enemies) live += e.alive;
    std::fprintf(f, " %zu", live);
    for (const Enemy& e : enemies) {
        if (e.alive) std::fprintf(f, " %u %.3f %.3f", e.id, e.pos.x, e.pos.y);
    }
    std::fputc('\n', f);
}

}  // namespace

SyncTrace::~SyncTrace() {
    if (file) std::fclose(file);
}

bool SyncTrace::Open() {
    if (!tried) {
        // Set before the lookup, so an unset variable or a failed fopen is not retried every
        // frame.
        tried = true;
        const char* path = std::getenv("LUMIVEX_SYNC_TRACE");
        if (path && *path) file = std::fopen(path, "w");
    }
    return file != nullptr;
}

void SyncTrace::HostFrame(bool playing, float netClock, const Players& players, const std::vector<Enemy>& enemies,
                          const std::deque<QueuedEvent>& outbox) {
    if (!Open()) return;
    if (playing) {
        std::fprintf(file, "H %.4f", netClock);
        WriteShips(file, players);
        WriteEnemies(file, enemies);
    }
    for (const QueuedEvent& q : outbox) {
        // Outbox entries stay queued across frames, so only sequence numbers above the last one
        // printed are written, which relies on seq growing along the deque.
        if (q.seq <= lastQueued) continue;
        std::fprintf(file, "Q %u %d\n", q.seq, static_cast<int>(q.event.op));
        lastQueued = q.seq;
    }
}

void SyncTrace::GuestFrame(bool playing, const SyncState& s, const Players& players,
                           const std::vector<Enemy>& enemies) {
    // No line without a snapshot, since the starved test reads the newest one.
    if (!Open() || !playing || s.snapshots.empty()) return;
    // Starved: the shown time is past the newest snapshot, so the view holds still.
    const bool starved = s.renderClock > s.snapshots.back().hostTime;
    std::fprintf(file, "G %.4f %d", s.renderClock, starved ? 1 : 0);
    WriteShips(file, players);
    WriteEnemies(file, enemies);
}

void SyncTrace::GuestEvent(const QueuedEvent& q) {
    if (Open()) std::fprintf(file, "A %u %d\n", q.seq, static_cast<int>(q.event.op));
}
