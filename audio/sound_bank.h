// The sound bank and its playback voices.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "platform/raylib.h"

enum SoundId : int32_t {
    SndShot = 0,
    SndHit,
    SndExplosion,
    SndSpawn,
    SndPlayerDeath,
    SndBomb,
    SndMultiplier,
    SndExtraLife,
    SndBigExplosion,
    SndBlip,
    SndEnemyShot,
    SndTing,
    SndPhase,
    SndBossDeath,
    SndSiren,
    SndLevelStart,
    SndLevelClear,
};

inline constexpr int kSoundCount = 17;

// How many overlapping voices each sound gets.
inline constexpr int kSoundVoices[kSoundCount] = {10, 8, 12, 8, 2, 2, 3, 2, 3, 3, 6, 6, 2, 1, 2, 2, 2};

struct SoundSlot {
    Sound base{};
    std::vector<Sound> aliases;
    int32_t next = 0;  // voice to use next: 0 = base, i = aliases[i - 1]
    uint8_t loaded = 0;
};

// A playSound request made before the effects were loaded.
struct PendingSound {
    SoundId id = SndShot;
    float volume = 0, pitch = 1;
};

// Room for one waiting request per voice of every sound: more requests of one sound
// than it has voices would cut each other off when played together anyway.
inline constexpr int kPendingSoundCapacity = [] {
    int n = 0;
    for (int voices : kSoundVoices) n += voices;
    return n;
}();

// The start-up synthesis, made on a worker thread so the first frame need not wait
// for it: the effects first, then the music. The frame step loads each part once
// its flag is set; the worker writes nothing after setting a flag.
struct AudioSynthesis {
    std::thread worker;
    bool started = false;  // main thread only
    std::vector<int16_t> effects[kSoundCount];  // 16-bit PCM of each effect
    std::vector<unsigned char> musicImage;      // the music's WAV image
    std::atomic<bool> effectsDone{false};
    std::atomic<bool> musicDone{false};
    bool effectsLoaded = false;  // main thread only
    // Requests waiting for the effects, oldest first (main thread only); of one sound
    // only the newest as many as it has voices are kept.
    PendingSound pending[kPendingSoundCapacity];
    int32_t pendingCount = 0;
};

struct Audio {
    SoundSlot slots[kSoundCount];
    std::unique_ptr<AudioSynthesis> synthesis;  // while the start-up synthesis is not all loaded
    Music music{};
    std::vector<unsigned char> musicImage;  // the stream reads the WAV image while it exists
    uint8_t musicLoaded = 0;
    uint8_t musicPlaying = 1;  // the music is wanted: heard once loaded, kept while loading
    uint8_t ready = 0;  // the device opened: sounds play once made
    float effectsLevel = 1;  // the player's effects volume: scales every playSound
    float musicLevel = 1;    // the player's music volume: scales the loop's stream volume
};

// The voice volume of a playSound request: clamped to 0..1, then scaled by the level.
float effectVoiceVolume(float volume, float effectsLevel);
// The music stream's volume at a level (1 is the loop's normal half volume).
float musicStreamVolume(float musicLevel);

// The signal of one effect, a loud ending faded out. Draws noise from the shared generator, so the bank
// must be made in id order right after resetSynthNoise() to sound as intended.
std::vector<float> synthSound(SoundId id);

// Opens the device; sounds play once the synthesis has made and loaded them.
void initAudio(Audio& audio);
// Starts the synthesis on its worker, once; later calls do nothing. The frame step calls it
// after the first frame is shown: on two cores the worker would otherwise take half the CPU
// the first frame needs.
void startSynthesis(Audio& audio);
// Loads what the worker has finished: the effects, then playing the requests that waited
// for them in order; then the music, which plays when wanted. Called every frame; with
// wait it starts the synthesis if need be and blocks until everything is loaded.
void collectSynthesis(Audio& audio, bool wait = false);
// Nothing without a device; while the start-up synthesis runs the request waits for it.
void playSound(Audio& audio, SoundId id, float volume, float pitch);
// Waits for the worker, unloads everything and closes the device, or the driver a failed
// open left running.
void shutdownAudio(Audio& audio);

// Music (audio/music.cpp).
struct MusicChord {
    int root, third, fifth;  // MIDI notes of the pad
};
MusicChord musicChord(int bar);
float midiToHz(float note);

std::vector<float> synthMusic();
void loadMusic(Audio& audio);  // streams audio.musicImage; the loop plays when musicPlaying
void updateMusic(Audio& audio);
// Whether the music is heard. Before it is loaded the wish is kept for loadMusic; without
// a device nothing changes.
void setMusicPlaying(Audio& audio, bool on);
void toggleMusic(Audio& audio);
// Sets both levels (0..1); the music stream follows at once. The sounds themselves never change.
void setAudioLevels(Audio& audio, float musicLevel, float effectsLevel);
