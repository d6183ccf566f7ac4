/*
 * Provides the signal building blocks: a noise source each thread can point at its own generator
 * and seed to a fixed state, so a synthesis run repeats exactly; soft clipping and linear edge
 * fades applied in place to float signals; and the conversions that follow them, first to 16-bit
 * PCM, then either to a raylib Wave that points into that PCM or to a complete WAV image with a
 * 44-byte header. renderNotes produces a finished melody signal from a table of note frequencies.
 */
#include "audio/synth.h"

#include <algorithm>
#include <cstring>

#include "game/rng.h"

namespace {

// Per-thread override of the noise generator; null means the shared one.
thread_local Rng* threadNoiseRng = nullptr;

Rng& noiseRng() { return threadNoiseRng != nullptr ? *threadNoiseRng : SharedRng(); }

}  // namespace

void useSynthNoiseGenerator(Rng* rng) { threadNoiseRng = rng; }

float noise() { return 2.0f * noiseRng().uniform() - 1.0f; }

// Seeds whichever generator the calling thread uses, so a worker thread with its own generator
// resets only that one.
void resetSynthNoise() {
    Rng& rng = noiseRng();
    rng.s0 = 0x2EEE82717966D8E9ull;
    rng.s1 = 0xA1051078937FFB24ull;
}

void softClip(Signal& signal, float drive) {
    // tanh keeps every result within -1..1; the drive scales each sample before clipping.
    for (float& x : signal) x = std::tanh(drive * x);
}

void fadeIn(Signal& signal) {
    const size_t n = std::min(signal.size(), size_t(kEdgeFadeSamples));
    // A signal shorter than the fade is scaled over its whole length and never reaches full level.
    for (size_t k = 0; k < n; ++k) signal[k] *= float(k) / float(kEdgeFadeSamples);
}

void fadeOut(Signal& signal) {
    const size_t n = std::min(signal.size(), size_t(kEdgeFadeSamples));
    // Mirror of fadeIn counted from the end, so the last sample becomes 0.
    for (size_t k = 0; k < n; ++k) signal[signal.size() - 1 - k] *= float(k) / float(kEdgeFadeSamples);
}

void fadeOutLoudEnd(Signal& signal) {
    if (!signal.empty() && std::fabs(signal.back()) > kAudibleEnd) fadeOut(signal);
}

Pcm16 toPcm16(const Signal& signal) {
    Pcm16 pcm(signal.size());
    for (size_t i = 0; i < signal.size(); ++i) {
        const float x = signal[i];
        // Values above 1 give 32767 and below -1 give -32767, keeping the range symmetric; the
        // rest truncate toward zero, so 0.5 gives 16383.
        pcm[i] = x < -1.0f ? int16_t(-32767) : int16_t(std::min(x, 1.0f) * 32767.0f);
    }
    return pcm;
}

Wave makeWave(Pcm16& pcm) {
    Wave wave;
    // Mono, so the frame count equals the sample count.
    wave.frameCount = unsigned(pcm.size());
    wave.sampleRate = kSampleRate;
    wave.sampleSize = 16;
    wave.channels = 1;
    wave.data = pcm.data();
    return wave;
}

namespace {

void putU32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

void putU16(unsigned char* p, uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

}  // namespace

std::vector<unsigned char> buildWavImage(const Pcm16& pcm) {
    // For example 1000 samples give 2000 data bytes, a 2044-byte image and 2036 in the RIFF size
    // field.
    const uint32_t dataBytes = uint32_t(pcm.size() * 2);
    std::vector<unsigned char> image(44 + size_t(dataBytes));
    unsigned char* h = image.data();
    std::memcpy(h, "RIFF", 4);
    putU32(h + 4, 36 + dataBytes);
    std::memcpy(h + 8, "WAVE", 4);
    std::memcpy(h + 12, "fmt ", 4);
    // fmt chunk: 16 bytes long, format 1 (PCM), one channel, the rate, a byte rate of rate * 2, a
    // block align of 2 and 16 bits per sample.
    putU32(h + 16, 16);
    putU16(h + 20, 1);
    putU16(h + 22, 1);
    putU32(h + 24, kSampleRate);
    putU32(h + 28, kSampleRate * 2);
    putU16(h + 32, 2);
    putU16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    putU32(h + 40, dataBytes);
    // Each sample is stored little-endian as its two's-complement bits.
    for (size_t i = 0; i < pcm.size(); ++i) putU16(h + 44 + 2 * i, uint16_t(pcm[i]));
    return image;
}

// One phase runs through all notes so that note changes do not click; the last
// note rings on for 0.15 s and decays faster.
Signal renderNotes(const float* freqs, int n, float noteLen, float volume) {
    if (n <= 0 || noteLen <= 0) return {};
    // The length covers every note plus the 0.15 s tail: 3 notes of 0.1 s give roughly 0.45 s,
    // about 19845 samples.
    Signal out(size_t(int((float(n) * noteLen + 0.15f) * float(kSampleRate))));
    Phase phase;
    for (size_t k = 0; k < out.size(); ++k) {
        const float t = sampleTime(int(k));
        const int c = int(t / noteLen);
        // c keeps counting past the last note during the tail, while i stays on that last note.
        const int i = std::min(c, n - 1);
        const float tau = t - float(i) * noteLen;
        float env = std::exp(-9.0f * tau);
        // From the start of the last note its envelope becomes exp(-11 tau) rather than exp(-9
        // tau).
        if (c >= n - 1) env *= std::exp(-2.0f * tau);
        const float phi = phase.advance(freqs[i]);
        out[k] = (0.7f * sine(phi) + square(phi, 0.18f) + 0.2f * triangle(2.0f * phi)) * env * volume;
    }
    return out;
}
