// Keyboard bindings: names, the clash rule, rebinding and the settings lines.
#include "input/key_bindings.h"

#include <algorithm>
#include <string_view>

#include "core/key_value.h"

namespace {

// Pairs a platform key code with the name shown in menus and written to settings.
struct NamedKey {
    int key;
    const char* name;
};

// Every key a player may bind (the reserved ones are listed too, so they can be named
// when refused). Names use only glyphs of the stroke font.
constexpr NamedKey kKeyNames[] = {
    {KEY_A, "A"}, {KEY_B, "B"}, {KEY_C, "C"}, {KEY_D, "D"}, {KEY_E, "E"}, {KEY_F, "F"}, {KEY_G, "G"},
    {KEY_H, "H"}, {KEY_I, "I"}, {KEY_J, "J"}, {KEY_K, "K"}, {KEY_L, "L"}, {KEY_M, "M"}, {KEY_N, "N"},
    {KEY_O, "O"}, {KEY_P, "P"}, {KEY_Q, "Q"}, {KEY_R, "R"}, {KEY_S, "S"}, {KEY_T, "T"}, {KEY_U, "U"},
    {KEY_V, "V"}, {KEY_W, "W"}, {KEY_X, "X"}, {KEY_Y, "Y"}, {KEY_Z, "Z"},
    {KEY_ZERO, "0"}, {KEY_ONE, "1"}, {KEY_TWO, "2"}, {KEY_THREE, "3"}, {KEY_FOUR, "4"},
    {KEY_FIVE, "5"}, {KEY_SIX, "6"}, {KEY_SEVEN, "7"}, {KEY_EIGHT, "8"}, {KEY_NINE, "9"},
    {KEY_UP, "UP"}, {KEY_DOWN, "DOWN"}, {KEY_LEFT, "LEFT"}, {KEY_RIGHT, "RIGHT"},
    {KEY_SPACE, "SPACE"}, {KEY_ENTER, "ENTER"}, {KEY_ESCAPE, "ESCAPE"}, {KEY_TAB, "TAB"},
    {KEY_BACKSPACE, "BACKSPACE"}, {KEY_INSERT, "INSERT"}, {KEY_DELETE, "DELETE"}, {KEY_HOME, "HOME"},
    {KEY_END, "END"}, {KEY_PAGE_UP, "PAGE UP"}, {KEY_PAGE_DOWN, "PAGE DOWN"}, {KEY_CAPS_LOCK, "CAPS LOCK"},
    {KEY_LEFT_SHIFT, "LEFT SHIFT"}, {KEY_RIGHT_SHIFT, "RIGHT SHIFT"}, {KEY_LEFT_CONTROL, "LEFT CTRL"},
    {KEY_RIGHT_CONTROL, "RIGHT CTRL"}, {KEY_LEFT_ALT, "LEFT ALT"}, {KEY_RIGHT_ALT, "RIGHT ALT"},
    {KEY_COMMA, "COMMA"}, {KEY_PERIOD, "PERIOD"}, {KEY_SLASH, "SLASH"}, {KEY_SEMICOLON, "SEMICOLON"},
    {KEY_APOSTROPHE, "APOSTROPHE"}, {KEY_MINUS, "MINUS"}, {KEY_EQUAL, "EQUAL"}, {KEY_LEFT_BRACKET, "LEFT BRACKET"},
    {KEY_RIGHT_BRACKET, "RIGHT BRACKET"}, {KEY_BACKSLASH, "BACKSLASH"}, {KEY_GRAVE, "GRAVE"},
    {KEY_KP_0, "KP 0"}, {KEY_KP_1, "KP 1"}, {KEY_KP_2, "KP 2"}, {KEY_KP_3, "KP 3"}, {KEY_KP_4, "KP 4"},
    {KEY_KP_5, "KP 5"}, {KEY_KP_6, "KP 6"}, {KEY_KP_7, "KP 7"}, {KEY_KP_8, "KP 8"}, {KEY_KP_9, "KP 9"},
    {KEY_KP_DECIMAL, "KP ."}, {KEY_KP_DIVIDE, "KP /"}, {KEY_KP_MULTIPLY, "KP *"}, {KEY_KP_SUBTRACT, "KP -"},
    {KEY_KP_ADD, "KP +"}, {KEY_KP_EQUAL, "KP ="}, {KEY_KP_ENTER, "KP ENTER"},
    {KEY_F1, "F1"}, {KEY_F2, "F2"}, {KEY_F3, "F3"}, {KEY_F4, "F4"}, {KEY_F5, "F5"}, {KEY_F6, "F6"},
    {KEY_F7, "F7"}, {KEY_F8, "F8"}, {KEY_F9, "F9"}, {KEY_F10, "F10"}, {KEY_F11, "F11"}, {KEY_F12, "F12"},
};

// The keys ReadMenuKeys reads for confirm, back, pause, music, fullscreen and the FPS toggle; they
// can be named but never bound, and Rebind reports them as Reserved.
constexpr int kReservedKeys[] = {KEY_ESCAPE, KEY_ENTER, KEY_KP_ENTER, KEY_F3, KEY_F11, KEY_M, KEY_P};

// Both tables are indexed by the KeyAction value, so their order must follow the enum's.
constexpr const char* kActionLabels[kKeyActionCount] = {"MOVE UP",   "MOVE DOWN",  "MOVE LEFT",  "MOVE RIGHT", "FIRE UP",
                                                        "FIRE DOWN", "FIRE LEFT", "FIRE RIGHT", "BOMB"};
// The settings key of an action is "keys1_" or "keys2_" followed by this.
constexpr const char* kActionKeys[kKeyActionCount] = {"up",        "down",      "left",       "right", "fire_up",
                                                      "fire_down", "fire_left", "fire_right", "bomb"};

// Assumes the four fire actions sit contiguously from FireUp to FireRight in the enum.
bool IsFireAction(KeyAction a) { return a >= KeyAction::FireUp && a <= KeyAction::FireRight; }

// Whether the two slots are ever read in the same match.
bool UsedTogether(KeySlot a, KeySlot b) {
    // Across players a clash matters only when the first player's slot is not a fire key, because
    // those keys are read only with arrowAim, which AssignControlSchemes never gives alongside an
    // IJKL scheme. So keys1 FIRE UP and keys2 FIRE UP may both be the up arrow.
    if (a.player == b.player) return true;
    const KeySlot& first = a.player == 0 ? a : b;
    return !IsFireAction(first.action);
}

// Key 0 would match an empty second slot; the callers pass only nonzero keys.
bool Holds(const KeyBinding& binding, int key) { return binding.keys[0] == key || binding.keys[1] == key; }

// Zero and any unlisted code fail here, since KeyName has no entry for them.
bool Usable(int key) { return KeyName(key) != nullptr && !IsReservedKey(key); }

std::string NameOrEmpty(int key) {
    const char* name = KeyName(key);
    return name ? name : "";
}

}  // namespace

