// The program's version (one number, set in CMakeLists.txt) and the id of this build.
#pragma once

extern const char kVersion[];      // e.g. "1.2.0"
extern const char kBuildId[];      // the commit built, or "unknown"
extern const char kVersionLabel[];  // "V" and the version, as the menus show it
extern const char kVersionLine[];  // what --version prints: name, version and build id
