// The data folder is recreated on every call so that a folder deleted while the
// game runs comes back at the next save; no handle is kept.
#include "persist/data_path.h"

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <system_error>

#include "platform/raylib.h"

namespace fs = std::filesystem;

namespace {

std::string EnvValue(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// The platform's per-user data root, or an empty path when there is none.
fs::path UserDataRoot() {
#ifdef _WIN32
    std::string appData = EnvValue("APPDATA");
    if (appData.empty()) return {};
    return fs::path(std::u8string(appData.begin(), appData.end()));
#else
    // XDG says relative values are invalid and must be ignored.
    std::string xdg = EnvValue("XDG_DATA_HOME");
    if (!xdg.empty() && xdg.front() == '/') return fs::path(xdg);
    std::string home = EnvValue("HOME");
    if (home.empty()) return {};
    return fs::path(home) / ".local" / "share";
#endif
}

}  // namespace

std::string DataPath(const std::string& fileName) {
    // A folder value that is not valid UTF-8 makes the path conversion throw; it
    // counts as a folder that cannot be made.
    try {
        fs::path root = UserDataRoot();
        if (!root.empty()) {
            fs::path folder = root / "Lumivex";
            std::error_code ec;
            bool made = fs::create_directories(folder, ec);
            if (made || fs::is_directory(folder, ec)) {
                std::u8string utf8 = (folder / fs::path(std::u8string(fileName.begin(), fileName.end()))).u8string();
                return std::string(utf8.begin(), utf8.end());
            }
        }
    } catch (const std::exception&) {
    }
    return std::string(GetApplicationDirectory()) + fileName;
}
