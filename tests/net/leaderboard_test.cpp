// The leaderboard through the real lobby and the real worker script: tickets, submissions, the
// verdicts a worker draws from the verifier's report, and what crashed, hung or killed workers
// leave behind. A small shell script stands in for the verifier and says what the test wants.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "net/leaderboard_protocol.h"
#include "net/leaderboard_session.h"
#include "net/lobby_client.h"
#include "tests/net/lobby_local.h"
#include "tests/net/lobby_scenarios.h"

namespace {

// Long enough for the lobby to turn the leaderboard on, unlike the short value in
// OffWithoutASecret, which gets "noleaderboard".
const std::string kSecret = "test-secret-0123456789abcdef0123456789";

// Written in binary mode so the reports keep their exact newlines. Mode 0755 lets the worker run
// verify.sh directly.
void WriteFile(const std::string& path, const std::string& text, bool executable = false) {
    std::ofstream(path, std::ios::binary) << text;
    if (executable) chmod(path.c_str(), 0755);
}

class Board {
public:
    explicit Board(lobbytest::LocalPostgres* postgres) : postgres(postgres) {}
    ~Board() {
        if (!scratch.empty()) std::filesystem::remove_all(scratch);
    }

    // The lobby with the leaderboard on; `settings` are LUMIVEX_LOBBY_* names without the prefix.
    bool start(std::map<std::string, std::string> settings = {}) {
        scratch = lobbytest::MakeTempDir("lumivex-board-");
        // The stand-in verifier prints the file "verdict" beside it, after running "before" if present.
        WriteFile(scratch + "/verify.sh",
                  "#!/bin/sh\nd=$(dirname \"$0\")\n[ -f \"$d/before\" ] && . \"$d/before\"\ncat \"$d/verdict\"\n", true);
        env = {{"TICKET_SECRET", kSecret}, {"VERIFIER", scratch + "/verify.sh"}, {"VERIFY_WALL_SECONDS", "5"},
               {"REQUEST_LIMIT", "0"},     {"TICKET_LIMIT", "0"},                 {"SUBMIT_LIMIT", "0"}};
        // Scenario settings override these defaults key by key, for example VERIFY_WALL_SECONDS 1
        // in the retry scenario.
        for (const auto& [key, value] : settings) env[key] = value;
        if (postgres) {
            env["DSN"] = postgres->createDatabase();
            // A DSN that does not start with "pgsql:" means the database could not be made, so
            // start fails rather than running against the wrong store.
            if (env["DSN"].rfind("pgsql:", 0) != 0) return false;
        }
        std::map<std::string, std::string> prefixed;
        for (const auto& [key, value] : env) prefixed["LUMIVEX_LOBBY_" + key] = value;
        if (!lobby.start(prefixed)) return false;
        // The SQLite path is only known once the lobby has its directory. It goes into env so that
        // workers started later through workerCommand open the same database.
        if (!postgres) env["DSN"] = "sqlite:" + lobby.directory() + "/lobby.sqlite";
        env["CONFIG"] = scratch + "/none.ini";
        return true;
    }

    LobbyReply call(const LobbyFields& fields) { return LobbyRequest(lobby.url(), fields); }

    // What the verifier prints for the next runs; `before` is shell run first.
    void verdict(const std::string& report, const std::string& before = "") {
        WriteFile(scratch + "/verdict", report);
        if (before.empty()) {
            std::filesystem::remove(scratch + "/before");
        } else {
            WriteFile(scratch + "/before", before);
        }
    }

    std::string workerCommand(const std::string& args) {
        std::string command = "env";
        // Every value is shell-quoted because the whole command runs through a shell.
        for (const auto& [key, value] : env) command += " LUMIVEX_LOBBY_" + key + "=" + lobbytest::ShellQuote(value);
        return command + " php " + lobbytest::ShellQuote(std::string(LUMIVEX_SOURCE_DIR) + "/lobby/bin/worker.php") +
               " " + args;
    }

    // Runs a worker until the queue has nothing available; returns its log.
    std::string drain() {
        std::string out;
        // A worker that drains must exit with 0. Its log goes into the failure message and is
        // returned to the caller.
        EXPECT_EQ(lobbytest::RunCommand(workerCommand("--drain 2>&1"), out), 0) << out;
        return out;
    }

