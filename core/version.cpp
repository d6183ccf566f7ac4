/*
 * Builds the version strings from the build-id header's macros by joining string literals at
 * compile time.
 */
#include "core/version.h"

#include "lumivex_build_id.h"

const char kVersion[] = LUMIVEX_VERSION;
const char kBuildId[] = LUMIVEX_BUILD_ID;
const char kVersionLabel[] = "V" LUMIVEX_VERSION;
const char kVersionLine[] = "Lumivex " LUMIVEX_VERSION " (build " LUMIVEX_BUILD_ID ")";
