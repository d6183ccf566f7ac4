/*
 * Makes every sound effect and the music in code and feeds them to raylib's audio. Each effect
 * recipe renders a fixed length sample by sample. A worker thread started by startSynthesis
 * renders all effects, then the music, and raises effectsDone and musicDone in turn.
 * collectSynthesis loads the effects as soon as their flag is up and plays the requests held
 * meanwhile; once the music is done it loads the music too and drops the synthesis state. Before
 * the effects are loaded, playSound holds requests; afterwards it rotates each sound through its
 * voices. shutdownAudio joins any worker still running and unloads everything.
 */
#include "audio/sound_bank.h"

#include <algorithm>
#include <cmath>

#include "audio/synth.h"
#include "core/rng.h"

namespace {

constexpr float kPi = 3.14159265358979323846f;

// Lengths in seconds; the sample count is samplesFor() of these.
constexpr float kSoundSeconds[kSoundCount] = {0.11f, 0.07f, 0.5f, 0.2f, 1.2f, 1.3f, 0.0f, 0.0f, 1.0f,
                                              0.1f,  0.22f, 0.25f, 1.1f, 2.4f, 1.5f, 0.0f, 0.0f};

// Runs body(k, t) for every sample of a sound of the given length.
template <class Body>
Signal render(float seconds, Body body) {
    // The sample count comes from samplesFor(seconds), and each sample's time in seconds from
    // sampleTime(k).
    Signal out(size_t(samplesFor(seconds)));
    // Samples are made strictly in order k = 0, 1, 2 and so on; each recipe's Phase and LowPass
    // objects are captured by reference and carry their state from one sample to the next.
    for (size_t k = 0; k < out.size(); ++k) out[k] = body(sampleTime(int(k)));
    return out;
}

Signal shot() {
    Phase phase;
    LowPass lp;
    return render(kSoundSeconds[SndShot], [&](float t) {
        // The pitch falls from 1310 Hz at t = 0 toward 160 Hz; at t = 0.05 the swept part is 1150
        // * e^-1.2 ≈ 346, giving about 506 Hz.
        const float phi = phase.advance(1150.0f * std::exp(-24.0f * t) + 160.0f);
        const float x =
            (0.15f * noise() * std::exp(-80.0f * t) + 0.45f * saw(1.005f * phi) + square(phi, 0.55f)) *
            std::exp(-32.0f * t);
        return 0.4f * lp.step(x, kLp3500);
    });
}

Signal hit() {
    Phase phase;
    LowPass lp;
    return render(kSoundSeconds[SndHit], [&](float t) {
        const float x = 0.6f * noise() + 0.5f * sine(phase.advance(700.0f));
        return 0.35f * std::exp(-55.0f * t) * lp.step(x, kLp2800);
    });
}

Signal explosion() {
    Phase kick;
    LowPass lp;
    Signal out = render(kSoundSeconds[SndExplosion], [&](float t) {
        const float y = lp.step(noise(), lowPassCoefficient(5500.0f * std::exp(-9.0f * t) + 250.0f));
        const float psi = kick.advance(150.0f * std::exp(-13.0f * t) + 38.0f);
        return 0.7f * (0.8f * sine(psi) * std::exp(-9.0f * t) + 0.9f * std::exp(-7.0f * t) * y);
    });
    // The clip is applied to the finished signal, after the whole render.
    softClip(out, 1.4f);
    return out;
}

Signal spawn() {
    Phase phase;
    return render(kSoundSeconds[SndSpawn], [&](float t) {
        // u reaches 1 at t = 0.2 s, where sin(pi * u) is back at zero, so the envelope is one arch
        // while the pitch rises from 260 Hz to 1560 Hz.
        const float u = t / 0.2f;
        const float phi = phase.advance(1300.0f * u * u + 260.0f);
        return (sine(phi) + 0.25f * sine(2.0f * phi)) * std::sin(kPi * u) * 0.18f;
    });
}

Signal playerDeath() {
    Phase phase;
    LowPass lp;
    Signal out = render(kSoundSeconds[SndPlayerDeath], [&](float t) {
        const float y = lp.step(noise(), lowPassCoefficient(6500.0f * std::exp(-3.2f * t) + 150.0f));
        const float phi = phase.advance(520.0f * std::exp(-2.4f * t) + 35.0f);
        const float tone = (0.6f * saw(phi) + square(phi / 2.0f, 0.4f)) * std::exp(-2.2f * t) * 0.5f;
        return 0.8f * (tone + std::exp(-3.0f * t) * y);
    });
    softClip(out, 1.5f);
    return out;
}

Signal bomb() {
    Phase phase;
    LowPass lp;
    Signal out = render(kSoundSeconds[SndBomb], [&](float t) {
        const float phi = phase.advance(95.0f * std::exp(-3.0f * t) + 26.0f);
        const float y = lp.step(noise(), lowPassCoefficient(1800.0f * std::exp(-3.5f * t) + 90.0f));
        return 0.95f * (0.6f * std::exp(-3.0f * t) * y + sine(phi) * std::exp(-2.3f * t));
    });
    softClip(out, 1.6f);
    return out;
}

Signal bigExplosion() {
    Phase kick;
    Phase rise;
    LowPass lp;
    Signal out = render(kSoundSeconds[SndBigExplosion], [&](float t) {
        const float y = lp.step(noise(), lowPassCoefficient(3500.0f * std::exp(-4.0f * t) + 150.0f));
        const float psi = kick.advance(110.0f * std::exp(-6.0f * t) + 30.0f);
        // r rises to 1 at 0.55 s and then stays there, so the rising tone sweeps from 200 Hz to
        // 1900 Hz and falls silent after 0.55 s because sin(pi * r) is 0 from then on.
        const float r = std::min(1.0f, t / 0.55f);
        const float rho = rise.advance(1700.0f * r * r + 200.0f);
        const float decay = std::exp(-4.0f * t);
        return 0.9f * (0.8f * decay * y + 0.9f * sine(psi) * decay + 0.35f * sine(rho) * std::sin(kPi * r));
    });
    softClip(out, 1.5f);
    return out;
}

Signal blip() {
    Phase phase;
    return render(kSoundSeconds[SndBlip], [&](float t) {
        const float phi = phase.advance(880.0f);
        return (square(phi, 0.3f) + sine(phi)) * std::exp(-38.0f * t) * 0.25f;
    });
}

Signal enemyShot() {
    Phase phase;
    LowPass lp;
    return render(kSoundSeconds[SndEnemyShot], [&](float t) {
        const float phi = phase.advance(420.0f * std::exp(-14.0f * t) + 90.0f);
        const float x = 0.2f * noise() * std::exp(-40.0f * t) + 0.4f * saw(phi / 2.0f) + square(phi, 0.7f);
        return 0.45f * std::exp(-15.0f * t) * lp.step(x, kLp1800);
    });
}

Signal ting() {
    Phase p1, p2, p3;
    return render(kSoundSeconds[SndTing], [&](float t) {
        const float x =
            0.5f * sine(p1.advance(1870.0f)) + 0.3f * sine(p2.advance(2950.0f)) + 0.2f * sine(p3.advance(4410.0f));
        return x * std::exp(-22.0f * t) * 0.3f;
    });
}

Signal phaseShift() {
    Phase phase;
    Phase fifth;
    LowPass lp;
    Signal out = render(kSoundSeconds[SndPhase], [&](float t) {
        // sweep saturates at 0.7 s, so f ends at 980 Hz (the fifth at 1470 Hz) and the tone's arch
        // envelope is zero from then on; only the filtered noise remains.
        const float sweep = std::min(1.0f, t / 0.7f);
        const float f = 900.0f * sweep * sweep + 80.0f;
        const float phi = phase.advance(f);
        const float chi = fifth.advance(1.5f * f);
        const float tone = (0.5f * saw(phi) + square(chi, 0.25f)) * std::sin(kPi * sweep) * 0.6f;
        const float y = lp.step(noise(), lowPassCoefficient(900.0f * std::exp(-3.0f * t) + 80.0f));
        return 0.8f * (tone + 0.9f * std::exp(-2.5f * t) * y);
    });
    softClip(out, 1.5f);
    return out;
}

Signal bossDeath() {
    Phase rumble;
    Phase phase;
    LowPass lp;
    Signal out = render(kSoundSeconds[SndBossDeath], [&](float t) {
        const float y = lp.step(noise(), lowPassCoefficient(4500.0f * std::exp(-1.6f * t) + 120.0f));
        const float psi = rumble.advance(70.0f * std::exp(-1.2f * t) + 24.0f);
        const float phi = phase.advance(600.0f * std::exp(-2.0f * t) + 60.0f);
        return 0.9f * (0.3f * saw(phi) * std::exp(-2.2f * t) + sine(psi) * std::exp(-1.1f * t) +
                       0.9f * std::exp(-1.4f * t) * y);
    });
    softClip(out, 1.7f);
    return out;
}

// Two-tone alarm in quarter-second segments, silent for its last 50 ms.
Signal siren() {
    Phase phase;
    Signal out = render(kSoundSeconds[SndSiren], [&](float t) {
        // s counts quarter seconds, and even segments play 440 Hz while odd ones play 330 Hz. At t
        // = 0.3, s = 1 and tau = 0.05, so the pitch is 330 Hz and env = min(3, 1) * e^-0.1 ≈ 0.90;
        // each attack takes 1/60 s.
        const int s = int(std::floor(4.0f * t));
        const float tau = t - float(s) / 4.0f;
        const float phi = phase.advance(s % 2 == 0 ? 440.0f : 330.0f);
        const float env = t < 1.45f ? std::min(60.0f * tau, 1.0f) * std::exp(-2.0f * tau) : 0.0f;
        return (0.35f * saw(1.003f * phi) + square(phi, 0.35f)) * env * 0.5f;
    });
    softClip(out, 1.2f);
    return out;
}

Signal jingle(SoundId id) {
    // The note tables are frequencies in Hz. The count passed with each one to renderNotes matches
    // its length, and any id that is not one of the first three cases gets levelClear.
    static const float multiplier[] = {659.25f, 987.77f};
    static const float extraLife[] = {523.25f, 659.25f, 783.99f, 1046.5f, 1318.5f};
    static const float levelStart[] = {392.0f, 523.25f, 659.25f};
    static const float levelClear[] = {523.25f, 659.25f, 783.99f, 1046.5f, 783.99f, 1046.5f, 1318.5f};
    switch (id) {
        case SndMultiplier: return renderNotes(multiplier, 2, 0.13f, 0.28f);
        case SndExtraLife: return renderNotes(extraLife, 5, 0.14f, 0.35f);
        case SndLevelStart: return renderNotes(levelStart, 3, 0.09f, 0.3f);
        default: return renderNotes(levelClear, 7, 0.1f, 0.33f);
    }
}

void loadSound(SoundSlot& slot, Pcm16& pcm, int voices) {
    // A failed load leaves frameCount at 0, so loaded stays 0 and no aliases are made; playSound
    // then never plays this slot. A successful load gets voices - 1 aliases, for example a base
    // and 2 aliases when voices is 3. next and aliases are reset first, so the voice rotation
    // always starts at the base.
    slot.base = LoadSoundFromWave(makeWave(pcm));
    slot.loaded = slot.base.frameCount != 0 ? 1 : 0;
    slot.next = 0;
    slot.aliases.clear();
    if (!slot.loaded) return;
    for (int i = 1; i < voices; ++i) slot.aliases.push_back(LoadSoundAlias(slot.base));
}

// The signal of one recipe, as the table of effects gives it.
Signal synthRecipe(SoundId id) {
    // Every SoundId has a case; any other value falls through to an empty signal.
    switch (id) {
        case SndShot: return shot();
        case SndHit: return hit();
        case SndExplosion: return explosion();
        case SndSpawn: return spawn();
        case SndPlayerDeath: return playerDeath();
        case SndBomb: return bomb();
        case SndBigExplosion: return bigExplosion();
        case SndBlip: return blip();
        case SndEnemyShot: return enemyShot();
        case SndTing: return ting();
        case SndPhase: return phaseShift();
        case SndBossDeath: return bossDeath();
        case SndSiren: return siren();
        case SndMultiplier:
        case SndExtraLife:
        case SndLevelStart:
        case SndLevelClear: return jingle(id);
    }
    return {};
}

}  // namespace

