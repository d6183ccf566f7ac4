// Load run against a local lobby (PHP's built-in server, SQLite): 8 clients send "poll" and
// "list" for a bounded time and the run prints requests per second and the error count.
// Usage: bench_lobby_load [seconds=10] [clients=8]
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "net/lobby_client.h"
#include "net/lobby_protocol.h"
#include "tests/net/lobby_local.h"

namespace {

struct Counts {
    std::atomic<long> requests{0};
    std::atomic<long> errors{0};
};

void RunLoad(const std::string& url, const LobbyFields& fields, double seconds, int clients, const char* label) {
    Counts counts;
    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    auto started = std::chrono::steady_clock::now();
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
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("lobby %-5s clients=%d seconds=%.1f requests=%ld rate=%.0f/s errors=%ld\n", label, clients, elapsed,
                counts.requests.load(), counts.requests.load() / elapsed, counts.errors.load());
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    int clients = argc > 2 ? std::atoi(argv[2]) : 8;
    if (!lobbytest::PhpAvailable()) {
        std::printf("lobby: php with pdo_sqlite is not installed, skipped\n");
        return 0;
    }
    std::string source = std::filesystem::path(__FILE__).parent_path().parent_path().string();
    lobbytest::LocalLobby lobby(source);
    if (!lobby.start({{"LUMIVEX_LOBBY_CREATE_LIMIT", "0"}}, clients)) {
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
    return 0;
}
