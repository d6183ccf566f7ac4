// Starts the real lobby service for tests and benchmarks: PHP's built-in server on a free
// loopback port through scripts/lobby.sh, with its own SQLite file or a PostgreSQL database in a
// throwaway cluster. Everything it starts it stops again, by process id. RawHttp talks to it
// from any loopback address (127.0.0.2, ...), as separate clients of the lobby would.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/net/loopback.h"

extern char** environ;

namespace lobbytest {

inline int FreeLoopbackPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    const int port = BindLoopbackPort(fd);
    close(fd);
    return port;
}

inline bool PortAnswers(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return ok;
}

// Runs a shell command, returns its exit code and fills out with its standard output.
inline int RunCommand(const std::string& command, std::string& out) {
    out.clear();
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    char buffer[512];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    int status = pclose(pipe);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string ShellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

inline std::string MakeTempDir(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    char* made = mkdtemp(buffer.data());
    return made ? std::string(made) : std::string();
}

// PHP with SQLite support is all the lobby needs.
inline bool PhpAvailable() {
    std::string out;
    return RunCommand("php -m 2>/dev/null", out) == 0 && out.find("pdo_sqlite") != std::string::npos;
}

// A PostgreSQL cluster of its own, started once and handing out one fresh database per test.
// One SQL statement on a lobby database through PHP's PDO, as the service reaches it: a
// SELECT's first value, nothing for any other statement.
inline std::string RunSql(const std::string& dsn, const std::string& statement) {
    std::string php = "$db = new PDO(getenv('DSN')); $db->setAttribute(PDO::ATTR_ERRMODE, PDO::ERRMODE_EXCEPTION);"
                      "$sql = getenv('SQL'); if (stripos($sql, 'SELECT') === 0) echo $db->query($sql)->fetchColumn();"
                      "else $db->exec($sql);";
    std::string out;
    RunCommand("DSN=" + ShellQuote(dsn) + " SQL=" + ShellQuote(statement) + " php -r " + ShellQuote(php) + " 2>&1", out);
    return out;
}

class LocalPostgres {
public:
    LocalPostgres(std::string sourceDir) : script(std::move(sourceDir) + "/scripts/lobby.sh") {}
    ~LocalPostgres() { stop(); }

    // Empty string when PostgreSQL can be used; otherwise why not.
    std::string start() {
        dir = MakeTempDir("lumivex-pg-");
        // The cluster may have to belong to another user (PostgreSQL will not run as root).
        std::filesystem::permissions(dir, std::filesystem::perms::others_exec | std::filesystem::perms::group_exec,
                                     std::filesystem::perm_options::add);
        port = FreeLoopbackPort();
        std::string out;
        int rc = RunCommand("bash " + ShellQuote(script) + " postgres start " + ShellQuote(dir + "/cluster") + " " +
                                std::to_string(port) + " 2>&1",
                            out);
        if (rc != 0) {
            std::filesystem::remove_all(dir);
            dir.clear();
            return rc == 77 ? "PostgreSQL or PHP's pdo_pgsql is not installed" : "PostgreSQL did not start: " + out;
        }
        return {};
    }

    std::string createDatabase() {
        std::string out;
        std::string name = "lobby_t" + std::to_string(++databases);
        RunCommand("bash " + ShellQuote(script) + " postgres createdb " + ShellQuote(dir + "/cluster") + " " +
                       std::to_string(port) + " " + name,
                   out);
        return out;
    }

    // Drops every connection, as a restart of the database server does.
    bool restart() {
        std::string out;
        return RunCommand("bash " + ShellQuote(script) + " postgres restart " + ShellQuote(dir + "/cluster") + " 2>&1",
                          out) == 0;
    }

    void stop() {
        if (dir.empty()) return;
        std::string out;
        RunCommand("bash " + ShellQuote(script) + " postgres stop " + ShellQuote(dir + "/cluster"), out);
        std::filesystem::remove_all(dir);
        dir.clear();
    }

private:
    std::string script;
    std::string dir;
    int port = 0;
    int databases = 0;
};

class LocalLobby {
public:
    explicit LocalLobby(std::string sourceDir) : sourceDir(std::move(sourceDir)) {}
    ~LocalLobby() { stop(); }
    LocalLobby(const LocalLobby&) = delete;
    LocalLobby& operator=(const LocalLobby&) = delete;

    // settings are LUMIVEX_LOBBY_* variables; without LUMIVEX_LOBBY_DSN a fresh SQLite file is used.
    bool start(std::map<std::string, std::string> settings, int workers = 4) {
        dir = MakeTempDir("lumivex-lobby-");
        if (dir.empty()) return false;
        if (!settings.count("LUMIVEX_LOBBY_DSN")) settings["LUMIVEX_LOBBY_DSN"] = "sqlite:" + dir + "/lobby.sqlite";
        settings["LUMIVEX_LOBBY_CONFIG"] = dir + "/none.ini";
        listenPort = FreeLoopbackPort();

        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            std::string entry = *e;
            if (entry.rfind("LUMIVEX_LOBBY_", 0) != 0) env.push_back(entry);
        }
        for (const auto& [key, value] : settings) env.push_back(key + "=" + value);
        std::vector<char*> envp;
        for (std::string& entry : env) envp.push_back(entry.data());
        envp.push_back(nullptr);

        std::string script = sourceDir + "/scripts/lobby.sh";
        std::string portText = std::to_string(listenPort);
        std::string workersText = std::to_string(workers);
        std::vector<std::string> args = {"bash", script, "--port", portText, "--workers", workersText};
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        std::string log = dir + "/server.log";
        posix_spawn_file_actions_addopen(&files, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&files, 1, 2);
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        // Its own process group, so stopping takes the PHP workers along.
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attr, 0);
        int rc = posix_spawnp(&pid, "bash", &files, &attr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&files);
        posix_spawnattr_destroy(&attr);
        if (rc != 0) {
            pid = -1;
            return false;
        }
        for (int i = 0; i < 200; ++i) {
            if (PortAnswers(listenPort)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        stop();
        return false;
    }

    // Stops the script the way a user or another script would: SIGTERM to its process id only.
    // Its PHP workers must go with it.
    void stopScript() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            int status = 0;
            waitpid(pid, &status, 0);
            pid = -1;
        }
    }

    void stop() {
        if (pid > 0) {
            kill(-pid, SIGTERM);
            int status = 0;
            waitpid(pid, &status, 0);
            pid = -1;
        }
        if (!dir.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(dir, ignored);
            dir.clear();
        }
    }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(listenPort) + "/lumivex/lobby/api.php"; }
    std::string logPath() const { return dir + "/server.log"; }
    // The folder of the lobby's own files (its SQLite database unless another DSN was given).
    const std::string& directory() const { return dir; }
    int port() const { return listenPort; }

