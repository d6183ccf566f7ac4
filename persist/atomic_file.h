// Crash-safe replacement of a small text file.
#pragma once

#include <string>

// Replaces the file at `path` with `text`: writes a temporary file in the same
// folder, flushes it to disk and renames it over the old file, so a crash or a
// full disk never leaves a truncated file behind. Returns false (and leaves the
// old file untouched, the temporary removed) when any step fails.
bool WriteFileAtomic(const std::string& path, const std::string& text);
