// The request runs as a packaged task on a detached thread. The future of a packaged task never
// blocks when it is dropped, so abandoning a call is just releasing the future: the detached
// thread is the waiter that lets the request finish, and nothing joins it. Only the process's exit
// waits for them, a little: a request still inside libcurl or its TLS library while exit runs those
// libraries' clean-up crashes the process.
#include "net/lobby_call.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace {

constexpr auto kExitWait = std::chrono::seconds(3);

struct RunningRequests {
    std::mutex lock;
    std::condition_variable finished;
    int count = 0;
};

// Never destroyed: a request that outlives the wait at exit still counts itself out.
RunningRequests& Running() {
    static RunningRequests* running = new RunningRequests;
    return *running;
}

void WaitForRequestsAtExit() {
    RunningRequests& running = Running();
    std::unique_lock hold(running.lock);
    running.finished.wait_for(hold, kExitWait, [&] { return running.count == 0; });
}

void CountIn() {
    static std::once_flag registered;
    std::call_once(registered, [] { std::atexit(WaitForRequestsAtExit); });
    RunningRequests& running = Running();
    std::lock_guard hold(running.lock);
    ++running.count;
}

void CountOut() {
    RunningRequests& running = Running();
    std::lock_guard hold(running.lock);
    if (--running.count == 0) running.finished.notify_all();
}

}  // namespace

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
    CountIn();
    try {
        std::thread([request = std::move(request)]() mutable {
            request();
            CountOut();
        }).detach();
    } catch (const std::system_error&) {
        CountOut();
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
