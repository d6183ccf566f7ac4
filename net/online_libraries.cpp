// Opens the online libraries on first use and resolves their functions by name.
#include "net/online_libraries.h"

#include <dlfcn.h>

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
    if (ok) return &table;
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