Signal synthSound(SoundId id) {
    Signal out = synthRecipe(id);
    // Every recipe, jingles included, goes through the same end fade.
    fadeOutLoudEnd(out);
    return out;
}

namespace {

// The worker: every effect in id order, then the music, from the fixed noise state. It
// draws from a generator of its own set to that state, so the numbers are those the
// shared generator would give, and the main thread keeps the shared one to itself.
void synthesise(AudioSynthesis& out) {
    Rng noiseRng;
    useSynthNoiseGenerator(&noiseRng);
    resetSynthNoise();
    for (int id = 0; id < kSoundCount; ++id) out.effects[id] = toPcm16(synthSound(SoundId(id)));
    // The release store publishes the finished effects array before the flag, and it pairs with
    // the acquire load in collectSynthesis. Effects are flagged before the longer music render, so
    // they can be loaded while the music is still being made.
    out.effectsDone.store(true, std::memory_order_release);
    out.musicImage = buildWavImage(toPcm16(synthMusic()));
    out.musicDone.store(true, std::memory_order_release);
}

}  // namespace

void initAudio(Audio& audio) {
    InitAudioDevice();
    // Without a device, no AudioSynthesis is made. startSynthesis and collectSynthesis then return
    // at once, and playSound drops every request because ready is 0.
    if (!IsAudioDeviceReady()) {
        TraceLog(LOG_WARNING, "AUDIO: nessun dispositivo audio, gioco muto");
        audio.ready = 0;
        return;
    }
    audio.ready = 1;
    audio.synthesis = std::make_unique<AudioSynthesis>();
}

