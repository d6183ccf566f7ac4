// The soft limiter at the end of the mixer. Loud sounds that stack (a boss's death
// plays two at once) would sum past full scale; rather than cutting the peaks flat,
// the limiter turns the whole mix down on a soft knee and lets it come back up.
#pragma once

class SoftLimiter {
public:
    // Peaks up to the threshold pass untouched; above it they bend towards full scale.
    static constexpr float kThreshold = 0.8f;
    // Time constant of the return to full gain once the peaks have passed.
    static constexpr float kReleaseSeconds = 0.05f;

    explicit SoftLimiter(int sampleRate);

    // Limits frameCount interleaved stereo frames in place. Both channels share one
    // gain, so the stereo image holds; every finite sample leaves inside (-1, 1).
    void process(float* frames, int frameCount);

    float gain() const { return gain_; }

private:
    float release_;  // share of the way back to the wanted gain covered per frame
    float gain_ = 1;
};
