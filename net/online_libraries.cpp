// Opens the online libraries on first use and resolves their functions by name.
#include "net/online_libraries.h"

#include <dlfcn.h>

#include <cstdint>
#include <initializer_list>
#include <string>

#include "platform/raylib.h"

namespace {

// The first of `names` (sonames, most wanted first) that opens; null, with dlerror's reason in
// `error`, when none does.
void* OpenFirst(std::initializer_list<const char*> names, std::string& error) {
    for (const char* name : names) {
        // RTLD_LOCAL: their symbols stay out of the program's global scope.
        if (void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL)) return handle;
        const char* why = dlerror();
        if (error.empty()) error = why ? why : name;
    }
    return nullptr;
}

template <class Function>
bool Resolve(void* handle, const char* name, Function& slot, std::string& error) {
    slot = reinterpret_cast<Function>(dlsym(handle, name));
    if (slot == nullptr && error.empty()) error = std::string("no function ") + name;
    return slot != nullptr;
}

// OpenSSL, the TLS library of Debian's libcurl, tears itself down from an exit handler that it
// registers when it is first set up. A lobby request setting it up on its thread while the
// program exits had it torn down under its feet (a crash at exit); set up here first without
// that handler, it stays whole until the process is gone. The GnuTLS build has no such handler.
void KeepOpenSslUpAtExit(void* curl) {
    using OpenSslInit = int (*)(uint64_t options, const void* settings);
    constexpr uint64_t kNoExitHandler = 0x00080000;  // OPENSSL_INIT_NO_ATEXIT
    if (auto init = reinterpret_cast<OpenSslInit>(dlsym(curl, "OPENSSL_init_crypto"))) init(kNoExitHandler, nullptr);
}

#define LUMIVEX_RESOLVE(name) ok = Resolve(handle, #name, table.name, error) && ok;

const CurlLibrary* OpenCurl() {
    static CurlLibrary table;
    std::string error;
    // Debian's GnuTLS build of libcurl has the same interface under another name.
    void* handle = OpenFirst({"libcurl.so.4", "libcurl-gnutls.so.4"}, error);
    bool ok = handle != nullptr;
    if (ok) {
        LUMIVEX_CURL_FUNCTIONS(LUMIVEX_RESOLVE)
    }
    if (ok) {
        KeepOpenSslUpAtExit(handle);
        return &table;
    }
    TraceLog(LOG_WARNING, "NET: online play needs libcurl, which cannot be loaded: %s", error.c_str());
    return nullptr;
}

const NiceLibrary* OpenNice() {
    static NiceLibrary table;
    std::string error;
    // dlsym searches the library and everything it brought in: GLib, GObject and GIO come with libnice.
    void* handle = OpenFirst({"libnice.so.10"}, error);
    bool ok = handle != nullptr;
    if (ok) {
        LUMIVEX_NICE_FUNCTIONS(LUMIVEX_RESOLVE)
    }
    if (ok) return &table;
    TraceLog(LOG_WARNING, "NET: online play needs libnice, which cannot be loaded: %s", error.c_str());
    return nullptr;
}

#undef LUMIVEX_RESOLVE

}  // namespace

const CurlLibrary* LoadCurlLibrary() {
    static const CurlLibrary* const library = OpenCurl();
    return library;
}

const NiceLibrary* LoadNiceLibrary() {
    static const NiceLibrary* const library = OpenNice();
    return library;
}
