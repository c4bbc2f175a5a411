// Posted messages, the manual clock and product names.

#include "platform/Messages.h"
#include "platform/BoundedQueue.h"
#include "platform/Clock.h"
#include "platform/MidiBackend.h"
#include "platform/RealTime.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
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

// The event loop is woken once per burst of posts, not once per post: bursts from another
// thread, some landing while a round is being delivered, must all arrive without any other
// wake-up of the loop.
TEST(PostedMessages, BurstsFromAnotherThreadAllReachTheEventLoop) {
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    constexpr int kBursts = 300;
    constexpr int kPerBurst = 4;
    int got = 0;
    QEventLoop loop;
    platform::HiddenWindow window{[&](UINT, WPARAM, LPARAM) {
        if (++got == kBursts * kPerBurst)
            loop.quit();
    }};
    platform::processMessagesOnce(); // attaches the loop to the posted messages
    std::thread sender([&] {
        for (int b = 0; b < kBursts; ++b) {
            for (int k = 0; k < kPerBurst; ++k)
                PostMessage(window.handle(), 1, 0, 0);
            std::this_thread::sleep_for(std::chrono::microseconds(b % 7 * 40));
        }
    });
    QTimer::singleShot(20000, &loop, &QEventLoop::quit); // a lost wake-up ends here
    loop.exec();
    sender.join();
    EXPECT_EQ(got, kBursts * kPerBurst);
}

// Notifications from a thread that reports on every period, with pauses longer and shorter
// than the GUI thread's collecting round, and some plain posts among them: all arrive, in the
// order posted, the last one too (it comes after a pause, when nothing is being collected).
TEST(PostedMessages, NotificationsArriveInOrderAmongPlainPostsAcrossPauses) {
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    constexpr LPARAM kPosts = 3000;
    std::vector<LPARAM> got;
    QEventLoop loop;
    platform::HiddenWindow window{[&](UINT, WPARAM, LPARAM l) {
        got.push_back(l);
        if (got.size() == std::size_t(kPosts))
            loop.quit();
    }};
    platform::processMessagesOnce(); // attaches the loop to the posted messages
    std::thread sender([&] {
        for (LPARAM i = 0; i < kPosts; ++i) {
            if (i % 97 == 50)
                PostMessage(window.handle(), 1, 0, i);
            else
                platform::postNotification(window.handle(), 2, 0, i);
            // The last one after a pause that ends the collecting.
            if (i % 2 == 1 || i == kPosts - 2)
                std::this_thread::sleep_for(
                    std::chrono::microseconds(i % 300 == 1 || i == kPosts - 2 ? 40000 : 900));
        }
    });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit); // a lost notification ends here
    loop.exec();
    sender.join();
    ASSERT_EQ(got.size(), std::size_t(kPosts));
    for (LPARAM i = 0; i < kPosts; ++i)
        ASSERT_EQ(got[std::size_t(i)], i);
}

// The output worker's wake-up: whatever the wakers do meanwhile, a wake after the last round
// ends the sleep (a lost one leaves the sleeper asleep until another wake comes).
TEST(WakeSignal, NoWakeIsLostAmongManyWakers) {
    struct Shared {
        platform::internal::WakeSignal signal;
        std::atomic<bool> stop{false};
        std::atomic<bool> done{false};
    };
    auto shared = std::make_shared<Shared>(); // outlives a sleeper that never wakes
    std::thread sleeper([shared] {
        for (;;) {
            const std::uint32_t prepared = shared->signal.prepare();
            if (shared->stop.load())
                break;
            shared->signal.sleep(prepared);
        }
        shared->done.store(true);
    });
    std::vector<std::thread> wakers;
    for (int w = 0; w < 4; ++w)
        wakers.emplace_back([&shared, w] {
            for (int i = 0; i < 20000; ++i) {
                shared->signal.wake();
                if (i % (50 + w) == 0)
                    std::this_thread::sleep_for(std::chrono::microseconds(20));
            }
        });
    for (auto& w : wakers)
        w.join();
    shared->stop.store(true);
    shared->signal.wake();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!shared->done.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(shared->done.load()) << "the last wake was lost";
    if (shared->done.load())
        sleeper.join();
    else
        sleeper.detach();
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
