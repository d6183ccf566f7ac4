#include "persist/data_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "persist/data_path.h"
#include "persist/highscores.h"
#include "persist/settings.h"
#include "platform/raylib.h"

namespace fs = std::filesystem;

namespace {

// mkstemp fills its six X with letters and digits.
bool IsTemporaryOf(const std::string& name, const std::string& base) {
    const std::string prefix = base + ".tmp";
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) return false;
    for (size_t i = prefix.size(); i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> ReadFileHead(const std::string& path, size_t limit, const char* cutAfter) {
    // Not blocking: opening a FIFO for reading would wait for a writer forever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        TraceLog(LOG_WARNING, "DATA: %s is not a regular file: skipped", path.c_str());
        return std::nullopt;
    }
    // One byte past the limit tells whether the file goes on.
    std::string text(limit + 1, '\0');
    size_t size = 0;
    while (size < text.size()) {
        const ssize_t n = ::read(fd, text.data() + size, text.size() - size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        size += static_cast<size_t>(n);
    }
    ::close(fd);
    if (size <= limit) {
        text.resize(size);
        return text;
    }
    text.resize(limit);
    const size_t cut = text.find_last_of(cutAfter);
    text.resize(cut == std::string::npos ? 0 : cut + 1);
    return text;
}

SaveLock::SaveLock() {
    fd_ = ::open(DataPath("save.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) return;
    // Saves take milliseconds; a stopped instance must not freeze this one's frame loop.
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
            held_ = true;
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) return;
        ::usleep(10000);
    }
}

SaveLock::~SaveLock() {
    // Closing releases the lock; the file itself stays so that no two programs ever lock different files.
    if (fd_ >= 0) ::close(fd_);
}

void RemoveStaleTemporaries(const std::string& path) {
    const fs::path target(path);
    const std::string base = target.filename().string();
    std::error_code ec;
    fs::directory_iterator it(target.has_parent_path() ? target.parent_path() : fs::path("."), ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code removeError;
        if (IsTemporaryOf(it->path().filename().string(), base)) fs::remove(it->path(), removeError);
    }
}

void RemoveInterruptedSaves() {
    SaveLock lock;
    if (!lock.held()) return;
    for (const char* file : {kSettingsFile, kSoloScoresFile, kCoopScoresFile}) RemoveStaleTemporaries(DataPath(file));
}
