// Game events, floating texts and screen feedback.
#pragma once

#include "platform/raylib.h"

struct Feedback {
};
