/*
 * Builds the lobby form fields for the leaderboard requests and reads score lists back out of a
 * LobbyReply. Every request carries an action and the lobby version. A submitted replay is packed
 * as unpadded base64url, and the matching decoder rejects anything the encoder could not have
 * produced. A reply lists its entries as a count plus numbered fields (name1, id1, score1, level1,
 * when1, and so on), and each number must be a complete decimal string.
 */
#include "net/leaderboard_protocol.h"

#include <charconv>

#include "net/lobby_protocol.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// The inverse of kAlphabet: the index of a character, or -1 for any character outside it.
int SextetOf(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '-') return 62;
    if (c == '_') return 63;
    return -1;
}

template <typename T>
bool ReadNumber(const LobbyReply& reply, const std::string& key, T& value) {
    auto it = reply.fields.find(key);
    if (it == reply.fields.end() || it->second.empty()) return false;
    const char* end = it->second.data() + it->second.size();
    auto [at, error] = std::from_chars(it->second.data(), end, value);
    // A missing or empty field, trailing text, or a value out of range for T gives false.
    return error == std::errc() && at == end;
}

}  // namespace

LobbyFields LeaderboardTicketFields(const std::string& mode) {
    return {{"action", "ticket"}, {"v", kLobbyVersion}, {"mode", mode}};
}

LobbyFields LeaderboardSubmitFields(const std::string& ticket, const std::string& mode, const std::string& name,
                                    int32_t score, const std::string& replay) {
    return {{"action", "submit"}, {"v", kLobbyVersion},          {"ticket", ticket},
            {"mode", mode},       {"name", name},                {"score", std::to_string(score)},
            {"replay", Base64UrlEncode(replay)}};
}

LobbyFields LeaderboardStatusFields(int64_t id) {
    return {{"action", "status"}, {"v", kLobbyVersion}, {"id", std::to_string(id)}};
}

LobbyFields LeaderboardScoresFields(const std::string& mode, const std::string& period, const std::string& name) {
    LobbyFields fields = {{"action", "scores"}, {"v", kLobbyVersion}, {"mode", mode}, {"period", period}};
    if (!name.empty()) fields.emplace_back("name", name);
    return fields;
}

LobbyFields LeaderboardReplayFields(int64_t id) {
    return {{"action", "replay"}, {"v", kLobbyVersion}, {"id", std::to_string(id)}};
}

std::vector<LeaderboardEntry> ReadLeaderboardEntries(const LobbyReply& reply) {
    std::vector<LeaderboardEntry> entries;
    int count = 0;
    if (!reply.ok || !ReadNumber(reply, "count", count)) return entries;
    // Reads at most 100 entries whatever count says. An entry with a missing or unreadable field
    // is skipped and the later ones are still read, so the list can be shorter than count.
    for (int n = 1; n <= count && n <= 100; ++n) {
        const std::string i = std::to_string(n);
        LeaderboardEntry e;
        auto name = reply.fields.find("name" + i);
        if (name == reply.fields.end() || !ReadNumber(reply, "id" + i, e.id) || !ReadNumber(reply, "score" + i, e.score) ||
            !ReadNumber(reply, "level" + i, e.level) || !ReadNumber(reply, "when" + i, e.when))
            continue;
        e.name = name->second;
        entries.push_back(e);
    }
    return entries;
}

std::string Base64UrlEncode(const std::string& bytes) {
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    uint32_t bits = 0;
    int count = 0;
    for (unsigned char c : bytes) {
        bits = (bits << 8) | c;
        count += 8;
        // Each full 6 bits becomes one character: 3 bytes give 4 characters, 1 byte gives 2 and 2
        // bytes give 3, with no '=' padding. Bits above the ones still needed are masked off, so
        // overflow of the uint32 does no harm.
        while (count >= 6) {
            count -= 6;
            text.push_back(kAlphabet[(bits >> count) & 63]);
        }
    }
    // The last 2 or 4 leftover bits are shifted up and filled with zero bits to make one more
    // character.
    if (count > 0) text.push_back(kAlphabet[(bits << (6 - count)) & 63]);
    return text;
}

std::optional<std::string> Base64UrlDecode(const std::string& text) {
    // A length of 4n+1 leaves only 6 bits in its last group, never a whole byte, so the encoder
    // never produces it.
    if (text.size() % 4 == 1) return std::nullopt;
    std::string bytes;
    bytes.reserve(text.size() * 3 / 4);
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        const int sextet = SextetOf(c);
        if (sextet < 0) return std::nullopt;
        bits = (bits << 6) | static_cast<uint32_t>(sextet);
        count += 6;
        if (count >= 8) {
            count -= 8;
            // A byte is emitted as soon as 8 bits have collected. The 0, 2 or 4 bits left at the
            // end are checked below.
            bytes.push_back(static_cast<char>((bits >> count) & 0xFF));
        }
    }
    // The left-over bits of the last character must be zero, or two texts would give one replay.
    if ((bits & ((1u << count) - 1)) != 0) return std::nullopt;
    return bytes;
}
