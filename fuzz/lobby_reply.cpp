// Fuzzes the lobby reply parser: any body a lobby (or something pretending to be one) sends.
#include <cstddef>
#include <cstdint>
#include <string>

#include "net/http.h"
#include "net/lobby_client.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string body(reinterpret_cast<const char*>(data), size);
    LobbyReply reply = ParseLobbyReply(200, body);
    // A reply is either a success without an error or a failure with one.
    if (reply.ok != reply.error.empty()) __builtin_trap();
    if (UrlDecode(UrlEncode(body)) != body) __builtin_trap();
    return 0;
}