    struct Ticket {
        std::string ticket, seed;
        long issued = 0;
    };
    Ticket ticket(const std::string& mode = "solo") {
        LobbyReply reply = call(LeaderboardTicketFields(mode));
        EXPECT_TRUE(reply.ok) << reply.error;
        // atol gives 0 if "issued" is missing.
        return {reply.fields["ticket"], reply.fields["seed"], std::atol(reply.fields["issued"].c_str())};
    }

    // A run submitted with a fresh ticket; returns the submission's reply.
    LobbyReply submit(const Ticket& t, int32_t score, const std::string& name = "ACE", const std::string& mode = "solo") {
        return call(LeaderboardSubmitFields(t.ticket, mode, name, score, Replay(t.seed)));
    }

    // Starts with "LVXR" and a 0x01 byte, which the door checks (a "PNG" body is refused as
    // badreplay). The seed makes each body distinct, so a served replay can be matched to its run.
    static std::string Replay(const std::string& seed) { return "LVXR\x01 a replay for " + seed + std::string(300, '\xA5'); }

    // The report of a verifier that re-played the run and found what the ticket and claim say.
    static std::string Report(const Ticket& t, int32_t score, const std::string& extra = "") {
        // Claims level 4, 0.5 seconds, a finished match and no god mode. Extra lines come last, so
        // "seconds=3600" after the default 0.5 makes the worker answer "tooearly". The later line
        // is the one that counts.
        return "result=verified\nmode=solo\nseed=" + t.seed + "\nscore=" + std::to_string(score) +
               "\nlevel=4\nseconds=0.5\nended=1\ngod=0\n" + extra;
    }

    std::string state(const LobbyReply& submitted) {
        // fields.at throws if the submission reply had no id, instead of quietly asking about
        // entry 0.
        return call(LeaderboardStatusFields(std::atoll(submitted.fields.at("id").c_str()))).fields["state"];
    }
    LobbyReply status(const LobbyReply& submitted) {
        return call(LeaderboardStatusFields(std::atoll(submitted.fields.at("id").c_str())));
    }

    lobbytest::LocalPostgres* postgres;
    lobbytest::LocalLobby lobby{LUMIVEX_SOURCE_DIR};
    std::string scratch;
    std::map<std::string, std::string> env;
};

using Ticket = Board::Ticket;

void AVerifiedRunIsListedAndItsReplayServed(Board& b) {
    ASSERT_TRUE(b.start());
    Ticket t = b.ticket();
    // Sixteen characters, the same width TheGameFollowsItsSubmission formats a parsed seed to.
    EXPECT_EQ(t.seed.size(), 16u);
    EXPECT_NE(t.seed, b.ticket().seed) << "every ticket a new seed";
    LobbyReply submitted = b.submit(t, 4200);
    ASSERT_TRUE(submitted.ok) << submitted.error;
    EXPECT_EQ(submitted.fields["state"], "queued");
    // A queued run is not listed until a worker has verified it.
    EXPECT_TRUE(ReadLeaderboardEntries(b.call(LeaderboardScoresFields("solo", "all"))).empty()) << "not verified yet";

    b.verdict(Board::Report(t, 4200));
    b.drain();
    LobbyReply status = b.status(submitted);
    EXPECT_EQ(status.fields["state"], "verified");
    EXPECT_EQ(status.fields["rank"], "1");
    // A run verified just now appears in both the all-time and the weekly table, with rank 1 for
    // its name.
    for (const char* period : {"all", "week"}) {
        LobbyReply scores = b.call(LeaderboardScoresFields("solo", period, "ACE"));
        std::vector<LeaderboardEntry> entries = ReadLeaderboardEntries(scores);
        ASSERT_EQ(entries.size(), 1u) << period;
        EXPECT_EQ(entries[0].name, "ACE");
        EXPECT_EQ(entries[0].score, 4200);
        EXPECT_EQ(entries[0].level, 4);
        EXPECT_EQ(scores.fields["rank"], "1");
    }
    // Each mode has its own table, so the solo run is absent from coop.
    EXPECT_TRUE(ReadLeaderboardEntries(b.call(LeaderboardScoresFields("coop", "all"))).empty());

    LobbyReply replay = b.call(LeaderboardReplayFields(std::atoll(submitted.fields["id"].c_str())));
    ASSERT_TRUE(replay.ok) << replay.error;
    // The replay comes back base64url-encoded and must decode to the exact bytes submitted.
    EXPECT_EQ(Base64UrlDecode(replay.fields["replay"]), Board::Replay(t.seed));
    EXPECT_EQ(replay.fields["score"], "4200");

    // A better run comes first; the player's rank follows their best entry.
    Ticket better = b.ticket();
    // Sent through call directly so this run carries a different name than the default "ACE".
    LobbyReply second = b.call(LeaderboardSubmitFields(better.ticket, "solo", "NOVA", 9000, Board::Replay(better.seed)));
    b.verdict(Board::Report(better, 9000));
    b.drain();
    std::vector<LeaderboardEntry> entries = ReadLeaderboardEntries(b.call(LeaderboardScoresFields("solo", "all")));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "NOVA");
    // With a name filter, rank is that name's place: 2 for ACE behind NOVA's 9000, and 0 for a
    // name with no entry.
    EXPECT_EQ(b.call(LeaderboardScoresFields("solo", "all", "ACE")).fields["rank"], "2");
    EXPECT_EQ(b.call(LeaderboardScoresFields("solo", "all", "NOBODY")).fields["rank"], "0");
}

