// The monitor's capture ring: messages come out whole and in order, long ones across several
// slots, a full ring drops and counts instead of overwriting, and senders on several threads at
// once lose nothing that fits.

#include "monitor/MonitorCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using monitor::MonitorCapture;
using monitor::MonitorMessage;
using platform::MidiDirection;
using Bytes = std::vector<BYTE>;

std::vector<MonitorMessage> drainAll(MonitorCapture& capture) {
    std::vector<MonitorMessage> out;
    capture.Drain([&](MonitorMessage&& m) { out.push_back(std::move(m)); });
    return out;
}

Bytes sysEx(std::size_t length, BYTE seed) {
    Bytes bytes(length);
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = BYTE((seed + i) & 0x7F);
    bytes.front() = 0xF0;
    bytes.back() = 0xF7;
    return bytes;
}

TEST(MonitorCaptureTest, ShortAndLongMessagesComeOutWholeAndInOrder) {
    MonitorCapture capture(64);
    struct Row {
        DWORD packed;
        Bytes expected;
    };
    const Row shorts[] = {
        {0x00643C90, {0x90, 0x3C, 0x64}}, // note on: three bytes
        {0x000005C3, {0xC3, 0x05}},       // program change: two
        {0x000040D0, {0xD0, 0x40}},       // channel pressure: two
        {0x000000F8, {0xF8}},             // timing clock: one
        {0x000102F2, {0xF2, 0x02, 0x01}}, // song position: three
    };
    for (const Row& row : shorts)
        capture.TapShort(MidiDirection::Out, row.packed);
    const Bytes one = sysEx(MonitorCapture::SlotBytes, 1);           // exactly one slot
    const Bytes three = sysEx(2 * MonitorCapture::SlotBytes + 1, 2); // three slots
    capture.TapLong(MidiDirection::In, one.data(), one.size());
    capture.TapLong(MidiDirection::In, three.data(), three.size());
    capture.TapLong(MidiDirection::In, nullptr, 5); // nothing to take

    const auto taken = drainAll(capture);
    ASSERT_EQ(taken.size(), std::size(shorts) + 2);
    for (std::size_t i = 0; i < std::size(shorts); ++i) {
        EXPECT_EQ(taken[i].Bytes, shorts[i].expected) << i;
        EXPECT_EQ(taken[i].Direction, MidiDirection::Out);
    }
    EXPECT_EQ(taken[5].Bytes, one);
    EXPECT_EQ(taken[6].Bytes, three);
    EXPECT_EQ(taken[6].Length, three.size());
    EXPECT_EQ(taken[6].Direction, MidiDirection::In);
    EXPECT_EQ(capture.Dropped(), 0u);
    EXPECT_TRUE(drainAll(capture).empty());
}

TEST(MonitorCaptureTest, AFullRingDropsTheNewestAndTakesMoreOnceRead) {
    MonitorCapture capture(16);
    for (int i = 0; i < 20; ++i)
        capture.TapShort(MidiDirection::Out, DWORD(0x90 | i << 8));
    EXPECT_EQ(capture.Dropped(), 4u);
    auto taken = drainAll(capture);
    ASSERT_EQ(taken.size(), 16u);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(taken[std::size_t(i)].Bytes[1], BYTE(i)) << "the oldest are kept";
    // A message longer than the ring may take is cut, not lost.
    const Bytes huge = sysEx(capture.LongestKept() + 100, 3);
    capture.TapLong(MidiDirection::Out, huge.data(), huge.size());
    taken = drainAll(capture);
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].Length, huge.size());
    EXPECT_EQ(taken[0].Bytes, Bytes(huge.begin(), huge.begin() + long(capture.LongestKept())));
}

TEST(MonitorCaptureTest, SendersOnSeveralThreadsLoseNothingWhileTheReaderTakes) {
    // Room for everything, so what is compared does not hang on the reader's speed; the reader
    // still takes while the senders write.
    MonitorCapture capture(1 << 17);
    constexpr int kThreads = 4;
    constexpr int kPerThread = 20000;
    std::atomic<bool> go{false};
    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; ++t)
        senders.emplace_back([&, t] {
            while (!go.load())
                std::this_thread::yield();
            const Bytes dump = sysEx(100, BYTE(t));
            for (int i = 0; i < kPerThread; ++i) {
                if (i % 10 == 0)
                    capture.TapLong(MidiDirection::In, dump.data(), dump.size());
                else
                    capture.TapShort(MidiDirection::Out, DWORD(0x90 | t) | DWORD(i & 0x7F) << 8 |
                                                             DWORD((i >> 7) & 0x7F) << 16);
            }
        });
    std::vector<std::vector<int>> seen(kThreads);
    int longs = 0;
    go = true;
    std::size_t total = 0;
    const std::size_t expected = std::size_t(kThreads) * kPerThread;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (total < expected && std::chrono::steady_clock::now() < deadline) {
        total += capture.Drain([&](MonitorMessage&& m) {
            if (m.Bytes[0] == 0xF0) {
                ++longs;
                EXPECT_EQ(m.Bytes, sysEx(100, BYTE(m.Bytes[1] - 1)));
                return;
            }
            seen[std::size_t(m.Bytes[0] & 0x0F)].push_back(m.Bytes[1] | m.Bytes[2] << 7);
        });
    }
    for (auto& s : senders)
        s.join();
    EXPECT_EQ(capture.Dropped(), 0u);
    EXPECT_TRUE(drainAll(capture).empty());
    EXPECT_EQ(total, expected);
    EXPECT_EQ(longs, kThreads * kPerThread / 10);
    // Each sender's messages come out in the order it sent them.
    for (int t = 0; t < kThreads; ++t) {
        std::vector<int> want;
        for (int i = 0; i < kPerThread; ++i)
            if (i % 10 != 0)
                want.push_back(i & 0x3FFF);
        EXPECT_EQ(seen[std::size_t(t)], want) << "thread " << t;
    }
}

} // namespace
