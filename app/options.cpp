// Command-line parsing. Deliberately silent: an automated run is started by
// scripts, and a typo must never stop or block the program.
#include "app/options.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// The integer the text begins with (white space, sign, digits); 0 without digits.
// Out-of-range values saturate instead of overflowing.
int32_t LeadingInt(const char* text) {
    const long long v = std::strtoll(text, nullptr, 10);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

}  // namespace

GameOptions ParseCommandLine(int argc, const char* const* argv) {
    GameOptions o;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--autotest") == 0) {
            o.autotest = true;
        } else if (std::strcmp(a, "--noshots") == 0) {
            o.screenshots = false;
        } else if (std::strcmp(a, "--god") == 0) {
            o.god = true;
        } else if (std::strcmp(a, "--coop") == 0) {
            o.mode = GameMode::Coop;
        } else if (std::strcmp(a, "--versus") == 0) {
            o.mode = GameMode::Versus;
        } else if (std::strcmp(a, "--flash-check") == 0) {
            o.flashCheck = true;
        } else if (std::strcmp(a, "--version") == 0) {
            o.printVersion = true;
        } else if (i + 1 < argc) {
            // Value options take the next argument whatever it looks like.
            const char* v = argv[i + 1];
            bool consumed = true;
            if (std::strcmp(a, "--stage") == 0) {
                o.stage = std::clamp(LeadingInt(v), 1, kMaxStage);
            } else if (std::strcmp(a, "--seconds") == 0) {
                // An automated run must end: nan, infinities, lengths past the float range and
                // negative ones keep the default.
                const double seconds = std::strtod(v, nullptr);
                const bool usable = std::isfinite(seconds) && seconds >= 0 && seconds <= FLT_MAX;
                o.seconds = usable ? static_cast<float>(seconds) : GameOptions{}.seconds;
            } else if (std::strcmp(a, "--shots") == 0) {
                o.shotPrefix = v;
            } else if (std::strcmp(a, "--lobby") == 0) {
                o.lobbyUrl = v;
            } else if (std::strcmp(a, "--host") == 0) {
                o.host = v;
            } else if (std::strcmp(a, "--join") == 0) {
                o.join = v;
            } else if (std::strcmp(a, "--name") == 0) {
                o.name = v;
            } else if (std::strcmp(a, "--seed") == 0) {
                // 16 hex digits, as a leaderboard ticket gives the seed; anything else is ignored.
                uint64_t seed = 0;
                const char* end = v + std::strlen(v);
                auto [at, error] = std::from_chars(v, end, seed, 16);
                if (error == std::errc() && at == end && end - v == 16) o.seed = seed;
            } else if (std::strcmp(a, "--record") == 0) {
                o.recordPath = v;
            } else if (std::strcmp(a, "--replay") == 0) {
                o.replayPath = v;
            } else if (std::strcmp(a, "--quality") == 0) {
                EffectsQuality q;
                if (ParseEffectsQuality(v, q)) o.quality = q;  // an unknown value changes nothing
            } else {
                consumed = false;
            }
            if (consumed) ++i;
        }
    }
    return o;
}
