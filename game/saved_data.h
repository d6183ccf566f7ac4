// What the Game keeps in the data folder: settings.txt (the player's name and lobby,
// the link's addresses, the options, the key bindings, the effects quality) and the
// App's high scores. An automated run writes neither.
#pragma once

struct Game;
struct HighScores;
struct Preferences;

// Reads settings.txt into game.profile (the values in use and the stored ones) and the
// preferences. Missing file: defaults.
void LoadSettings(Game& game, Preferences& prefs);

// Writes settings.txt from game.profile's stored name and lobby (never a command-line
// override) and the preferences; nothing in an automated run.
void SaveSettings(const Game& game, const Preferences& prefs);

// Writes both high-score tables (see persist/highscores.h); nothing in an automated run.
void SaveHighScores(const Game& game, HighScores& scores);
