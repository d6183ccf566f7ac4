/*
 * Runs one leaderboard attempt from ticket to submission. A ticket is prefetched for each mode,
 * spaced by ticketWait, which TickLeaderboardRuns counts down. StartLocalGame takes the ticket and
 * seeds the match from it. KeepRunReplay keeps the replay only for an ended, ticketed, local run
 * that is not a playback. CanSubmitRun gates both the SUBMIT offer and the send itself.
 */
#include "game/leaderboard_runs.h"

#include "game/game.h"
#include "persist/replay_files.h"

const char* LeaderboardMode(GameMode mode) { return mode == GameMode::Coop ? "coop" : "solo"; }

bool OnlineScoresEnabled(const Game& game) { return !game.run.automated && !game.profile.lobbyUrl.empty(); }

void TickLeaderboardRuns(Game& game, float dt) {
    // ticketWait may go below zero; only the check for a value above zero in PrefetchRunTicket
    // reads it.
    game.runs.ticketWait -= dt;
    TickLeaderboard(game.runs.session, game.profile.lobbyUrl, dt);
}

void PrefetchRunTicket(Game& game, GameMode mode) {
    LeaderboardSession& session = game.runs.session;
    if (mode == GameMode::Versus || !OnlineScoresEnabled(game) || game.runs.ticketWait > 0) return;
    const std::string name = LeaderboardMode(mode);
    // A held ticket, or a request already in flight for the same mode name, is enough. Switching
    // between solo and coop asks again once the gap has passed.
    if ((session.ticket && session.ticket->mode == name) || (session.ticketCall.busy() && session.ticketMode == name))
        return;
    // The gap is set before the request, so a failing lobby is asked at most once per
    // kTicketRequestGap.
    game.runs.ticketWait = kTicketRequestGap;
    PrefetchTicket(session, game.profile.lobbyUrl, name);
}

void StartLocalGame(Game& game, GameMode mode) {
    LeaderboardRuns& runs = game.runs;
    // A Versus match clears the previous run's ticket, so its end screen never offers SUBMIT.
    runs.ticket = mode == GameMode::Versus ? std::nullopt : TakeTicket(runs.session, LeaderboardMode(mode));
    // Clearing the replay keeps an earlier run's file from going out with this run's ticket.
    runs.replay.clear();
    // The verdict of an earlier run belongs to its own end screen.
    runs.session.submitCall.forget();
    runs.session.submit = SubmitState::None;
    runs.session.reason.clear();
    if (runs.ticket) {
        game.StartGame(mode, NetRole::None, runs.ticket->seed);
    } else {
        game.StartGame(mode, NetRole::None);
    }
}

void KeepRunReplay(Game& game, const std::string& bytes) {
    if (game.runs.ticket && game.match.over && game.netRole == NetRole::None && !game.playback.active)
        game.runs.replay = bytes;
}

bool CanSubmitRun(const Game& game) {
    // Failed counts like None, so a failed submission can be retried. Any other state blocks a
    // second send.
    const SubmitState state = game.runs.session.submit;
    return OnlineScoresEnabled(game) && game.screen == Screen::GameOver && !game.playback.active &&
           game.netRole == NetRole::None && game.mode != GameMode::Versus && game.newRecord && game.runs.ticket &&
           !game.runs.replay.empty() && game.TotalScore() > 0 &&
           (state == SubmitState::None || state == SubmitState::Failed);
}

void SubmitEndedRun(Game& game) {
    if (!CanSubmitRun(game)) return;
    SubmitRun(game.runs.session, game.profile.lobbyUrl, *game.runs.ticket, game.profile.playerName, game.TotalScore(),
              game.runs.replay);
}

SubmitLine EndScreenSubmitLine(const Game& game) {
    SubmitLine line;
    // Playback and online matches get the default line: not offered, state None, rank 0.
    if (game.playback.active || game.netRole != NetRole::None) return line;
    line.offered = CanSubmitRun(game);
    line.state = game.runs.session.submit;
    line.reason = game.runs.session.reason;
    line.rank = game.runs.session.rank;
    return line;
}
