/*
 * Turns 16-bit PCM WAV images into float samples and mixes voices into one stereo stream. ParseWav
 * only points into the caller's bytes, and WavToFloats copies them out. addVoice wraps the floats
 * in a shared Samples block that aliases reuse. Voices are looked up by id in a flat list, with
 * ids from a counter starting at 1 so 0 can mean failure. mix() resamples each playing voice by
 * linear interpolation, sums them, applies the master volume and hands the block to the limiter.
 */
#include "platform/audio_mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

uint32_t readU32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t readU16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }

}  // namespace

bool ParseWav(const unsigned char* bytes, size_t size, WavData& out) {
    out = WavData{};
    if (bytes == nullptr || size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
        return false;
    bool haveFormat = false;
    bool haveData = false;
    unsigned int channels = 0, rate = 0;
    const unsigned char* data = nullptr;
    size_t dataSize = 0;
    size_t at = 12;
    // The offset is clamped to size after each chunk, so size - at never wraps and the loop ends
    // once fewer than the 8 bytes of a chunk header remain.
    while (size - at >= 8) {
        const unsigned char* chunk = bytes + at;
        const size_t chunkSize = readU32(chunk + 4);
        // A chunk that claims more bytes than remain makes the whole image invalid rather than
        // being read past the end.
        if (chunkSize > size - at - 8) return false;
        const unsigned char* body = chunk + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (chunkSize < 16) return false;
            const uint16_t format = readU16(body);
            channels = readU16(body + 2);
            rate = readU32(body + 4);
            const uint16_t blockAlign = readU16(body + 12);
            const uint16_t bits = readU16(body + 14);
            // blockAlign must equal the 16-bit frame size: 2 for mono, 4 for stereo.
            if (format != 1 || bits != 16 || (channels != 1 && channels != 2) || rate == 0 ||
                blockAlign != channels * 2)
                return false;
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // Unknown chunks are stepped over; a repeated fmt or data chunk replaces the earlier
            // one.
            data = body;
            dataSize = chunkSize;
            haveData = true;
        }
        // Chunks are padded to an even length; the pad byte may be missing after the last one.
        at += 8 + chunkSize + (chunkSize & 1);
        if (at > size) at = size;
    }
    if (!haveFormat || !haveData) return false;
    out.sampleRate = rate;
    out.channels = channels;
    out.samples = data;
    // A trailing partial frame is dropped: a 10-byte stereo data chunk gives 2 frames.
    out.frameCount = dataSize / (2 * channels);
    return true;
}

std::vector<float> WavToFloats(const WavData& wav) {
    const size_t count = wav.frameCount * wav.channels;
    std::vector<float> out(count);
    // Dividing by 32768 maps -32768 to exactly -1 and 32767 to just under 1.
    for (size_t i = 0; i < count; ++i) out[i] = float(int16_t(readU16(wav.samples + 2 * i))) / 32768.0f;
    return out;
}

AudioMixer::AudioMixer(int outputRate)
    : outputRate_(outputRate > 0 ? outputRate : 48000), limiter_(outputRate_) {}

AudioMixer::Voice* AudioMixer::find(uint32_t id) {
    for (Voice& v : voices_)
        if (v.id == id) return &v;
    return nullptr;
}

const AudioMixer::Voice* AudioMixer::find(uint32_t id) const {
    for (const Voice& v : voices_)
        if (v.id == id) return &v;
    return nullptr;
}

uint32_t AudioMixer::addVoice(std::vector<float> samples, int channels, int sampleRate) {
    if ((channels != 1 && channels != 2) || sampleRate <= 0 || samples.size() < size_t(channels)) return 0;
    auto shared = std::make_shared<Samples>();
    shared->frames = samples.size() / size_t(channels);
    // A partial last frame is cut: five floats in stereo become two frames of four floats.
    samples.resize(shared->frames * size_t(channels));
    shared->data = std::move(samples);
    shared->channels = channels;
    shared->rate = sampleRate;
    Voice v;
    v.id = nextId_++;
    v.samples = std::move(shared);
    voices_.push_back(std::move(v));
    return voices_.back().id;
}

uint32_t AudioMixer::addAlias(uint32_t voice) {
    const Voice* source = find(voice);
    if (source == nullptr) return 0;
    Voice v;
    v.id = nextId_++;
    // The alias copies the shared pointer, not the samples, and starts with its own fresh
    // position, volume, pitch and flags.
    v.samples = source->samples;
    voices_.push_back(std::move(v));
    return voices_.back().id;
}

