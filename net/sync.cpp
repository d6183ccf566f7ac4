// The match-sync records' own upkeep.
#include "net/sync.h"

void ForgetSnapshots(SyncState& s) {
    s.fragments.clear();
    s.parkedFirst = 0;
    s.parkedCount = 0;
    s.snapshots.clear();
    s.lastSnapshotSeq = 0;
    s.renderClockStarted = false;
}
