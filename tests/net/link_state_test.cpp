// The link state only moves forward under the agent's signals, also when they race.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "net/peer_link.h"

namespace {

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
        std::atomic<LinkState> state{c.from};
        EXPECT_EQ(AdvanceLinkState(state, c.next), c.want != c.from);
        EXPECT_EQ(state.load(), c.want) << static_cast<int>(c.from) << " -> " << static_cast<int>(c.next);
    }
}

TEST(LinkState, RacingSignalsEndAtTheLatestState) {
    for (int round = 0; round < 200; ++round) {
        std::atomic<LinkState> state{LinkState::Gathering};
        std::atomic<bool> go{false};
        std::thread late([&] {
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

}  // namespace
