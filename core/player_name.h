// Player names: what a typed, stored or received name may hold, and what stands in for none.
#pragma once

#include <cstddef>
#include <string>

inline constexpr size_t kMaxNameLength = 12;
// The name until the player types one.
inline constexpr const char* kDefaultPlayerName = "PLAYER";

// Whether the upper-case character c may follow `name` as typed: a letter, a digit, or a
// space after the first character.
bool AcceptNameChar(const std::string& name, int c);

// Upper-cases and keeps A-Z, 0-9 and inner spaces, at most 12 characters, no
// leading or trailing spaces. "  john doe!" gives "JOHN DOE".
std::string SanitizeName(const std::string& text);

// What a slot's ship is called when its player has no name: "P1" or "P2".
const char* SlotName(int slot);
