// The link state only moves forward under the agent's signals, also when they race.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "net/peer_link.h"

namespace {

// Each case sets an atomic to from, offers next, and expects want. AdvanceLinkState returns true
// only when the state changed. Forward moves and a move to Failed are taken. A Connected link
// ignores Gathering and Connecting. Failed and Closed keep their state for every signal offered
// here.
TEST(LinkState, SignalsNeverTakeTheLinkBack) {
    struct Case {
        LinkState from, next, want;
    };
    const Case cases[] = {
        {LinkState::New, LinkState::Gathering, LinkState::Gathering},
        {LinkState::Gathering, LinkState::Connecting, LinkState::Connecting},
        {LinkState::Connecting, LinkState::Connected, LinkState::Connected},
        {LinkState::Connected, LinkState::Failed, LinkState::Failed},
        {LinkState::Gathering, LinkState::Failed, LinkState::Failed},
        {LinkState::Connected, LinkState::Gathering, LinkState::Connected},
        {LinkState::Connected, LinkState::Connecting, LinkState::Connected},
        {LinkState::Connecting, LinkState::Gathering, LinkState::Connecting},
        {LinkState::Failed, LinkState::Connected, LinkState::Failed},
        {LinkState::Closed, LinkState::Connected, LinkState::Closed},
        {LinkState::Closed, LinkState::Failed, LinkState::Closed},
    };
    for (const Case& c : cases) {
        // A fresh atomic per case keeps each case independent of the others.
        std::atomic<LinkState> state{c.from};
        EXPECT_EQ(AdvanceLinkState(state, c.next), c.want != c.from);
        EXPECT_EQ(state.load(), c.want) << static_cast<int>(c.from) << " -> " << static_cast<int>(c.next);
    }
}

// Over 200 rounds a second thread sends Connecting 200 times while the main thread steps on to
// Connected. Whatever the interleaving, a late Connecting must not undo Connected.
TEST(LinkState, RacingSignalsEndAtTheLatestState) {
    for (int round = 0; round < 200; ++round) {
        std::atomic<LinkState> state{LinkState::Gathering};
        std::atomic<bool> go{false};
        std::thread late([&] {
            // Spins until the main thread sets go, so both threads start their signals at nearly
            // the same moment.
            while (!go.load()) {}
            for (int i = 0; i < 200; ++i) AdvanceLinkState(state, LinkState::Connecting);
        });
        go.store(true);
        AdvanceLinkState(state, LinkState::Connecting);
        AdvanceLinkState(state, LinkState::Connected);
        late.join();
        ASSERT_EQ(state.load(), LinkState::Connected);
    }
}

// Only whole "a=candidate:" lines count: a description without one can never be reached.
TEST(LinkDescription, CountsCandidateLines) {
    // "a=candidate:" must begin a line to count. The last case holds the text mid-line and after
    // an "x" prefix, and it scores zero. The two-candidate case mixes a media line with a host and
    // a relay candidate.
    const struct {
        const char* text;
        size_t want;
    } cases[] = {
        {"", 0},
        {"a=ice-ufrag:x\r\na=ice-pwd:y\r\n", 0},
        {"a=candidate:1 1 UDP 1 127.0.0.1 5000 typ host\r\n", 1},
        {"m=application 0 ICE/SDP\r\na=candidate:1 1 UDP 1 10.0.0.1 1 typ host\r\na=candidate:2 1 UDP 1 "
         "100.64.0.1 2 typ relay\r\n",
         2},
        {"a=x a=candidate:1\r\nxa=candidate:2\r\n", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(CountCandidates(c.text), c.want) << c.text;
}

}  // namespace
