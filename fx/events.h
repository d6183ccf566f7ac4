// Floating texts, screen feedback and the presentation of events. The simulation never makes a
// sound, a spark or a text itself: it emits a GameEvent, whose presentation is a
// pure function of the event, so host and guest show the same effects.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/game_event.h"
#include "platform/raylib.h"

struct Presentation;

// Floating texts held at once; a new one past this recycles the oldest. The game's own texts
// stay far below it (score popups stop at 70), so only a flood of events reaches it.
inline constexpr size_t kMaxFloatingTexts = 128;

struct FloatingText {
    Vector2 pos{};
    Vector2 vel{0, -45};
    std::string text;
    float life = 0;
    float maxLife = 0;
    float size = 0;  // glyph height
    Color color{};
};

// Screen and time feedback of the events, owned by the Game (game.fx); frames decay it.
struct Feedback {
    float shake = 0;               // 0..1, camera jitter and chromatic aberration
    float flash = 0;               // 0..1, full-screen flash
    float multiplierFlash[2] = {};  // per-slot HUD highlight, 0..1
    float shakeNoise[3] = {};        // this frame's camera jitter draws, each in [0, 1]
    float thrusterEmission[2] = {};  // per-slot thruster particles owed; one is emitted per whole unit
};

// The local presentation of an event: particles, grid kicks, shake, flash, hit-stop,
// slow motion, a sound, a floating text. The guest calls it for the host's events.
void applyEvent(const Presentation& fx, const GameEvent& e);
// Score popups appear only while at most this many floating texts exist; the scorer
// checks it before emitting, the guest again before showing.
inline constexpr size_t kMaxPopupTexts = 69;
void addFloatingText(std::vector<FloatingText>& texts, const std::string& text, Vector2 pos, float size, Color color, float life);
// Ages, moves and slows the texts; removes the expired ones keeping order.
void updateFloatingTexts(std::vector<FloatingText>& texts, float dt);
