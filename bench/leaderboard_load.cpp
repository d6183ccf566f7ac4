// Load runs of the leaderboard's actions against a local lobby (PHP's built-in server, SQLite,
// per-client limits off):
//  1. Submissions: clients each take a ticket and submit a run with a replay of a minute's size,
//     as fast as they can; prints submit latency percentiles and submissions per second.
//  2. Tables: the submitted runs are marked verified directly in the database, then clients ask
//     for the top entries (all time and the last 7 days, with their own rank) as fast as they can;
//     prints the latency percentiles and requests per second.
// Usage: bench_leaderboard_load [seconds=10] [clients=8] [replay_bytes=24000]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "net/leaderboard_protocol.h"
#include "net/lobby_client.h"
#include "tests/net/lobby_local.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Latencies {
    std::mutex mutex;
    std::vector<double> ms;
    long failures = 0;
    std::string firstFailure;

    void add(double value, const LobbyReply& reply) {
        std::lock_guard lock(mutex);
        ms.push_back(value);
        if (!reply.ok && failures++ == 0) firstFailure = reply.error;
    }
    void print(const char* label, double seconds) {
        std::sort(ms.begin(), ms.end());
        auto at = [&](double q) { return ms.empty() ? 0.0 : ms[std::min(ms.size() - 1, static_cast<size_t>(q * ms.size()))]; };
        std::printf("leaderboard %-7s requests=%zu rate=%.0f/s median=%.1fms p95=%.1fms p99=%.1fms failures=%ld %s\n",
                    label, ms.size(), ms.size() / seconds, at(0.5), at(0.95), at(0.99), failures, firstFailure.c_str());
    }
};

template <typename Step>
double Run(int clients, double seconds, Step step) {
    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    const auto started = Clock::now();
    for (int i = 0; i < clients; ++i) {
        workers.emplace_back([&, i] {
            for (long n = 0; !stop; ++n) step(i, n);
        });
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    stop = true;
    for (std::thread& worker : workers) worker.join();
    return std::chrono::duration<double>(Clock::now() - started).count();
}

double Ms(Clock::time_point since) { return std::chrono::duration<double, std::milli>(Clock::now() - since).count(); }

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10;
    const int clients = argc > 2 ? std::atoi(argv[2]) : 8;
    const size_t replayBytes = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 24000;
    if (!lobbytest::PhpAvailable()) {
        std::printf("php with pdo_sqlite is not installed\n");
        return 0;
    }
    lobbytest::LocalLobby lobby(LUMIVEX_SOURCE_DIR);
    std::map<std::string, std::string> settings = {{"LUMIVEX_LOBBY_TICKET_SECRET", "bench-secret-0123456789abcdef01234567"}};
    for (const char* limit : {"REQUEST_LIMIT", "TICKET_LIMIT", "SUBMIT_LIMIT"}) settings["LUMIVEX_LOBBY_" + std::string(limit)] = "0";
    if (!lobby.start(settings, std::max(4, clients))) {
        std::printf("the lobby did not start\n");
        return 1;
    }
    // Replay bytes as incompressible as packed ones.
    std::mt19937 random(7);
    std::string replay = "LVXR";
    while (replay.size() < replayBytes) replay.push_back(static_cast<char>(random()));

    Latencies submits;
    double elapsed = Run(clients, seconds, [&](int client, long n) {
        LobbyReply ticket = LobbyRequest(lobby.url(), LeaderboardTicketFields("solo"));
        const auto started = Clock::now();
        LobbyReply reply = LobbyRequest(lobby.url(), LeaderboardSubmitFields(
            ticket.fields["ticket"], "solo", "P" + std::to_string(client), static_cast<int32_t>(1000 + n * 7 + client), replay));
        submits.add(Ms(started), reply);
    });
    submits.print("submit", elapsed);

    std::string out;
    const std::string php = "$db = new PDO('sqlite:' . $argv[1]); $db->exec(\"UPDATE lumivex_entries SET state = 'verified'\");"
                            "echo $db->query('SELECT COUNT(*) FROM lumivex_entries')->fetchColumn();";
    lobbytest::RunCommand("php -r " + lobbytest::ShellQuote(php) + " " + lobbytest::ShellQuote(lobby.directory() + "/lobby.sqlite"), out);
    std::printf("leaderboard entries=%s replay_bytes=%zu\n", out.c_str(), replay.size());

    Latencies tables;
    elapsed = Run(clients, seconds, [&](int client, long n) {
        const auto started = Clock::now();
        LobbyReply reply = LobbyRequest(lobby.url(), LeaderboardScoresFields("solo", n % 2 ? "week" : "all", "P" + std::to_string(client)));
        tables.add(Ms(started), reply);
    });
    tables.print("scores", elapsed);
    return 0;
}
