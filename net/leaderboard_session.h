// The game's side of the leaderboard: a run ticket fetched ahead of the match (its seed starts
// the match, so the run can be submitted), the opt-in submission of a finished run and the
// following of its verdict. Everything is polled from the frame loop; nothing waits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "net/lobby_call.h"

// A ticket the lobby signed for one run of `mode`.
struct LeaderboardTicket {
    std::string text;  // sent back with the submission
    std::string mode;  // "solo" or "coop"
    uint64_t seed = 0; // the match seed the run must use
};

enum class SubmitState : uint8_t {
    None,      // nothing submitted
    Sending,   // the submission is on its way
    Queued,    // the lobby has it; a verifier has not decided yet
    Verified,  // listed
    Rejected,  // not listed; `reason` says why
    Failed,    // not delivered or refused at the door; `reason` holds the lobby's error code
};

struct LeaderboardSession {
    LobbyCall ticketCall;
    LobbyCall submitCall;  // the submission, then its status requests
    std::string ticketMode;  // mode of the ticket being fetched
    std::optional<LeaderboardTicket> ticket;  // fetched and not yet used
    SubmitState submit = SubmitState::None;
    std::string reason;
    int64_t entryId = 0;
    int32_t rank = 0;     // of a verified run, in the all-time table
    float pollIn = 0;     // seconds to the next status request
};

// Seconds between status requests while a run is queued.
inline constexpr float kLeaderboardStatusInterval = 2.0f;

// Fetches a ticket for `mode` unless one is held for it or on its way.
void PrefetchTicket(LeaderboardSession& session, const std::string& url, const std::string& mode);
// At match start: the held ticket for `mode`, which is then used up; nothing when none is held.
std::optional<LeaderboardTicket> TakeTicket(LeaderboardSession& session, const std::string& mode);
// Sends a finished run: its ticket, the player's name, the claimed score and the replay file.
void SubmitRun(LeaderboardSession& session, const std::string& url, const LeaderboardTicket& ticket,
               const std::string& name, int32_t score, const std::string& replay);
// Once per frame: takes replies in and asks for the verdict of a queued run now and then.
void TickLeaderboard(LeaderboardSession& session, const std::string& url, float dt);
// The seed of a ticket reply: 16 hex digits.
std::optional<uint64_t> ParseTicketSeed(const std::string& text);
