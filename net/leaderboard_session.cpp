/*
 * Drives the leaderboard from the frame loop through one LeaderboardSession that every function
 * here reads and changes. PrefetchTicket starts a ticket request on ticketCall, TickLeaderboard
 * stores the ticket once the reply arrives, and TakeTicket hands it out at match start. SubmitRun
 * sends a finished run on submitCall and marks it Sending. TickLeaderboard then turns the reply
 * into Verified, Rejected or Queued; while Queued it counts pollIn down and reuses submitCall for
 * status requests by entryId.
 */
#include "net/leaderboard_session.h"

#include <charconv>

#include "net/leaderboard_protocol.h"

// Exactly 16 hex digits fill a uint64_t without overflow, so only the length and full consumption
// need checking: "00000000000000ff" gives 255, while "ff" fails the length test and
// "000000000000fffg" stops short of the end.
std::optional<uint64_t> ParseTicketSeed(const std::string& text) {
    uint64_t seed = 0;
    if (text.size() != 16) return std::nullopt;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seed, 16);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return seed;
}

void PrefetchTicket(LeaderboardSession& session, const std::string& url, const std::string& mode) {
    // Switching mode drops the held ticket, and start abandons any fetch still in flight for the
    // old mode.
    if ((session.ticket && session.ticket->mode == mode) || (session.ticketCall.busy() && session.ticketMode == mode))
        return;
    session.ticket.reset();
    session.ticketMode = mode;
    session.ticketCall.start(url, LeaderboardTicketFields(mode));
}

std::optional<LeaderboardTicket> TakeTicket(LeaderboardSession& session, const std::string& mode) {
    if (!session.ticket || session.ticket->mode != mode) return std::nullopt;
    std::optional<LeaderboardTicket> taken = std::move(session.ticket);
    // Moving out of an optional leaves it engaged with an emptied ticket, so it is reset to mark
    // the ticket as used.
    session.ticket.reset();
    return taken;
}

void SubmitRun(LeaderboardSession& session, const std::string& url, const LeaderboardTicket& ticket,
               const std::string& name, int32_t score, const std::string& replay) {
    // Clears the previous run's verdict; start abandons a submission or status request still in
    // flight.
    session.submit = SubmitState::Sending;
    session.reason.clear();
    session.entryId = 0;
    session.rank = 0;
    session.submitCall.start(url, LeaderboardSubmitFields(ticket.text, ticket.mode, name, score, replay));
}

void TickLeaderboard(LeaderboardSession& session, const std::string& url, float dt) {
    LobbyReply reply;
    if (session.ticketCall.poll(reply)) {
        // A reply without a seed or ticket leaves session.ticket empty, since PrefetchTicket reset
        // it.
        const std::optional<uint64_t> seed = ParseTicketSeed(reply.fields["seed"]);
        // Without a ticket the next match simply uses a seed of its own and cannot be submitted.
        if (reply.ok && seed && !reply.fields["ticket"].empty())
            session.ticket = LeaderboardTicket{reply.fields["ticket"], session.ticketMode, *seed};
    }
    if (session.submitCall.poll(reply)) {
        if (!reply.ok) {
            // A status request lost on the way is asked again; a refused submission is final.
            if (session.submit == SubmitState::Queued && reply.error == "network") {
                // The state stays Queued and submitCall is now idle, so the countdown at the end
                // of this function sends the status request again.
                session.pollIn = kLeaderboardStatusInterval;
                return;
            }
            session.submit = SubmitState::Failed;
            session.reason = reply.error;
            return;
        }
        if (session.submit == SubmitState::Sending) {
            // Only the submission reply carries the id; status replies leave entryId as it is.
            // Status requests go out only once entryId is above 0.
            std::from_chars(reply.fields["id"].data(), reply.fields["id"].data() + reply.fields["id"].size(),
                            session.entryId);
        }
        const std::string& state = reply.fields["state"];
        if (state == "verified") {
            session.submit = SubmitState::Verified;
            std::from_chars(reply.fields["rank"].data(), reply.fields["rank"].data() + reply.fields["rank"].size(),
                            session.rank);
        } else if (state == "rejected") {
            session.submit = SubmitState::Rejected;
            session.reason = reply.fields["reason"];
        } else {
            // Any other state, or none at all, counts as still undecided.
            session.submit = SubmitState::Queued;
            session.pollIn = kLeaderboardStatusInterval;
        }
        return;
    }
    // When pollIn was set to 2 seconds and dt is 1/60, the request goes out after about 120
    // frames. While that request is busy, the countdown does not run.
    if (session.submit == SubmitState::Queued && !session.submitCall.busy() && session.entryId > 0) {
        session.pollIn -= dt;
        if (session.pollIn <= 0) session.submitCall.start(url, LeaderboardStatusFields(session.entryId));
    }
}
