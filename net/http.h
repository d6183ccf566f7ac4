// HTTP form POST for the lobby: URL encoding, the form body, and one synchronous POST that
// follows redirects by its own rule. Blocking: only the background thread of a LobbyCall calls
// HttpPostForm.
#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

// Ordered (key, value) pairs of a request; the order is the order in the form body.
using LobbyFields = std::vector<std::pair<std::string, std::string>>;

// Largest response body kept; reading stops after the chunk that crosses it.
constexpr size_t kHttpBodyCap = 262144;
// Redirects followed before the redirect response itself is returned.
constexpr int kHttpMaxRedirects = 3;
// A whole request, redirects included, fails as unanswered after this long, however slowly
// the answer keeps arriving.
constexpr std::chrono::seconds kHttpDeadline{15};

// Percent-encodes every byte except A-Z a-z 0-9 - . _ ~ (upper-case hex; a space is %20).
std::string UrlEncode(const std::string& text);

// Decodes + as a space and %XY as one byte; a % with fewer than two characters after it is kept.
// Hex reading stops at the first non-hex character (%4z is byte 4, %zz byte 0); both are consumed.
std::string UrlDecode(const std::string& text);

// key=value pairs, both encoded, joined with &. An empty list gives an empty body.
std::string FormBody(const LobbyFields& fields);

// The absolute URL a redirect Location leads to from requestUrl: a location starting with "/"
// gets requestUrl's scheme and authority; anything else is used unchanged.
std::string ResolveRedirect(const std::string& requestUrl, const std::string& location);

// False for a redirect from https to anything else: the form carries the host's token, which
// must never leave TLS.
bool RedirectAllowed(const std::string& fromUrl, const std::string& toUrl);

// False when libcurl cannot be loaded (it is opened on the first request): every request then
// fails as unanswered, and callers can say why. The first call may take some milliseconds.
bool HttpAvailable();

// POSTs body as a URL-encoded form to url and returns the response body. status is the HTTP
// status of the last response, or 0 when no complete response was obtained (bad URL, no
// network, timeout, kHttpDeadline passed, TLS failure, no libcurl, connection lost mid-body, https->http
// redirect). Redirects (301/302/303/307/308) re-POST the same body, at most kHttpMaxRedirects
// deep. Callers pass depth 0. bodyCap replaces kHttpBodyCap for answers known to be larger (a
// downloaded replay); a body longer than the cap was cut.
std::string HttpPostForm(const std::string& url, const std::string& body, int& status, int depth,
                         size_t bodyCap = kHttpBodyCap);
