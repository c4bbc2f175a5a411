// The built-in "Virtual CS1x" device pair: names, opening, timing, and the rules of the
// threads it runs on.

#include "sim/VirtualCS1xBackend.h"

#include "cs1x/BulkDump.h"
#include "cs1x/DefaultImages.h"
#include "cs1x/DumpClassifier.h"
#include "cs1x/Messages.h"
#include "cs1x/SysExConstants.h"

#include "platform/mmsystem.h"
#include "support/MidiTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;
using Bytes = std::vector<BYTE>;

namespace {

using Sink = testing_support::CollectingSink;

template <typename C> Bytes bytesOf(const C& c) {
    return Bytes(std::begin(c), std::end(c));
}

} // namespace

// Each direction has a single device, number 0, which can be open once at a time. A failed open
// gives no device and sets the error code. Input and output are held independently, and destroying
// the returned object frees its side again.
TEST(VirtualCS1xDevice, OneOutputAndOneInputNamedVirtualCS1x) {
    auto backend = sim::makeVirtualCS1xBackend();
    EXPECT_EQ(backend->outputNames(), std::vector<std::string>{"Virtual CS1x"});
    EXPECT_EQ(backend->inputNames(), std::vector<std::string>{"Virtual CS1x"});
    // Declared before the input that delivers to it, so that it is destroyed after that input.
    Sink sink;
    MMRESULT error = 0;
    EXPECT_FALSE(backend->openOutput(1, error));
    EXPECT_EQ(error, MMSYSERR_BADDEVICEID);
    EXPECT_FALSE(backend->openInput(1, sink, error));
    EXPECT_EQ(error, MMSYSERR_BADDEVICEID);

    auto out = backend->openOutput(0, error);
    ASSERT_TRUE(out);
    EXPECT_EQ(error, MMSYSERR_NOERROR);
    EXPECT_FALSE(backend->openOutput(0, error));
    EXPECT_EQ(error, MMSYSERR_ALLOCATED);
    auto in = backend->openInput(0, sink, error);
    ASSERT_TRUE(in);
    EXPECT_FALSE(backend->openInput(0, sink, error));
    EXPECT_EQ(error, MMSYSERR_ALLOCATED);
    out.reset();
    in.reset();
    EXPECT_TRUE(backend->openOutput(0, error));
    EXPECT_TRUE(backend->openInput(0, sink, error));
}

TEST(VirtualCS1xDevice, AnswersAfterItsLatencyAndTellsItsWireSpeed) {
    sim::SimOptions o;
    o.latencyMs = 40;
    o.wireBytesPerSecond = sim::MidiWireBytesPerSecond;
    auto backend = sim::makeVirtualCS1xBackend(o);
    Sink sink;
    MMRESULT error = 0;
    auto out = backend->openOutput(0, error);
    auto in = backend->openInput(0, sink, error);
    // 3125 bytes/s is the MIDI rate of 31250 bits/s at ten bits a byte. Without the option the
    // device reports 0, meaning no limit.
    EXPECT_EQ(out->wireBytesPerSecond(), 3125u);
    EXPECT_EQ(sim::makeVirtualCS1xBackend()->openOutput(0, error)->wireBytesPerSecond(), 0u);

    const Bytes request =
        bytesOf(cs1x::dumpRequest(cs1x::ItemCurrent, 0, cs1x::RequestPhase::CommonBlocks));
    // Read before sending, so the measured time can only come out longer than the simulated one.
    // The upper limit is wide to allow for a busy machine.
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_EQ(out->send(request.data(), request.size()), MMSYSERR_NOERROR);
    ASSERT_TRUE(sink.waitFor(1, 2s));
    const auto took = sink.times()[0] - sent;
    EXPECT_GE(took, 40ms + 18ms) << "latency, then 57 bytes at 3125 bytes/s";
    EXPECT_LT(took, 1s);
    EXPECT_EQ(cs1x::classifyBulkDump(sink.messages()[0]),
              (cs1x::DumpBlock{128, cs1x::BlockKind::Common, 0}));
}

TEST(VirtualCS1xDevice, TakesMessagesInPiecesAsTheOutputWorkerHandsThemOn) {
    auto backend = sim::makeVirtualCS1xBackend();
    Sink sink;
    MMRESULT error = 0;
    auto out = backend->openOutput(0, error);
    auto in = backend->openInput(0, sink, error);
    const Bytes change = bytesOf(cs1x::parameterChange(0x60, 0x03, 0x12, 99));
    // The pieces end inside the message, so the synthesizer has to keep what it has until F7
    // comes.
    for (BYTE b : change)
        ASSERT_EQ(out->send(&b, 1), MMSYSERR_NOERROR);
    // Sending only queues the bytes for another thread. Without this wait the memory could be read
    // before the change is applied.
    backend->synth().settle();
    int resonance = -1;
    // The callback runs under the synthesizer's lock; the value is copied out and checked
    // afterwards.
    backend->synth().withSimulator(
        [&](sim::Simulator& s) { resonance = s.memory().edit.layers[2][0x12]; });
    EXPECT_EQ(resonance, 99);
}

