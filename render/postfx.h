// The post-processing chain.
#pragma once

#include "platform/raylib.h"

struct PostFx {
};