// Compares slot by slot, so the same two keys in the other order count as different.
bool operator==(const KeyBindings& a, const KeyBindings& b) {
    for (int p = 0; p < kKeyboardPlayers; ++p)
        for (int i = 0; i < kKeyActionCount; ++i)
            for (int k = 0; k < 2; ++k)
                if (a.players[p].actions[i].keys[k] != b.players[p].actions[i].keys[k]) return false;
    return true;
}

const char* KeyActionLabel(KeyAction action) { return kActionLabels[static_cast<int>(action)]; }

const char* KeyName(int key) {
    for (const NamedKey& k : kKeyNames)
        if (k.key == key) return k.name;
    return nullptr;
}

int KeyFromName(const std::string& name) {
    // An exact, case-sensitive match on the display name; an unknown name yields 0, which Usable
    // refuses.
    for (const NamedKey& k : kKeyNames)
        if (name == k.name) return k.key;
    return 0;
}

bool IsReservedKey(int key) { return std::find(std::begin(kReservedKeys), std::end(kReservedKeys), key) != std::end(kReservedKeys); }

bool FindKeyConflict(const KeyBindings& bindings, KeySlot slot, int key, KeySlot* other) {
    for (int p = 0; p < kKeyboardPlayers; ++p) {
        for (int i = 0; i < kKeyActionCount; ++i) {
            const KeySlot candidate{p, static_cast<KeyAction>(i)};
            // The slot being rebound is skipped, so giving an action a key it already holds is no
            // clash.
            if (p == slot.player && candidate.action == slot.action) continue;
            if (!UsedTogether(slot, candidate) || !Holds(bindings.players[p].actions[i], key)) continue;
            // The first clash in player-then-action order is reported through other when it is
            // given.
            if (other) *other = candidate;
            return true;
        }
    }
    return false;
}

