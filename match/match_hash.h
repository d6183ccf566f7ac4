// A hash of the match's state: what a replay records at each level and at its end, and what
// the headless verifier compares. Same seed, inputs and frame times give the same hash in
// every build.
#pragma once

#include <cstdint>

struct Match;

uint64_t MatchHash(const Match& match);
