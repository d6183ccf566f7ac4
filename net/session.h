// The online session.
#pragma once

#include <string>

struct NetSession {
};
