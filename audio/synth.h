// The signal building blocks of every synthesised sound and of the music: mono
// float signals at 44100 Hz, computed in 32-bit floats so that every run makes
// the same bytes, then turned into 16-bit PCM, raylib Waves and WAV images.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/raylib.h"

using Signal = std::vector<float>;
using Pcm16 = std::vector<int16_t>;

inline constexpr int kSampleRate = 44100;
inline constexpr float kSynthTwoPi = 6.28318530717958647692f;

// Samples in a sound of the given length, counted the way the bank's table counts them.
inline int samplesFor(float seconds) { return int(seconds * float(kSampleRate)); }

// Time of sample k in seconds.
inline float sampleTime(int k) { return float(k) / float(kSampleRate); }

inline float frac(float phi) { return phi - std::floor(phi); }
inline float sine(float phi) { return std::sin(kSynthTwoPi * phi); }
inline float saw(float phi) { return 2.0f * frac(phi) - 1.0f; }
inline float square(float phi, float amplitude) { return frac(phi) < 0.5f ? amplitude : -amplitude; }
inline float triangle(float phi) { return 4.0f * std::fabs(frac(phi) - 0.5f) - 1.0f; }

// A phase accumulator: it advances first, so the first sample already sits at f/44100.
struct Phase {
    float phi = 0;
    float advance(float hz) {
        phi += hz / float(kSampleRate);
        return phi;
    }
};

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
    return 1.0f - std::exp(-kSynthTwoPi * std::fmin(cutoffHz, 20000.0f) / float(kSampleRate));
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

Pcm16 toPcm16(const Signal& signal);
// Points into pcm, which must outlive the Wave (raylib copies it when loading a Sound).
Wave makeWave(Pcm16& pcm);
std::vector<unsigned char> buildWavImage(const Pcm16& pcm);
Signal renderNotes(const float* freqs, int n, float noteLen, float volume);
