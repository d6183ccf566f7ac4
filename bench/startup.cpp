// Start-up of the real program, step by step: launches lumivex with
// LUMIVEX_STARTUP_TRACE set, reads the "<step> at <ms> ms" lines it logs (on the
// system's monotonic clock, the one this program reads at launch) and prints, per step,
// the median time since launch over the runs, then ends each run with SIGTERM once the
// music plays. The runs use a data folder of their own: with a warm shader cache a returning
// player's (settings whose first-launch notice was seen, so the title menu comes first), with
// --no-shader-cache a first launch's (empty, so the notice page comes first).
//
// Each run of the game alternates with a run of bench_empty_window (an SDL2 window
// with an OpenGL 3.3 core context, one clear, one swap), so both see the same machine;
// the game's first frame is then printed as a ratio of that empty window's.
// --no-shader-cache turns Mesa's shader cache off for both, as on a first launch. The game
// asks a closed port on loopback for its lobby, never the public one.
//
// Usage: bench_startup [runs] [--no-shader-cache] [program] [program arguments...]
//        default: 10 runs of the lumivex next to this benchmark
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

double NowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) * 1e-6;
}

std::string ProgramNextToThis(const char* name) {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return name;
    std::string self(path, static_cast<size_t>(n));
    return self.substr(0, self.rfind('/') + 1) + name;
}

// "INFO: STARTUP: first frame at 123.456 ms" -> ("first frame", 123.456).
bool ParseStep(const std::string& line, std::string& step, double& ms) {
    const size_t at = line.rfind(" at ");
    if (line.compare(0, 6, "INFO: ") != 0 || at == std::string::npos || line.size() < 3 ||
        line.compare(line.size() - 3, 3, " ms") != 0)
        return false;
    const size_t tag = line.find(": ", 6);
    if (tag == std::string::npos || tag > at) return false;
    step = line.substr(tag + 2, at - tag - 2);
    ms = std::atof(line.c_str() + at + 4);
    return true;
}

// One launch, ended once lastStep is logged: the steps in the order they came, with
// milliseconds since the launch.
std::vector<std::pair<std::string, double>> Launch(const std::vector<std::string>& command,
                                                   const std::string& dataDir, const std::string& lastStep) {
    int out[2];
    if (pipe(out) != 0) return {};
    const double launched = NowMs();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        setenv("LUMIVEX_STARTUP_TRACE", "1", 1);
        setenv("XDG_DATA_HOME", dataDir.c_str(), 1);
        std::vector<char*> argv;
        for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    std::vector<std::pair<std::string, double>> steps;
    std::string pending;
    bool done = false;
    const double deadline = launched + 15000.0;
    while (!done && NowMs() < deadline) {
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buffer[4096];
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        pending.append(buffer, static_cast<size_t>(n));
        for (size_t eol; (eol = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, eol);
            pending.erase(0, eol + 1);
            std::string step;
            double ms = 0;
            if (!ParseStep(line, step, ms)) continue;
            steps.emplace_back(step, ms - launched);
            done = done || step == lastStep;
        }
    }
    kill(pid, SIGTERM);
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return steps;
}

using Steps = std::map<std::string, std::vector<double>>;

void Collect(const std::vector<std::pair<std::string, double>>& run, std::vector<std::string>& order, Steps& times) {
    for (const auto& [step, ms] : run) {
        if (times[step].empty()) order.push_back(step);
        times[step].push_back(ms);
    }
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

void PrintSteps(const std::string& program, int runs, const std::vector<std::string>& order, Steps& times) {
    std::printf("%s, %d runs: milliseconds since launch\n", program.c_str(), runs);
    std::printf("%-24s %8s %8s %8s %5s\n", "step", "median", "min", "max", "runs");
    for (const std::string& step : order) {
        std::vector<double>& v = times[step];
        std::sort(v.begin(), v.end());
        std::printf("%-24s %8.1f %8.1f %8.1f %5zu\n", step.c_str(), v[v.size() / 2], v.front(), v.back(), v.size());
    }
}

}  // namespace

int main(int argc, char** argv) {
    int arg = 1;
    int runs = 10;
    if (argc > arg && std::isdigit(static_cast<unsigned char>(argv[arg][0]))) runs = std::max(1, std::atoi(argv[arg++]));
    const bool noShaderCache = argc > arg && std::strcmp(argv[arg], "--no-shader-cache") == 0;
    if (noShaderCache) {
        ++arg;
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    }
    std::vector<std::string> command = {argc > arg ? argv[arg] : ProgramNextToThis("lumivex")};
    for (int i = arg + 1; i < argc; ++i) command.emplace_back(argv[i]);
    // The title's run-ticket request goes out as a player's would, but to a closed port on
    // loopback rather than to the public lobby.
    if (argc <= arg) command.insert(command.end(), {"--lobby", "http://127.0.0.1:9/lumivex/lobby/api.php"});
    const std::vector<std::string> empty = {ProgramNextToThis("bench_empty_window")};
    char dataTemplate[] = "/tmp/lumivex_startup_XXXXXX";
    if (mkdtemp(dataTemplate) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    if (!noShaderCache) {
        const std::filesystem::path settings = std::filesystem::path(dataTemplate) / "Lumivex" / "settings.txt";
        std::error_code made;
        std::filesystem::create_directories(settings.parent_path(), made);
        FILE* file = std::fopen(settings.c_str(), "w");
        if (file == nullptr || std::fputs("notice_seen=1\n", file) < 0 || std::fclose(file) != 0) {
            std::perror(settings.c_str());
            return 1;
        }
    }
    std::vector<std::string> order, emptyOrder;
    Steps times, emptyTimes;
    std::vector<double> ratios;
    for (int r = 0; r < runs; ++r) {
        const auto window = Launch(empty, dataTemplate, "first frame");
        const auto game = Launch(command, dataTemplate, "music playing");
        Collect(window, emptyOrder, emptyTimes);
        Collect(game, order, times);
        auto firstFrame = [](const std::vector<std::pair<std::string, double>>& run) {
            for (const auto& [step, ms] : run)
                if (step == "first frame") return ms;
            return 0.0;
        };
        if (firstFrame(window) > 0 && firstFrame(game) > 0) ratios.push_back(firstFrame(game) / firstFrame(window));
    }
    std::error_code ignored;
    std::filesystem::remove_all(dataTemplate, ignored);
    if (order.empty()) {
        std::fprintf(stderr, "no start-up steps read from %s (is DISPLAY set?)\n", command[0].c_str());
        return 1;
    }
    std::printf("Mesa shader cache %s\n", noShaderCache ? "off, a first launch (notice page)"
                                                        : "as configured (warm after the first run), a returning player");
    PrintSteps(command[0], runs, order, times);
    if (emptyOrder.empty()) {
        std::fprintf(stderr, "no start-up steps read from %s\n", empty[0].c_str());
        return 1;
    }
    PrintSteps(empty[0], runs, emptyOrder, emptyTimes);
    const double gameFrame = Median(times["first frame"]), emptyFrame = Median(emptyTimes["first frame"]);
    std::printf("first frame: game %.1f ms, empty window %.1f ms, ratio of medians %.2f, median of run ratios %.2f\n",
                gameFrame, emptyFrame, emptyFrame > 0 ? gameFrame / emptyFrame : 0.0, Median(ratios));
    return 0;
}
