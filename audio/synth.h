// The signal building blocks of every synthesised sound and of the music: mono
// float signals at 44100 Hz, computed in 32-bit floats (the music's phases in
// double) so that every run makes the same bytes, then turned into 16-bit PCM,
// raylib Waves and WAV images.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "core/vector_math.h"
#include "platform/raylib.h"

using Signal = std::vector<float>;
using Pcm16 = std::vector<int16_t>;

inline constexpr int kSampleRate = 44100;

// Samples in a sound of the given length, counted the way the bank's table counts them.
inline int samplesFor(float seconds) { return int(seconds * float(kSampleRate)); }

// Time of sample k in seconds.
inline float sampleTime(int k) { return float(k) / float(kSampleRate); }

// The shapes of a phase in turns: a float phase for the effects, a double one for the music.
template <class T>
T frac(T phi) {
    return phi - std::floor(phi);
}
template <class T>
float sine(T phi) {
    return float(std::sin(T(2) * std::numbers::pi_v<T> * phi));
}
template <class T>
float saw(T phi) {
    return float(T(2) * frac(phi) - T(1));
}
template <class T>
float square(T phi, float amplitude) {
    return frac(phi) < T(0.5) ? amplitude : -amplitude;
}
template <class T>
float triangle(T phi) {
    return float(T(4) * std::fabs(frac(phi) - T(0.5)) - T(1));
}
static_assert(2 * std::numbers::pi_v<float> == wm::kTau);

// A phase accumulator: it advances first, so the first sample already sits at f/44100.
template <class T>
struct PhaseOf {
    T phi = 0;
    T advance(float hz) {
        phi += T(hz) / T(kSampleRate);
        return phi;
    }
};
// The effects, 2.4 s at most, keep the float phase they were voiced with. Over the
// 15 s music loop a float phase loses so much of each step that notes drift by up
// to 40 cents, each voice by its own amount; the music's phases run in double.
using Phase = PhaseOf<float>;
using FinePhase = PhaseOf<double>;

// One-pole low-pass; the coefficient may change every sample.
struct LowPass {
    float y = 0;
    float step(float x, float coefficient) {
        y += (x - y) * coefficient;
        return y;
    }
};

// The low-pass coefficient for a cutoff in Hz (capped at 20 kHz).
inline float lowPassCoefficient(float cutoffHz) {
    return 1.0f - std::exp(-wm::kTau * std::fmin(cutoffHz, 20000.0f) / float(kSampleRate));
}

// Fixed coefficients of the cutoffs the recipes use.
inline constexpr float kLp3500 = 0.39265937f;
inline constexpr float kLp2800 = 0.32896394f;
inline constexpr float kLp1800 = 0.22621137f;
inline constexpr float kLp4200 = 0.4503088f;
inline constexpr float kLp650 = 0.08845043f;
inline constexpr float kHp7000 = 0.50066817f;

struct Rng;

// Noise in -1..1 from the shared generator, one draw per call.
float noise();

// Sets the shared generator to the state all synthesis starts from.
void resetSynthNoise();

// Makes noise() and resetSynthNoise() on the calling thread use rng in place of the
// shared generator (nullptr: the shared one again). For synthesis off the main thread.
void useSynthNoiseGenerator(Rng* rng);

// x -> tanh(drive * x) over the whole signal.
void softClip(Signal& signal, float drive);

// Samples of the linear fades at a sound's edges (4 ms): sample k from the edge is
// scaled by k / kEdgeFadeSamples, so the outermost sample is exactly 0.
inline constexpr int kEdgeFadeSamples = 176;
void fadeIn(Signal& signal);
void fadeOut(Signal& signal);

// A one-shot sound whose last sample is still above -40 dBFS stops with a step to
// silence, an audible click; such an ending is faded out. Quieter ones are left as they are.
inline constexpr float kAudibleEnd = 0.01f;
void fadeOutLoudEnd(Signal& signal);

Pcm16 toPcm16(const Signal& signal);
// Points into pcm, which must outlive the Wave (raylib copies it when loading a Sound).
Wave makeWave(Pcm16& pcm);
std::vector<unsigned char> buildWavImage(const Pcm16& pcm);
Signal renderNotes(const float* freqs, int n, float noteLen, float volume);
