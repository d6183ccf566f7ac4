/*
 * Replaces a file's contents by writing them to a mkstemp temporary beside it, fsyncing and
 * closing that temporary, then renaming it over the target. Any failure unlinks the temporary.
 * After a successful rename the containing folder, found by FolderOf, is fsynced.
 */
#include "persist/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace {

bool WriteAll(int fd, const char* data, size_t size) {
    // write may take fewer bytes than asked, so the loop advances by n until all are out; EINTR
    // retries.
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    // Examples: "scores.txt" gives ".", "/x" gives "/", "a/b/c" gives "a/b".
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The rename itself only becomes durable once the folder's entry is on disk.
void SyncFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

bool WriteFileAtomic(const std::string& path, const std::string& text) {
    // A unique name keeps two running instances from writing into one temporary.
    std::string pattern = path + ".tmpXXXXXX";
    // mkstemp rewrites the X in place, so it needs a writable NUL-terminated copy.
    std::vector<char> tmpName(pattern.begin(), pattern.end());
    tmpName.push_back('\0');
    int fd = ::mkstemp(tmpName.data());
    if (fd < 0) return false;

    bool ok = WriteAll(fd, text.data(), text.size()) && ::fsync(fd) == 0;
    // close runs whatever came before, so the descriptor is always released; a failing close also
    // fails the save.
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = ::rename(tmpName.data(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(tmpName.data());
        return false;
    }
    SyncFolder(FolderOf(path));
    return true;
}
