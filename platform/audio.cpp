// raylib's audio calls on one SDL audio device. The device thread runs the mixer;
// the main thread touches the mixer only while holding the device lock. Without a
// device every call does nothing and loads return empty handles.
#include <SDL.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/audio_mixer.h"
#include "platform/raylib.h"

namespace {

struct AudioDevice {
    SDL_AudioDeviceID id = 0;
    std::unique_ptr<AudioMixer> mixer;
    bool subsystem = false;  // SDL's audio subsystem is up, with or without a device
};

AudioDevice& device() {
    static AudioDevice d;
    return d;
}

// SDL holds the device lock while it runs this.
void SDLCALL mixCallback(void* user, Uint8* stream, int len) {
    auto* dev = static_cast<AudioDevice*>(user);
    const int frames = len / int(2 * sizeof(float));
    if (dev->mixer)
        dev->mixer->mix(reinterpret_cast<float*>(stream), frames);
    else
        std::memset(stream, 0, size_t(len));
}

// Runs f on the mixer under the device lock; without a device nothing happens.
template <class F>
void withMixer(F f) {
    AudioDevice& dev = device();
    if (!dev.mixer) return;
    SDL_LockAudioDevice(dev.id);
    f(*dev.mixer);
    SDL_UnlockAudioDevice(dev.id);
}

// The same for calls with a result; without a device the result is fallback.
template <class R, class F>
R queryMixer(F f, R fallback) {
    AudioDevice& dev = device();
    if (!dev.mixer) return fallback;
    SDL_LockAudioDevice(dev.id);
    const R result = f(*dev.mixer);
    SDL_UnlockAudioDevice(dev.id);
    return result;
}

// Handles carry the mixer's voice id in their buffer pointer. Ids are never
// reused, so a handle that outlived its voice or the device is simply ignored.
uint32_t voiceOf(const AudioStream& stream) { return uint32_t(reinterpret_cast<uintptr_t>(stream.buffer)); }
void* handleOf(uint32_t voice) { return reinterpret_cast<void*>(uintptr_t(voice)); }

bool isWavType(const char* fileType) {
    if (fileType == nullptr) return false;
    const char* ext = std::strrchr(fileType, '.');
    if (ext == nullptr) return false;
    const char wav[] = ".wav";
    for (int i = 0; i < 5; ++i)
        if (std::tolower(static_cast<unsigned char>(ext[i])) != wav[i]) return false;
    return true;
}

bool parseWavFile(const char* fileType, const unsigned char* data, int size, WavData& wav) {
    if (!isWavType(fileType)) {
        TraceLog(LOG_WARNING, "AUDIO: unsupported audio type %s", fileType != nullptr ? fileType : "(null)");
        return false;
    }
    if (size <= 0 || !ParseWav(data, size_t(size), wav)) {
        TraceLog(LOG_WARNING, "AUDIO: not a 16-bit PCM WAV image");
        return false;
    }
    return true;
}

}  // namespace

void InitAudioDevice() {
    AudioDevice& dev = device();
    if (dev.mixer) {
        TraceLog(LOG_WARNING, "AUDIO: device already initialized");
        return;
    }
    if (!dev.subsystem) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            TraceLog(LOG_WARNING, "AUDIO: failed to initialize audio: %s", SDL_GetError());
            return;
        }
        dev.subsystem = true;
    }
    SDL_AudioSpec want{};
    SDL_AudioSpec have{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 512;
    want.callback = mixCallback;
    want.userdata = &dev;
    // Mix at the hardware's own rate when it differs; the voices resample anyway.
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    // The subsystem stays up until CloseAudioDevice: taking it down stops the driver's
    // device-watching thread, which ALSA without a card has asleep for up to 0.1 s.
    if (id == 0) {
        TraceLog(LOG_WARNING, "AUDIO: failed to open playback device: %s", SDL_GetError());
        return;
    }
    dev.mixer = std::make_unique<AudioMixer>(have.freq);
    dev.id = id;
    SDL_PauseAudioDevice(id, 0);
}

void CloseAudioDevice() {
    AudioDevice& dev = device();
    if (dev.mixer) {
        SDL_CloseAudioDevice(dev.id);
        dev.mixer.reset();
        dev.id = 0;
    }
    if (dev.subsystem) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        dev.subsystem = false;
    }
}

bool IsAudioDeviceReady() { return device().mixer != nullptr; }

void SetMasterVolume(float volume) {
    withMixer([&](AudioMixer& m) { m.setMasterVolume(volume); });
}

Wave LoadWaveFromMemory(const char* fileType, const unsigned char* fileData, int dataSize) {
    WavData wav;
    if (!parseWavFile(fileType, fileData, dataSize, wav) || wav.frameCount == 0) return Wave{};
    const size_t bytes = wav.frameCount * wav.channels * 2;
    void* copy = std::malloc(bytes);
    if (copy == nullptr) return Wave{};
    std::memcpy(copy, wav.samples, bytes);
    return Wave{unsigned(wav.frameCount), wav.sampleRate, 16, wav.channels, copy};
}

