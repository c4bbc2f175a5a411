// A slider swept faster than the wire carries, played into the virtual CS1x at wire speed: the
// synthesizer follows and ends on the last value.

#include "midi/TMidiOutput.h"
#include "platform/Messages.h"
#include "sim/VirtualCS1xBackend.h"
#include "support/MidiTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

TEST(ParameterCoalescingSynthTest, AFastSweepEndsOnTheLastValueInTheSynthesizer) {
    sim::SimOptions options;
    options.wireBytesPerSecond = sim::MidiWireBytesPerSecond;
    testing_support::ScopedBackend<sim::VirtualCS1xBackend> synth(
        sim::makeVirtualCS1xBackend(options));
    TMidiOutput port;
    auto id = testing_support::deviceNamed(true, sim::VirtualCS1xName);
    ASSERT_TRUE(id);
    port.SetDeviceID(int(*id));
    ASSERT_TRUE(port.Open());

    // Modulation wheel to cutoff (controller block, data 00), up and down three times a second.
    auto value = [](int i) { return BYTE(i % 254 < 127 ? i % 254 : 253 - i % 254); };
    const auto start = std::chrono::steady_clock::now();
    std::size_t mostHeld = 0;
    for (int i = 0; i < 1000; ++i) {
        const auto due = start + std::chrono::microseconds(1000 * i);
        while (std::chrono::steady_clock::now() < due)
            platform::waitForMessages(1);
        const BYTE change[] = {0xF0, 0x43, 0x10, 0x4B, 0x60, 0x00, 0x50, value(i), 0xF7};
        port.PutLiveDeviceLong(change, sizeof change);
        mostHeld = std::max(mostHeld, port.Pending().size());
    }
    ASSERT_TRUE(testing_support::pumpUntil([&] { return port.AllPlayed(); }, 5000));
    synth->synth().settle();
    BYTE cutoff = 0;
    synth->synth().withSimulator(
        [&](sim::Simulator& s) { cutoff = s.memory().edit.controller[0]; });
    EXPECT_EQ(cutoff, value(999));
    EXPECT_LE(mostHeld, 1u);
}

} // namespace
