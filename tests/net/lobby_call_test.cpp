// LobbyCall from the frame loop's side: nothing it does may wait for the network.
#include <gtest/gtest.h>

#include "net/lobby_call.h"
#include "tests/net/lobby_fake_http.h"

namespace {

// Answers every request with its own body echoed as the field "echo", once the test opens the gate.
struct HeldLobby {
    // The handler blocks in waitGate until release, so requests stay parked on the server. That
    // lets the tests show LobbyCall never waits for the network.
    FakeHttpServer server{[this](const FakeRequest& request) {
        server.waitGate();
        return HttpResponse(200, "ok=1\necho=" + request.body + "\n");
    }};

    // Checks every 5 ms, for up to about 5 s, until count requests are parked, then asserts that
    // exactly that many are.
    void waitParked(int count) {
        for (int i = 0; i < 1000 && server.parkedCount() < count; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_EQ(server.parkedCount(), count);
    }
};

// Polls up to 2000 times, 5 ms apart (about 10 s), and returns true on the first poll that
// delivers a reply.
bool PollUntilDone(LobbyCall& call, LobbyReply& reply) {
    for (int i = 0; i < 2000; ++i) {
        if (call.poll(reply)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

TEST(LobbyCall, IdleCallPollsFalseAndForgetIsHarmless) {
    LobbyCall call;
    LobbyReply reply;
    EXPECT_FALSE(call.busy());
    EXPECT_FALSE(call.poll(reply));
    call.forget();
    EXPECT_FALSE(call.busy());
}

TEST(LobbyCall, PollDoesNotWaitAndReturnsTheReplyExactlyOnce) {
    HeldLobby lobby;
    LobbyCall call;
    call.start(lobby.server.url("/"), {{"n", "1"}});
    EXPECT_TRUE(call.busy());
    lobby.waitParked(1);
    LobbyReply reply;
    // The request is parked on the server: a poll that waited would never come back.
    EXPECT_FALSE(call.poll(reply));
    EXPECT_TRUE(call.busy());
    lobby.server.release();
    ASSERT_TRUE(PollUntilDone(call, reply));
    EXPECT_TRUE(reply.ok);
    // The echo field equals "n=1", which shows the single field went out as the request body.
    EXPECT_EQ(reply.fields["echo"], "n=1");
    EXPECT_FALSE(call.busy());
    // Once the reply has been delivered, the call is idle and a further poll returns nothing, so a
    // reply arrives only once.
    EXPECT_FALSE(call.poll(reply));
}

TEST(LobbyCall, StartTwiceOnlyDeliversTheSecondReply) {
    HeldLobby lobby;
    LobbyCall call;
    call.start(lobby.server.url("/"), {{"n", "1"}});
    lobby.waitParked(1);
    // The second start comes while the first request is still parked, so both reach the server.
    // Only the second reply is delivered, and the first one's later answer never comes out of
    // poll.
    call.start(lobby.server.url("/"), {{"n", "2"}});
    lobby.waitParked(2);
    lobby.server.release();
    LobbyReply reply;
    ASSERT_TRUE(PollUntilDone(call, reply));
    EXPECT_EQ(reply.fields["echo"], "n=2");
    // The abandoned first request still completes on its own.
    for (int i = 0; i < 1000 && lobby.server.answered() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(lobby.server.answered(), 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(call.poll(reply));
}

TEST(LobbyCall, ForgetAndDestructionWhileBusyReturnAtOnce) {
    HeldLobby lobby;
    LobbyCall call;
    // Neither forget on a busy call nor destroying the busy call doomed may wait for the server.
    // Both requests are still held when these return, and both complete only after release.
    call.start(lobby.server.url("/"), {{"n", "1"}});
    {
        LobbyCall doomed;
        doomed.start(lobby.server.url("/"), {{"n", "2"}});
        lobby.waitParked(2);
    }
    call.forget();
    EXPECT_FALSE(call.busy());
    LobbyReply reply;
    EXPECT_FALSE(call.poll(reply));
    lobby.server.release();
    for (int i = 0; i < 1000 && lobby.server.answered() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(lobby.server.answered(), 2);
    EXPECT_FALSE(call.poll(reply));
}

TEST(LobbyCall, MovedCallKeepsItsRequest) {
    HeldLobby lobby;
    lobby.server.release();
    LobbyCall first;
    first.start(lobby.server.url("/"), {{"n", "7"}});
    // Moving a call that has started must carry its pending request to the new object, which then
    // delivers the reply.
    LobbyCall second = std::move(first);
    LobbyReply reply;
    ASSERT_TRUE(PollUntilDone(second, reply));
    EXPECT_EQ(reply.fields["echo"], "n=7");
}

TEST(LobbyCall, UnreachableLobbyEndsAsNetworkError) {
    LobbyCall call;
    // Nothing is expected to answer on loopback port 1. The call must still finish and report the
    // error "network".
    call.start("http://127.0.0.1:1/api.php", {{"action", "list"}});
    LobbyReply reply;
    ASSERT_TRUE(PollUntilDone(call, reply));
    EXPECT_EQ(reply.error, "network");
}

}  // namespace
