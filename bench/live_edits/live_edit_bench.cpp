// Sweeps one parameter with 1,000 live edits in one second (three times what a 3125 bytes per
// second wire carries) into a paced loopback, with merging on and off, and prints how many
// messages went out and how long after the last step its value arrived.

#include "midi/TMidiOutput.h"
#include "platform/LoopbackBackend.h"
#include "platform/Messages.h"
#include "platform/MidiBackend.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

std::int64_t microseconds(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
}

void sweep(platform::LoopbackBackend& loop, bool merge) {
    loop.clearSent();
    TMidiOutput port;
    port.CoalesceParameterChanges = merge;
    port.SetDeviceID(0);
    if (!port.Open()) {
        std::printf("the loopback does not open: %s\n", port.ErrorText(port.LastError).c_str());
        return;
    }
    const auto start = Clock::now();
    for (int i = 0; i < 1000; ++i) {
        while (Clock::now() < start + std::chrono::microseconds(1000 * i))
            platform::waitForMessages(1);
        const BYTE change[] = {0xF0, 0x43, 0x10,          0x4B,          0x60,
                               0x00, 0x29, BYTE(i / 128), BYTE(i % 128), 0xF7};
        port.PutLiveDeviceLong(change, sizeof change);
    }
    const auto lastStep = Clock::now();
    while (!port.AllPlayed())
        platform::waitForMessages(5);
    const auto sent = loop.sent();
    const double lagMs = double(sent.back().timeUs - microseconds(lastStep)) / 1000.0;
    std::printf("%-12s %5zu messages on the wire   last value %8.1f ms after the last step\n",
                merge ? "merged" : "not merged", sent.size(), lagMs);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    auto loop = std::make_shared<platform::LoopbackBackend>(
        platform::LoopbackBackend::Options{.name = "Wire", .wireBytesPerSecond = 3125});
    platform::addMidiBackend(loop);
    sweep(*loop, true);
    sweep(*loop, false);
    platform::removeMidiBackend(loop.get());
    return 0;
}
