// The program's version (one number, set in CMakeLists.txt) and the id of this build.
#pragma once

inline constexpr char kVersion[] = LUMIVEX_VERSION;
inline constexpr char kBuildId[] = LUMIVEX_BUILD_ID;
