#include "net/sync_trace.h"

#include <cstdlib>

#include "game/game.h"
#include "net/sync.h"

namespace {

void WriteShips(std::FILE* f, const Game& game) {
    for (const Player& p : game.players)
        std::fprintf(f, " %d %.3f %.3f %d", p.alive ? 1 : 0, p.pos.x, p.pos.y, static_cast<int>(p.spawnCount & 0xFF));
}

void WriteEnemies(std::FILE* f, const Game& game) {
    size_t live = 0;
    for (const Enemy& e : game.enemies) live += e.alive;
    std::fprintf(f, " %zu", live);
    for (const Enemy& e : game.enemies) {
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
        tried = true;
        const char* path = std::getenv("LUMIVEX_SYNC_TRACE");
        if (path && *path) file = std::fopen(path, "w");
    }
    return file != nullptr;
}

void SyncTrace::HostFrame(const Game& game) {
    if (!Open()) return;
    if (game.screen == Screen::Playing) {
        std::fprintf(file, "H %.4f", game.net.netClock);
        WriteShips(file, game);
        WriteEnemies(file, game);
    }
    for (const QueuedEvent& q : game.outbox.events) {
        if (q.seq <= lastQueued) continue;
        std::fprintf(file, "Q %u %d\n", q.seq, static_cast<int>(q.event.op));
        lastQueued = q.seq;
    }
}

void SyncTrace::GuestFrame(const Game& game) {
    const SyncState& s = game.net.sync;
    if (!Open() || game.screen != Screen::Playing || s.snapshots.empty()) return;
    // Starved: the shown time is past the newest snapshot, so the view holds still.
    const bool starved = s.renderClock > s.snapshots.back().hostTime;
    std::fprintf(file, "G %.4f %d", s.renderClock, starved ? 1 : 0);
    WriteShips(file, game);
    WriteEnemies(file, game);
}

void SyncTrace::GuestEvent(const QueuedEvent& q) {
    if (Open()) std::fprintf(file, "A %u %d\n", q.seq, static_cast<int>(q.event.op));
}
