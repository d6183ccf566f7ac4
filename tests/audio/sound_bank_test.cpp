#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>

#include "audio/sound_bank.h"
#include "audio/synth.h"
#include "core/rng.h"

namespace {

// The whole bank in id order from the fixed noise state, as initAudio makes it.
std::vector<Signal> synthBank() {
    resetSynthNoise();
    std::vector<Signal> bank;
    for (int id = 0; id < kSoundCount; ++id) bank.push_back(synthSound(SoundId(id)));
    return bank;
}

uint64_t fnv1a(uint64_t h, const Pcm16& pcm) {
    for (int16_t v : pcm) {
        const uint16_t u = uint16_t(v);
        for (int i = 0; i < 2; ++i) {
            h ^= (u >> (8 * i)) & 0xFF;
            h *= 0x100000001B3ull;
        }
    }
    return h;
}

TEST(SoundBank, EveryEffectHasItsLength) {
    const size_t lengths[kSoundCount] = {4851,  3087,  22050, 8820, 52920, 57329, 18081, 37485, 44100,
                                         4410,  9702,  11025, 48510, 105840, 66150, 18522, 37485};
    const std::vector<Signal> bank = synthBank();
    for (int id = 0; id < kSoundCount; ++id) EXPECT_EQ(bank[size_t(id)].size(), lengths[id]) << "sound " << id;
}

// Every effect is audible, finite, and stays inside full scale.
TEST(SoundBank, EveryEffectIsAudibleAndInRange) {
    const std::vector<Signal> bank = synthBank();
    for (int id = 0; id < kSoundCount; ++id) {
        float peak = 0;
        for (float x : bank[size_t(id)]) {
            ASSERT_TRUE(std::isfinite(x)) << "sound " << id;
            peak = std::max(peak, std::fabs(x));
        }
        EXPECT_GT(peak, 0.05f) << "sound " << id;
        EXPECT_LT(peak, 1.0f) << "sound " << id;
    }
}

// Values checked by hand from the recipes, for the effects without noise.
TEST(SoundBank, PinnedSamples) {
    const std::vector<Signal> bank = synthBank();
    EXPECT_EQ(bank[SndSpawn][0], 0.0f);
    // The blip's first sample: square 0.3 plus the sine at 880/44100 of a turn, times 0.25.
    EXPECT_NEAR(bank[SndBlip][0], (0.3 + std::sin(2 * M_PI * 880.0 / 44100.0)) * 0.25, 1e-6);
    // The ting's first sample: three sines one step into their turns.
    const double ting = (0.5 * std::sin(2 * M_PI * 1870.0 / 44100.0) + 0.3 * std::sin(2 * M_PI * 2950.0 / 44100.0) +
                         0.2 * std::sin(2 * M_PI * 4410.0 / 44100.0)) *
                        0.3;
    EXPECT_NEAR(bank[SndTing][0], ting, 1e-6);
    // The siren falls silent for its last 50 ms.
    const Signal& siren = bank[SndSiren];
    for (size_t k = size_t(samplesFor(1.45f)) + 1; k < siren.size(); ++k) ASSERT_EQ(siren[k], 0.0f) << k;
    EXPECT_NE(siren[size_t(samplesFor(1.4f))], 0.0f);
    // The jingles start at full envelope: 0.7 sin + square + 0.2 triangle of the first phase step.
    const double phi = 659.25 / 44100.0;
    EXPECT_NEAR(bank[SndMultiplier][0], (0.7 * std::sin(2 * M_PI * phi) + 0.18 + 0.2 * (4 * std::fabs(2 * phi - 0.5) - 1)) * 0.28,
                1e-6);
}

// No effect stops on a step louder than -40 dBFS; the two that rang on loudest
// (the bomb and the boss's death, near -20 dBFS) are faded to exact silence.
TEST(SoundBank, EveryEffectEndsWithoutAClick) {
    const std::vector<Signal> bank = synthBank();
    for (int id = 0; id < kSoundCount; ++id) EXPECT_LE(std::fabs(bank[size_t(id)].back()), kAudibleEnd) << "sound " << id;
    for (SoundId id : {SndBomb, SndBossDeath}) {
        const Signal& s = bank[size_t(id)];
        EXPECT_EQ(s.back(), 0.0f) << "sound " << id;
        EXPECT_GT(std::fabs(s[s.size() - 177]), 0.03f) << "sound " << id;  // loud up to the fade
    }
}

TEST(SoundBank, SynthesisIsDeterministicFromTheFixedNoiseState) {
    const std::vector<Signal> first = synthBank();
    SharedRng().seed(12345);
    const std::vector<Signal> second = synthBank();
    EXPECT_EQ(first, second);
}

TEST(Music, LoopPointIsSilentAndTheLoopIsFifteenSeconds) {
    resetSynthNoise();
    const Signal music = synthMusic();
    ASSERT_EQ(music.size(), 661500u);
    EXPECT_EQ(music.front(), 0.0f);
    EXPECT_EQ(music.back(), 0.0f);
    // The fades ramp linearly over 176 samples, so the seam has no step.
    for (size_t k = 1; k < 176; ++k) {
        EXPECT_LE(std::fabs(music[k]), float(k) / 176.0f + 1e-6f);
        EXPECT_LE(std::fabs(music[music.size() - 1 - k]), float(k) / 176.0f + 1e-6f);
    }
    float peak = 0;
    for (float x : music) peak = std::max(peak, std::fabs(x));
    EXPECT_GT(peak, 0.3f);
    EXPECT_LT(peak, 1.0f);
}

TEST(Music, ChordsOfTheProgression) {
    EXPECT_EQ(musicChord(0).root, 57);
    EXPECT_NEAR(midiToHz(float(musicChord(0).root)), 220.0f, 1e-3f);
    EXPECT_NEAR(midiToHz(float(musicChord(0).third)), 261.63f, 0.01f);  // A minor: C
    EXPECT_EQ(musicChord(1).third, 60);
    EXPECT_EQ(musicChord(2).third, 57);                                // F major: A
    EXPECT_EQ(musicChord(4).root % 12, 0);   // C major
    EXPECT_EQ(musicChord(4).third % 12, 4);  // with E as its third
    EXPECT_EQ(musicChord(6).fifth, 62);                                // G major: D
}

// Each voice of the loop keeps its pitch to the end: over the last step of the
// loop, a phase at the lowest bass note, the pad's top and the arpeggio's top
// (with its detuned sine) advances by its frequency within 1 cent. A float phase
// is off by up to 40 cents there.
TEST(Music, EveryVoiceStaysWithinACentToTheEndOfTheLoop) {
    constexpr int kLoop = 661500;
    constexpr int kLastStep = 5168;  // 0.1171875 s
    for (float hz : {midiToHz(24), midiToHz(64) * 1.003f, midiToHz(81), midiToHz(81) * 1.004f}) {
        FinePhase phase;
        for (int k = 0; k < kLoop - kLastStep; ++k) phase.advance(hz);
        const double from = phase.phi;
        for (int k = 0; k < kLastStep; ++k) phase.advance(hz);
        const double cents = 1200.0 * std::log2((phase.phi - from) / (double(hz) * kLastStep / kSampleRate));
        EXPECT_LT(std::fabs(cents), 1.0) << hz << " Hz";
    }
}

// A fingerprint of every byte the device is handed, so any change to synthesis
// is made knowingly. Update the constant together with such a change.
TEST(Volumes, LevelsScalePlaybackOnly) {
    struct Case {
        float volume, level, want;
    } cases[] = {
        {0.45f, 1, 0.45f}, {1.3f, 1, 1}, {-0.5f, 1, 0},  // at full level exactly the caller's volume, clamped
        {0.45f, 0, 0},     {0.8f, 0.5f, 0.4f}, {1.3f, 0.3f, 0.3f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(effectVoiceVolume(c.volume, c.level), c.want) << c.volume << " " << c.level;
    EXPECT_EQ(effectVoiceVolume(0.45f, 1), 0.45f);
    EXPECT_EQ(musicStreamVolume(1), 0.5f);
    EXPECT_EQ(musicStreamVolume(0), 0.0f);
    EXPECT_FLOAT_EQ(musicStreamVolume(0.4f), 0.2f);

    Audio audio;  // no device: the levels are kept for when one exists
    setAudioLevels(audio, 1.5f, -1);
    EXPECT_EQ(audio.musicLevel, 1);
    EXPECT_EQ(audio.effectsLevel, 0);
}

TEST(SoundBank, ChecksumOfBankAndMusic) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (const Signal& s : synthBank()) h = fnv1a(h, toPcm16(s));
    h = fnv1a(h, toPcm16(synthMusic()));
    EXPECT_EQ(h, 0x4947999384876A73ull) << std::hex << h;
}

// Writes the bank and the music as WAV files for listening and for sox, when
// LUMIVEX_AUDIO_DUMP names a folder (scripts/dump_audio.sh).
TEST(SoundBank, DumpToWavFilesWhenAsked) {
    const char* dir = std::getenv("LUMIVEX_AUDIO_DUMP");
    if (dir == nullptr || *dir == '\0') GTEST_SKIP() << "LUMIVEX_AUDIO_DUMP not set";
    auto write = [&](const std::string& name, const Signal& s) {
        const std::vector<unsigned char> image = buildWavImage(toPcm16(s));
        std::ofstream out(std::string(dir) + "/" + name + ".wav", std::ios::binary);
        out.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
        ASSERT_TRUE(out.good()) << name;
    };
    const std::vector<Signal> bank = synthBank();
    for (int id = 0; id < kSoundCount; ++id) write("sound_" + std::to_string(100 + id).substr(1), bank[size_t(id)]);
    const Signal music = synthMusic();
    write("music", music);
    // Two passes of the loop back to back, to listen to the seam.
    Signal twice = music;
    twice.insert(twice.end(), music.begin(), music.end());
    write("music_twice", twice);
}

class AudioDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* was = std::getenv("SDL_AUDIODRIVER");
        hadDriver = was != nullptr;
        if (was != nullptr) oldDriver = was;
    }
    void useDriver(const char* driver) { setenv("SDL_AUDIODRIVER", driver, 1); }
    void TearDown() override {
        shutdownAudio(audio);
        if (hadDriver)
            setenv("SDL_AUDIODRIVER", oldDriver.c_str(), 1);
        else
            unsetenv("SDL_AUDIODRIVER");
    }
    Audio audio;
    bool hadDriver = false;
    std::string oldDriver;
};

