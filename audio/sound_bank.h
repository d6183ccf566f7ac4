// The sound bank and its playback voices.
#pragma once

#include <cstdint>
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

struct Audio {
    SoundSlot slots[kSoundCount];
    Music music{};
    std::vector<unsigned char> musicImage;  // the stream reads the WAV image while it exists
    uint8_t musicLoaded = 0;
    uint8_t musicPlaying = 1;
    uint8_t ready = 0;
};

// The signal of one effect, a loud ending faded out. Draws noise from the shared generator, so the bank
// must be made in id order right after resetSynthNoise() to sound as intended.
std::vector<float> synthSound(SoundId id);

void initAudio(Audio& audio);
void playSound(Audio& audio, SoundId id, float volume, float pitch);
void shutdownAudio(Audio& audio);

// Music (audio/music.cpp).
struct MusicChord {
    int root, third, fifth;  // MIDI notes of the pad
};
MusicChord musicChord(int bar);
float midiToHz(float note);

std::vector<float> synthMusic();
void loadMusic(Audio& audio);  // the last step of initAudio: make, load and start the loop
void updateMusic(Audio& audio);
void toggleMusic(Audio& audio);
