// The Game's side of the online leaderboard: a run ticket fetched ahead of each solo or co-op
// match (its seed starts the match, which makes the run submittable), the opt-in submission of
// a personal best from the end screen, and the SCORES page's requests carried out.
#pragma once

#include <optional>
#include <string>

#include "core/modes.h"
#include "net/leaderboard_session.h"

struct Game;
struct MenuKeys;
struct MenuRawInput;
struct SubmitLine;

// Seconds between two ticket requests, so a lobby that fails is not asked every frame and
// moving between SOLO and CO-OP stays within the lobby's ticket limit.
inline constexpr float kTicketRequestGap = 10.0f;

struct LeaderboardRuns {
    LeaderboardSession session;
    std::optional<LeaderboardTicket> ticket;  // of the running or just ended match
    std::string replay;                       // the ended match's replay file, kept for a submission
    float ticketWait = 0;                     // seconds before another ticket may be asked for
};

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
// One frame of the SCORES page, with its requests carried out.
void RunScoresMenu(Game& game, const MenuKeys& keys, const MenuRawInput& raw);