void startSynthesis(Audio& audio) {
    AudioSynthesis* s = audio.synthesis.get();
    // The started flag keeps a second call from making another thread. The worker gets the
    // AudioSynthesis by reference, so collectSynthesis and shutdownAudio join it before resetting
    // the pointer.
    if (s == nullptr || s->started) return;
    s->started = true;
    s->worker = std::thread(synthesise, std::ref(*s));
}

namespace {

// Keeps a request for when the effects are loaded, making room by dropping the oldest
// request of the same sound once it has as many waiting as it has voices.
void holdSound(AudioSynthesis& s, SoundId id, float volume, float pitch) {
    // The oldest request is the first match in the array, since new ones are appended. With 2
    // voices and pending [A, B, A], a new A removes index 0, leaving [B, A], then appends to give
    // [B, A, A].
    int sameId = 0, oldest = -1;
    for (int i = 0; i < s.pendingCount; ++i) {
        if (s.pending[i].id != id) continue;
        if (sameId++ == 0) oldest = i;
    }
    if (sameId >= kSoundVoices[id]) {
        std::copy(s.pending + oldest + 1, s.pending + s.pendingCount, s.pending + oldest);
        --s.pendingCount;
    }
    s.pending[s.pendingCount++] = PendingSound{id, volume, pitch};
}

}  // namespace

