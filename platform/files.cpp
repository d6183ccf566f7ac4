// Small file helpers with raylib's contracts: text in and out, existence tests, the
// program's own directory.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/raylib.h"

// A path counts only when stat succeeds and names a regular file, so a directory is false here; a
// null name is false without calling stat.
bool FileExists(const char* fileName) {
    struct stat st;
    return fileName && stat(fileName, &st) == 0 && S_ISREG(st.st_mode);
}

// The counterpart of FileExists: true only when stat succeeds and the path is a directory, and a
// null path is false.
bool DirectoryExists(const char* dirPath) {
    struct stat st;
    return dirPath && stat(dirPath, &st) == 0 && S_ISDIR(st.st_mode);
}

char* LoadFileText(const char* fileName) {
    if (!fileName) return nullptr;
    FILE* file = std::fopen(fileName, "rb");
    if (!file) {
        TraceLog(LOG_WARNING, "FILEIO: [%s] failed to open text file", fileName);
        return nullptr;
    }
    char* text = nullptr;
    long size = -1;
    // The size comes from seeking to the end; if that seek or ftell fails, size stays -1 and no
    // buffer is allocated, so the warning below is logged and null returned.
    if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
    if (size >= 0 && std::fseek(file, 0, SEEK_SET) == 0) {
        text = static_cast<char*>(std::malloc((size_t)size + 1));
        if (text) {
            // The terminator goes after the bytes actually read, so a short read still yields a
            // valid string of the shorter length.
            size_t read = std::fread(text, 1, (size_t)size, file);
            text[read] = '\0';
        }
    }
    std::fclose(file);
    if (!text) TraceLog(LOG_WARNING, "FILEIO: [%s] failed to read text file", fileName);
    return text;
}

void UnloadFileText(char* text) { std::free(text); }

bool SaveFileText(const char* fileName, const char* text) {
    if (!fileName || !text) return false;
    FILE* file = std::fopen(fileName, "wb");
    if (!file) {
        TraceLog(LOG_WARNING, "FILEIO: [%s] failed to open text file", fileName);
        return false;
    }
    size_t length = std::strlen(text);
    bool ok = std::fwrite(text, 1, length, file) == length;
    // fclose runs even when fwrite fell short, and a failed close also counts as failure because
    // buffered bytes are written out there.
    ok = (std::fclose(file) == 0) && ok;
    if (ok) TraceLog(LOG_INFO, "FILEIO: [%s] text file saved successfully", fileName);
    else TraceLog(LOG_WARNING, "FILEIO: [%s] failed to write text file", fileName);
    return ok;
}

const char* GetApplicationDirectory() {
    static char dir[PATH_MAX + 1];
    // readlink does not terminate its result, so at most PATH_MAX bytes go into the PATH_MAX + 1
    // buffer, leaving room for the terminator written below; every call rewrites this one static
    // buffer.
    ssize_t n = readlink("/proc/self/exe", dir, PATH_MAX);
    if (n <= 0) {
        std::strcpy(dir, "./");
        return dir;
    }
    dir[n] = '\0';
    char* slash = std::strrchr(dir, '/');
    // Cutting just after the last slash keeps the trailing separator, e.g. "/opt/game/run" becomes
    // "/opt/game/".
    if (slash) slash[1] = '\0';
    else std::strcpy(dir, "./");
    return dir;
}
