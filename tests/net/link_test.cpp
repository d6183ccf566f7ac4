// Two PeerLinks in one process, restricted to loopback and without STUN.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <regex>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "net/peer_link.h"
#include "platform/raylib.h"
#include "tests/net/loopback.h"
#include "tests/net/wait_for.h"

namespace {

// The fields are stun then iceAddrs, so this turns STUN off and limits local candidates to
// 127.0.0.1.
IceSettings LoopbackOnly() { return IceSettings{"", "127.0.0.1"}; }

// The host/guest dance of an online session: host offers, guest answers with its own.
struct LinkedPair : ::testing::Test {
    PeerLink host{LoopbackOnly()};
    PeerLink guest{LoopbackOnly()};

    // Follows the order the links need. The host opens with no remote description and waits for
    // gathering to finish, so the offer lists every candidate. The guest opens with that offer and
    // gathers in turn. Only then does the host get the guest's answer, and both sides must reach
    // Connected.
    void Connect() {
        ASSERT_TRUE(host.open(""));
        ASSERT_TRUE(WaitFor([&] { return host.gatheringDone.load(); }));
        std::string offer = host.localDescription();
        ASSERT_FALSE(offer.empty());
        ASSERT_TRUE(guest.open(offer));
        ASSERT_TRUE(WaitFor([&] { return guest.gatheringDone.load(); }));
        ASSERT_TRUE(host.setRemoteDescription(guest.localDescription()));
        ASSERT_TRUE(WaitFor([&] {
            return host.state.load() == LinkState::Connected && guest.state.load() == LinkState::Connected;
        })) << "host " << int(host.state.load()) << " guest " << int(guest.state.load());
    }
};

// Turns a braced byte list into the vector that send and the comparisons take.
std::vector<uint8_t> Bytes(std::initializer_list<uint8_t> list) { return list; }

TEST_F(LinkedPair, ConnectsAndCarriesDatagramsBothWays) {
    Connect();
    std::vector<uint8_t> got;
    ASSERT_TRUE(WaitFor([&] {
        // The datagram is sent again on every poll until one arrives, so the test does not rely on
        // the first copy getting through.
        host.send(Bytes({1, 2, 3}));
        return guest.receive(got);
    }));
    EXPECT_EQ(got, Bytes({1, 2, 3}));

    // A 1107-byte payload whose neighbouring bytes differ (i*7 truncated to 8 bits) checks that a
    // larger datagram arrives whole and unaltered.
    std::vector<uint8_t> big(1107);
    for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t(i * 7);
    guest.send(big);
    ASSERT_TRUE(WaitFor([&] { return host.receive(got); }));
    EXPECT_EQ(got, big);

    // selectedAddresses reports the chosen pair as "local -> remote", and both ends are on
    // loopback here.
    const std::regex address(R"(127\.0\.0\.1:\d+ -> 127\.0\.0\.1:\d+)");
    EXPECT_TRUE(std::regex_match(host.selectedAddresses(), address)) << host.selectedAddresses();
    EXPECT_TRUE(std::regex_match(guest.selectedAddresses(), address)) << guest.selectedAddresses();

    // Order is kept between one pair of loopback sockets.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    while (guest.receive(got)) continue;  // late repeats of the first probe
    // Fifty one-byte datagrams numbered 0 to 49 are collected on the guest. Each must arrive in
    // the order it was sent.
    for (uint8_t i = 0; i < 50; ++i) host.send(Bytes({i}));
    std::vector<uint8_t> order;
    ASSERT_TRUE(WaitFor([&] {
        while (guest.receive(got)) order.push_back(got.at(0));
        return order.size() >= 50;
    }));
    for (uint8_t i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
}

TEST_F(LinkedPair, CloseIsIdempotentAndEmptiesTheQueue) {
    Connect();
    // A datagram is pushed straight into the receive queue so the test can see close empty it.
    // Close must also reset gatheringDone and clear the description and selected addresses. A
    // second close leaves the same result.
    host.OnDatagram(Bytes({9}).data(), 1);
    host.close();
    EXPECT_EQ(host.state.load(), LinkState::Closed);
    EXPECT_FALSE(host.gatheringDone.load());
    std::vector<uint8_t> got;
    EXPECT_FALSE(host.receive(got));
    EXPECT_TRUE(host.localDescription().empty());
    EXPECT_TRUE(host.selectedAddresses().empty());
    host.close();
    EXPECT_EQ(host.state.load(), LinkState::Closed);
    // After close there is no agent, so this send does nothing.
    host.send(Bytes({1}));  // no agent: nothing happens

    // A closed link opens again.
    EXPECT_TRUE(host.open(""));
    // After a reopen, gathering runs again and produces a fresh local description.
    EXPECT_TRUE(WaitFor([&] { return host.gatheringDone.load(); }));
    EXPECT_FALSE(host.localDescription().empty());
}

TEST(PeerLink, NewLinkHasNothing) {
    // Before open there is nothing to receive or report, and a remote description is refused.
    PeerLink link(LoopbackOnly());
    EXPECT_EQ(link.state.load(), LinkState::New);
    std::vector<uint8_t> got;
    EXPECT_FALSE(link.receive(got));
    EXPECT_FALSE(link.setRemoteDescription("a=ice-ufrag:x"));
    EXPECT_TRUE(link.localDescription().empty());
    EXPECT_TRUE(link.selectedAddresses().empty());
}

TEST(PeerLink, RefusesEmptyOrMalformedDescriptions) {
    PeerLink link(LoopbackOnly());
    ASSERT_TRUE(link.open(""));
    ASSERT_TRUE(WaitFor([&] { return link.gatheringDone.load(); }));
    // The link's own gathered description is edited with regexes to drop every candidate line, or
    // the ice-pwd line. Each edited text must be refused, as must empty text, plain words and a
    // bad candidate line.
    std::string own = link.localDescription();
    std::string noCandidates = std::regex_replace(own, std::regex("a=candidate:[^\n]*\n"), "");
    std::string noPassword = std::regex_replace(own, std::regex("a=ice-pwd:[^\n]*\n"), "");
    for (const std::string& text : {std::string(), std::string("hello"), std::string("a=candidate:garbage\n"),
                                    noCandidates, noPassword}) {
        EXPECT_FALSE(link.setRemoteDescription(text)) << text;
    }
    // A guest opened with offer text it cannot read fails at once and moves to Failed.
    PeerLink guest(LoopbackOnly());
    EXPECT_FALSE(guest.open("not a description"));
    EXPECT_EQ(guest.state.load(), LinkState::Failed);
}

TEST(PeerLink, SendBeforeConnectedSendsNothing) {
    PeerLink host(LoopbackOnly()), guest(LoopbackOnly());
    ASSERT_TRUE(host.open(""));
    ASSERT_TRUE(WaitFor([&] { return host.gatheringDone.load(); }));
    ASSERT_TRUE(guest.open(host.localDescription()));
    ASSERT_TRUE(WaitFor([&] { return guest.gatheringDone.load(); }));
    // The guest may already see a working pair through the host's answers; the host,
    // lacking the guest's description, is not Connected and must not send.
    ASSERT_NE(host.state.load(), LinkState::Connected);
    // This send happens while the host is not yet Connected. After the host connects and 100 ms
    // pass, the guest must still have nothing, so the datagram was dropped rather than held back.
    host.send(Bytes({1, 2}));
    ASSERT_TRUE(host.setRemoteDescription(guest.localDescription()));
    ASSERT_TRUE(WaitFor([&] { return host.state.load() == LinkState::Connected; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::vector<uint8_t> got;
    EXPECT_FALSE(guest.receive(got));
}

TEST(PeerLink, UndrainedQueueKeepsTheNewest2001) {
    PeerLink link(LoopbackOnly());
    // 2500 two-byte datagrams carry i as a little-endian 16-bit value, followed by one empty
    // datagram, and nothing drains the queue. Only 2001 entries are kept, so of the 2501 queued
    // the oldest 500 go. seen[0] is 500, seen[1999] is 2499, and the last entry is the empty one,
    // mapped to 0xFFFFFFFF.
    for (uint32_t i = 0; i < 2500; ++i) {
        uint8_t bytes[2] = {uint8_t(i & 0xff), uint8_t(i >> 8)};
        link.OnDatagram(bytes, sizeof bytes);
    }
    link.OnDatagram(nullptr, 0);  // an empty datagram is queued too
    std::vector<uint8_t> got;
    std::vector<uint32_t> seen;
    while (link.receive(got)) seen.push_back(got.empty() ? 0xFFFFFFFF : got[0] | got[1] << 8);
    ASSERT_EQ(seen.size(), 2001u);
    EXPECT_EQ(seen.front(), 2500u - 2000u);
    EXPECT_EQ(seen[1999], 2499u);
    EXPECT_EQ(seen.back(), 0xFFFFFFFFu);
}

TEST(PeerLink, AddressListWithNothingUsableFails) {
    // The log level is set to warning so the warnings checked below are printed to the captured
    // stdout.
    SetTraceLogLevel(LOG_WARNING);
    testing::internal::CaptureStdout();
    // The only address entry is not numeric, so open fails and the state becomes Failed.
    PeerLink link(IceSettings{"", "not-an-address"});
    EXPECT_FALSE(link.open(""));
    EXPECT_EQ(link.state.load(), LinkState::Failed);
    // The log names the setting and the entry that did not parse, and only that one.
    PeerLink mixed(IceSettings{"", "127.0.0.1, 10.0.0.300"});
    EXPECT_TRUE(mixed.open(""));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("iceaddr setting: \"not-an-address\""), std::string::npos) << log;
    EXPECT_NE(log.find("iceaddr setting: \"10.0.0.300\""), std::string::npos) << log;
    EXPECT_EQ(log.find("127.0.0.1"), std::string::npos) << log;
}

// A bare STUN binding responder on 127.0.0.1: answers each request with the sender's
// address (XOR-MAPPED-ADDRESS) and counts the requests.
class LocalStunServer {
public:
    // Binds a UDP socket to a loopback port and sets a 50 ms receive timeout so Serve's loop
    // rechecks stop regularly. It then starts serving on the worker thread.
    LocalStunServer() {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        port = BindLoopbackPort(fd);
        timeval timeout{0, 50000};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        worker = std::thread([this] { Serve(); });
    }
    ~LocalStunServer() {
        // stop is set before join. The receive timeout makes recvfrom return within about 50 ms,
        // so the join finishes.
        stop = true;
        worker.join();
        ::close(fd);
    }
    uint16_t port = 0;
    std::atomic<int> requests{0};

private:
    void Serve() {
        uint8_t in[1500];
        while (!stop) {
            sockaddr_in from{};
            socklen_t len = sizeof from;
            ssize_t n = recvfrom(fd, in, sizeof in, 0, reinterpret_cast<sockaddr*>(&from), &len);
            // Skips anything shorter than the 20-byte header or whose message type is not 0x0001,
            // a binding request.
            if (n < 20 || in[0] != 0x00 || in[1] != 0x01) continue;
            ++requests;
            // The reply has type 0x0101 and a length of 12: a 4-byte attribute header plus an
            // 8-byte IPv4 value. That makes 32 bytes with the 20-byte header.
            uint8_t out[32] = {0x01, 0x01, 0x00, 12};
            std::memcpy(out + 4, in + 4, 16);  // magic cookie and transaction id
            uint8_t* attr = out + 20;
            attr[1] = 0x20;  // XOR-MAPPED-ADDRESS
            attr[3] = 8;
            attr[5] = 0x01;  // IPv4
            // The port is XORed with the top 16 bits of the magic cookie and the address with the
            // whole cookie. Both are written most significant byte first.
            uint16_t xport = ntohs(from.sin_port) ^ 0x2112;
            attr[6] = uint8_t(xport >> 8);
            attr[7] = uint8_t(xport);
            uint32_t xaddr = ntohl(from.sin_addr.s_addr) ^ 0x2112A442u;
            for (int i = 0; i < 4; ++i) attr[8 + i] = uint8_t(xaddr >> (24 - 8 * i));
            sendto(fd, out, sizeof out, 0, reinterpret_cast<sockaddr*>(&from), len);
        }
    }
    int fd = -1;
    std::atomic<bool> stop{false};
    std::thread worker;
};

TEST(PeerLink, StunServerGivenByNameIsLookedUpAndAsked) {
    LocalStunServer stun;
    // The host names its STUN server as "localhost", so the name must be looked up before it is
    // asked. Each link must have sent at least one request by the time its gathering ends, and the
    // pair must still connect.
    PeerLink host(IceSettings{"localhost:" + std::to_string(stun.port), "127.0.0.1"});
    PeerLink guest(IceSettings{"127.0.0.1:" + std::to_string(stun.port), "127.0.0.1"});
    ASSERT_TRUE(host.open(""));
    ASSERT_TRUE(WaitFor([&] { return host.gatheringDone.load(); }));
    EXPECT_GE(stun.requests.load(), 1);
    ASSERT_TRUE(guest.open(host.localDescription()));
    ASSERT_TRUE(WaitFor([&] { return guest.gatheringDone.load(); }));
    EXPECT_GE(stun.requests.load(), 2);
    ASSERT_TRUE(host.setRemoteDescription(guest.localDescription()));
    EXPECT_TRUE(WaitFor([&] { return host.state.load() == LinkState::Connected; }));
}

}  // namespace