void collectSynthesis(Audio& audio, bool wait) {
    AudioSynthesis* s = audio.synthesis.get();
    if (s == nullptr) return;
    // Waiting starts the worker if needed and blocks until it ends, so both flags are set below
    // and everything loads in this one call.
    if (wait) {
        startSynthesis(audio);
        s->worker.join();
    }
    // effectsLoaded makes this run once. Held requests are replayed in arrival order. A slot whose
    // load failed still drops its requests from now on, because playSound only holds sounds while
    // effectsLoaded is false.
    if (!s->effectsLoaded && s->effectsDone.load(std::memory_order_acquire)) {
        for (int id = 0; id < kSoundCount; ++id) loadSound(audio.slots[id], s->effects[id], kSoundVoices[id]);
        s->effectsLoaded = true;
        for (int i = 0; i < s->pendingCount; ++i) playSound(audio, s->pending[i].id, s->pending[i].volume, s->pending[i].pitch);
        s->pendingCount = 0;
    }
    // Once the music is done the worker is ending, so the join is short. After the reset, this
    // function returns at once and playSound holds nothing.
    if (!s->musicDone.load(std::memory_order_acquire)) return;
    if (s->worker.joinable()) s->worker.join();
    audio.musicImage = std::move(s->musicImage);
    loadMusic(audio);
    audio.synthesis.reset();
}

// For example, a volume of 1.4 with an effects level of 0.5 gives 1.0 * 0.5 = 0.5.
float effectVoiceVolume(float volume, float effectsLevel) { return std::clamp(volume, 0.0f, 1.0f) * effectsLevel; }

void playSound(Audio& audio, SoundId id, float volume, float pitch) {
    if (!audio.ready || id < 0 || id >= kSoundCount) return;
    SoundSlot& slot = audio.slots[id];
    if (!slot.loaded) {
        if (audio.synthesis && !audio.synthesis->effectsLoaded) holdSound(*audio.synthesis, id, volume, pitch);
        return;
    }
    // next 0 is the base voice and 1 to n are the aliases; with 2 aliases it cycles 0, 1, 2, 0, so
    // every fourth play reuses the base voice.
    const Sound voice = slot.next == 0 ? slot.base : slot.aliases[size_t(slot.next - 1)];
    slot.next = (slot.next + 1) % int32_t(slot.aliases.size() + 1);
    SetSoundVolume(voice, effectVoiceVolume(volume, audio.effectsLevel));
    SetSoundPitch(voice, pitch);
    PlaySound(voice);
}

void shutdownAudio(Audio& audio) {
    if (audio.synthesis) {
        // A std::thread destroyed while still joinable calls std::terminate, so the worker is
        // joined before the reset.
        if (audio.synthesis->worker.joinable()) audio.synthesis->worker.join();  // what it made is not needed any more
        audio.synthesis.reset();
    }
    if (audio.musicLoaded) {
        UnloadMusicStream(audio.music);
        audio.music = Music{};
        audio.musicImage.clear();
        audio.musicImage.shrink_to_fit();
        audio.musicLoaded = 0;
    }
    // Aliases share the base's sample data, so they are unloaded before it. Each slot is reset to
    // its defaults, which clears loaded.
    for (SoundSlot& slot : audio.slots) {
        if (!slot.loaded) continue;
        for (const Sound& alias : slot.aliases) UnloadSoundAlias(alias);
        UnloadSound(slot.base);
        slot = SoundSlot{};
    }
    CloseAudioDevice();  // also takes down the driver a failed open kept up
    audio.ready = 0;
}