void UnloadWave(Wave wave) { std::free(wave.data); }

Sound LoadSoundFromWave(Wave wave) {
    if (!IsAudioDeviceReady() || wave.data == nullptr || wave.frameCount == 0 || wave.sampleSize != 16 ||
        (wave.channels != 1 && wave.channels != 2) || wave.sampleRate == 0)
        return Sound{};
    WavData wav;
    wav.sampleRate = wave.sampleRate;
    wav.channels = wave.channels;
    wav.samples = static_cast<const unsigned char*>(wave.data);
    wav.frameCount = wave.frameCount;
    std::vector<float> samples = WavToFloats(wav);
    const uint32_t voice =
        queryMixer([&](AudioMixer& m) { return m.addVoice(std::move(samples), int(wave.channels), int(wave.sampleRate)); },
                  0u);
    if (voice == 0) return Sound{};
    return Sound{AudioStream{handleOf(voice), wave.sampleRate, 32, wave.channels}, wave.frameCount};
}

Sound LoadSoundAlias(Sound source) {
    const uint32_t voice = queryMixer([&](AudioMixer& m) { return m.addAlias(voiceOf(source.stream)); }, 0u);
    if (voice == 0) return Sound{};
    Sound alias = source;
    alias.stream.buffer = handleOf(voice);
    return alias;
}

void UnloadSoundAlias(Sound alias) {
    withMixer([&](AudioMixer& m) { m.removeVoice(voiceOf(alias.stream)); });
}

// The shared samples go with the last voice that uses them, so unloading the base
// before its aliases leaves the aliases playable instead of dangling.
void UnloadSound(Sound sound) {
    withMixer([&](AudioMixer& m) { m.removeVoice(voiceOf(sound.stream)); });
}

bool IsSoundValid(Sound sound) { return sound.stream.buffer != nullptr && sound.frameCount > 0; }

void PlaySound(Sound sound) {
    withMixer([&](AudioMixer& m) { m.play(voiceOf(sound.stream)); });
}

bool IsSoundPlaying(Sound sound) {
    return queryMixer([&](AudioMixer& m) { return m.isPlaying(voiceOf(sound.stream)); }, false);
}

void SetSoundVolume(Sound sound, float volume) {
    withMixer([&](AudioMixer& m) { m.setVolume(voiceOf(sound.stream), volume); });
}

void SetSoundPitch(Sound sound, float pitch) {
    withMixer([&](AudioMixer& m) { m.setPitch(voiceOf(sound.stream), pitch); });
}

// The whole stream is decoded at load: fifteen seconds of mono PCM are small, and
// the device thread then never waits for the main thread to refill a buffer.
Music LoadMusicStreamFromMemory(const char* fileType, const unsigned char* data, int dataSize) {
    if (!IsAudioDeviceReady()) return Music{};
    WavData wav;
    if (!parseWavFile(fileType, data, dataSize, wav) || wav.frameCount == 0) return Music{};
    std::vector<float> samples = WavToFloats(wav);
    const uint32_t voice = queryMixer(
        [&](AudioMixer& m) {
            const uint32_t v = m.addVoice(std::move(samples), int(wav.channels), int(wav.sampleRate));
            m.setLooping(v, true);
            return v;
        },
        0u);
    if (voice == 0) return Music{};
    Music music;
    music.stream = AudioStream{handleOf(voice), wav.sampleRate, 16, wav.channels};
    music.frameCount = unsigned(wav.frameCount);
    music.looping = true;
    return music;
}

bool IsMusicValid(Music music) { return music.stream.buffer != nullptr && music.frameCount > 0; }

void UnloadMusicStream(Music music) {
    withMixer([&](AudioMixer& m) { m.removeVoice(voiceOf(music.stream)); });
}

void PlayMusicStream(Music music) {
    withMixer([&](AudioMixer& m) {
        m.setLooping(voiceOf(music.stream), music.looping);
        m.start(voiceOf(music.stream));
    });
}

bool IsMusicStreamPlaying(Music music) {
    return queryMixer([&](AudioMixer& m) { return m.isPlaying(voiceOf(music.stream)); }, false);
}

// Nothing to refill (see the loader); the caller's looping flag is taken over here
// as raylib does, so clearing it lets the music end at its last sample.
void UpdateMusicStream(Music music) {
    withMixer([&](AudioMixer& m) { m.setLooping(voiceOf(music.stream), music.looping); });
}

void PauseMusicStream(Music music) {
    withMixer([&](AudioMixer& m) { m.pause(voiceOf(music.stream)); });
}

void ResumeMusicStream(Music music) {
    withMixer([&](AudioMixer& m) { m.resume(voiceOf(music.stream)); });
}

void SetMusicVolume(Music music, float volume) {
    withMixer([&](AudioMixer& m) { m.setVolume(voiceOf(music.stream), volume); });
}