TEST(VirtualCS1xDevice, AFullInboxRefusesWithoutBlocking) {
    auto backend = sim::makeVirtualCS1xBackend();
    MMRESULT error = 0;
    auto out = backend->openOutput(0, error);
    const Bytes change = bytesOf(cs1x::parameterChange(0x60, 0x00, 0x09, 100));
    std::size_t taken = 0;
    MMRESULT last = MMSYSERR_NOERROR;
    // While the synthesizer's lock is held its thread cannot empty the inbox.
    backend->synth().withSimulator([&](sim::Simulator&) {
        // The callback holds the lock that the emptying thread needs, so a send that waited for
        // room would never return. The upper limit ends the loop even if no send is refused.
        for (int i = 0; i < 100000 && last == MMSYSERR_NOERROR; ++i) {
            last = out->send(change.data(), change.size());
            taken += last == MMSYSERR_NOERROR;
        }
    });
    EXPECT_EQ(last, MIDIERR_NOTREADY);
    EXPECT_GT(taken, 1000u);
    // Must come after the callback has returned, since the inbox empties only once the lock is
    // free.
    backend->synth().settle();
    EXPECT_EQ(out->send(change.data(), change.size()), MMSYSERR_NOERROR) << "room again";
}

TEST(VirtualCS1xDevice, ItsInputJudgesTheRateByWhenBytesCameNotWhenTheyWereRead) {
    sim::SimOptions o;
    o.faults.inputBytesPerSecond = 100000;
    o.faults.inputBufferBytes = 64;
    o.faults.inputCorruptShare = 1.0;
    auto backend = sim::makeVirtualCS1xBackend(o);
    MMRESULT error = 0;
    auto out = backend->openOutput(0, error);
    ASSERT_TRUE(out);
    std::array<cs1x::TCommonImage, 2> images{cs1x::DefaultCommon, cs1x::DefaultCommon};
    std::array<Bytes, 2> dumps;
    for (std::size_t i = 0; i < 2; ++i) {
        images[i][9] = static_cast<BYTE>('A' + i);
        const WORD length = cs1x::BuildBulkDump(0x70, 0, 0x00, int(10 + i), images[i], 0);
        dumps[i].assign(images[i].begin(), images[i].begin() + length);
    }
    // Two dumps 20 ms apart (2,000 bytes of time at this rate), read by the synthesizer
    // together, as a busy machine would have its thread read them.
    backend->synth().withSimulator([&](sim::Simulator&) {
        ASSERT_EQ(out->send(dumps[0].data(), dumps[0].size()), MMSYSERR_NOERROR);
        std::this_thread::sleep_for(20ms);
        ASSERT_EQ(out->send(dumps[1].data(), dumps[1].size()), MMSYSERR_NOERROR);
    });
    backend->synth().settle();
    backend->synth().withSimulator([&](sim::Simulator& s) {
        for (std::size_t i = 0; i < 2; ++i)
            EXPECT_TRUE(std::equal(s.memory().user[10 + i].common.begin(),
                                   s.memory().user[10 + i].common.end(),
                                   images[i].begin() + cs1x::BlockHeaderSize))
                << "dump " << i << " arrived whole";
    });
}

TEST(VirtualCS1xDevice, ClosingTheInputWaitsForARunningDelivery) {
    auto backend = sim::makeVirtualCS1xBackend();
    Sink sink;
    sink.holdAt(3);
    MMRESULT error = 0;
    auto in = backend->openInput(0, sink, error);
    backend->synth().withSimulator([](sim::Simulator& s) { s.synth().panelDumpAll(); });
    ASSERT_TRUE(sink.waitUntilHolding(10s));

    std::atomic<bool> closed{false};
    std::thread closer([&] {
        in.reset();
        closed = true;
    });
    // The close detaches at once; what is due later goes nowhere.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (backend->synth().hasOutput() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    EXPECT_FALSE(backend->synth().hasOutput());
    EXPECT_FALSE(closed.load()) << "the close waits while the delivery runs";
    sink.release();
    closer.join();
    EXPECT_FALSE(sink.inReceive.load()) << "no delivery runs after the device is gone";
    backend->synth().settle();
    EXPECT_EQ(sink.count(), 3u) << "the delivery that ran was the last one";
}

TEST(VirtualCS1xDevice, PanelDumpAllReachesTheInput) {
    auto backend = sim::makeVirtualCS1xBackend();
    Sink sink;
    MMRESULT error = 0;
    auto in = backend->openInput(0, sink, error);
    backend->synth().withSimulator([](sim::Simulator& s) { s.synth().panelDumpAll(); });
    // The whole dump is 1 + 128 * 7 + 1 = 898 messages, so the utility is at index 897. No output
    // is open: a panel dump needs no request.
    ASSERT_TRUE(sink.waitFor(898, 10s));
    EXPECT_TRUE(cs1x::isBulkDumpAnnouncement(sink.messages()[0]));
    EXPECT_EQ(cs1x::classifyBulkDump(sink.messages()[897]),
              (cs1x::DumpBlock{129, cs1x::BlockKind::Utility, 0}));
}
