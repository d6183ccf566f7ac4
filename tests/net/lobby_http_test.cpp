// HttpPostForm and LobbyRequest against a local fake server: the exact POST, the redirect rule,
// the body cap, broken answers and unreachable lobbies.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include "net/http.h"
#include "net/lobby_client.h"
#include "tests/net/lobby_fake_http.h"
#include "tests/net/loopback.h"

namespace {

// A port nothing listens on: bound, never listened, so connections are refused.
struct ClosedPort {
    // fd is created by its initializer before the constructor binds it. Bound but never listening,
    // the port refuses connections for as long as this object holds it.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    int port = 0;
    ClosedPort() {
        port = BindLoopbackPort(fd);
    }
    ~ClosedPort() { close(fd); }
};

TEST(LobbyHttp, SendsExactlyTheFormPost) {
    FakeHttpServer server([](const FakeRequest&) { return HttpResponse(200, "ok=1\n"); });
    // Longer than libcurl's 100-continue threshold: the POST must still go out in one piece.
    std::string body = FormBody({{"action", "create"}, {"desc", std::string(3000, 'd')}});
    int status = -1;
    std::string reply = HttpPostForm(server.url("/lumivex/lobby/api.php"), body, status, 0);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(reply, "ok=1\n");
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const FakeRequest& request = requests[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/lumivex/lobby/api.php");
    EXPECT_EQ(request.headers.at("content-type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(request.headers.at("user-agent"), "Lumivex");
    EXPECT_EQ(request.headers.count("expect"), 0u);
    EXPECT_EQ(request.body, body);
}

// Serves /hop/<n>: redirects to hop n+1 until the chain length, alternating relative and
// absolute locations, then answers with the hop number.
struct ChainServer {
    int hops;
    int code;
    // Declared after hops and code, so both are set before any request arrives. The handler
    // reaches answer through this.
    FakeHttpServer server{[this](const FakeRequest& r) { return answer(r); }};
    ChainServer(int hops, int code) : hops(hops), code(code) {}
    std::string answer(const FakeRequest& request) {
        // Paths have the form /hop/N, so the number starts at offset 5.
        int n = std::stoi(request.path.substr(5));
        if (n >= hops) return HttpResponse(200, "ok=1\nhop=" + std::to_string(n) + "\n");
        std::string next = "/hop/" + std::to_string(n + 1);
        // Even hops answer with a relative path and odd hops with a full URL, so one chain follows
        // both forms.
        std::string location = n % 2 == 0 ? next : server.url(next);
        return HttpResponse(code, "ok=0\nredirect=" + std::to_string(n) + "\n", "Location: " + location + "\r\n");
    }
};

// Every status from 301 to 308 is followed as a repeated POST with the original body. At most
// three are followed: four hops make four requests, for hops 0 to 3, and the last 302 comes back
// with its own body.
TEST(LobbyHttp, FollowsUpToThreeRedirectsWithTheSameBody) {
    struct Case {
        int hops;
        int code;
        int wantStatus;
        std::string wantBody;
    } cases[] = {
        {1, 302, 200, "ok=1\nhop=1\n"},
        {3, 301, 200, "ok=1\nhop=3\n"},
        {3, 303, 200, "ok=1\nhop=3\n"},
        {2, 307, 200, "ok=1\nhop=2\n"},
        {2, 308, 200, "ok=1\nhop=2\n"},
        {4, 302, 302, "ok=0\nredirect=3\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.hops) + " hops of " + std::to_string(c.code));
        ChainServer chain(c.hops, c.code);
        int status = -1;
        std::string body = HttpPostForm(chain.server.url("/hop/0"), "action=poll&code=K7QX2", status, 0);
        EXPECT_EQ(status, c.wantStatus);
        EXPECT_EQ(body, c.wantBody);
        auto requests = chain.server.requests();
        // The first request plus one for each followed redirect.
        ASSERT_EQ(requests.size(), static_cast<size_t>(std::min(c.hops, 3) + 1));
        for (const FakeRequest& request : requests) {
            EXPECT_EQ(request.method, "POST");
            EXPECT_EQ(request.body, "action=poll&code=K7QX2");
        }
    }
}

// LobbyRequest turns the unfollowed 302 into http plus the status as its error.
TEST(LobbyHttp, FourthRedirectBecomesAnHttpError) {
    ChainServer chain(4, 302);
    LobbyReply reply = LobbyRequest(chain.server.url("/hop/0"), {{"action", "list"}});
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.error, "http302");
}

TEST(LobbyHttp, RedirectWithoutLocationIsTheAnswer) {
    FakeHttpServer server([](const FakeRequest&) { return HttpResponse(302, "ok=0\n"); });
    int status = -1;
    EXPECT_EQ(HttpPostForm(server.url("/x"), "", status, 0), "ok=0\n");
    EXPECT_EQ(status, 302);
    EXPECT_EQ(server.requests().size(), 1u);
}

// A Location outside http and https is not followed. The call then reports status 0 with an empty
// body, the same as an unreachable lobby.
TEST(LobbyHttp, RedirectToAnotherSchemeIsNotFollowed) {
    FakeHttpServer server([](const FakeRequest&) {
        return HttpResponse(302, "", "Location: file:///etc/passwd\r\n");
    });
    int status = -1;
    EXPECT_EQ(HttpPostForm(server.url("/x"), "", status, 0), "");
    EXPECT_EQ(status, 0);
}

// The handler answers with a body exactly as long as the number sent as the request body: head, x
// filler and a final newline. A body exactly at kHttpBodyCap comes back whole. A 4000000-byte one
// is cut past the cap but within 1 MiB of it, and its first line still parses as ok.
TEST(LobbyHttp, BodyIsCutAfterTheChunkThatCrossesTheCap) {
    const std::string head = "ok=1\nfill=";
    FakeHttpServer server([&](const FakeRequest& request) {
        size_t size = std::stoul(request.body);
        return HttpResponse(200, head + std::string(size - head.size() - 1, 'x') + "\n");
    });
    int status = -1;
    std::string body = HttpPostForm(server.url("/"), std::to_string(kHttpBodyCap), status, 0);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(body.size(), kHttpBodyCap);

    body = HttpPostForm(server.url("/"), "4000000", status, 0);
    EXPECT_EQ(status, 200);
    EXPECT_GT(body.size(), kHttpBodyCap);
    EXPECT_LT(body.size(), kHttpBodyCap + 1024 * 1024);
    LobbyReply reply = ParseLobbyReply(status, body);
    EXPECT_TRUE(reply.ok);
}

// Anything short of a complete HTTP answer is a network error, including a body shorter than its
// Content-Length. Any non-200 status is http plus the number even when the body says ok=1. A 200
// without ok=1 gives badreply or the lobby's own code, and a body without Content-Length is read
// until close.
TEST(LobbyHttp, BrokenAnswersTable) {
    struct Case {
        const char* name;
        std::string raw;
        std::string error;
    } cases[] = {
        {"nothing at all", "", "network"},
        {"garbage instead of HTTP", "hello there\r\n\r\n", "network"},
        {"closed inside the headers", "HTTP/1.1 200 OK\r\nContent-Le", "network"},
        {"closed inside the body", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nok=1\n", "network"},
        {"not found", HttpResponse(404, "ok=1\n"), "http404"},
        {"server error", HttpResponse(500, "<html>oops</html>"), "http500"},
        {"html page", HttpResponse(200, "<html><body>ok=1</body></html>"), "badreply"},
        {"binary junk", HttpResponse(200, std::string("\0\xff=\x01\n=\n", 7)), "badreply"},
        {"lobby code", HttpResponse(200, "error=version\nok=0"), "version"},
        {"unframed body", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nerror=busy\n", "busy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // c is captured by reference. The server is destroyed at the end of each iteration, while
        // c is still alive.
        FakeHttpServer server([&](const FakeRequest&) { return c.raw; });
        LobbyReply reply = LobbyRequest(server.url("/"), {{"action", "list"}});
        EXPECT_FALSE(reply.ok);
        EXPECT_EQ(reply.error, c.error);
    }
}

// A refused port, text that is not a URL, an ftp URL and an empty string must all give status 0,
// an empty body and the network error.
TEST(LobbyHttp, UnreachableOrUnusableUrlsAreNetworkErrors) {
    ClosedPort closed;
    for (std::string url : {"http://127.0.0.1:" + std::to_string(closed.port) + "/api.php", std::string("not a url"),
                            std::string("ftp://127.0.0.1/x"), std::string()}) {
        int status = -1;
        EXPECT_EQ(HttpPostForm(url, "a=b", status, 0), "") << url;
        EXPECT_EQ(status, 0) << url;
        EXPECT_EQ(LobbyRequest(url, {}).error, "network") << url;
    }
}

// A lobby that accepts the request and never answers must not hold the caller forever: the
// receive timeout ends it as a network failure.
TEST(LobbyHttp, SilentLobbyTimesOut) {
    // The handler blocks until the server's destructor releases the gate, after the request has
    // already failed. The call must end between 7 and 20 seconds.
    FakeHttpServer server([&](const FakeRequest&) {
        server.waitGate();
        return std::string();
    });
    auto started = std::chrono::steady_clock::now();
    LobbyReply reply = LobbyRequest(server.url("/"), {{"action", "list"}});
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(reply.error, "network");
    EXPECT_GE(seconds, 7.0);
    EXPECT_LT(seconds, 20.0);
}

// A lobby that keeps sending a byte now and then never trips the stall limits; the overall
// deadline still ends the call as a network failure.
TEST(LobbyHttp, TricklingLobbyHitsTheDeadline) {
    // 205 body bytes sent 400 ms apart take about 82 seconds in all. The call must end from half a
    // second before to three seconds after kHttpDeadline.
    FakeHttpServer server([](const FakeRequest&) { return HttpResponse(200, "ok=1\n" + std::string(200, '#')); });
    server.trickle(std::chrono::milliseconds(400));
    auto started = std::chrono::steady_clock::now();
    LobbyReply reply = LobbyRequest(server.url("/"), LobbyFields{{"action", "create"}});
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(reply.error, "network");
    EXPECT_GE(seconds, std::chrono::duration<double>(kHttpDeadline).count() - 0.5);
    EXPECT_LT(seconds, std::chrono::duration<double>(kHttpDeadline).count() + 3.0);
}

}  // namespace
