// Keyboard bindings of the two keyboard players: the keys that move, aim-and-fire
// and bomb, their names, the rule that keeps two actions off one key, and their
// lines in settings.txt ("keys1_up=W", "keys2_bomb=RIGHT SHIFT,RIGHT CTRL", ...).
#pragma once

#include <cstdint>
#include <string>

#include "platform/raylib.h"

// The first keyboard player (slot 0 of a local pair, or the one player on this PC)
// aims with the mouse; its fire keys are read only when it plays alone. The second
// keyboard player exists only beside the first.
enum class KeyAction : uint8_t { MoveUp, MoveDown, MoveLeft, MoveRight, FireUp, FireDown, FireLeft, FireRight, Bomb };
inline constexpr int kKeyActionCount = 9;
inline constexpr int kKeyboardPlayers = 2;

// The keys of one action; keys[1] (0 when unused) also works. Rebinding sets keys[0] only.
struct KeyBinding {
    int keys[2] = {};
};

struct KeyLayout {
    KeyBinding actions[kKeyActionCount];
    const KeyBinding& operator[](KeyAction a) const { return actions[static_cast<int>(a)]; }
    KeyBinding& operator[](KeyAction a) { return actions[static_cast<int>(a)]; }
};

inline constexpr KeyLayout kDefaultKeyLayouts[kKeyboardPlayers] = {
    {{{KEY_W}, {KEY_S}, {KEY_A}, {KEY_D}, {KEY_UP}, {KEY_DOWN}, {KEY_LEFT}, {KEY_RIGHT}, {KEY_SPACE}}},
    {{{KEY_I},
      {KEY_K},
      {KEY_J},
      {KEY_L},
      {KEY_UP},
      {KEY_DOWN},
      {KEY_LEFT},
      {KEY_RIGHT},
      {KEY_RIGHT_SHIFT, KEY_RIGHT_CONTROL}}},
};

struct KeyBindings {
    KeyLayout players[kKeyboardPlayers] = {kDefaultKeyLayouts[0], kDefaultKeyLayouts[1]};
};
inline constexpr KeyBindings kDefaultKeyBindings{};

bool operator==(const KeyBindings& a, const KeyBindings& b);

// "MOVE UP", "FIRE LEFT", "BOMB".
const char* KeyActionLabel(KeyAction action);
// The key's name as shown and as stored ("W", "UP", "RIGHT SHIFT", "KP 5"), or nullptr
// for a key that cannot be bound.
const char* KeyName(int key);
// The key with this name, or 0 when there is none (the name is matched exactly).
int KeyFromName(const std::string& name);
// Keys the game keeps for itself: Escape, Enter, F3, F11, M (music) and P (pause).
bool IsReservedKey(int key);

// Why a key was not bound.
enum class RebindResult : uint8_t { Bound, Reserved, Unknown, Taken };
struct KeySlot {
    int player = 0;
    KeyAction action = KeyAction::MoveUp;
};

// The other binding that already uses `key` while (player, action) is in use, if any.
// Actions of one player exclude each other; the two players exclude each other too,
// except for the first player's fire keys (never read beside the second player).
bool FindKeyConflict(const KeyBindings& bindings, KeySlot slot, int key, KeySlot* other);
// Binds `key` alone to the slot, unless it is unknown, reserved or taken (then
// `other`, when given, names the holder); the bindings change only on Bound.
RebindResult Rebind(KeyBindings& bindings, KeySlot slot, int key, KeySlot* other = nullptr);
// Every key known and free, and no two actions in use together share a key.
bool ValidKeyBindings(const KeyBindings& bindings);

// Applies the "keys1_*" and "keys2_*" lines (LF or CR LF). An unknown or reserved key
// name keeps that action's default; a set whose keys clash falls back to the defaults.
void ParseKeyBindings(const std::string& text, KeyBindings& bindings);
// The lines of the actions whose keys differ from the defaults ("" when none do).
std::string FormatKeyBindings(const KeyBindings& bindings);
