// The MIDI monitor: how many messages per second it absorbs, from the senders' tap through the
// ring into its record on the GUI side, set against what a MIDI wire can carry; what one tap
// costs a sender; and how fast rows are decoded for display. Prints figures; asserts nothing.

#include "monitor/MonitorCapture.h"
#include "monitor/MonitorDecoder.h"
#include "monitor/MonitorLog.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<BYTE>;
using monitor::MonitorCapture;
using monitor::MonitorLog;
using platform::MidiDirection;

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// A layer bulk dump, as a whole-bank transfer carries 512 of them.
Bytes layerDump(int p, int layer) {
    Bytes dump{0xF0, 0x43, 0x00, 0x4B, 0x00, 0x29, BYTE(0x70 + layer), BYTE(p & 0x7F), 0x00};
    for (int i = 0; i < 41; ++i)
        dump.push_back(BYTE((p + i) & 0x7F));
    dump.push_back(0);
    dump.push_back(0xF7);
    return dump;
}

// One sender taps `count` messages (every `dumpEvery`-th a bulk dump, the rest notes) while the
// GUI side drains into the record as fast as it can, and prints the messages per second
// absorbed. The sender taps far faster than any wire, so a burst may find the ring full ("lost").
void absorb(const char* what, std::size_t count, std::size_t dumpEvery) {
    MonitorCapture capture;
    MonitorLog log;
    std::atomic<bool> done{false};
    const Bytes dump = layerDump(5, 2);
    const auto t0 = Clock::now();
    std::thread sender([&] {
        for (std::size_t i = 0; i < count; ++i) {
            if (dumpEvery && i % dumpEvery == 0)
                capture.TapLong(MidiDirection::In, dump.data(), dump.size());
            else
                capture.TapShort(MidiDirection::Out,
                                 0x90 | DWORD(i % 16) | DWORD(i % 128) << 8 | DWORD(100) << 16);
        }
        done = true;
    });
    std::size_t taken = 0;
    while (!done.load() || taken + capture.Dropped() < count)
        taken += log.Drain(capture);
    sender.join();
    const double s = seconds(Clock::now() - t0);
    std::printf("%-34s %9zu messages %8.3f s %12.0f messages/s  lost %llu\n", what, count, s,
                double(taken) / s, static_cast<unsigned long long>(capture.Dropped()));
}

void tapCost() {
    MonitorCapture capture(1 << 20);
    constexpr std::size_t n = 500000;
    const auto t0 = Clock::now();
    for (std::size_t i = 0; i < n; ++i)
        capture.TapShort(MidiDirection::Out, 0x903C64);
    const double s = seconds(Clock::now() - t0);
    std::printf("%-34s %9zu taps     %8.3f s %12.1f ns per tap\n", "tap alone (ring not read)", n,
                s, s * 1e9 / double(n));
}

void decodeRate() {
    std::vector<monitor::MonitorMessage> messages;
    for (int i = 0; i < 10000; ++i) {
        monitor::MonitorMessage m;
        m.Time = DWORD(i);
        m.Bytes = i % 3 == 0   ? layerDump(i % 128, 1 + i % 4)
                  : i % 3 == 1 ? Bytes{0xF0, 0x43,          0x10, 0x4B, 0x60, BYTE(1 + i % 4),
                                       0x11, BYTE(i % 128), 0xF7}
                               : Bytes{BYTE(0x90 | (i % 16)), BYTE(i % 128), 100};
        m.Length = m.Bytes.size();
        messages.push_back(std::move(m));
    }
    std::size_t chars = 0;
    const auto t0 = Clock::now();
    for (int round = 0; round < 10; ++round)
        for (const auto& m : messages)
            chars += monitor::MessageLine(m, 0, nullptr).size();
    const double s = seconds(Clock::now() - t0);
    std::printf("%-34s %9zu lines    %8.3f s %12.0f lines/s (%zu chars)\n",
                "decoding rows for display", messages.size() * 10, s,
                double(messages.size() * 10) / s, chars);
}

} // namespace

int main() {
    // A MIDI wire carries 3125 bytes/s: about 1042 three-byte messages, or 60 layer dumps.
    std::printf("MIDI wire: %d short messages/s or %d layer dumps/s at most\n", 3125 / 3,
                3125 / 52);
    absorb("dense file (notes only)", 2000000, 0);
    absorb("whole-bank receive (dumps only)", 500000, 1);
    absorb("file with SysEx (1 dump in 10)", 2000000, 10);
    tapCost();
    decodeRate();
    return 0;
}