TEST_F(AudioDeviceTest, PlaySoundBeforeInitDoesNothing) {
    EXPECT_EQ(audio.ready, 0);
    EXPECT_EQ(audio.musicPlaying, 1);
    playSound(audio, SndShot, 1.0f, 1.0f);
    updateMusic(audio);
    toggleMusic(audio);
    EXPECT_EQ(audio.slots[SndShot].next, 0);
    EXPECT_EQ(audio.musicPlaying, 1);
}

// Without a device nothing is readied to be made: a sound asked for at once and a wait for
// the synthesis both return straight away, and the game stays silent.
TEST_F(AudioDeviceTest, WithoutADeviceNothingIsMadeAndEveryCallIsSilent) {
    useDriver("lumivex-no-such-driver");
    SharedRng().seed(99);
    const Rng before = SharedRng();
    initAudio(audio);
    playSound(audio, SndBlip, 1.0f, 1.0f);
    collectSynthesis(audio, true);
    EXPECT_EQ(audio.ready, 0);
    EXPECT_EQ(audio.synthesis, nullptr);
    EXPECT_FALSE(IsAudioDeviceReady());
    EXPECT_EQ(SharedRng().s0, before.s0);  // nothing synthesised
    EXPECT_EQ(SharedRng().s1, before.s1);
    for (int id = 0; id < kSoundCount; ++id) EXPECT_EQ(audio.slots[id].loaded, 0);
    playSound(audio, SndExplosion, 1.0f, 1.0f);
    EXPECT_EQ(audio.slots[SndExplosion].next, 0);
    toggleMusic(audio);
    EXPECT_EQ(audio.musicPlaying, 1);
}

