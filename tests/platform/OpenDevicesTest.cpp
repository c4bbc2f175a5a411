// Open devices looked up from other threads while the GUI thread closes them: a sender that
// holds a driver keeps it alive until its call returns, and a closed handle is refused, never
// used after it is gone; and a time-critical sender's message that goes to the device at once.
// Meant to be run under ThreadSanitizer and AddressSanitizer too.

#include "platform/RealTime.h"
#include "platform/mmsystem.h"
#include "support/MidiTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using testing_support::ScopedLoopback;

struct DeviceKind {
    const char* name;
    MMRESULT (*open)(WORD& handle);
    MMRESULT (*close)(WORD handle);
    // What a sender thread does with the handle; the call touches the open driver.
    MMRESULT (*use)(WORD handle);
    bool (*deviceOpen)(const platform::LoopbackBackend& loop);
};

const DeviceKind kOutput{
    "Output",
    [](WORD& h) { return midiOutOpen(&h, 0, nullptr, 0, 0); },
    [](WORD h) { return midiOutClose(h); },
    [](WORD h) { return midiOutShortMsg(h, 0xF8); }, // timing clock: no note bookkeeping
    [](const platform::LoopbackBackend& loop) { return loop.outputOpen(); },
};

const DeviceKind kInput{
    "Input",
    [](WORD& h) { return midiInOpen(&h, 0, nullptr, 0, 0); },
    [](WORD h) { return midiInClose(h); },
    [](WORD h) { return midiInStart(h); },
    [](const platform::LoopbackBackend& loop) { return loop.inputOpen(); },
};

class OpenDevicesTest : public ::testing::TestWithParam<DeviceKind> {};

TEST_P(OpenDevicesTest, CloseRacingSendsFreesTheDriverOnlyAfterTheLastSender) {
    const DeviceKind& kind = GetParam();
    ScopedLoopback loop;
    constexpr int kRounds = 150;
    constexpr int kSenders = 3;

    std::atomic<WORD> current{0};
    std::atomic<bool> stop{false};
    std::atomic<long> accepted{0}, refused{0}, unexpected{0};
    std::vector<std::thread> senders;
    for (int i = 0; i < kSenders; ++i)
        senders.emplace_back([&] {
            while (!stop.load()) {
                MMRESULT r = kind.use(current.load());
                if (r == MMSYSERR_NOERROR)
                    accepted.fetch_add(1);
                else if (r == MMSYSERR_INVALHANDLE)
                    refused.fetch_add(1);
                else if (r != MIDIERR_NOTREADY) // a full output queue is a fair answer
                    unexpected.fetch_add(1);
            }
        });

    for (int round = 0; round < kRounds; ++round) {
        WORD handle = 0;
        ASSERT_EQ(kind.open(handle), MMSYSERR_NOERROR) << round;
        current.store(handle);
        // Let the senders reach the driver before it closes under them.
        long before = accepted.load();
        while (accepted.load() < before + kSenders)
            std::this_thread::yield();
        ASSERT_EQ(kind.close(handle), MMSYSERR_NOERROR) << round;
        EXPECT_EQ(kind.use(handle), MMSYSERR_INVALHANDLE) << "round " << round;
        EXPECT_EQ(kind.close(handle), MMSYSERR_INVALHANDLE) << "round " << round;
    }
    stop.store(true);
    for (auto& t : senders)
        t.join();

    EXPECT_EQ(unexpected.load(), 0);
    EXPECT_GE(accepted.load(), long{kRounds} * kSenders);
    EXPECT_GT(refused.load(), 0) << "the senders never met a closed handle";
    EXPECT_FALSE(kind.deviceOpen(*loop));
}

// The player's timer thread sends a short message to a device that never waits itself: it is
// at the device when the call returns, with no wake-up of the output worker. The same message
// from the window thread goes through the worker and arrives after it.
TEST(OutputDevices, ATimeCriticalSenderReachesADeviceThatNeverWaitsBeforeTheCallReturns) {
    ScopedLoopback loop;
    WORD out = 0;
    ASSERT_EQ(midiOutOpen(&out, 0, nullptr, 0, 0), MMSYSERR_NOERROR);
    std::size_t atReturn = 0;
    std::thread timer([&] {
        platform::internal::enterRealTime();
        EXPECT_EQ(midiOutShortMsg(out, 0x403C90), MMSYSERR_NOERROR);
        atReturn = loop->sent().size();
    });
    timer.join();
    EXPECT_EQ(atReturn, 1u);
    EXPECT_EQ(midiOutShortMsg(out, 0x003C80), MMSYSERR_NOERROR);
    EXPECT_TRUE(loop->waitSent(2, 5000));
    EXPECT_EQ(loop->sentBytes(), (std::vector<BYTE>{0x90, 0x3C, 0x40, 0x80, 0x3C, 0x00}));
    EXPECT_EQ(midiOutClose(out), MMSYSERR_NOERROR);
}

INSTANTIATE_TEST_SUITE_P(Kinds, OpenDevicesTest, ::testing::Values(kOutput, kInput),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
