// Load runs against a local lobby (PHP's built-in server, SQLite).
//  1. Throughput, limits off: clients send "poll", then "list", for a bounded time; prints
//     requests per second and the error count.
//  2. Players and abusers, default limits: players from their own loopback addresses host and
//     poll once a second or refresh the list every 3 s and peek at a listed game, first alone,
//     then while abusers hammer the lobby from a few addresses as fast as they can (code guesses,
//     creates, joins of every listed game, lists). Prints the players' latency percentiles in
//     both phases, their failures, and how many abusive requests were limited.
//  3. Stale rows (bench_lobby_load purge [seconds] [rows]): players as in 2 on a clean database,
//     then with `rows` stale limit windows (1 000 000 by default, as a flood from many addresses
//     leaves them): the first create after the flood, the players alone, the players with
//     abusers; on SQLite and on PostgreSQL when it can be started. Prints the percentiles of each
//     run and how many stale rows are left.
// Usage: bench_lobby_load [seconds=10] [clients=8] [players=12] [abusers=4]
//        bench_lobby_load purge [seconds=20] [rows=1000000]
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "net/lobby_client.h"
#include "net/lobby_protocol.h"
#include "tests/net/lobby_local.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Counts {
    std::atomic<long> requests{0};
    std::atomic<long> errors{0};
};

