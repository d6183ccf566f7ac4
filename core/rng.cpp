/*
 * One process-wide generator, built on first call with the default state.
 */
#include "core/rng.h"

Rng& SharedRng() {
    static Rng rng;
    return rng;
}
