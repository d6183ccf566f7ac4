// The session's small enumerations, shared by the options, the rules and the wire.
#pragma once

#include <cstdint>

enum class Screen : uint8_t { Menu = 0, Playing = 1, GameOver = 2 };
enum class GameMode : uint8_t { Solo = 0, Coop = 1, Versus = 2 };
enum class NetRole : uint8_t { None = 0, Host = 1, Guest = 2 };
enum class LevelPhase : uint8_t { Intro = 0, Playing = 1, Cleared = 2 };
