/*
 * Filters text into a player name: SanitizeName upper-cases each character and keeps those
 * AcceptNameChar allows, so a space never leads, then trims trailing spaces.
 */
#include "core/player_name.h"

#include <cctype>

bool AcceptNameChar(const std::string& name, int c) {
    if (c >= '0' && c <= '9') return true;
    if (c >= 'A' && c <= 'Z') return true;
    return c == ' ' && !name.empty();
}

std::string SanitizeName(const std::string& text) {
    std::string out;
    for (char c : text) {
        // The cap counts spaces that the trim may later remove.
        if (out.size() >= kMaxNameLength) break;
        const int u = std::toupper(static_cast<unsigned char>(c));
        if (AcceptNameChar(out, u)) out.push_back(static_cast<char>(u));
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

const char* SlotName(int slot) { return slot == 1 ? "P2" : "P1"; }
