// The software mixer behind the audio device. It knows nothing of SDL: the device
// callback calls mix(), the main thread calls everything else while holding the
// device lock, and tests drive it directly without any device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/soft_limiter.h"

// The PCM content of a RIFF/WAVE file: 16-bit samples, one or two channels.
struct WavData {
    unsigned int sampleRate = 0;
    unsigned int channels = 0;
    const unsigned char* samples = nullptr;  // little-endian int16, interleaved; points into the parsed bytes
    size_t frameCount = 0;
};

// Parses a WAV image held in memory. Accepts PCM16 mono or stereo only; false on
// anything else or on a truncated or inconsistent image.
bool ParseWav(const unsigned char* bytes, size_t size, WavData& out);

// The samples of a parsed image as floats in -1..1, interleaved.
std::vector<float> WavToFloats(const WavData& wav);

class AudioMixer {
public:
    explicit AudioMixer(int outputRate);

    int outputRate() const { return outputRate_; }

    // Sample data shared by voices: interleaved floats in -1..1 at their own rate.
    // The data lives while any voice refers to it. Returns 0 when empty.
    uint32_t addVoice(std::vector<float> samples, int channels, int sampleRate);
    uint32_t addAlias(uint32_t voice);  // a new voice on the same samples
    void removeVoice(uint32_t voice);
    bool hasVoice(uint32_t voice) const;

    void play(uint32_t voice);   // from the start, also when already playing
    void start(uint32_t voice);  // plays on from where the voice stands
    void stop(uint32_t voice);
    void pause(uint32_t voice);
    void resume(uint32_t voice);
    bool isPlaying(uint32_t voice) const;  // started, not stopped, not paused
    void setVolume(uint32_t voice, float volume);
    void setPitch(uint32_t voice, float pitch);
    void setLooping(uint32_t voice, bool looping);  // a looping voice wraps to its start instead of stopping
    void setMasterVolume(float volume);
    double position(uint32_t voice) const;  // in source frames

    // Writes frameCount stereo frames (interleaved floats) of every playing voice,
    // through the soft limiter.
    void mix(float* out, int frameCount);

private:
    struct Samples {
        std::vector<float> data;
        int channels = 1;
        int rate = 44100;
        size_t frames = 0;
    };
    struct Voice {
        uint32_t id = 0;
        std::shared_ptr<const Samples> samples;
        double pos = 0;
        float volume = 1;
        float pitch = 1;
        bool playing = false;
        bool paused = false;
        bool looping = false;
    };

    Voice* find(uint32_t id);
    const Voice* find(uint32_t id) const;
    void mixVoice(Voice& v, float* out, int frameCount);

    int outputRate_;
    float master_ = 1;
    SoftLimiter limiter_;
    uint32_t nextId_ = 1;
    std::vector<Voice> voices_;
};