void SubmissionsAreCheckedAtTheDoor(Board& b) {
    // A replay cap of 2000 bytes and a queue of at most 3 runs, both exercised at the end of this
    // scenario.
    ASSERT_TRUE(b.start({{"MAX_REPLAY_BYTES", "2000"}, {"MAX_QUEUED", "3"}}));
    Ticket t = b.ticket();
    Ticket used = b.ticket();
    // Uses up one ticket and takes the first of the three queue places.
    ASSERT_TRUE(b.submit(used, 10).ok);
    std::string forged = t.ticket;
    // Flips the last character of the ticket, so the signature no longer matches.
    forged[forged.size() - 1] = forged.back() == '0' ? '1' : '0';
    std::string otherMode = t.ticket;
    // The mode sits in the ticket between dots. Changing it breaks the signature, so the lobby
    // reports badticket, not badmode.
    otherMode.replace(otherMode.find(".solo."), 6, ".coop.");
    const std::string replay = Board::Replay(t.seed);
    struct Case {
        const char* name;
        LobbyFields fields;
        std::string error;
    } cases[] = {
        {"forged signature", LeaderboardSubmitFields(forged, "solo", "ACE", 10, replay), "badticket"},
        {"mode changed inside the ticket", LeaderboardSubmitFields(otherMode, "coop", "ACE", 10, replay), "badticket"},
        {"no ticket", LeaderboardSubmitFields("", "solo", "ACE", 10, replay), "badticket"},
        {"another mode than the ticket's", LeaderboardSubmitFields(t.ticket, "coop", "ACE", 10, replay), "badmode"},
        {"versus has no table", LeaderboardTicketFields("versus"), "badmode"},
        {"ticket used before", LeaderboardSubmitFields(used.ticket, "solo", "ACE", 10, replay), "ticketused"},
        {"no name", LeaderboardSubmitFields(t.ticket, "solo", "", 10, replay), "badname"},
        {"name with a newline", LeaderboardSubmitFields(t.ticket, "solo", "A\nB", 10, replay), "badname"},
        {"score zero", LeaderboardSubmitFields(t.ticket, "solo", "ACE", 0, replay), "badscore"},
        {"score negative", LeaderboardSubmitFields(t.ticket, "solo", "ACE", -5, replay), "badscore"},
        {"not a replay", LeaderboardSubmitFields(t.ticket, "solo", "ACE", 10, "PNG...."), "badreplay"},
        {"replay over the cap", LeaderboardSubmitFields(t.ticket, "solo", "ACE", 10, "LVXR" + std::string(1997, 'x')),
         "toolarge"},
        {"other version", {{"action", "scores"}, {"v", "2"}, {"mode", "solo"}}, "version"},
        {"replay of an unknown entry", LeaderboardReplayFields(999), "notfound"},
        {"replay of an entry not verified", LeaderboardReplayFields(1), "notfound"},
        {"status of an unknown entry", LeaderboardStatusFields(999), "notfound"},
        {"scores of an unknown period", LeaderboardScoresFields("solo", "year"), "badperiod"},
    };
    // Each request must fail with its exact error code. "Not verified" uses id 1, the run
    // submitted above that is still queued.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LobbyReply reply = b.call(c.fields);
        EXPECT_FALSE(reply.ok);
        EXPECT_EQ(reply.error, c.error);
    }
    LobbyFields raw = LeaderboardSubmitFields(t.ticket, "solo", "ACE", 10, replay);
    // Adds characters outside base64url to the last field, which the badreplay answer shows is the
    // replay.
    raw.back().second += "+/=";
    EXPECT_EQ(b.call(raw).error, "badreplay") << "only base64url";
    // The replay cap, not the lobby's small request cap, bounds a submission.
    EXPECT_TRUE(b.call(LeaderboardSubmitFields(t.ticket, "solo", "ACE", 10, "LVXR" + std::string(1996, 'x'))).ok);
    // A full queue turns runs away until the workers catch up.
    EXPECT_TRUE(b.submit(b.ticket(), 10).ok);
    Ticket late = b.ticket();
    EXPECT_EQ(b.submit(late, 10).error, "busy");
    // A badfile verdict rejects all three queued runs and frees the queue. The busy refusal did
    // not use up late's ticket, so it can be sent again.
    b.verdict("result=badfile\ndetail=x\n");
    b.drain();
    EXPECT_TRUE(b.submit(late, 10).ok) << "the same ticket, once there is room";
}

