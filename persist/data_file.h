// Reading and saving the small data files safely: reads that stop at what a format can
// use, one lock shared by every program that saves into the data folder, and the sweep
// of temporaries that interrupted saves leave behind.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

// The first `limit` bytes of a file, or nothing when it cannot be opened or is not a regular
// file (a FIFO, a device, a folder: skipped with one warning in the log). When the file is
// longer, the text is cut after the last character of `cutAfter` inside those bytes, so a
// half-read entry at the edge is dropped rather than read as a shorter one.
std::optional<std::string> ReadFileHead(const std::string& path, size_t limit, const char* cutAfter);

// Holds the data folder's save lock ("save.lock") from construction to destruction, so two
// running instances never save at once. Waits up to a second for another instance's save;
// after that, or when the lock file cannot be used, the save goes ahead without the lock.
class SaveLock {
public:
    SaveLock();
    ~SaveLock();
    SaveLock(const SaveLock&) = delete;
    SaveLock& operator=(const SaveLock&) = delete;
    bool held() const { return held_; }

private:
    int fd_ = -1;
    bool held_ = false;
};

// Removes the temporaries of WriteFileAtomic ("<path>.tmpXXXXXX") left next to `path` by
// saves that were interrupted. Call only while a SaveLock is held: a live save's temporary
// only exists while its writer holds the lock.
void RemoveStaleTemporaries(const std::string& path);

// Start-up sweep of the temporaries of settings.txt and both high-score tables (under the lock).
void RemoveInterruptedSaves();
