// HTTP form POST on libcurl. libcurl only moves bytes here: redirects, the body cap, the
// per-phase timeouts and the overall deadline are this file's own rules, so every platform
// behaves the same.
#include "net/http.h"

#include <algorithm>
#include <chrono>

#include "core/key_value.h"
#include "net/online_libraries.h"

namespace {

using Clock = std::chrono::steady_clock;

// libcurl cannot time name resolution apart from connecting, so the two budgets are summed.
constexpr long kConnectTimeoutMs = 4000 + 5000;
constexpr auto kSendStall = std::chrono::milliseconds(6000);
constexpr auto kReceiveStall = std::chrono::milliseconds(8000);
// A Location longer than this does not fit the header buffer and counts as absent.
constexpr size_t kMaxLocation = 1023;

bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string LowerScheme(const std::string& url) {
    size_t end = url.find("://");
    if (end == std::string::npos) return {};
    std::string scheme = url.substr(0, end);
    for (char& c : scheme) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return scheme;
}

bool IsRedirectStatus(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

struct Transfer {
    const CurlLibrary* lib = nullptr;
    CURL* curl = nullptr;
    std::string body;
    std::string location;
    size_t cap = kHttpBodyCap;
    bool capped = false;
    bool headersDone = false;  // the blank line after the final response's headers arrived
    curl_off_t uploadSize = 0;
    curl_off_t lastUp = -1;
    curl_off_t lastDown = -1;
    Clock::time_point lastActivity = Clock::now();
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    size_t bytes = size * count;
    transfer.body.append(data, bytes);
    if (transfer.body.size() > transfer.cap) {
        transfer.capped = true;
        return 0;  // makes libcurl stop reading; the body so far is kept
    }
    return bytes;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    size_t bytes = size * count;
    std::string line(data, bytes);
    // Each response (an interim one included) starts afresh.
    if (line.rfind("HTTP/", 0) == 0) {
        transfer.location.clear();
        transfer.headersDone = false;
        return bytes;
    }
    if (line == "\r\n" || line == "\n") {
        transfer.headersDone = true;
        return bytes;
    }
    size_t colon = line.find(':');
    if (colon != std::string::npos && transfer.lib->curl_strnequal(line.c_str(), "location", 8) && colon == 8) {
        std::string value = TrimBlanks(line.substr(colon + 1));
        transfer.location = value.size() <= kMaxLocation ? value : std::string();
    }
    return bytes;
}

// Enforces the send and receive stall limits once the connection is up (the connect timeout
// covers everything before that).
int OnProgress(void* user, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up) {
    auto& transfer = *static_cast<Transfer*>(user);
    Clock::time_point now = Clock::now();
    curl_off_t pretransfer = 0;
    transfer.lib->curl_easy_getinfo(transfer.curl, CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
    if (pretransfer == 0 || up != transfer.lastUp || down != transfer.lastDown) {
        transfer.lastUp = up;
        transfer.lastDown = down;
        transfer.lastActivity = now;
        return 0;
    }
    auto limit = up < transfer.uploadSize ? kSendStall : kReceiveStall;
    return now - transfer.lastActivity > limit ? 1 : 0;
}

// libcurl's global set-up, once per process; null when libcurl cannot be loaded.
const CurlLibrary* InitCurlOnce() {
    static const CurlLibrary* const lib = [] {
        const CurlLibrary* loaded = LoadCurlLibrary();
        if (loaded) loaded->curl_global_init(CURL_GLOBAL_DEFAULT);
        return loaded;
    }();
    return lib;
}

// One POST without following anything, ended at the deadline. Returns false when no complete
// response arrived.
bool PostOnce(const std::string& url, const std::string& body, Clock::time_point deadline, Transfer& transfer,
              long& status) {
    long remainingMs =
        static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
    if (remainingMs <= 0) return false;
    const CurlLibrary* lib = InitCurlOnce();
    if (!lib) return false;
    CURL* curl = lib->curl_easy_init();
    if (!curl) return false;
    transfer.lib = lib;
    transfer.curl = curl;
    transfer.uploadSize = static_cast<curl_off_t>(body.size());

    curl_slist* headers = lib->curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded");
    // The lobby expects one plain POST; libcurl would otherwise wait for 100-continue on larger bodies.
    if (headers) headers = lib->curl_slist_append(headers, "Expect:");

    lib->curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    lib->curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    lib->curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    lib->curl_easy_setopt(curl, CURLOPT_USERAGENT, "Lumivex");
    lib->curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    lib->curl_easy_setopt(curl, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
    lib->curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    lib->curl_easy_setopt(curl, CURLOPT_POST, 1L);
    lib->curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    lib->curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, transfer.uploadSize);
    lib->curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, std::min(kConnectTimeoutMs, remainingMs));
    // The stall limits alone let a lobby that trickles a byte now and then hold the call forever.
    lib->curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, remainingMs);
    lib->curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
    lib->curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    lib->curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
    lib->curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    lib->curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    lib->curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    lib->curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);