// What the worker makes of the verifier's report. Only runs that re-play to the claimed score,
// for the ticket's seed and mode, in no less time than passed since the ticket, are listed.
void VerdictsFollowTheVerifiersReport(Board& b) {
    // Every case sends a fresh ticket claiming 500. The reason text is the report's result, joined
    // with its detail where there is one.
    ASSERT_TRUE(b.start());
    struct Case {
        const char* name;
        std::function<std::string(const Ticket&)> report;
        std::string state, reason;
    } cases[] = {
        {"verified", [](const Ticket& t) { return Board::Report(t, 500); }, "verified", ""},
        {"score edited", [](const Ticket& t) { return Board::Report(t, 499); }, "rejected", "score: the replay makes 499"},
        {"other seed",
         [](const Ticket&) {
             // A seed of zeros is not the ticket's seed, so the run is rejected as "seed" even
             // though everything else matches.
             return std::string("result=verified\nmode=solo\nseed=0000000000000000\nscore=500\nseconds=1\nended=1\ngod=0\n");
         },
         "rejected", "seed"},
        {"longer than the time since the ticket", [](const Ticket& t) { return Board::Report(t, 500, "seconds=3600\n"); },
         "rejected", "tooearly"},
        {"a god-mode run", [](const Ticket& t) { return Board::Report(t, 500, "god=1\n"); }, "rejected", "god"},
        {"a match left before its end", [](const Ticket& t) { return Board::Report(t, 500, "ended=0\n"); }, "rejected",
         "unfinished"},
        {"inputs flipped", [](const Ticket&) { return std::string("result=diverged\ndetail=level 3 at frame 812\n"); },
         "rejected", "diverged: level 3 at frame 812"},
        {"bytes tampered", [](const Ticket&) { return std::string("result=badfile\ndetail=corrupted file\n"); },
         "rejected", "badreplay: corrupted file"},
        {"another version", [](const Ticket&) { return std::string("result=version\nversion=0.9.0\n"); }, "rejected",
         "version: 0.9.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ticket t = b.ticket();
        LobbyReply submitted = b.submit(t, 500);
        ASSERT_TRUE(submitted.ok) << submitted.error;
        b.verdict(c.report(t));
        b.drain();
        LobbyReply status = b.status(submitted);
        EXPECT_EQ(status.fields["state"], c.state);
        EXPECT_EQ(status.fields["reason"], c.reason);
    }
    // Only the first case is verified, so exactly one run is listed.
    EXPECT_EQ(ReadLeaderboardEntries(b.call(LeaderboardScoresFields("solo", "all"))).size(), 1u);
}

// The verifier runs with the configured CPU and memory limits and without a network.
void TheVerifierRunsConfined(Board& b) {
    // ulimit -v reports kilobytes, so 96 MB shows as 96 × 1024 = 98304. The CPU limit shows as 7
    // seconds.
    ASSERT_TRUE(b.start({{"VERIFY_CPU_SECONDS", "7"}, {"VERIFY_MEMORY_MB", "96"}}));
    Ticket t = b.ticket();
    LobbyReply submitted = b.submit(t, 500);
    // The interfaces of the verifier's own network namespace: /proc/net follows the process.
    b.verdict("", "printf 'result=diverged\\ndetail=cpu %s mem %s net %s\\n' \"$(ulimit -t)\" \"$(ulimit -v)\" "
                  "\"$(tail -n +3 /proc/net/dev | cut -d: -f1 | tr -d ' ' | tr '\\n' ' ')\"; exit 0\n");
    b.drain();
    const std::string reason = b.status(submitted).fields["reason"];
    EXPECT_NE(reason.find("cpu 7 mem 98304 net "), std::string::npos) << reason;
    std::string out;
    // Loopback alone is only required where this machine can create a network namespace at all.
    if (lobbytest::RunCommand("unshare -n true 2>/dev/null || unshare -rn true 2>/dev/null", out) == 0) {
        EXPECT_EQ(reason.substr(reason.find("net ")), "net lo ") << "only loopback in the verifier's namespace";
    }
}

// A verifier that crashes or hangs leaves the job to be run again; after the set number of
// attempts the run is rejected and the queue moves on.
void CrashesAndHangsAreRetriedThenRejected(Board& b) {
    // One second of wall time and two attempts. kill -9 crashes the verifier; sleep 30 outlasts
    // the wall limit.
    ASSERT_TRUE(b.start({{"VERIFY_WALL_SECONDS", "1"}, {"VERIFY_ATTEMPTS", "2"}}));
    for (const char* failure : {"kill -9 $$\n", "exec sleep 30\n"}) {
        SCOPED_TRACE(failure);
        Ticket t = b.ticket();
        LobbyReply submitted = b.submit(t, 500);
        b.verdict(Board::Report(t, 500), failure);
        std::string out;
        // Each of the first two single-job runs leaves the job queued. The third one rejects it as
        // "unverifiable", so the queue moves on.
        for (int run = 0; run < 2; ++run) {
            ASSERT_EQ(lobbytest::RunCommand(b.workerCommand("--once 2>&1"), out), 0) << out;
            EXPECT_EQ(b.state(submitted), "queued") << "tried again after run " << run;
        }
        ASSERT_EQ(lobbytest::RunCommand(b.workerCommand("--once 2>&1"), out), 0) << out;
        LobbyReply status = b.status(submitted);
        EXPECT_EQ(status.fields["state"], "rejected");
        EXPECT_EQ(status.fields["reason"], "unverifiable");
    }
}

// A worker killed with its verifier mid-job (a machine going down) loses nothing: once the lease
// runs out, another worker verifies the run.
void AWorkerKilledMidJobLosesNothing(Board& b) {
    // The lease outlasts starting a worker and its verifier on a busy machine, so the drain
    // right after the kill still finds it held.
    ASSERT_TRUE(b.start({{"VERIFY_LEASE_SECONDS", "6"}}));
    Ticket t = b.ticket();
    LobbyReply submitted = b.submit(t, 500);
    const std::string started = b.scratch + "/started";
    // The verifier marks that it started, then blocks for 60 seconds, so the kill lands mid-job.
    b.verdict(Board::Report(t, 500), "touch " + lobbytest::ShellQuote(started) + "; sleep 60\n");
    std::string pidText;
    // setsid gives the worker its own process group with its pid as id. Killing the negative pid
    // then takes down the worker and its verifier together.
    ASSERT_EQ(lobbytest::RunCommand("setsid " + b.workerCommand("--once >/dev/null 2>&1 & echo $!"), pidText), 0);
    const pid_t worker = std::atoi(pidText.c_str());
    ASSERT_GT(worker, 0);
    // Waits up to 200 × 25 ms = 5 seconds for the verifier to start.
    for (int i = 0; i < 200 && !std::filesystem::exists(started); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    ASSERT_TRUE(std::filesystem::exists(started)) << "the worker never ran the verifier";
    kill(-worker, SIGKILL);
    // Later runs see a normal report with no before script.
    b.verdict(Board::Report(t, 500));
    b.drain();
    EXPECT_EQ(b.state(submitted), "queued") << "the dead worker's lease still holds";
    // 6.2 seconds is past the 6-second lease, so the next drain may take the dead worker's job.
    std::this_thread::sleep_for(std::chrono::milliseconds(6200));
    b.drain();
    EXPECT_EQ(b.state(submitted), "verified");
}

// Three workers drain one queue at once: every run is verified exactly once.
void WorkersShareTheQueue(Board& b) {
    ASSERT_TRUE(b.start());
    std::vector<LobbyReply> submitted;
    const std::string log = b.scratch + "/runs";
    for (int i = 0; i < 9; ++i) {
        Ticket t = b.ticket();
        submitted.push_back(b.submit(t, 500));
    }
    // One verdict fits all: the report names no seed, so each run is rejected "seed" and logged.
    b.verdict("result=verified\nmode=solo\nscore=500\nseconds=0\nended=1\ngod=0\n",
              "echo \"$1\" >> " + lobbytest::ShellQuote(log) + "; sleep 0.2\n");
    std::vector<std::thread> workers;
    // All three threads share one Board and its env. Each runs a full drain.
    for (int i = 0; i < 3; ++i) workers.emplace_back([&] { b.drain(); });
    for (std::thread& worker : workers) worker.join();
    for (const LobbyReply& s : submitted) EXPECT_EQ(b.state(s), "rejected");
    std::ifstream runs(log);
    int lines = 0;
    for (std::string line; std::getline(runs, line);) ++lines;
    EXPECT_EQ(lines, 9);
}

// The game's side, frame by frame: a ticket fetched ahead, its seed taken at match start, the
// run submitted and followed until the verdict, as the end screen shows it.
void TheGameFollowsItsSubmission(Board& b) {
    ASSERT_TRUE(b.start());
    LeaderboardSession session;
    // Ticks the session at 1/60 s per frame with 5 ms of real sleep, for at most 1500 frames. It
    // returns whether the condition held at the end.
    auto frames = [&](const std::function<bool()>& until) {
        for (int frame = 0; frame < 1500 && !until(); ++frame) {
            TickLeaderboard(session, b.lobby.url(), 1.0f / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return until();
    };
    // Prefetching twice still leaves one ticket: after one solo take, the next returns nothing.
    PrefetchTicket(session, b.lobby.url(), "solo");
    PrefetchTicket(session, b.lobby.url(), "solo");
    ASSERT_TRUE(frames([&] { return session.ticket.has_value(); }));
    // Asking for coop does not consume the solo ticket; it is still there for the solo take below.
    EXPECT_FALSE(TakeTicket(session, "coop")) << "a solo ticket is for solo runs only";
    std::optional<LeaderboardTicket> ticket = TakeTicket(session, "solo");
    ASSERT_TRUE(ticket);
    EXPECT_FALSE(TakeTicket(session, "solo")) << "used up";
    char seed[17];
    // Formats the parsed seed back to the 16 hex digits the lobby sent, so Replay and Report build
    // the strings the lobby expects. The 17th character is the terminator.
    std::snprintf(seed, sizeof seed, "%016llx", static_cast<unsigned long long>(ticket->seed));

    SubmitRun(session, b.lobby.url(), *ticket, "ACE", 2500, Board::Replay(seed));
    EXPECT_EQ(session.submit, SubmitState::Sending);
    ASSERT_TRUE(frames([&] { return session.submit != SubmitState::Sending; }));
    EXPECT_EQ(session.submit, SubmitState::Queued);
    // Report reads only the seed from this Ticket; the text and issued values do not reach it.
    b.verdict(Board::Report({ticket->text, seed, 0}, 2500));
    b.drain();
    ASSERT_TRUE(frames([&] { return session.submit != SubmitState::Queued; }));
    EXPECT_EQ(session.submit, SubmitState::Verified);
    EXPECT_EQ(session.rank, 1);

    // The same ticket again is refused at the door.
    SubmitRun(session, b.lobby.url(), *ticket, "ACE", 2500, Board::Replay(seed));
    ASSERT_TRUE(frames([&] { return session.submit != SubmitState::Sending; }));
    EXPECT_EQ(session.submit, SubmitState::Failed);
    EXPECT_EQ(session.reason, "ticketused");
    // Non-hex digits are refused, and the full 64-bit range is accepted.
    EXPECT_EQ(ParseTicketSeed("00000000000000zz"), std::nullopt);
    EXPECT_EQ(ParseTicketSeed("ffffffffffffffff"), UINT64_MAX);
}

using Scenario = lobbytest::Scenario<Board>;

// Each scenario runs once on SQLite as a parameterized test and once more on Postgres through
// RunOnPostgres.
const Scenario kScenarios[] = {
    {"AVerifiedRunIsListedAndItsReplayServed", AVerifiedRunIsListedAndItsReplayServed},
    {"SubmissionsAreCheckedAtTheDoor", SubmissionsAreCheckedAtTheDoor},
    {"VerdictsFollowTheVerifiersReport", VerdictsFollowTheVerifiersReport},
    {"TheVerifierRunsConfined", TheVerifierRunsConfined},
    {"CrashesAndHangsAreRetriedThenRejected", CrashesAndHangsAreRetriedThenRejected},
    {"AWorkerKilledMidJobLosesNothing", AWorkerKilledMidJobLosesNothing},
    {"WorkersShareTheQueue", WorkersShareTheQueue},
    {"TheGameFollowsItsSubmission", TheGameFollowsItsSubmission},
};

class LeaderboardSqlite : public ::testing::TestWithParam<Scenario> {};

TEST_P(LeaderboardSqlite, Scenario) {
    if (!lobbytest::PhpAvailable()) GTEST_SKIP() << "php with pdo_sqlite is not installed";
    // No Postgres, so start points the DSN at the lobby's own SQLite file.
    Board board(nullptr);
    GetParam().run(board);
}

INSTANTIATE_TEST_SUITE_P(Leaderboard, LeaderboardSqlite, ::testing::ValuesIn(kScenarios), lobbytest::ScenarioName<Board>);

TEST(LeaderboardPostgres, EveryScenario) {
    // A non-empty answer is the reason the Postgres runs did not happen, and it becomes the skip
    // message.
    std::string skipped = lobbytest::RunOnPostgres(kScenarios);
    if (!skipped.empty()) GTEST_SKIP() << skipped;
}

TEST(Leaderboard, OffWithoutASecret) {
    if (!lobbytest::PhpAvailable()) GTEST_SKIP() << "php with pdo_sqlite is not installed";
    Board b(nullptr);
    // A secret this short leaves ticket and score requests answering "noleaderboard", while the
    // plain lobby list still works.
    ASSERT_TRUE(b.start({{"TICKET_SECRET", "too-short"}}));
    EXPECT_EQ(b.call(LeaderboardTicketFields("solo")).error, "noleaderboard");
    EXPECT_EQ(b.call(LeaderboardScoresFields("solo", "all")).error, "noleaderboard");
    EXPECT_TRUE(b.call({{"action", "list"}, {"v", "1"}}).ok) << "the lobby itself works on";
}

// The scores page in headless Chromium: verified runs only, names shown as text however they
// look, tabs per mode and period. The screenshot lands in the build folder.
TEST(LeaderboardPage, ShowsVerifiedRunsInChromium) {
    if (!lobbytest::PhpAvailable()) GTEST_SKIP() << "php with pdo_sqlite is not installed";
    std::string chromium;
    if (lobbytest::RunCommand("command -v chromium || command -v chromium-browser", chromium) != 0)
        GTEST_SKIP() << "chromium is not installed";
    Board b(nullptr);
    ASSERT_TRUE(b.start());
    // Covers a plain name, one with HTML markup, ampersand and quotes, and one with non-ASCII
    // UTF-8 bytes. FORGED claims 999999, but its report makes 1200, so it is rejected.
    const std::pair<std::string, int32_t> runs[] = {
        {"ACE", 125000}, {"<b>NOVA</b> & \"co\"", 98000}, {"J\xC3\xB6rg", 7000}, {"FORGED", 999999}};
    for (const auto& [name, score] : runs) {
        Ticket t = b.ticket();
        ASSERT_TRUE(b.call(LeaderboardSubmitFields(t.ticket, "solo", name, score, Board::Replay(t.seed))).ok);
        // The forged run claims more than its replay makes.
        b.verdict(Board::Report(t, name == "FORGED" ? 1200 : score));
        b.drain();
    }
    const std::string url = "http://127.0.0.1:" + std::to_string(b.lobby.port()) + "/lumivex/scores/?mode=solo&period=week";
    const std::string browser = lobbytest::ShellQuote(chromium) + " --headless --no-sandbox --disable-gpu "
                                "--user-data-dir=" + lobbytest::ShellQuote(b.scratch + "/chromium") + " ";
    std::string dom;
    ASSERT_EQ(lobbytest::RunCommand(browser + "--dump-dom " + lobbytest::ShellQuote(url) + " 2>/dev/null", dom), 0);
    // Scores are shown with thousands separators, and the name sits in its own cell.
    EXPECT_NE(dom.find("<td class=\"name\">ACE</td><td class=\"score\">125,000</td>"), std::string::npos) << dom;
    EXPECT_NE(dom.find("&lt;b&gt;NOVA&lt;/b&gt; &amp; \"co\""), std::string::npos) << "shown as text";
    EXPECT_EQ(dom.find("<b>NOVA"), std::string::npos);
    EXPECT_NE(dom.find("J\xC3\xB6rg"), std::string::npos);
    EXPECT_EQ(dom.find("FORGED"), std::string::npos) << "a rejected run is never shown";
    // ACE at 125000 must come before NOVA at 98000.
    EXPECT_LT(dom.find("ACE"), dom.find("NOVA")) << "best first";
    const std::string shot = std::string(LUMIVEX_BINARY_DIR) + "/scores_page.png";
    std::string out;
    EXPECT_EQ(lobbytest::RunCommand(browser + "--window-size=1000,640 --screenshot=" + lobbytest::ShellQuote(shot) + " " +
                                        lobbytest::ShellQuote(url) + " 2>&1",
                                    out),
              0)
        << out;
    EXPECT_TRUE(std::filesystem::exists(shot));
    // Another mode: nothing verified there yet.
    ASSERT_EQ(lobbytest::RunCommand(browser + "--dump-dom " + lobbytest::ShellQuote(url.substr(0, url.find('?')) + "?mode=coop") +
                                        " 2>/dev/null",
                                    dom),
              0);
    EXPECT_NE(dom.find("NO VERIFIED RUNS YET"), std::string::npos) << dom;

    // Replay downloads: a verified run's file; nothing for rejected runs or odd queries.
    auto get = [&](const std::string& target) {
        return lobbytest::SplitHttpAnswer(lobbytest::RawHttp(
            b.lobby.port(), "GET /lumivex/scores/" + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
    };
    // Three runs are verified. The forged one, submitted fourth, is what id 4 names below.
    const std::vector<LeaderboardEntry> entries = ReadLeaderboardEntries(b.call(LeaderboardScoresFields("solo", "all")));
    ASSERT_EQ(entries.size(), 3u);
    auto [status, body] = get("replay.php?id=" + std::to_string(entries[0].id));
    EXPECT_EQ(status, 200);
    EXPECT_EQ(body.rfind("LVXR", 0), 0u);
    EXPECT_EQ(get("replay.php?id=4").first, 404) << "the forged run";
    // Array-shaped parameters give 404 for a replay and an ordinary page for the index. The log
    // scan then checks that PHP wrote no warning for them.
    EXPECT_EQ(get("replay.php?id[]=1").first, 404);
    EXPECT_EQ(get("index.php?mode[]=x&period=%00").first, 200);
    std::ifstream log(b.lobby.logPath());
    std::string line;
    while (std::getline(log, line)) {
        for (const char* noise : {"Warning", "Notice", "Deprecated", "Fatal"}) EXPECT_EQ(line.find(noise), std::string::npos) << line;
    }
}

TEST(LeaderboardProtocol, Base64UrlRoundTripsAndRefusesOtherText) {
    for (size_t n = 0; n < 70; ++n) {
        std::string bytes;
        // Bytes i*37+n over lengths 0 to 69, which covers every remainder modulo 3 and so every
        // tail case.
        for (size_t i = 0; i < n; ++i) bytes.push_back(static_cast<char>(i * 37 + n));
        EXPECT_EQ(Base64UrlDecode(Base64UrlEncode(bytes)), bytes) << n;
    }
    // Worked example: 0xFB 0xFF splits into the 6-bit values 62, 63 and 60, which are '-', '_' and
    // '8', with no padding.
    EXPECT_EQ(Base64UrlEncode("\xFB\xFF"), "-_8");
    // Refuses a lone character, the standard-alphabet '+' and '/', '=' padding, a space, and "AR",
    // whose last character has low bits left over after one byte.
    for (const char* bad : {"A", "AB+C", "AB/C", "ABC=", "AB C", "AR"}) EXPECT_FALSE(Base64UrlDecode(bad)) << bad;
}

}  // namespace