TEST_F(AudioDeviceTest, VoicesRoundRobinAndTheMusicToggles) {
    useDriver("dummy");
    initAudio(audio);
    ASSERT_EQ(audio.ready, 1);
    collectSynthesis(audio, true);
    for (int id = 0; id < kSoundCount; ++id) {
        EXPECT_EQ(audio.slots[id].loaded, 1) << id;
        EXPECT_EQ(int(audio.slots[id].aliases.size()), kSoundVoices[id] - 1) << id;
    }

    SoundSlot& shot = audio.slots[SndShot];
    for (int i = 0; i < 10; ++i) playSound(audio, SndShot, 1.0f, 1.0f);
    EXPECT_EQ(shot.next, 0);
    for (const Sound& alias : shot.aliases) EXPECT_TRUE(IsSoundPlaying(alias));
    playSound(audio, SndShot, 1.3f, 1.0f);  // the eleventh reuses the base
    EXPECT_EQ(shot.next, 1);
    EXPECT_TRUE(IsSoundPlaying(shot.base));

    SoundSlot& death = audio.slots[SndBossDeath];
    playSound(audio, SndBossDeath, -0.5f, 1.0f);
    playSound(audio, SndBossDeath, 1.0f, 1.0f);
    EXPECT_EQ(death.next, 0);
    EXPECT_TRUE(IsSoundPlaying(death.base));

    ASSERT_EQ(audio.musicLoaded, 1);
    EXPECT_EQ(audio.music.frameCount, 661500u);
    EXPECT_TRUE(IsMusicStreamPlaying(audio.music));
    toggleMusic(audio);
    EXPECT_EQ(audio.musicPlaying, 0);
    EXPECT_FALSE(IsMusicStreamPlaying(audio.music));
    updateMusic(audio);
    toggleMusic(audio);
    EXPECT_EQ(audio.musicPlaying, 1);
    EXPECT_TRUE(IsMusicStreamPlaying(audio.music));

    shutdownAudio(audio);
    EXPECT_EQ(audio.ready, 0);
    EXPECT_FALSE(IsAudioDeviceReady());
    playSound(audio, SndShot, 1.0f, 1.0f);  // harmless after shutdown
}