    CURLcode result = lib->curl_easy_perform(curl);
    // libcurl accepts a connection closed inside the headers; that is no response at all.
    bool complete = (result == CURLE_OK || (result == CURLE_WRITE_ERROR && transfer.capped)) && transfer.headersDone;
    if (complete) lib->curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    lib->curl_easy_cleanup(curl);
    lib->curl_slist_free_all(headers);
    transfer.curl = nullptr;
    return complete && status != 0;
}

}  // namespace

std::string UrlEncode(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if (IsUnreserved(c)) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string UrlDecode(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size()) {
            int value = 0;
            for (size_t k = i + 1; k <= i + 2; ++k) {
                int digit = HexValue(text[k]);
                if (digit < 0) break;
                value = value * 16 + digit;
            }
            out += static_cast<char>(value);
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::string FormBody(const LobbyFields& fields) {
    std::string body;
    for (const auto& [key, value] : fields) {
        if (!body.empty()) body += '&';
        body += UrlEncode(key);
        body += '=';
        body += UrlEncode(value);
    }
    return body;
}

std::string ResolveRedirect(const std::string& requestUrl, const std::string& location) {
    if (location.empty() || location[0] != '/') return location;
    size_t scheme = requestUrl.find("://");
    if (scheme == std::string::npos) return requestUrl + location;
    size_t pathStart = requestUrl.find('/', scheme + 3);
    if (pathStart == std::string::npos) return requestUrl + location;
    return requestUrl.substr(0, pathStart) + location;
}

bool RedirectAllowed(const std::string& fromUrl, const std::string& toUrl) {
    return LowerScheme(fromUrl) != "https" || LowerScheme(toUrl) == "https";
}

namespace {

std::string PostFollowing(const std::string& url, const std::string& body, int& status, int depth,
                          Clock::time_point deadline, size_t bodyCap) {
    status = 0;
    Transfer transfer;
    transfer.cap = bodyCap;
    long code = 0;
    if (!PostOnce(url, body, deadline, transfer, code)) return {};
    status = static_cast<int>(code);

    if (IsRedirectStatus(code) && !transfer.location.empty() && depth < kHttpMaxRedirects) {
        std::string next = ResolveRedirect(url, transfer.location);
        if (!RedirectAllowed(url, next)) {
            status = 0;
            return {};
        }
        return PostFollowing(next, body, status, depth + 1, deadline, bodyCap);
    }
    return std::move(transfer.body);
}

}  // namespace

bool HttpAvailable() { return InitCurlOnce() != nullptr; }

std::string HttpPostForm(const std::string& url, const std::string& body, int& status, int depth, size_t bodyCap) {
    return PostFollowing(url, body, status, depth, Clock::now() + kHttpDeadline, bodyCap);
}