void AudioMixer::removeVoice(uint32_t voice) {
    std::erase_if(voices_, [voice](const Voice& v) { return v.id == voice; });
}

bool AudioMixer::hasVoice(uint32_t voice) const { return find(voice) != nullptr; }

void AudioMixer::play(uint32_t voice) {
    if (Voice* v = find(voice)) {
        v->pos = 0;
        v->playing = true;
        v->paused = false;
    }
}

void AudioMixer::start(uint32_t voice) {
    if (Voice* v = find(voice)) {
        v->playing = true;
        v->paused = false;
    }
}

void AudioMixer::stop(uint32_t voice) {
    if (Voice* v = find(voice)) {
        v->pos = 0;
        v->playing = false;
        v->paused = false;
    }
}

void AudioMixer::pause(uint32_t voice) {
    if (Voice* v = find(voice)) v->paused = true;
}

void AudioMixer::resume(uint32_t voice) {
    if (Voice* v = find(voice)) v->paused = false;
}

bool AudioMixer::isPlaying(uint32_t voice) const {
    const Voice* v = find(voice);
    return v != nullptr && v->playing && !v->paused;
}

void AudioMixer::setVolume(uint32_t voice, float volume) {
    // NaN is ignored and negative volumes become 0; unlike the master volume, there is no upper
    // bound.
    if (Voice* v = find(voice); v != nullptr && !std::isnan(volume)) v->volume = std::max(volume, 0.0f);
}

// A pitch that is not positive would stall or reverse the voice; it is ignored.
void AudioMixer::setPitch(uint32_t voice, float pitch) {
    if (Voice* v = find(voice); v != nullptr && pitch > 0 && std::isfinite(pitch)) v->pitch = pitch;
}

void AudioMixer::setLooping(uint32_t voice, bool looping) {
    if (Voice* v = find(voice)) v->looping = looping;
}

void AudioMixer::setMasterVolume(float volume) {
    if (!std::isnan(volume)) master_ = std::clamp(volume, 0.0f, 1.0f);
}

double AudioMixer::position(uint32_t voice) const {
    const Voice* v = find(voice);
    return v != nullptr ? v->pos : 0.0;
}

// Linear interpolation between neighbouring source frames. A looping voice
// interpolates its last frame towards its first, so the seam is as smooth as the
// material; a one-shot voice fades its last frame towards silence.
void AudioMixer::mixVoice(Voice& v, float* out, int frameCount) {
    const Samples& s = *v.samples;
    const float* d = s.data.data();
    const double frames = double(s.frames);
    // Source frames advanced per output frame: 44100 Hz material at 48000 Hz output and pitch 1
    // gives 0.91875, and pitch 2 gives 1.8375. Step and gain are fixed for the whole block.
    const double step = double(s.rate) / double(outputRate_) * double(v.pitch);
    const float gain = v.volume;
    for (int i = 0; i < frameCount; ++i) {
        if (v.pos >= frames) {
            if (!v.looping) {
                v.playing = false;
                v.pos = 0;
                // The rest of the block keeps what other voices wrote, and the voice rests at
                // position 0 for a later start.
                return;
            }
            // fmod keeps the overshoot: with 10 frames, pos 10.3 resumes at 0.3.
            v.pos = std::fmod(v.pos, frames);
        }
        const size_t i0 = size_t(v.pos);
        const float frac = float(v.pos - double(i0));
        const bool last = i0 + 1 >= s.frames;
        const size_t i1 = last ? 0 : i0 + 1;
        const float keep = (last && !v.looping) ? 0.0f : 1.0f;
        if (s.channels == 1) {
            const float a = d[i0];
            const float b = d[i1] * keep;
            const float x = (a + (b - a) * frac) * gain;
            out[2 * i] += x;
            out[2 * i + 1] += x;
        } else {
            for (int c = 0; c < 2; ++c) {
                const float a = d[2 * i0 + c];
                const float b = d[2 * i1 + c] * keep;
                out[2 * i + c] += (a + (b - a) * frac) * gain;
            }
        }
        v.pos += step;
    }
}

void AudioMixer::mix(float* out, int frameCount) {
    if (frameCount <= 0) return;
    // The buffer is zeroed first because mixVoice adds into it.
    std::fill(out, out + 2 * size_t(frameCount), 0.0f);
    for (Voice& v : voices_)
        if (v.playing && !v.paused) mixVoice(v, out, frameCount);
    // Master volume scales the sum before the limiter sees it.
    for (size_t i = 0; i < 2 * size_t(frameCount); ++i) out[i] *= master_;
    limiter_.process(out, frameCount);
}