private:
    std::string sourceDir;
    std::string dir;
    int listenPort = 0;
    pid_t pid = -1;
};

// Sends raw bytes to the lobby on 127.0.0.1:port from the loopback address `from` and returns
// everything it answers until it closes the connection (empty when it could not connect).
inline std::string RawHttp(int port, const std::string& request, const std::string& from = "127.0.0.1") {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return {};
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from.c_str(), &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<uint16_t>(port));
    remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A lobby that never answers fails the test instead of hanging it.
    timeval patience{20, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
    std::string answer;
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
        connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) == 0) {
        size_t sent = 0;
        while (sent < request.size()) {
            ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<size_t>(n);
        }
        char buffer[4096];
        ssize_t n;
        while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0) answer.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return answer;
}

// A form POST of body with these extra header lines (each ended by CR LF).
inline std::string RawPost(const std::string& body, const std::string& headers) {
    return "POST /lumivex/lobby/api.php HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + headers + "\r\n" + body;
}

// The HTTP status and body of a raw answer (status 0 when there is none).
inline std::pair<int, std::string> SplitHttpAnswer(const std::string& answer) {
    size_t head = answer.find("\r\n\r\n");
    if (answer.rfind("HTTP/1.", 0) != 0 || head == std::string::npos || answer.size() < 12) return {0, {}};
    return {std::atoi(answer.c_str() + 9), answer.substr(head + 4)};
}

}  // namespace lobbytest
