// Posted messages, the manual clock and product names.

#include "platform/Messages.h"
#include "platform/BoundedQueue.h"
#include "platform/Clock.h"
#include "platform/MidiBackend.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(PostedMessages, ArriveInOrderPerSenderAndOnlyForLiveWindows) {
    std::vector<std::pair<WPARAM, LPARAM>> got;
    platform::HiddenWindow window{[&](UINT, WPARAM w, LPARAM l) { got.emplace_back(w, l); }};
    HWND stale;
    {
        platform::HiddenWindow gone{[](UINT, WPARAM, LPARAM) { FAIL() << "destroyed window"; }};
        stale = gone.handle();
        PostMessage(stale, 1, 0, 0); // queued, then its window goes away
    }
    platform::HiddenWindow reuse{[](UINT, WPARAM, LPARAM) {}};
    EXPECT_NE(reuse.handle(), stale);
    std::vector<std::thread> senders;
    for (WPARAM t = 0; t < 4; ++t)
        senders.emplace_back([&, t] {
            for (LPARAM i = 0; i < 5000; ++i)
                while (!PostMessage(window.handle(), 7, t, i))
                    std::this_thread::yield();
        });
    for (auto& s : senders)
        s.join();
    while (platform::pendingMessages() > 0)
        platform::processMessagesOnce();
    ASSERT_EQ(got.size(), 20000u);
    std::vector<LPARAM> next(4, 0);
    for (auto [t, i] : got)
        ASSERT_EQ(i, next[t]++) << "sender " << t;
    EXPECT_FALSE(PostMessage(0, 1, 0, 0));
}

TEST(PostedMessages, MessagePostedByAHandlerWaitsForTheNextRound) {
    int rounds = 0;
    platform::HiddenWindow* self = nullptr;
    platform::HiddenWindow window{[&](UINT, WPARAM, LPARAM) {
        if (++rounds < 3)
            PostMessage(self->handle(), 1, 0, 0);
    }};
    self = &window;
    PostMessage(window.handle(), 1, 0, 0);
    platform::processMessagesOnce();
    EXPECT_EQ(rounds, 1);
    platform::processMessagesOnce();
    platform::processMessagesOnce();
    EXPECT_EQ(rounds, 3);
}

TEST(ManualClock, IdleWaitsMoveTheClockButMessagesEndTheWaitAtOnce) {
    platform::ScopedManualClock scoped(5000);
    EXPECT_EQ(timeGetTime(), 5000u);
    platform::waitForMessages(1000);
    EXPECT_EQ(timeGetTime(), 6000u);
    int got = 0;
    platform::HiddenWindow window{[&](UINT, WPARAM, LPARAM) { ++got; }};
    PostMessage(window.handle(), 1, 0, 0);
    platform::waitForMessages(1000);
    EXPECT_EQ(got, 1);
    EXPECT_EQ(timeGetTime(), 6000u);
    platform::sleepMs(250);
    EXPECT_EQ(GetTickCount(), 6250u);
}

TEST(BoundedQueue, RefusesWhenFullAndKeepsOrder) {
    platform::BoundedQueue<int, 4> q;
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(q.push(i));
    EXPECT_FALSE(q.push(99));
    int v = -1;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(q.pop(v));
        EXPECT_EQ(v, i);
    }
    EXPECT_FALSE(q.pop(v));
}

TEST(ProductNames, AreCutToThirtyOneCharactersAndMadeUnique) {
    struct Row {
        std::string name;
        std::vector<std::string> taken;
        std::string expected;
    };
    const std::vector<Row> rows = {
        {"CS1x", {}, "CS1x"},
        {"CS1x", {"CS1x"}, "CS1x #2"},
        {"CS1x", {"CS1x", "CS1x #2"}, "CS1x #3"},
        {std::string(40, 'a'), {}, std::string(31, 'a')},
        {std::string(40, 'a'), {std::string(31, 'a')}, std::string(28, 'a') + " #2"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(platform::uniqueProductName(r.name, r.taken), r.expected) << r.name;
}

} // namespace
