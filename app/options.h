// Command-line options.
#pragma once

#include <string>

struct GameOptions {
};
