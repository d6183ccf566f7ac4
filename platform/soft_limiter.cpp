#include "platform/soft_limiter.h"

#include <algorithm>
#include <cmath>

namespace {

// The gain that brings a peak p down onto the knee: up to the threshold the
// output follows the input, above it tanh bends it towards 1 without reaching it.
float kneeGain(float peak) {
    constexpr float t = SoftLimiter::kThreshold;
    if (peak <= t) return 1.0f;
    return (t + (1.0f - t) * std::tanh((peak - t) / (1.0f - t))) / peak;
}

}  // namespace

SoftLimiter::SoftLimiter(int sampleRate)
    : release_(1.0f - std::exp(-1.0f / (kReleaseSeconds * float(std::max(sampleRate, 1))))) {}

// The gain drops at once to what the current peak needs, so no sample ever
// overshoots, and recovers smoothly; the last ten-thousandth snaps back to 1 so a
// quiet mix after a loud one is again passed through bit for bit.
void SoftLimiter::process(float* frames, int frameCount) {
    for (int i = 0; i < frameCount; ++i) {
        float* f = frames + 2 * i;
        const float want = kneeGain(std::max(std::fabs(f[0]), std::fabs(f[1])));
        if (want < gain_) {
            gain_ = want;
        } else if (gain_ < want) {
            gain_ += (want - gain_) * release_;
            if (want - gain_ < 1e-4f) gain_ = want;
        }
        if (gain_ < 1.0f) {
            f[0] *= gain_;
            f[1] *= gain_;
        }
    }
}