// The worker makes the same bytes as synthesis on the main thread, from a generator
// of its own: the shared one is not touched. Until the frame step collects the
// results, no effect and no music is loaded.
TEST_F(AudioDeviceTest, WorkerSynthesisMatchesAndLeavesTheSharedGeneratorAlone) {
    const std::vector<Signal> bank = synthBank();
    const std::vector<unsigned char> music = buildWavImage(toPcm16(synthMusic()));
    useDriver("dummy");
    SharedRng().seed(5);
    Rng expected = SharedRng();
    initAudio(audio);
    ASSERT_EQ(audio.ready, 1);
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(SharedRng().next(), expected.next());  // the game's draws meanwhile
    EXPECT_EQ(audio.slots[SndExplosion].loaded, 0);

    ASSERT_NE(audio.synthesis, nullptr);
    startSynthesis(audio);
    audio.synthesis->worker.join();
    for (int id = 0; id < kSoundCount; ++id) EXPECT_EQ(audio.synthesis->effects[id], toPcm16(bank[size_t(id)])) << id;
    EXPECT_EQ(audio.synthesis->musicImage, music);
    collectSynthesis(audio);
    EXPECT_EQ(audio.synthesis, nullptr);
    EXPECT_EQ(audio.slots[SndBossDeath].loaded, 1);
    EXPECT_EQ(audio.musicLoaded, 1);
    EXPECT_TRUE(IsMusicStreamPlaying(audio.music));
}

