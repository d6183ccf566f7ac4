// The music: fifteen seconds of A minor, F, C, G at 128 BPM, made once at start-up
// and streamed from its WAV image in an endless loop.
#include <algorithm>
#include <cmath>

#include "audio/sound_bank.h"
#include "audio/synth.h"

namespace {

constexpr int kMusicSamples = 661500;
constexpr float kStep = 0.1171875f;  // a sixteenth note at 128 BPM
constexpr int kEchoLength = 15503;   // three steps

constexpr int kRoot[8] = {57, 57, 53, 53, 48, 48, 55, 55};
constexpr int kMinor[8] = {1, 1, 0, 0, 0, 0, 0, 0};
constexpr int kBass[16] = {0, -1, 0, 12, -1, 0, -1, 0, 12, -1, 0, -1, 0, 12, -1, 0};
constexpr int kArp[16] = {0, 1, 2, 3, 2, 1, 0, 2, 1, 3, 2, 1, 0, 1, 2, 3};

// Everything that only changes from one step to the next.
struct StepNotes {
    bool bassRest = false;
    float bassHz = 0;
    float arpHz = 0;
    float padHz[3] = {};
};

StepNotes notesOfStep(int s) {
    const int b = s >> 4;
    const MusicChord chord = musicChord(b);
    const int tones[4] = {0, chord.third - chord.root, 7, 12};
    StepNotes n;
    const int offset = kBass[s % 16];
    n.bassRest = offset == -1;
    n.bassHz = midiToHz(float(kRoot[b] + (n.bassRest ? 0 : offset) - 24));
    n.arpHz = midiToHz(float(kRoot[b] + tones[kArp[s % 16]] + 12));
    n.padHz[0] = midiToHz(float(chord.root)) * 0.997f;
    n.padHz[1] = midiToHz(float(chord.third));
    n.padHz[2] = midiToHz(float(chord.fifth)) * 1.003f;
    return n;
}

}  // namespace

MusicChord musicChord(int bar) {
    const int b = bar & 7;
    return MusicChord{kRoot[b], kRoot[b] + 4 - kMinor[b], kRoot[b] + 7};
}

float midiToHz(float note) { return 440.0f * std::exp2((note - 69.0f) / 12.0f); }

Signal synthMusic() {
    Signal out(kMusicSamples, 0.0f);
    std::vector<float> echo(kEchoLength, 0.0f);
    int echoAt = 0;
    FinePhase bassPhase, arpTri, arpSine, kick;
    FinePhase pad[3];
    LowPass bassFilter, padFilter, snareFilter;
    float hat = 0, hatPrev = 0;
    int noteStep = -1;
    StepNotes notes;

    for (int k = 0; k < kMusicSamples; ++k) {
        const float t = sampleTime(k);
        const int s = int(t / kStep);
        const int b = s >> 4;
        const float tau = t - float(s) * kStep;
        if (s != noteStep) {
            notes = notesOfStep(s);
            noteStep = s;
        }
        float x = 0;

        // Bass: plucked, its filter opening with the envelope; the phase runs through rests.
        const float a = notes.bassRest ? 0.0f : std::exp(-14.0f * tau) * (1.0f - std::exp(-400.0f * tau));
        const double phi = bassPhase.advance(notes.bassHz);
        const float bassRaw = 0.7f * saw(phi) + square(phi / 2.0, 0.5f);
        x += a * bassFilter.step(bassRaw, lowPassCoefficient(1400.0f * a + 220.0f)) * 0.33f;

        // Arpeggio through a three-step echo.
        const float arp = (0.6f * triangle(arpTri.advance(notes.arpHz)) + 0.4f * sine(arpSine.advance(1.004f * notes.arpHz))) *
                          std::exp(-10.0f * tau) * 0.16f;
        const float q = echo[size_t(echoAt)];
        echo[size_t(echoAt)] = 0.45f * q + arp;
        x += 0.5f * q + arp;
        echoAt = (echoAt + 1) % kEchoLength;

        // Pad: the chord swelling in at each bar.
        float padRaw = 0;
        for (int i = 0; i < 3; ++i) padRaw += saw(pad[i].advance(notes.padHz[i]));
        const float barTime = t - float(16 * b) * kStep;
        x += (1.0f - std::exp(-4.0f * barTime)) * padFilter.step(padRaw, kLp650) * 0.05f;

        // Drums.
        if (s % 4 == 0) {
            const double kappa = kick.advance(170.0f * std::exp(-28.0f * tau) + 48.0f);
            x += 0.9f * sine(kappa) * std::exp(-7.0f * tau);
        } else {
            kick.phi = 0;
        }
        if (s % 8 == 4) x += 0.45f * snareFilter.step(noise(), kLp4200) * std::exp(-22.0f * tau);
        if (s % 4 == 2) {
            const float v = noise();
            hat = kHp7000 * (hat + v - hatPrev);
            hatPrev = v;
            x += 0.3f * hat * std::exp(-60.0f * tau);
        }

        out[size_t(k)] = std::tanh(1.1f * x);
    }

    // Fade both ends to exact silence so the loop point does not click.
    fadeIn(out);
    fadeOut(out);
    return out;
}

float musicStreamVolume(float musicLevel) { return 0.5f * musicLevel; }

void loadMusic(Audio& audio) {
    audio.music = LoadMusicStreamFromMemory(".wav", audio.musicImage.data(), int(audio.musicImage.size()));
    audio.musicLoaded = audio.music.frameCount != 0 ? 1 : 0;
    if (!audio.musicLoaded) return;
    audio.music.looping = true;
    SetMusicVolume(audio.music, musicStreamVolume(audio.musicLevel));
    // Started and paused at once when unwanted, so that resuming it later begins the loop.
    PlayMusicStream(audio.music);
    if (!audio.musicPlaying) PauseMusicStream(audio.music);
}

void updateMusic(Audio& audio) {
    if (audio.ready && audio.musicLoaded && audio.musicPlaying) UpdateMusicStream(audio.music);
}

void setMusicPlaying(Audio& audio, bool on) {
    if (!audio.ready || (audio.musicPlaying != 0) == on) return;
    audio.musicPlaying = on ? 1 : 0;
    if (!audio.musicLoaded) return;
    if (on)
        ResumeMusicStream(audio.music);
    else
        PauseMusicStream(audio.music);
}

void toggleMusic(Audio& audio) { setMusicPlaying(audio, !audio.musicPlaying); }

void setAudioLevels(Audio& audio, float musicLevel, float effectsLevel) {
    audio.musicLevel = std::clamp(musicLevel, 0.0f, 1.0f);
    audio.effectsLevel = std::clamp(effectsLevel, 0.0f, 1.0f);
    if (audio.ready && audio.musicLoaded) SetMusicVolume(audio.music, musicStreamVolume(audio.musicLevel));
}