RebindResult Rebind(KeyBindings& bindings, KeySlot slot, int key, KeySlot* other) {
    // The checks run in this order, so a reserved key that is also taken reports Reserved; a
    // successful rebind leaves a single key and drops any second one.
    if (KeyName(key) == nullptr) return RebindResult::Unknown;
    if (IsReservedKey(key)) return RebindResult::Reserved;
    if (FindKeyConflict(bindings, slot, key, other)) return RebindResult::Taken;
    bindings.players[slot.player][slot.action] = KeyBinding{{key, 0}};
    return RebindResult::Bound;
}

bool ValidKeyBindings(const KeyBindings& bindings) {
    for (int p = 0; p < kKeyboardPlayers; ++p) {
        for (int i = 0; i < kKeyActionCount; ++i) {
            const KeySlot slot{p, static_cast<KeyAction>(i)};
            const KeyBinding& b = bindings.players[p].actions[i];
            // The first key is required, the second may be 0, and one key twice is refused; a
            // clash is seen from both of its slots, so checking each slot against all others is
            // enough.
            if (!Usable(b.keys[0]) || (b.keys[1] != 0 && !Usable(b.keys[1])) || b.keys[0] == b.keys[1]) return false;
            for (int key : b.keys) {
                if (key != 0 && FindKeyConflict(bindings, slot, key, nullptr)) return false;
            }
        }
    }
    return true;
}

void ParseKeyBindings(const std::string& text, KeyBindings& bindings) {
    // Works on a copy, so actions with no line keep their keys and the caller's bindings change
    // only once, at the end.
    KeyBindings parsed = bindings;
    ForEachKeyValueLine(text, [&](const std::string& key, const std::string& value) {
        // Accepts only keys1_ or keys2_ followed by at least one character, then matches the rest
        // against kActionKeys.
        if (key.size() < 7 || key.compare(0, 4, "keys") != 0 || (key[4] != '1' && key[4] != '2') || key[5] != '_') return;
        const std::string_view actionKey = std::string_view(key).substr(6);
        const auto* found = std::find(std::begin(kActionKeys), std::end(kActionKeys), actionKey);
        if (found == std::end(kActionKeys)) return;
        KeyBinding binding;
        size_t count = 0, start = 0;
        // The <= bound makes an empty value or a trailing comma produce an empty name, which maps
        // to 0 and drops the line. Example: "UP, W" binds UP and W, while "UP,W,S" is dropped at
        // its third name.
        while (start <= value.size()) {
            size_t comma = value.find(',', start);
            if (comma == std::string::npos) comma = value.size();
            const int k = KeyFromName(TrimBlanks(value.substr(start, comma - start)));
            // One bad name spoils the line: the action keeps what it had.
            if (!Usable(k) || count == 2) return;
            binding.keys[count++] = k;
            start = comma + 1;
        }
        // "A,A" collapses to the single key A.
        if (binding.keys[0] == binding.keys[1]) binding.keys[1] = 0;
        // The digit picks the layout, with '1' giving players[0].
        parsed.players[key[4] - '1'].actions[found - std::begin(kActionKeys)] = binding;
    });
    // Keys that clash would make one press do two things: better the known layout.
    bindings = ValidKeyBindings(parsed) ? parsed : KeyBindings{};
}

std::string FormatKeyBindings(const KeyBindings& bindings) {
    // Writes only the actions that differ from kDefaultKeyLayouts, so default bindings produce
    // empty text; a line reads like keys1_fire_up=KP 8,UP.
    std::string text;
    for (int p = 0; p < kKeyboardPlayers; ++p) {
        for (int i = 0; i < kKeyActionCount; ++i) {
            const KeyBinding& b = bindings.players[p].actions[i];
            const KeyBinding& d = kDefaultKeyLayouts[p].actions[i];
            if (b.keys[0] == d.keys[0] && b.keys[1] == d.keys[1]) continue;
            text += "keys" + std::to_string(p + 1) + "_" + kActionKeys[i] + "=" + NameOrEmpty(b.keys[0]);
            // The comma and second name are written only when a second key is set.
            if (b.keys[1] != 0) text += ',' + NameOrEmpty(b.keys[1]);
            text += "\n";
        }
    }
    return text;
}