// What the game asks for in its first frames, before the bank is loaded, is played in
// order once it is: the start blip and the level jingle, and of a sound asked for more
// often than it has voices, the newest requests, one per voice.
TEST_F(AudioDeviceTest, SoundsRequestedBeforeTheBankIsLoadedPlayOnceItIs) {
    useDriver("dummy");
    initAudio(audio);
    ASSERT_EQ(audio.ready, 1);
    playSound(audio, SndBlip, 0.6f, 1.2f);
    playSound(audio, SndLevelStart, 0.6f, 1.0f);
    for (int i = 0; i < 3 * kSoundVoices[SndShot]; ++i) playSound(audio, SndShot, 0.45f, 1.0f);
    playSound(audio, SndSiren, 0.8f, 1.0f);
    ASSERT_NE(audio.synthesis, nullptr);
    EXPECT_EQ(audio.synthesis->pendingCount, 3 + kSoundVoices[SndShot]);
    const auto collected = std::chrono::steady_clock::now();
    collectSynthesis(audio, true);

    // The device plays on in real time: a short sound may be over by the time a busy machine
    // lets this thread look, and then its playing says nothing.
    const auto playing = [&](const Sound& sound) {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - collected).count();
        const double length = double(sound.frameCount) / double(sound.stream.sampleRate) / 1.2;  // fastest pitch
        return IsSoundPlaying(sound) || seconds > length;
    };
    for (SoundId id : {SndBlip, SndLevelStart, SndSiren}) {
        EXPECT_EQ(audio.slots[id].next, 1) << id;
        EXPECT_TRUE(playing(audio.slots[id].base)) << id;
    }
    const SoundSlot& shot = audio.slots[SndShot];
    EXPECT_EQ(shot.next, 0);  // exactly one round of the ten voices
    EXPECT_TRUE(playing(shot.base));
    for (const Sound& alias : shot.aliases) EXPECT_TRUE(playing(alias));
    EXPECT_FALSE(IsSoundPlaying(audio.slots[SndHit].base));
}

// The music's on/off choice made while the music is still being made is the one heard
// once it is loaded, and turning it on afterwards starts the loop.
TEST_F(AudioDeviceTest, MusicTurnedOffBeforeItIsLoadedStaysSilent) {
    useDriver("dummy");
    initAudio(audio);
    ASSERT_EQ(audio.ready, 1);
    setMusicPlaying(audio, false);
    EXPECT_EQ(audio.musicPlaying, 0);
    collectSynthesis(audio, true);
    ASSERT_EQ(audio.musicLoaded, 1);
    EXPECT_FALSE(IsMusicStreamPlaying(audio.music));
    updateMusic(audio);
    EXPECT_FALSE(IsMusicStreamPlaying(audio.music));
    toggleMusic(audio);
    EXPECT_EQ(audio.musicPlaying, 1);
    EXPECT_TRUE(IsMusicStreamPlaying(audio.music));
    setMusicPlaying(audio, true);  // already on: no change
    EXPECT_TRUE(IsMusicStreamPlaying(audio.music));
    setMusicPlaying(audio, false);
    EXPECT_FALSE(IsMusicStreamPlaying(audio.music));
}

// Shutting down before the first frame started the worker, or while it still runs, waits
// for what runs and loads nothing.
TEST_F(AudioDeviceTest, ShutdownDuringSynthesis) {
    for (bool started : {false, true}) {
        useDriver("dummy");
        initAudio(audio);
        if (started) startSynthesis(audio);
        shutdownAudio(audio);
        EXPECT_EQ(audio.ready, 0) << started;
        EXPECT_EQ(audio.synthesis, nullptr) << started;
        EXPECT_EQ(audio.musicLoaded, 0) << started;
        EXPECT_EQ(audio.slots[SndShot].loaded, 0) << started;
    }
}

}  // namespace
