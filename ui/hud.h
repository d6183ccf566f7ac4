// HUD and banners: scores, multipliers, lives and bombs, level label and wave
// progress, the boss bar, the online ping, the F3 overlay, and the large centred
// texts that open and close levels, boss fights and versus rounds. Drawn in canvas
// coordinates after the world camera has ended; drawing only reads the game.
#pragma once

#include <cstdint>
#include <string>

#include "platform/raylib.h"

struct Game;
struct HighScores;
struct Preferences;

// A non-negative integer with a full stop between groups of three digits: 1234567 -> "1.234.567".
std::string FormatScore(int64_t n);
// "BOSS n" on every fourth level, else "LEVEL n" counting only the normal levels.
std::string LevelLabel(int32_t level);

// The ship of the world drawing pointing up, every length times scale: a life icon.
void DrawShipIcon(Vector2 position, float scale, Color color, Color coreColor);

// A stroke-font line centred on the canvas's middle column (x = 640) at height y.
void DrawCentredText(const std::string& text, float y, float size, Color color, float spacing = 1);

// The F3 overlay's link line: which candidate pair carries the match (direct, through a NAT, or
// relayed) and, on the host, the guest volleys not fired (too fast, or from where its ship is not).
const char* LinkOverlayText(const Game& game);
// The F3 overlay's effects line: the chain drawing the frame, and whether "auto" chose it.
const char* EffectsOverlayText(const Preferences& prefs, bool effectsReduced);

void DrawHud(const Game& game, const HighScores& scores);
// The F3 overlay, on every screen while it is on: the frame rate and particle count, the
// effects line above it, and above that the online link's path.
void DrawFpsOverlay(const Game& game, const Preferences& prefs, bool effectsReduced);
// Canvas y of the overlay's line (0 the frame rate, 1 the effects, 2 the path).
float FpsOverlayLineY(const Game& game, int line);
// One player's corner panel in co-op and versus; icons grow inward from the corner.
void DrawPlayerPanel(const Game& game, int slot, bool rightSide);
void DrawBossBar(const Game& game);
// Level intro and level / boss / round end texts; nothing while the level is being fought.
void DrawBanners(const Game& game);
