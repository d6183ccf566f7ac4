// raylib's audio calls on a real SDL device (the disk driver writes what it
// plays to a file) and without any device.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/raylib.h"
#include "tests/platform/wav_bytes.h"

namespace {

// A mono PCM16 WAV image of a sine.
std::vector<unsigned char> sineWav(int frames, float hz, float amplitude) {
    WavBytes w;
    w.tag("RIFF");
    // The RIFF size counts everything after this field: 36 bytes of WAVE tag, fmt chunk and data
    // header, plus the samples, so 4410 frames give 36 + 8820 = 8856.
    w.u32(36 + 2 * uint32_t(frames));
    w.tag("WAVE");
    w.tag("fmt ");
    w.u32(16);
    // Format 1 is integer PCM, then one channel at 44100 Hz; the byte rate 88200 and block align 2
    // both follow from 2-byte mono frames.
    w.u16(1);
    w.u16(1);
    w.u32(44100);
    w.u32(88200);
    w.u16(2);
    w.u16(16);
    w.tag("data");
    w.u32(2 * uint32_t(frames));
    // At 441 Hz and 44100 Hz one period is 100 frames, so 4410 frames last 0.1 s; casting through
    // int16_t keeps the two's-complement bits of negative samples.
    for (int i = 0; i < frames; ++i)
        w.u16(uint16_t(int16_t(amplitude * 32767.0f * std::sin(2.0f * float(M_PI) * hz * float(i) / 44100.0f))));
    return w.b;
}

class AudioDevice : public ::testing::Test {
protected:
    // Both variables are saved before a test changes them; had tells an unset variable apart from
    // one set to an empty string, so TearDown can unset rather than set it empty.
    void SetUp() override {
        for (int i = 0; i < 2; ++i) {
            const char* was = std::getenv(kVars[i]);
            had[i] = was != nullptr;
            if (was != nullptr) old[i] = was;
        }
    }
    // The environment goes back as it was, for whatever runs next in this process.
    void TearDown() override {
        // TearDown runs even when an ASSERT ends a test early, so the device is closed before the
        // environment it was opened with is put back.
        CloseAudioDevice();
        for (int i = 0; i < 2; ++i) {
            if (had[i])
                setenv(kVars[i], old[i].c_str(), 1);
            else
                unsetenv(kVars[i]);
        }
    }
    static constexpr const char* kVars[2] = {"SDL_AUDIODRIVER", "SDL_DISKAUDIOFILE"};
    bool had[2] = {};
    std::string old[2];
};

TEST_F(AudioDevice, DiskDriverPlaysSoundsAndMusicIntoItsFile) {
    const std::string path = std::string(LUMIVEX_BINARY_DIR) + "/audio_device_test.raw";
    // A file left by an earlier run is removed so the bytes checked below come from this run only.
    std::remove(path.c_str());
    // Both variables are set before InitAudioDevice, because SDL chooses its audio driver when the
    // audio subsystem starts.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    InitAudioDevice();
    ASSERT_TRUE(IsAudioDeviceReady());

    const std::vector<unsigned char> image = sineWav(4410, 441.0f, 0.5f);
    Wave wave = LoadWaveFromMemory(".wav", image.data(), int(image.size()));
    ASSERT_EQ(wave.frameCount, 4410u);
    EXPECT_EQ(wave.channels, 1u);
    const Sound sound = LoadSoundFromWave(wave);
    UnloadWave(wave);
    ASSERT_TRUE(IsSoundValid(sound));
    const Sound alias = LoadSoundAlias(sound);
    ASSERT_TRUE(IsSoundValid(alias));
    // The alias shares the sound's samples but has its own play state, so starting the sound
    // leaves the alias idle.
    PlaySound(sound);
    EXPECT_TRUE(IsSoundPlaying(sound));
    EXPECT_FALSE(IsSoundPlaying(alias));
    // Polled every 10 ms; the 5 s deadline keeps a sound that never ends from hanging the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (IsSoundPlaying(sound) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(IsSoundPlaying(sound));  // a one-shot sound ends by itself

    // The file type is written in upper case here and lower case above, so both spellings must
    // load.
    Music music = LoadMusicStreamFromMemory(".WAV", image.data(), int(image.size()));
    ASSERT_TRUE(IsMusicValid(music));
    EXPECT_EQ(music.frameCount, 4410u);
    PlayMusicStream(music);
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    UpdateMusicStream(music);
    EXPECT_TRUE(IsMusicStreamPlaying(music));  // looped past its 0.1 s
    PauseMusicStream(music);
    EXPECT_FALSE(IsMusicStreamPlaying(music));
    ResumeMusicStream(music);
    EXPECT_TRUE(IsMusicStreamPlaying(music));
    UnloadMusicStream(music);
    UnloadSoundAlias(alias);
    UnloadSound(sound);
    // The device is closed before the file is read, so the driver writes nothing more to it.
    CloseAudioDevice();
    EXPECT_FALSE(IsAudioDeviceReady());

    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // 4410 frames × 2 output channels × 4 bytes per float sample is what one full play of the
    // sound leaves in the file.
    ASSERT_GE(bytes.size(), 4410u * 8);
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    float peak = 0;
    size_t loud = 0;
    // A 0.5 sine is above 0.1 for about 87% of its samples, so the 8820 samples of the sound alone
    // give about 7700 loud ones.
    for (float x : samples) {
        peak = std::max(peak, std::fabs(x));
        if (std::fabs(x) > 0.1f) ++loud;
    }
    EXPECT_GT(peak, 0.45f);
    EXPECT_LE(peak, 0.51f);
    EXPECT_GT(loud, 4410u);  // at least the sound's frames, on both channels
    std::remove(path.c_str());
}

TEST_F(AudioDevice, WithoutADeviceEveryCallIsHarmless) {
    setenv("SDL_AUDIODRIVER", "lumivex-no-such-driver", 1);
    InitAudioDevice();
    EXPECT_FALSE(IsAudioDeviceReady());
    const std::vector<unsigned char> image = sineWav(441, 441.0f, 0.5f);
    Wave wave = LoadWaveFromMemory(".wav", image.data(), int(image.size()));
    EXPECT_EQ(wave.frameCount, 441u);  // decoding needs no device
    const Sound sound = LoadSoundFromWave(wave);
    UnloadWave(wave);
    EXPECT_FALSE(IsSoundValid(sound));
    EXPECT_FALSE(IsSoundValid(LoadSoundAlias(sound)));
    PlaySound(sound);
    SetSoundVolume(sound, 0.5f);
    SetSoundPitch(sound, 2.0f);
    EXPECT_FALSE(IsSoundPlaying(sound));
    Music music = LoadMusicStreamFromMemory(".wav", image.data(), int(image.size()));
    // Unlike the wave above, a music stream needs the device, so without one it comes back empty.
    EXPECT_EQ(music.frameCount, 0u);
    PlayMusicStream(music);
    UpdateMusicStream(music);
    EXPECT_FALSE(IsMusicStreamPlaying(music));
    UnloadMusicStream(music);
    UnloadSound(sound);
    SetMasterVolume(0.5f);
    CloseAudioDevice();
}

// A driver that starts but cannot open its device stays up until CloseAudioDevice: taking it
// down at once would wait for its device-watching thread. A second try does not start it twice.
TEST_F(AudioDevice, AFailedOpenKeepsTheDriverUntilClosed) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    // The disk driver starts, but its output file cannot be created in a directory that does not
    // exist, so opening the device fails.
    setenv("SDL_DISKAUDIOFILE", "/nonexistent-lumivex-dir/out.raw", 1);
    InitAudioDevice();
    EXPECT_FALSE(IsAudioDeviceReady());
    EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    InitAudioDevice();
    EXPECT_FALSE(IsAudioDeviceReady());
    CloseAudioDevice();
    // SDL counts starts of a subsystem, so this reads 0 after a single CloseAudioDevice only if
    // the second InitAudioDevice did not start audio again.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

TEST_F(AudioDevice, LoadWaveRejectsOtherFormats) {
    const std::vector<unsigned char> image = sineWav(10, 441.0f, 0.5f);
    // Each load fails: a type other than .wav, 20 bytes that stop inside the 44-byte header, and
    // no type at all.
    EXPECT_EQ(LoadWaveFromMemory(".ogg", image.data(), int(image.size())).frameCount, 0u);
    EXPECT_EQ(LoadWaveFromMemory(".wav", image.data(), 20).frameCount, 0u);
    EXPECT_EQ(LoadWaveFromMemory(nullptr, image.data(), int(image.size())).frameCount, 0u);
}

}  // namespace
