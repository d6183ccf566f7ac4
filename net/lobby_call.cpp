// The request runs as a packaged task on a detached thread. The future of a packaged task never
// blocks when it is dropped, so abandoning a call is just releasing the future: the detached
// thread is the waiter that lets the request finish, and nothing joins it.
#include "net/lobby_call.h"

#include <system_error>
#include <thread>
#include <utility>

LobbyCall::~LobbyCall() { forget(); }

LobbyCall& LobbyCall::operator=(LobbyCall&& other) noexcept {
    if (this != &other) {
        forget();
        task = std::move(other.task);
    }
    return *this;
}

void LobbyCall::start(const std::string& url, const LobbyFields& fields, size_t bodyCap) {
    forget();
    std::packaged_task<LobbyReply()> request([url, fields, bodyCap] { return LobbyRequest(url, fields, bodyCap); });
    task = request.get_future();
    try {
        std::thread(std::move(request)).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the request fails like an unreachable lobby instead of throwing
        // into the frame loop.
        std::promise<LobbyReply> failed;
        LobbyReply reply;
        reply.error = "network";
        failed.set_value(std::move(reply));
        task = failed.get_future();
    }
}

bool LobbyCall::poll(LobbyReply& reply) {
    if (!task.valid()) return false;
    if (task.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
    std::future<LobbyReply> done = std::move(task);
    reply = done.get();
    return true;
}

void LobbyCall::forget() { task = std::future<LobbyReply>(); }
