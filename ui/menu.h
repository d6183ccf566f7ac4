// Menu logic and text entry.
#pragma once

#include <string>

struct MenuState {
};
