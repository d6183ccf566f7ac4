// The Game's side of the online leaderboard: a run ticket fetched ahead of each solo or co-op
// match (its seed starts the match, which makes the run submittable), the opt-in submission of
// a personal best from the end screen.
#pragma once

#include <optional>
#include <string>

#include "core/modes.h"
#include "net/leaderboard_session.h"

struct Game;

// Seconds between two ticket requests, so a lobby that fails is not asked every frame and
// moving between SOLO and CO-OP stays within the lobby's ticket limit.
inline constexpr float kTicketRequestGap = 10.0f;

// The end screen's submission line: offered after a personal best that can be submitted, then
// the state of the submission.
struct SubmitLine {
    bool offered = false;
    SubmitState state = SubmitState::None;
    std::string reason;
    int32_t rank = 0;
};

struct LeaderboardRuns {
    LeaderboardSession session;
    std::optional<LeaderboardTicket> ticket;  // of the running or just ended match
    std::string replay;                       // the ended match's replay file, kept for a submission
    float ticketWait = 0;                     // seconds before another ticket may be asked for
};

// "solo" or "coop": the leaderboard's name of a mode.
const char* LeaderboardMode(GameMode mode);

// Tickets and submissions go to the lobby: not in an automated run, nor without a lobby.
bool OnlineScoresEnabled(const Game& game);
// Once per frame: lobby replies in, the verdict of a queued run asked for now and then.
void TickLeaderboardRuns(Game& game, float dt);
// Asks for a ticket for the next match of `mode` unless one is held or on its way.
void PrefetchRunTicket(Game& game, GameMode mode);
// A local match of `mode`, on a held ticket's seed when there is one.
void StartLocalGame(Game& game, GameMode mode);
// Keeps the ended match's replay when the match can be submitted (called as it is saved).
void KeepRunReplay(Game& game, const std::string& bytes);
// The end screen offers SUBMIT: a local solo or co-op personal best, played on a ticket, not
// yet sent (or not delivered).
bool CanSubmitRun(const Game& game);
// Sends the ended run: its ticket, the player's name, the score and the replay.
void SubmitEndedRun(Game& game);
// What the end screen says about submitting the run.
SubmitLine EndScreenSubmitLine(const Game& game);
