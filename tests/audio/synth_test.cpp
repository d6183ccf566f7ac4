/*
 * Tests the synthesiser's building blocks one at a time: conversion of float signals to 16-bit
 * samples, the WAV image's byte layout and its round trip through the mixer's parser, the length
 * and envelope of rendered notes, soft clipping, edge fades, low-pass coefficients and the phase
 * and waveform helpers. The two little-endian readers decode header fields, so each check compares
 * a field against its fixed offset in the WAV format.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/synth.h"
#include "platform/audio_mixer.h"

namespace {

// Joins four bytes, lowest first, into one value: bytes 24 00 00 00 give 36. The caller keeps at +
// 3 inside the vector.
uint32_t u32At(const std::vector<unsigned char>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Both bytes are promoted to int before the shift, so b[at + 1] << 8 cannot lose bits before the
// cast back to 16 bits.
uint16_t u16At(const std::vector<unsigned char>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

TEST(Synth, ToPcm16ScalesTruncatesAndClamps) {
    // Samples are scaled by 32767 and truncated toward zero: 0.5 gives 16383.5 and then 16383, and
    // 0.99999 gives 32766.67 and then 32766. Anything beyond ±1, even ±1e30, clamps to ±32767, so
    // -32768 never appears, and 1e-6 truncates to 0.
    const struct {
        float in;
        int16_t out;
    } cases[] = {
        {1.0f, 32767},   {1.5f, 32767},      {0.99999f, 32766}, {-1.5f, -32767}, {-1.0f, -32767},
        {0.0f, 0},       {0.5f, 16383},      {-0.5f, -16383},   {1e-6f, 0},      {-0.99999f, -32766},
        {1e30f, 32767},  {-1e30f, -32767},
    };
    for (const auto& c : cases) {
        // A one-sample signal shows that each input sample maps to exactly one output sample.
        const Pcm16 pcm = toPcm16(Signal{c.in});
        ASSERT_EQ(pcm.size(), 1u);
        EXPECT_EQ(pcm[0], c.out) << "input " << c.in;
    }
    EXPECT_TRUE(toPcm16(Signal{}).empty());
}

TEST(Synth, WavImageOfEmptySignalIsAConsistentHeader) {
    const std::vector<unsigned char> image = buildWavImage(Pcm16{});
    // An empty signal still gets a full 44-byte header. The RIFF size at offset 4 is 36, the total
    // minus the 8 bytes of the RIFF id and the size field itself.
    ASSERT_EQ(image.size(), 44u);
    EXPECT_EQ(std::memcmp(image.data(), "RIFF", 4), 0);
    EXPECT_EQ(u32At(image, 4), 36u);
    EXPECT_EQ(std::memcmp(image.data() + 8, "WAVEfmt ", 8), 0);
    // The fmt chunk is 16 bytes long, format 1 is integer PCM, and there is one channel.
    EXPECT_EQ(u32At(image, 16), 16u);
    EXPECT_EQ(u16At(image, 20), 1u);
    EXPECT_EQ(u16At(image, 22), 1u);
    EXPECT_EQ(u32At(image, 24), 44100u);
    // The byte rate is 44100 frames × 2 bytes × 1 channel = 88200, the block is 2 bytes, and
    // samples are 16 bits.
    EXPECT_EQ(u32At(image, 28), 88200u);
    EXPECT_EQ(u16At(image, 32), 2u);
    EXPECT_EQ(u16At(image, 34), 16u);
    EXPECT_EQ(std::memcmp(image.data() + 36, "data", 4), 0);
    EXPECT_EQ(u32At(image, 40), 0u);
}

TEST(Synth, WavImageOfShortSignalCarriesLittleEndianSamplesTheLoaderReads) {
    const Pcm16 pcm = {0, -2, 32767, -32767, 258};
    const std::vector<unsigned char> image = buildWavImage(pcm);
    // Five samples add 10 bytes: 44 + 10 = 54 in all, a RIFF size of 36 + 10 = 46 and a data size
    // of 10.
    ASSERT_EQ(image.size(), 54u);
    EXPECT_EQ(u32At(image, 4), 46u);
    EXPECT_EQ(u32At(image, 40), 10u);
    // The second sample, -2, starts at 44 + 2 = 46. As 0xFFFE it is written low byte first: FE,
    // then FF.
    EXPECT_EQ(image[46], 0xFE);
    EXPECT_EQ(image[47], 0xFF);
    // The last sample, 258 = 0x0102, takes bytes 52 and 53 as 02 and then 01.
    EXPECT_EQ(image[52], 0x02);
    EXPECT_EQ(image[53], 0x01);

    WavData wav;
    ASSERT_TRUE(ParseWav(image.data(), image.size(), wav));
    EXPECT_EQ(wav.sampleRate, 44100u);
    EXPECT_EQ(wav.channels, 1u);
    ASSERT_EQ(wav.frameCount, pcm.size());
    const std::vector<float> floats = WavToFloats(wav);
    // The loader divides by 32768, so 32767 reads back just under 1 and -32767 just above -1.
    for (size_t i = 0; i < pcm.size(); ++i) EXPECT_FLOAT_EQ(floats[i], float(pcm[i]) / 32768.0f);
}

TEST(Synth, MakeWaveDescribesThePcmBuffer) {
    Pcm16 pcm(123, 7);
    const Wave wave = makeWave(pcm);
    EXPECT_EQ(wave.frameCount, 123u);
    EXPECT_EQ(wave.sampleRate, 44100u);
    EXPECT_EQ(wave.sampleSize, 16u);
    EXPECT_EQ(wave.channels, 1u);
    // The wave's data is the vector's own storage, so pcm has to outlive the wave.
    EXPECT_EQ(wave.data, pcm.data());
}

TEST(Synth, RenderNotesLengthIsTheNotesPlusATail) {
    const float freqs[7] = {440, 550, 660, 770, 880, 990, 1100};
    const struct {
        int n;
        float noteLen;
        size_t samples;
    } cases[] = {{2, 0.13f, 18081}, {5, 0.14f, 37485}, {3, 0.09f, 18522}, {7, 0.1f, 37485}};
    for (const auto& c : cases)
        EXPECT_EQ(renderNotes(freqs, c.n, c.noteLen, 0.3f).size(), c.samples) << c.n << " notes of " << c.noteLen;
    // With no notes there is no tail either.
    EXPECT_TRUE(renderNotes(freqs, 0, 0.1f, 0.3f).empty());
}

// Reference values from the jingle formula in double, on the same float phase
// accumulator the synthesiser runs.
TEST(Synth, RenderNotesFollowsTheNoteEnvelopes) {
    const float freqs[2] = {659.25f, 987.77f};
    const float noteLen = 0.13f, volume = 0.28f;
    const Signal s = renderNotes(freqs, 2, noteLen, volume);
    float phi = 0;
    for (size_t k = 0; k < s.size(); ++k) {
        // Time is formed in float and then widened, as the synthesiser does, so note boundaries
        // fall on the same sample.
        const double t = double(float(k) / 44100.0f);
        const int c = int(float(t) / noteLen);
        // The note index is clamped to the last note, so the tail keeps that note's pitch and goes
        // on decaying from that note's start.
        const int i = std::min(c, 1);
        const double tau = t - i * double(noteLen);
        double env = std::exp(-9.0 * tau);
        // Each note after the first decays at rate 11 instead of 9.
        if (c >= 1) env *= std::exp(-2.0 * tau);
        // The phase steps before the sample is taken, so the first sample already sits one step
        // into its turn.
        phi += freqs[i] / 44100.0f;
        const double fr = phi - std::floor(phi);
        // The triangle runs on twice the phase, so it uses its own fraction.
        const double fr2 = 2.0 * phi - std::floor(2.0 * phi);
        const double expect =
            (0.7 * std::sin(2 * M_PI * fr) + (fr < 0.5 ? 0.18 : -0.18) + 0.2 * (4 * std::fabs(fr2 - 0.5) - 1)) * env *
            volume;
        ASSERT_NEAR(s[k], expect, 1e-4) << "sample " << k;
    }
}

// The drive multiplies before tanh: 0.5 × 1.5 = 0.75 and -2 × 1.5 = -3. For 10 × 1.5 = 15, tanh
// rounds to 1 in float, so that sample is only bounded.
TEST(Synth, SoftClipIsTanhOfTheDrivenSignal) {
    Signal s = {0.0f, 0.5f, -2.0f, 10.0f};
    softClip(s, 1.5f);
    EXPECT_EQ(s[0], 0.0f);
    EXPECT_NEAR(s[1], std::tanh(0.75), 1e-6);
    EXPECT_NEAR(s[2], std::tanh(-3.0), 1e-6);
    EXPECT_LE(s[3], 1.0f);
}

// The fades ramp the outermost 176 samples linearly, the edge sample to exactly 0;
// only an ending still above -40 dBFS is faded, the rest stays untouched.
TEST(Synth, EdgeFadesAndTheFadeOfALoudEnding) {
    // -40 dBFS is an amplitude of 0.01, so 0.0101 is faded and 0.009 is not. The sign does not
    // matter, a 100-sample signal is faded over its whole length, and an empty one is left
    // unchanged.
    const struct {
        const char* name;
        size_t size;
        float last;
        bool faded;
    } cases[] = {
        {"loud end", 1000, 0.5f, true},  {"negative end", 1000, -0.2f, true}, {"just above -40 dBFS", 500, 0.0101f, true},
        {"quiet end", 1000, 0.009f, false}, {"shorter than the fade", 100, 0.5f, true}, {"empty", 0, 0.0f, false},
    };
    for (const auto& c : cases) {
        Signal s(c.size, 0.5f);
        // Only the last sample decides whether the fade runs, so every other sample is a flat 0.5.
        if (!s.empty()) s.back() = c.last;
        const Signal before = s;
        fadeOutLoudEnd(s);
        if (!c.faded) {
            EXPECT_EQ(s, before) << c.name;
            continue;
        }
        const size_t fade = std::min(c.size, size_t(176));
        for (size_t k = 0; k < c.size; ++k) {
            const size_t fromEnd = c.size - 1 - k;
            // The gain is the distance from the end over 176: the last sample gets 0, and in the
            // 100-sample case the first sample gets 99/176, not full scale.
            const float want = fromEnd < fade ? before[k] * (float(fromEnd) / 176.0f) : before[k];
            ASSERT_EQ(s[k], want) << c.name << " sample " << k;
        }
        EXPECT_EQ(s.back(), 0.0f) << c.name;
    }
    Signal in(300, 1.0f);
    // Fading in mirrors this: sample k is multiplied by k/176, so sample 88 becomes 0.5 and sample
    // 176 is untouched.
    fadeIn(in);
    EXPECT_EQ(in[0], 0.0f);
    EXPECT_EQ(in[88], 0.5f);
    EXPECT_EQ(in[176], 1.0f);
}

TEST(Synth, LowPassCoefficientsMatchTheFixedOnes) {
    EXPECT_NEAR(lowPassCoefficient(3500), kLp3500, 1e-6);
    EXPECT_NEAR(lowPassCoefficient(2800), kLp2800, 1e-6);
    EXPECT_NEAR(lowPassCoefficient(1800), kLp1800, 1e-6);
    EXPECT_NEAR(lowPassCoefficient(4200), kLp4200, 1e-6);
    EXPECT_NEAR(lowPassCoefficient(650), kLp650, 1e-6);
    // Cutoffs above 20 kHz give the same coefficient as 20 kHz.
    EXPECT_EQ(lowPassCoefficient(50000), lowPassCoefficient(20000));
}

TEST(Synth, PhaseAdvancesBeforeTheFirstSample) {
    Phase p;
    // A step of 441 Hz at 44100 Hz is 0.01 of a turn, and advance returns the phase after that
    // step.
    EXPECT_FLOAT_EQ(p.advance(441.0f), 0.01f);
    EXPECT_FLOAT_EQ(p.advance(441.0f), 0.02f);
    EXPECT_EQ(saw(0.25f), -0.5f);
    // Only the fractional part counts: 1.25 lies in the first half of a turn and gives +amplitude,
    // 1.75 gives -amplitude.
    EXPECT_EQ(square(1.25f, 0.3f), 0.3f);
    EXPECT_EQ(square(1.75f, 0.3f), -0.3f);
    EXPECT_EQ(triangle(0.5f), -1.0f);
    EXPECT_EQ(triangle(0.0f), 1.0f);
}

}  // namespace
