// The mixer driven directly, without a device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "audio/sound_bank.h"
#include "audio/synth.h"
#include "platform/audio_mixer.h"
#include "tests/platform/wav_bytes.h"

namespace {

constexpr int kRate = 44100;

std::vector<float> constant(size_t frames, float value) { return std::vector<float>(frames, value); }

std::vector<float> ramp(size_t frames) {
    std::vector<float> s(frames);
    for (size_t i = 0; i < frames; ++i) s[i] = float(i) / float(frames);
    return s;
}

// Left channel of n mixed frames.
std::vector<float> mixLeft(AudioMixer& m, int n) {
    std::vector<float> out(2 * size_t(n));
    m.mix(out.data(), n);
    std::vector<float> left(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) left[size_t(i)] = out[2 * size_t(i)];
    return left;
}

TEST(AudioMixer, SilentWithNothingPlaying) {
    AudioMixer m(kRate);
    m.addVoice(constant(100, 0.5f), 1, kRate);
    std::vector<float> out(64, 1.0f);
    m.mix(out.data(), 32);
    for (float x : out) EXPECT_EQ(x, 0.0f);
}

TEST(AudioMixer, VolumeAndMasterScaleAndALoudSumBendsUnderFullScale) {
    AudioMixer m(kRate);
    const uint32_t v = m.addVoice(constant(1000, 0.5f), 1, kRate);
    m.play(v);
    std::vector<float> out(8);
    m.mix(out.data(), 4);
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    EXPECT_FLOAT_EQ(out[1], 0.5f);  // mono goes to both sides

    m.setVolume(v, 0.5f);
    m.mix(out.data(), 4);
    EXPECT_FLOAT_EQ(out[2], 0.25f);
    m.setMasterVolume(0.5f);
    m.mix(out.data(), 4);
    EXPECT_FLOAT_EQ(out[2], 0.125f);
    m.setVolume(v, -1.0f);
    m.mix(out.data(), 4);
    EXPECT_EQ(out[2], 0.0f);

    m.setMasterVolume(1.0f);
    m.setVolume(v, 1.0f);
    const uint32_t w = m.addVoice(constant(1000, 0.8f), 1, kRate);
    m.play(w);
    m.mix(out.data(), 4);
    EXPECT_NEAR(out[0], 0.8f + 0.2f * std::tanh(2.5f), 1e-6f);  // 1.3 on the limiter's knee
    EXPECT_LT(out[0], 1.0f);
}

// The limiter's gain over n frames, read from a constant signal of the given level.
std::vector<float> gainOver(AudioMixer& m, int n, float level) {
    std::vector<float> left = mixLeft(m, n);
    for (float& x : left) x /= level;
    return left;
}

// A mix under the threshold passes bit for bit; a loud burst turns the gain down at
// once, and it climbs back without a step, to exactly 1 within half a second.
TEST(AudioMixer, SoftLimiterReleasesSmoothlyAndLeavesQuietMixesAlone) {
    AudioMixer m(48000);
    const uint32_t quiet = m.addVoice(constant(48000, 0.3f), 1, 48000);
    const uint32_t bed = m.addVoice(constant(48000, 0.45f), 1, 48000);
    m.play(quiet);
    m.play(bed);
    for (float x : mixLeft(m, 480)) ASSERT_EQ(x, 0.3f + 0.45f);

    m.stop(bed);
    const uint32_t burst = m.addVoice(constant(480, 0.75f), 1, 48000);  // 10 ms
    const uint32_t burst2 = m.addAlias(burst);
    m.play(burst);
    m.play(burst2);
    const std::vector<float> during = gainOver(m, 480, 1.8f);
    const float knee = (0.8f + 0.2f * std::tanh(5.0f)) / 1.8f;
    for (float g : during) ASSERT_NEAR(g, knee, 1e-6f);

    const std::vector<float> after = gainOver(m, 24000, 0.3f);
    ASSERT_FALSE(m.isPlaying(burst));
    float worstRise = 0;
    for (size_t k = 1; k < after.size(); ++k) {
        ASSERT_GE(after[k], after[k - 1]) << k;
        worstRise = std::max(worstRise, after[k] - after[k - 1]);
    }
    EXPECT_LT(worstRise, 1e-3f);  // no audible step, not even at the snap to 1
    EXPECT_GT(after[7200], 0.95f);  // 150 ms: nearly back
    EXPECT_EQ(after.back(), 1.0f);
}

// The loudest pair the game plays at once: a boss's death (SndBossDeath at full
// volume over SndBigExplosion at 0.8, pitched down to 0.7), as the device gets them.
// Summed plainly they peak near 1.7 and a hard limit would cut them flat.
TEST(AudioMixer, StackedLoudestSoundsBendInsteadOfClipping) {
    resetSynthNoise();
    std::vector<Signal> bank;
    for (int id = 0; id < kSoundCount; ++id) bank.push_back(synthSound(SoundId(id)));
    auto play = [&](AudioMixer& m, SoundId id, float volume, float pitch) {
        const Pcm16 pcm = toPcm16(bank[size_t(id)]);
        std::vector<float> samples(pcm.size());
        for (size_t i = 0; i < pcm.size(); ++i) samples[i] = float(pcm[i]) / 32768.0f;
        const uint32_t v = m.addVoice(std::move(samples), 1, kSampleRate);
        m.setVolume(v, volume);
        m.setPitch(v, pitch);
        m.play(v);
    };
    auto bossDeath = [&](AudioMixer& m) {
        play(m, SndBossDeath, 1.0f, 1.0f);
        play(m, SndBigExplosion, 0.8f, 0.7f);
        return mixLeft(m, 120000);  // 2.5 s at 48 kHz
    };
    // The plain sum, read at a quarter of the master volume where nothing is limited.
    AudioMixer plain(48000);
    plain.setMasterVolume(0.25f);
    std::vector<float> sum = bossDeath(plain);
    for (float& x : sum) x *= 4.0f;
    AudioMixer limited(48000);
    const std::vector<float> out = bossDeath(limited);

    float sumPeak = 0, outPeak = 0;
    int overFullScale = 0;
    for (size_t k = 0; k < sum.size(); ++k) {
        sumPeak = std::max(sumPeak, std::fabs(sum[k]));
        outPeak = std::max(outPeak, std::fabs(out[k]));
        if (std::fabs(sum[k]) >= 1.0f) ++overFullScale;
        ASSERT_LE(std::fabs(out[k]), std::fabs(sum[k])) << k;  // the gain only ever turns down
    }
    EXPECT_GT(sumPeak, 1.5f);
    EXPECT_GT(overFullScale, 2400);  // over 50 ms of the plain sum sits at full scale
    EXPECT_LT(outPeak, 1.0f);        // and none of the limited mix
    EXPECT_GT(outPeak, 0.95f);       // which still reaches up close to it
}

TEST(AudioMixer, StereoSourcesKeepTheirChannels) {
    AudioMixer m(kRate);
    const uint32_t v = m.addVoice({0.25f, -0.5f, 0.25f, -0.5f}, 2, kRate);
    m.play(v);
    std::vector<float> out(4);
    m.mix(out.data(), 2);
    EXPECT_FLOAT_EQ(out[0], 0.25f);
    EXPECT_FLOAT_EQ(out[1], -0.5f);
}

TEST(AudioMixer, PitchResamples) {
    AudioMixer m(kRate);
    const std::vector<float> src = ramp(1000);
    const uint32_t v = m.addVoice(src, 1, kRate);
    m.setPitch(v, 2.0f);
    m.play(v);
    std::vector<float> left = mixLeft(m, 10);
    for (int i = 0; i < 10; ++i) EXPECT_FLOAT_EQ(left[size_t(i)], src[2 * size_t(i)]);

    m.setPitch(v, 0.5f);
    m.play(v);
    left = mixLeft(m, 10);
    for (int i = 0; i < 10; ++i) EXPECT_NEAR(left[size_t(i)], 0.5f * float(i) / 1000.0f, 1e-6f);

    m.setPitch(v, 0.0f);  // ignored: the voice keeps its last pitch
    m.setPitch(v, NAN);
    m.play(v);
    left = mixLeft(m, 3);
    EXPECT_NEAR(left[2], 0.001f, 1e-6f);
}

// A one-shot voice lasts its length times the rate ratio over the pitch, then stops.
TEST(AudioMixer, VoiceEndsAfterItsResampledLength) {
    const struct {
        int sourceRate, outputRate;
        float pitch;
        int outputFrames;
    } cases[] = {{44100, 44100, 1.0f, 441}, {44100, 48000, 1.0f, 480}, {44100, 48000, 2.0f, 240}, {22050, 44100, 1.0f, 440}};
    for (const auto& c : cases) {
        AudioMixer m(c.outputRate);
        const uint32_t v = m.addVoice(constant(size_t(c.sourceRate / 100), 0.5f), 1, c.sourceRate);
        m.setPitch(v, c.pitch);
        m.play(v);
        std::vector<float> left = mixLeft(m, c.outputFrames - 2);
        EXPECT_TRUE(m.isPlaying(v)) << c.outputRate << " pitch " << c.pitch;
        EXPECT_EQ(left.front(), 0.5f);
        left = mixLeft(m, 4);  // one frame of slack for the rounding of the step
        EXPECT_FALSE(m.isPlaying(v)) << c.outputRate << " pitch " << c.pitch;
        EXPECT_EQ(left[3], 0.0f);
    }
}

TEST(AudioMixer, PlayRestartsAPlayingVoice) {
    AudioMixer m(kRate);
    const std::vector<float> src = ramp(1000);
    const uint32_t v = m.addVoice(src, 1, kRate);
    m.play(v);
    mixLeft(m, 300);
    EXPECT_EQ(m.position(v), 300.0);
    m.play(v);
    const std::vector<float> left = mixLeft(m, 5);
    for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(left[size_t(i)], src[size_t(i)]);
}

TEST(AudioMixer, PauseKeepsThePlaceStopRewinds) {
    AudioMixer m(kRate);
    const uint32_t v = m.addVoice(ramp(1000), 1, kRate);
    m.play(v);
    mixLeft(m, 100);
    m.pause(v);
    EXPECT_FALSE(m.isPlaying(v));
    EXPECT_EQ(mixLeft(m, 50)[0], 0.0f);
    m.resume(v);
    EXPECT_TRUE(m.isPlaying(v));
    EXPECT_FLOAT_EQ(mixLeft(m, 1)[0], 0.1f);
    m.stop(v);
    EXPECT_EQ(m.position(v), 0.0);
    m.start(v);
    EXPECT_EQ(mixLeft(m, 1)[0], 0.0f);
    EXPECT_EQ(m.position(v), 1.0);
}

TEST(AudioMixer, AliasesShareSamplesButNotVolumePitchOrState) {
    AudioMixer m(kRate);
    const uint32_t base = m.addVoice(constant(1000, 0.5f), 1, kRate);
    const uint32_t alias = m.addAlias(base);
    ASSERT_NE(alias, 0u);
    ASSERT_NE(alias, base);
    m.setVolume(alias, 0.5f);
    m.setPitch(alias, 2.0f);
    m.play(alias);
    EXPECT_FALSE(m.isPlaying(base));
    EXPECT_FLOAT_EQ(mixLeft(m, 1)[0], 0.25f);

    m.play(base);
    EXPECT_FLOAT_EQ(mixLeft(m, 1)[0], 0.75f);
    EXPECT_EQ(m.position(base), 1.0);
    EXPECT_EQ(m.position(alias), 4.0);
    m.stop(alias);
    EXPECT_TRUE(m.isPlaying(base));

    // The samples outlive the base while an alias still uses them.
    m.removeVoice(base);
    EXPECT_FALSE(m.hasVoice(base));
    m.play(alias);
    EXPECT_FLOAT_EQ(mixLeft(m, 1)[0], 0.25f);
}

TEST(AudioMixer, StaleHandlesAreIgnored) {
    AudioMixer m(kRate);
    const uint32_t v = m.addVoice(constant(100, 0.5f), 1, kRate);
    m.removeVoice(v);
    m.play(v);
    m.setVolume(v, 1.0f);
    EXPECT_FALSE(m.isPlaying(v));
    EXPECT_EQ(m.addAlias(v), 0u);
    EXPECT_EQ(m.addVoice({}, 1, kRate), 0u);
    EXPECT_EQ(m.addVoice(constant(10, 0.1f), 3, kRate), 0u);
    const uint32_t w = m.addVoice(constant(100, 0.5f), 1, kRate);
    EXPECT_NE(w, v);  // ids are not reused
}

// At the device rate the loop repeats sample for sample; resampled, the seam is
// as smooth as the material (the interpolation runs from the last frame to the first).
TEST(AudioMixer, MusicLoopSeam) {
    const size_t n = 441;  // one period of 100 Hz
    std::vector<float> src(n);
    for (size_t i = 0; i < n; ++i) src[i] = 0.5f * std::sin(2.0f * float(M_PI) * float(i) / float(n));

    AudioMixer same(kRate);
    const uint32_t v = same.addVoice(src, 1, kRate);
    same.setLooping(v, true);
    same.play(v);
    const std::vector<float> left = mixLeft(same, int(2 * n + 100));
    for (size_t k = 0; k < left.size(); ++k) ASSERT_EQ(left[k], src[k % n]) << k;
    EXPECT_TRUE(same.isPlaying(v));

    AudioMixer resampled(48000);
    const uint32_t w = resampled.addVoice(src, 1, kRate);
    resampled.setLooping(w, true);
    resampled.play(w);
    const std::vector<float> out = mixLeft(resampled, 4000);
    const float maxStep = 0.5f * 2.0f * float(M_PI) * 100.0f / 48000.0f;
    for (size_t k = 1; k < out.size(); ++k) ASSERT_LE(std::fabs(out[k] - out[k - 1]), maxStep * 1.01f) << k;

    // Clearing the loop lets the music run out at its end.
    resampled.setLooping(w, false);
    mixLeft(resampled, 1000);
    EXPECT_FALSE(resampled.isPlaying(w));
}

std::vector<unsigned char> wav(uint16_t format, uint16_t channels, uint16_t bits, uint32_t dataBytes,
                               bool junkChunk = false) {
    WavBytes w;
    w.tag("RIFF");
    w.u32(0);
    w.tag("WAVE");
    w.tag("fmt ");
    w.u32(16);
    w.u16(format);
    w.u16(channels);
    w.u32(44100);
    w.u32(44100u * channels * bits / 8);
    w.u16(uint16_t(channels * bits / 8));
    w.u16(bits);
    if (junkChunk) {
        w.tag("LIST");
        w.u32(3);
        w.b.insert(w.b.end(), {1, 2, 3, 0});  // odd size plus its pad byte
    }
    w.tag("data");
    w.u32(dataBytes);
    for (uint32_t i = 0; i < dataBytes; ++i) w.b.push_back(uint8_t(i));
    return w.b;
}

TEST(WavParser, AcceptsPcm16AndRejectsTheRest) {
    const struct {
        const char* name;
        std::vector<unsigned char> bytes;
        bool ok;
        size_t frames;
        unsigned channels;
    } cases[] = {
        {"mono", wav(1, 1, 16, 8), true, 4, 1},
        {"stereo", wav(1, 2, 16, 8), true, 2, 2},
        {"empty data", wav(1, 1, 16, 0), true, 0, 1},
        {"padded chunk before data", wav(1, 1, 16, 6, true), true, 3, 1},
        {"8-bit", wav(1, 1, 8, 8), false, 0, 0},
        {"float", wav(3, 1, 32, 8), false, 0, 0},
        {"five channels", wav(1, 5, 16, 20), false, 0, 0},
        {"no channels", wav(1, 0, 16, 8), false, 0, 0},
    };
    for (const auto& c : cases) {
        WavData out;
        EXPECT_EQ(ParseWav(c.bytes.data(), c.bytes.size(), out), c.ok) << c.name;
        EXPECT_EQ(out.frameCount, c.frames) << c.name;
        EXPECT_EQ(out.channels, c.channels) << c.name;
    }
}

TEST(WavParser, RejectsDamagedImages) {
    const std::vector<unsigned char> good = wav(1, 1, 16, 8);
    WavData out;
    ASSERT_TRUE(ParseWav(good.data(), good.size(), out));
    // Every truncated image is rejected.
    for (size_t size = 0; size < good.size(); ++size) EXPECT_FALSE(ParseWav(good.data(), size, out)) << size;
    std::vector<unsigned char> bad = good;
    std::memcpy(bad.data(), "RIFX", 4);
    EXPECT_FALSE(ParseWav(bad.data(), bad.size(), out));
    bad = good;
    bad[16] = 12;  // fmt chunk too short to hold a format
    EXPECT_FALSE(ParseWav(bad.data(), bad.size(), out));
    bad = good;
    bad[40] = 0xFF;  // data longer than the file
    bad[41] = 0xFF;
    EXPECT_FALSE(ParseWav(bad.data(), bad.size(), out));
    EXPECT_FALSE(ParseWav(nullptr, 0, out));
}

}  // namespace
