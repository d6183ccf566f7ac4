// A tiny HTTP/1.1 server on 127.0.0.1 for client tests: records every request and answers with
// whatever raw bytes the test's handler returns (redirects, broken replies, huge bodies). A
// handler may park on the gate to hold its answer until the test releases it, and the answer
// body may be sent one byte at a time with a pause after each (a lobby that trickles).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/net/loopback.h"

// One received request: the method and target from the request line, headers keyed by lower-cased
// name with leading spaces of the value dropped and the last duplicate winning, and exactly
// Content-Length bytes of body.
struct FakeRequest {
    std::string method;
    std::string path;
    std::map<std::string, std::string> headers;  // names lower-cased
    std::string body;
};

// The reason phrase is always X and Content-Length is the body size. extraHeaders goes in as-is
// before the blank line, so each header in it must end with CR LF.
inline std::string HttpResponse(int status, const std::string& body, const std::string& extraHeaders = "") {
    return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
}

class FakeHttpServer {
public:
    using Handler = std::function<std::string(const FakeRequest&)>;

    // The socket is bound and listening before the acceptor starts, so port() and url() work as
    // soon as construction returns.
    explicit FakeHttpServer(Handler handler) : handler(std::move(handler)) {
        listener = socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        boundPort = BindLoopbackPort(listener);
        listen(listener, 64);
        acceptor = std::thread([this] { acceptLoop(); });
    }

    // Releasing the gate lets parked handlers return. Joining the acceptor first means no thread
    // is added to connections afterwards. The workers are joined outside the lock because serve
    // takes the same mutex to record its request.
    ~FakeHttpServer() {
        stopping = true;
        release();
        acceptor.join();
        std::vector<std::thread> workers;
        {
            std::lock_guard lock(mutex);
            workers.swap(connections);
        }
        for (std::thread& worker : workers) worker.join();
        close(listener);
    }

    FakeHttpServer(const FakeHttpServer&) = delete;
    FakeHttpServer& operator=(const FakeHttpServer&) = delete;

    int port() const { return boundPort; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(boundPort) + path; }

    std::vector<FakeRequest> requests() const {
        std::lock_guard lock(mutex);
        return seen;
    }

    // Connections whose answer has been written and closed.
    int answered() const { return answeredCount.load(); }

    // Called by a handler: blocks until the test calls release (or the server stops).
    void waitGate() {
        // released is never reset, so once release has run every later call returns at once.
        // parked counts calls, not handlers still waiting.
        std::unique_lock lock(mutex);
        ++parked;
        gate.wait(lock, [this] { return released; });
    }

    int parkedCount() const {
        std::lock_guard lock(mutex);
        return parked;
    }

    // Call before the first request.
    void trickle(std::chrono::milliseconds pause) { bytePause = pause; }

    void release() {
        std::lock_guard lock(mutex);
        released = true;
        gate.notify_all();
    }

private:
    // The 20 ms poll timeout bounds how long a stop waits. Each accepted client is served on its
    // own thread, kept in connections for the destructor to join.
    void acceptLoop() {
        while (!stopping) {
            pollfd pfd{listener, POLLIN, 0};
            if (::poll(&pfd, 1, 20) <= 0) continue;
            int client = accept(listener, nullptr, nullptr);
            if (client < 0) continue;
            std::lock_guard lock(mutex);
            connections.emplace_back([this, client] { serve(client); });
        }
    }

    // Reads until the headers and Content-Length bytes of body are in, or the peer goes away.
    bool readRequest(int client, FakeRequest& request) {
        std::string data;
        char buffer[8192];
        size_t headerEnd = std::string::npos;
        size_t wanted = 0;
        while (!stopping) {
            // Done once the head, its four-byte blank-line separator and Content-Length bytes are
            // in. For example, a 100-byte head with Content-Length 21 needs 125 bytes.
            if (headerEnd != std::string::npos && data.size() >= headerEnd + 4 + wanted) break;
            pollfd pfd{client, POLLIN, 0};
            if (::poll(&pfd, 1, 20) <= 0) continue;
            ssize_t n = recv(client, buffer, sizeof buffer, 0);
            // A peer that closes or fails before that point leaves no request recorded.
            if (n <= 0) return false;
            data.append(buffer, static_cast<size_t>(n));
            // The head is parsed only on the read that first contains the blank line. Without
            // Content-Length the body is empty.
            if (headerEnd == std::string::npos && (headerEnd = data.find("\r\n\r\n")) != std::string::npos) {
                parseHead(data.substr(0, headerEnd), request);
                auto length = request.headers.find("content-length");
                wanted = length == request.headers.end() ? 0 : std::stoul(length->second);
            }
        }
        if (headerEnd == std::string::npos) return false;
        // Bytes past Content-Length are dropped.
        request.body = data.substr(headerEnd + 4, wanted);
        return true;
    }

    // The method runs to the first space and the path to the second. Header lines without a colon
    // are ignored.
    static void parseHead(const std::string& head, FakeRequest& request) {
        size_t lineEnd = head.find("\r\n");
        std::string first = head.substr(0, lineEnd);
        size_t space1 = first.find(' ');
        size_t space2 = first.find(' ', space1 + 1);
        request.method = first.substr(0, space1);
        request.path = first.substr(space1 + 1, space2 - space1 - 1);
        size_t start = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
        while (start < head.size()) {
            size_t end = head.find("\r\n", start);
            if (end == std::string::npos) end = head.size();
            std::string line = head.substr(start, end - start);
            size_t colon = line.find(':');
            if (colon != std::string::npos) {
                std::string name = line.substr(0, colon);
                for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                size_t value = line.find_first_not_of(' ', colon + 1);
                request.headers[name] = value == std::string::npos ? "" : line.substr(value);
            }
            start = end + 2;
        }
    }

    void serve(int client) {
        FakeRequest request;
        if (readRequest(client, request)) {
            {
                // The request is recorded before the handler runs, so a handler parked on the gate
                // already has its request visible in requests().
                std::lock_guard lock(mutex);
                seen.push_back(request);
            }
            std::string response = handler(request);
            size_t sent = 0;
            // When trickling, the head up to the blank line goes out in one send, then the body
            // one byte per send, with the pause after every send. Otherwise head is the whole size
            // and each send tries the whole remainder.
            const size_t head = bytePause.count() > 0 ? response.find("\r\n\r\n") + 4 : response.size();
            while (sent < response.size() && !stopping) {
                size_t chunk = sent < head ? head - sent : 1;
                ssize_t n = send(client, response.data() + sent, chunk, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += static_cast<size_t>(n);
                if (bytePause.count() > 0) std::this_thread::sleep_for(bytePause);
            }
            // Closing the write side marks the end of the answer, which is what ends a body sent
            // without Content-Length.
            shutdown(client, SHUT_WR);
        }
        close(client);
        // Counted after close, and also when no request could be read.
        ++answeredCount;
    }

    Handler handler;
    int listener = -1;
    int boundPort = 0;
    std::atomic<bool> stopping{false};
    std::atomic<int> answeredCount{0};
    // Zero sends at full speed. It is read by every serve thread.
    std::chrono::milliseconds bytePause{0};
    std::thread acceptor;
    mutable std::mutex mutex;
    std::condition_variable gate;
    bool released = false;
    int parked = 0;
    std::vector<std::thread> connections;
    std::vector<FakeRequest> seen;
};