void RunLoad(const std::string& url, const LobbyFields& fields, double seconds, int clients, const char* label) {
    Counts counts;
    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    auto started = Clock::now();
    for (int i = 0; i < clients; ++i) {
        workers.emplace_back([&] {
            while (!stop) {
                LobbyReply reply = LobbyRequest(url, fields);
                ++counts.requests;
                if (!reply.ok) ++counts.errors;
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    stop = true;
    for (std::thread& worker : workers) worker.join();
    double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
    std::printf("lobby %-5s clients=%d seconds=%.1f requests=%ld rate=%.0f/s errors=%ld\n", label, clients, elapsed,
                counts.requests.load(), counts.requests.load() / elapsed, counts.errors.load());
}

// One request from a loopback address of its own, as a separate client of the lobby.
LobbyReply RequestFrom(int port, const std::string& address, const LobbyFields& fields) {
    std::string body = FormBody(fields);
    auto [status, reply] = lobbytest::SplitHttpAnswer(lobbytest::RawHttp(
        port,
        lobbytest::RawPost(body, "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                                     std::to_string(body.size()) + "\r\n"),
        address));
    return ParseLobbyReply(status, reply);
}

struct PlayerStats {
    std::mutex mutex;
    std::vector<double> latenciesMs;
    long failures = 0;  // anything but ok, "notfound" and "full" (a listed game may close or fill meanwhile)
    std::string firstFailure;

    void add(double ms, const LobbyReply& reply) {
        std::lock_guard lock(mutex);
        latenciesMs.push_back(ms);
        if (!reply.ok && reply.error != "notfound" && reply.error != "full") {
            if (failures++ == 0) firstFailure = reply.error;
        }
    }
};

struct AbuseStats {
    std::atomic<long> requests{0};
    std::atomic<long> limited{0};
    std::atomic<long> served{0};  // answered ok
};

// Hosts create a game and poll it every second; browsers list every 3 s and peek at one game.
void Player(int port, int index, const std::atomic<bool>& stop, PlayerStats& stats) {
    const std::string address = "127.0.1." + std::to_string(index + 1);
    auto timed = [&](const LobbyFields& fields) {
        auto started = Clock::now();
        LobbyReply reply = RequestFrom(port, address, fields);
        stats.add(std::chrono::duration<double, std::milli>(Clock::now() - started).count(), reply);
        return reply;
    };
    std::mt19937 random(static_cast<unsigned>(index));
    std::this_thread::sleep_for(std::chrono::milliseconds(random() % 1000));
    if (index % 2 == 0) {
        LobbyReply created = timed(LobbyCreateFields("coop", "HOST" + std::to_string(index), "a=candidate x"));
        std::string code = created.fields["code"], token = created.fields["token"];
        while (!stop) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            timed(LobbyPollFields(code, token));
        }
        timed(LobbyCloseFields(code, token));
    } else {
        while (!stop) {
            LobbyReply list = timed(LobbyListFields());
            if (!list.rooms.empty()) timed(LobbyPeekFields(list.rooms[random() % list.rooms.size()].code));
            std::this_thread::sleep_for(std::chrono::seconds(3));
        }
    }
}

// As fast as it can: guesses codes, opens games, joins every listed game, lists.
void Abuser(int port, int index, const std::atomic<bool>& stop, AbuseStats& stats) {
    const std::string address = "127.0.2." + std::to_string(index + 1);
    std::mt19937 random(static_cast<unsigned>(1000 + index));
    const std::string alphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    auto count = [&](const LobbyReply& reply) {
        ++stats.requests;
        if (reply.error == "ratelimit") ++stats.limited;
        if (reply.ok) ++stats.served;
        return reply;
    };
    for (long n = 0; !stop; ++n) {
        switch (n % 4) {
            case 0: {
                std::string code;
                for (int i = 0; i < 5; ++i) code += alphabet[random() % alphabet.size()];
                count(RequestFrom(port, address, LobbyPeekFields(code)));
                break;
            }
            case 1:
                count(RequestFrom(port, address, LobbyCreateFields("coop", "SPAM", "a=x")));
                break;
            default: {
                LobbyReply list = count(RequestFrom(port, address, LobbyListFields()));
                for (const LobbyRoom& room : list.rooms) {
                    if (stop) break;
                    count(RequestFrom(port, address, LobbyJoinFields(room.code, "SPAM", "a=x")));
                }
            }
        }
    }
}

double Percentile(std::vector<double> sorted, double p) {
    if (sorted.empty()) return 0;
    std::sort(sorted.begin(), sorted.end());
    return sorted[std::min(sorted.size() - 1, static_cast<size_t>(p * static_cast<double>(sorted.size())))];
}

void RunPlayers(int port, double seconds, int players, int abusers, const char* label) {
    PlayerStats stats;
    AbuseStats abuse;
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < players; ++i) threads.emplace_back(Player, port, i, std::cref(stop), std::ref(stats));
    for (int i = 0; i < abusers; ++i) threads.emplace_back(Abuser, port, i, std::cref(stop), std::ref(abuse));
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    stop = true;
    for (std::thread& thread : threads) thread.join();
    std::printf("lobby %-13s players=%d requests=%zu p50=%.1fms p95=%.1fms p99=%.1fms max=%.1fms failures=%ld%s%s\n",
                label, players, stats.latenciesMs.size(), Percentile(stats.latenciesMs, 0.50),
                Percentile(stats.latenciesMs, 0.95), Percentile(stats.latenciesMs, 0.99),
                Percentile(stats.latenciesMs, 1.0), stats.failures, stats.failures ? " first=" : "",
                stats.firstFailure.c_str());
    if (abusers > 0) {
        std::printf("lobby %-13s abusers=%d requests=%ld rate=%.0f/s limited=%ld (%.1f%%) served=%ld\n", label, abusers,
                    abuse.requests.load(), abuse.requests.load() / seconds, abuse.limited.load(),
                    100.0 * abuse.limited.load() / std::max(1L, abuse.requests.load()), abuse.served.load());
    }
}

// Players' latency with and without `rows` stale rate windows in one database.
bool RunPurge(const std::string& source, const std::string& label, const std::string& dsn, double seconds, long rows,
              int players, int abusers) {
    lobbytest::LocalLobby lobby(source);
    std::map<std::string, std::string> settings;
    if (!dsn.empty()) settings["LUMIVEX_LOBBY_DSN"] = dsn;
    if (!lobby.start(settings, 4)) {
        std::printf("lobby: the %s lobby did not start\n", label.c_str());
        return false;
    }
    const std::string db = dsn.empty() ? "sqlite:" + lobby.directory() + "/lobby.sqlite" : dsn;
    LobbyRequest(lobby.url(), LobbyListFields());  // the tables exist from here on
    RunPlayers(lobby.port(), seconds, players, 0, (label + "-clean").c_str());
    auto started = Clock::now();
    std::string inserted =
        lobbytest::RunSql(db, "INSERT INTO lobby_rate (bucket, window_start, hits) "
                              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                                  std::to_string(rows) + ") SELECT 'stale' || i, 0, 1 FROM n");
    std::printf("lobby %-13s stale rows=%s inserted in %.1fs%s%s\n", label.c_str(),
                lobbytest::RunSql(db, "SELECT COUNT(*) FROM lobby_rate WHERE window_start = 0").c_str(),
                std::chrono::duration<double>(Clock::now() - started).count(), inserted.empty() ? "" : " ",
                inserted.c_str());
    // The request that used to purge everything at once.
    started = Clock::now();
    LobbyReply created = RequestFrom(lobby.port(), "127.0.3.1", LobbyCreateFields("coop", "FIRST", "a=x"));
    std::printf("lobby %-13s first create after the flood: %.1fms %s\n", label.c_str(),
                std::chrono::duration<double, std::milli>(Clock::now() - started).count(),
                created.ok ? "ok" : created.error.c_str());
    RunPlayers(lobby.port(), seconds, players, 0, (label + "-stale").c_str());
    RunPlayers(lobby.port(), seconds, players, abusers, (label + "-stale").c_str());
    std::printf("lobby %-13s stale rows left=%s\n", label.c_str(),
                lobbytest::RunSql(db, "SELECT COUNT(*) FROM lobby_rate WHERE window_start = 0").c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "purge") {
        double seconds = argc > 2 ? std::atof(argv[2]) : 20.0;
        long rows = argc > 3 ? std::atol(argv[3]) : 1000000;
        if (!lobbytest::PhpAvailable()) {
            std::printf("lobby: php with pdo_sqlite is not installed, skipped\n");
            return 0;
        }
        const std::string source = LUMIVEX_SOURCE_DIR;
        if (!RunPurge(source, "sqlite", "", seconds, rows, 12, 4)) return 1;
        lobbytest::LocalPostgres postgres(source);
        std::string problem = postgres.start();
        if (!problem.empty()) {
            std::printf("lobby: postgresql skipped: %s\n", problem.c_str());
            return 0;
        }
        return RunPurge(source, "postgres", postgres.createDatabase(), seconds, rows, 12, 4) ? 0 : 1;
    }
    double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    int clients = argc > 2 ? std::atoi(argv[2]) : 8;
    int players = argc > 3 ? std::atoi(argv[3]) : 12;
    int abusers = argc > 4 ? std::atoi(argv[4]) : 4;
    if (!lobbytest::PhpAvailable()) {
        std::printf("lobby: php with pdo_sqlite is not installed, skipped\n");
        return 0;
    }
    const std::string source = LUMIVEX_SOURCE_DIR;
    {
        lobbytest::LocalLobby lobby(source);
        if (!lobby.start({{"LUMIVEX_LOBBY_CREATE_LIMIT", "0"}, {"LUMIVEX_LOBBY_REQUEST_LIMIT", "0"},
                          {"LUMIVEX_LOBBY_GAMES_PER_CLIENT", "0"}},
                         clients)) {
            std::printf("lobby: the local lobby did not start\n");
            return 1;
        }
        // A few open games so "list" has rooms to send, one of them polled by every client.
        std::string code, token;
        for (int i = 0; i < 10; ++i) {
            LobbyReply created = LobbyRequest(lobby.url(), LobbyCreateFields("coop", "HOST" + std::to_string(i), "a=x"));
            if (!created.ok) {
                std::printf("lobby: create failed: %s\n", created.error.c_str());
                return 1;
            }
            code = created.fields["code"];
            token = created.fields["token"];
        }
        RunLoad(lobby.url(), LobbyPollFields(code, token), seconds, clients, "poll");
        RunLoad(lobby.url(), LobbyListFields(), seconds, clients, "list");
    }
    lobbytest::LocalLobby lobby(source);
    if (!lobby.start({}, 4)) {
        std::printf("lobby: the local lobby did not start\n");
        return 1;
    }
    RunPlayers(lobby.port(), seconds, players, 0, "players");
    RunPlayers(lobby.port(), seconds, players, abusers, "with-abusers");
    return 0;
}
