/*
 * Totals a replay's frame times, in double, as its seconds of play.
 */
#include "replay/replay.h"

double ReplaySeconds(const Replay& replay) {
    double seconds = 0;
    for (const ReplayFrame& frame : replay.frames) seconds += frame.dt;
    return seconds;
}
