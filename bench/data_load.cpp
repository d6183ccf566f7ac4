// Start-up cost of reading the data files when they have grown huge: settings.txt and
// highscores.txt of 100 MB each, loaded as App::Init does. Prints the median time of a
// few loads and the peak memory of the process, next to the same for normal files.
// Usage: bench_data_load [megabytes=100] [runs=5]
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "game/game.h"
#include "game/saved_data.h"
#include "persist/highscores.h"
#include "persist/preferences.h"
#include "persist/settings.h"

namespace fs = std::filesystem;

namespace {

// Builds a block of at least 1 MiB from the line, then writes whole blocks until at least bytes
// have gone out, so the file size is rounded up to whole blocks.
void WriteRepeated(const fs::path& path, const std::string& line, size_t bytes) {
    std::ofstream out(path, std::ios::binary);
    std::string block;
    while (block.size() < (1u << 20)) block += line;
    for (size_t written = 0; written < bytes; written += block.size()) out << block;
}

double MedianLoadSeconds(int runs) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        // Fresh Game and Preferences each run, so no state from an earlier load carries over; only
        // the two load calls fall inside the timing.
        Game game;
        Preferences prefs;
        const auto start = std::chrono::steady_clock::now();
        LoadHighScoreTables(prefs.scores);
        LoadSettings(game, prefs);
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    // With runs of at least 1, which main ensures, index size / 2 is the median, the upper middle
    // for an even count.
    return times[times.size() / 2];
}

long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is the process's peak resident size, in kilobytes on Linux; it never falls, so the
    // second report covers both phases.
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    const size_t megabytes = argc > 1 ? static_cast<size_t>(std::atol(argv[1])) : 100;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    char pattern[] = "/tmp/lumivex_bench_data_XXXXXX";
    // mkdtemp fills in the XXXXXX in place and creates the directory; failure ends the program
    // with status 1.
    if (!mkdtemp(pattern)) return 1;
    const fs::path root = pattern;
    // The files are written in the Lumivex folder under XDG_DATA_HOME, which now names the fresh
    // directory.
    setenv("XDG_DATA_HOME", root.c_str(), 1);
    const fs::path folder = root / "Lumivex";
    fs::create_directories(folder);

    WriteRepeated(folder / "settings.txt", "name=ACE\n", 64);
    WriteRepeated(folder / kSoloScoresFile, "12500\n", 64);
    const double normal = MedianLoadSeconds(runs);
    std::printf("data load normal files: median %.3f ms, peak memory %ld KB\n", normal * 1e3, PeakKilobytes());

    // megabytes << 20 turns megabytes into bytes; these settings lines also carry a lobby entry.
    WriteRepeated(folder / "settings.txt", "name=ACE\nlobby=http://127.0.0.1:9/lumivex/lobby/api.php\n",
                  megabytes << 20);
    WriteRepeated(folder / kSoloScoresFile, "12500\n", megabytes << 20);
    WriteRepeated(folder / kCoopScoresFile, "12500\n", megabytes << 20);
    const double huge = MedianLoadSeconds(runs);
    std::printf("data load %zu MB files: median %.3f ms, peak memory %ld KB\n", megabytes, huge * 1e3, PeakKilobytes());

    std::error_code ec;
    // The error_code form does not throw, so a failed clean-up is ignored.
    fs::remove_all(root, ec);
    return 0;
}
