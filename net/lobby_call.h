// One lobby request in flight on its own background thread, polled from the frame loop.
// Nothing here ever waits: start, poll and forget return at once.
#pragma once

#include <future>
#include <string>

#include "net/lobby_client.h"

class LobbyCall {
public:
    LobbyCall() = default;
    ~LobbyCall();
    LobbyCall(const LobbyCall&) = delete;
    LobbyCall& operator=(const LobbyCall&) = delete;
    LobbyCall(LobbyCall&& other) noexcept = default;
    LobbyCall& operator=(LobbyCall&& other) noexcept;

    // Abandons any request in flight, then runs LobbyRequest on copies of url and fields on a
    // new background thread. The call is busy until poll returns true or forget runs.
    // bodyCap as for HttpPostForm.
    void start(const std::string& url, const LobbyFields& fields, size_t bodyCap = kHttpBodyCap);

    // False when idle or still running. Otherwise moves the reply out, makes the call idle and
    // returns true; an exception thrown inside the request is rethrown here.
    bool poll(LobbyReply& reply);

    // Abandons the request in flight: it still runs to completion on its own thread, its reply
    // is dropped. Does nothing when idle.
    void forget();

    bool busy() const { return task.valid(); }

private:
    std::future<LobbyReply> task;
};
