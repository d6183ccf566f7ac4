/*
 * Keeps replay files in one folder with all their metadata in the file names. ReadName turns a
 * name into a ReplayFile, and ListFolder gathers these newest first; every public function works
 * from that list rather than from a stored index. A save writes one file, then prunes recent
 * matches beyond kRecentReplays and best runs whose score left the table. KeepCap then removes
 * files until the folder's total size is within kReplayFolderCap. Names that do not parse,
 * non-regular entries and oversized files never enter the list, so no pruning step touches them.
 */
#include "persist/replay_files.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <system_error>

#include "persist/atomic_file.h"
#include "persist/data_file.h"
#include "persist/data_path.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kExtension = ".lvxr";

// One of our files, read from its name.
struct ReplayFile {
    fs::path path;
    bool best = false;
    std::string table;  // best files only
    int32_t score = 0;  // best files only
    int64_t stamp = 0;
    uintmax_t size = 0;
};

// Accepts only plain decimal digits. At most 18 of them always fit an int64_t, so from_chars
// cannot overflow, and the sign test rejects the leading minus that from_chars accepts: "007"
// gives 7, while "", "12a" and "-3" give false.
bool Digits(std::string_view text, int64_t& value) {
    if (text.empty() || text.size() > 18) return false;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value >= 0;
}

std::optional<ReplayFile> ReadName(const fs::directory_entry& entry) {
    std::error_code ec;
    // symlink_status: a link is not followed, so it never counts as a regular file.
    if (!fs::is_regular_file(entry.symlink_status(ec))) return std::nullopt;
    const std::string name = entry.path().filename().string();
    // Five is the length of ".lvxr"; a name that is only the extension leaves no stem and is
    // skipped.
    if (name.size() <= 5 || !name.ends_with(kExtension)) return std::nullopt;
    std::string_view stem(name.data(), name.size() - 5);
    ReplayFile file;
    file.path = entry.path();
    file.size = entry.file_size(ec);
    // A size that cannot be read, or one past kReplayFileCap, keeps the file out of the list, so
    // pruning never removes it.
    if (ec || file.size > kReplayFileCap) return std::nullopt;
    if (stem.starts_with("recent-")) {
        return Digits(stem.substr(7), file.stamp) ? std::optional(file) : std::nullopt;
    }
    if (!stem.starts_with("best-")) return std::nullopt;
    stem.remove_prefix(5);
    // The first and last dashes split table, score and stamp: "solo-1200-99" gives "solo", "1200"
    // and "99". An extra dash lands inside the score text and fails Digits.
    const size_t dash1 = stem.find('-'), dash2 = stem.rfind('-');
    if (dash1 == std::string_view::npos || dash1 == dash2) return std::nullopt;
    file.best = true;
    file.table = std::string(stem.substr(0, dash1));
    int64_t score = 0;
    if ((file.table != "solo" && file.table != "coop") || !Digits(stem.substr(dash1 + 1, dash2 - dash1 - 1), score) ||
        score > INT32_MAX || !Digits(stem.substr(dash2 + 1), file.stamp))
        return std::nullopt;
    file.score = static_cast<int32_t>(score);
    return file;
}

std::vector<ReplayFile> ListFolder(const std::string& folder) {
    std::vector<ReplayFile> files;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (auto file = ReadName(*it)) files.push_back(*file);
    }
    // Newest first.
    std::sort(files.begin(), files.end(), [](const ReplayFile& a, const ReplayFile& b) { return a.stamp > b.stamp; });
    return files;
}

void Remove(const ReplayFile& file) {
    std::error_code ec;
    fs::remove(file.path, ec);
}

// Past the cap, recent matches go first (oldest first), then the runs of the lowest scores.
void KeepCap(const std::string& folder) {
    std::vector<ReplayFile> files = ListFolder(folder);
    uintmax_t total = 0;
    for (const ReplayFile& file : files) total += file.size;
    // The list arrives newest first and the sort is stable, so among best runs of equal score the
    // newer one is removed first.
    std::stable_sort(files.begin(), files.end(), [](const ReplayFile& a, const ReplayFile& b) {
        if (a.best != b.best) return !a.best;
        return a.best ? a.score < b.score : a.stamp < b.stamp;
    });
    for (const ReplayFile& file : files) {
        // Removal stops as soon as the running total is within the cap, so later files in the
        // order survive once earlier ones free enough space.
        if (total <= kReplayFolderCap) break;
        Remove(file);
        total -= file.size;
    }
}

bool Save(const std::string& folder, const std::string& name, const std::string& bytes) {
    // ReplayFolder returns an empty string when it cannot make the folder.
    if (folder.empty() || bytes.size() > kReplayFileCap) return false;
    RemoveStaleTemporaries((fs::path(folder) / name).string());
    return WriteFileAtomic((fs::path(folder) / name).string(), bytes);
}

}  // namespace

std::string ReplayFolder() {
    const std::string folder = DataPath("replays");
    std::error_code ec;
    fs::create_directories(folder, ec);
    return fs::is_directory(folder, ec) ? folder : std::string();
}

bool SaveRecentReplay(const std::string& folder, const std::string& bytes, int64_t stamp) {
    if (!Save(folder, "recent-" + std::to_string(stamp) + kExtension, bytes)) return false;
    size_t kept = 0;
    // Because the list is newest first, the counter keeps the kRecentReplays newest recent files,
    // the one just saved among them.
    for (const ReplayFile& file : ListFolder(folder)) {
        if (!file.best && ++kept > kRecentReplays) Remove(file);
    }
    KeepCap(folder);
    return true;
}

bool SaveScoreReplay(const std::string& folder, const std::string& table, int32_t score, const std::string& bytes,
                     int64_t stamp, const std::vector<int32_t>& scores) {
    const std::string name = "best-" + table + "-" + std::to_string(score) + "-" + std::to_string(stamp) + kExtension;
    if (!Save(folder, name, bytes)) return false;
    // Each entry of the table keeps one run, the newest of its score.
    std::vector<int32_t> unclaimed = scores;
    // Newest first again: each value in scores claims one file, so a duplicated score keeps as
    // many runs. With scores {500, 300, 300} and runs of 300 stamped 9, 7 and 5, runs 9 and 7 stay
    // and 5 is removed.
    for (const ReplayFile& file : ListFolder(folder)) {
        if (!file.best || file.table != table) continue;
        auto entry = std::find(unclaimed.begin(), unclaimed.end(), file.score);
        if (entry == unclaimed.end()) {
            Remove(file);
        } else {
            unclaimed.erase(entry);
        }
    }
    KeepCap(folder);
    return true;
}

std::string FindScoreReplay(const std::string& folder, const std::string& table, int32_t score) {
    for (const ReplayFile& file : ListFolder(folder)) {
        if (file.best && file.table == table && file.score == score) return file.path.string();
    }
    return {};
}

std::vector<std::string> RecentReplays(const std::string& folder) {
    std::vector<std::string> paths;
    for (const ReplayFile& file : ListFolder(folder)) {
        if (!file.best) paths.push_back(file.path.string());
    }
    return paths;
}

std::optional<std::string> ReadReplayFile(const std::string& path) {
    std::error_code ec;
    // The size is tested before reading so an oversized file is refused without loading it; the
    // returned bytes are checked against the cap once more.
    if (!fs::is_regular_file(fs::status(path, ec)) || fs::file_size(path, ec) > kReplayFileCap || ec) return std::nullopt;
    auto bytes = ReadFileHead(path, kReplayFileCap, "");
    if (!bytes || bytes->size() > kReplayFileCap) return std::nullopt;
    return bytes;
}
