#include "core/version.h"

const char kVersion[] = LUMIVEX_VERSION;
const char kBuildId[] = LUMIVEX_BUILD_ID;
