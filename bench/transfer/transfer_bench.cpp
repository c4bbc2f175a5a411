// Times a whole-bank requested receive, passive receive and send against the virtual CS1x
// with its MIDI wire at 3125 bytes per second, and prints each against its wire-time bound:
// the bytes on the wire divided by 3125 B/s plus the pauses the transfers make on purpose.

#include "cs1x/DeviceNumber.h"
#include "cs1x/PerformanceData.h"
#include "cs1x/transfer/DumpTransfer.h"
#include "midi/TMidiInput.h"
#include "midi/TMidiOutput.h"
#include "platform/Messages.h"
#include "platform/MidiBackend.h"
#include "sim/VirtualCS1xBackend.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

namespace {

constexpr double WireBytesPerSecond = 3125.0;
// Bytes of a whole bank's dumps: 128 × (57 + 32 + 20 + 4 × 52), and the utility's 35.
constexpr double BankBytes = 128.0 * (57 + 32 + 20 + 4 * 52);
constexpr double UtilityBytes = 35.0;
constexpr int Blocks = 128 * 7;

// The transfers run without a window; a box they would show is remembered.
class BenchView final : public cs1x::TransferView {
public:
    void DownloadError() override { failure = "a block did not arrive"; }
    void SendError(const std::string& message) override { failure = message; }
    std::string failure;
};

// Lets the message loop run until the synthesizer holds the bank that was sent: the send
// returns when the last dump is handed to the port, which then still plays it out.
void untilReceived(sim::VirtualCS1xBackend& backend, const cs1x::TBank& bank) {
    for (;;) {
        bool done = false;
        backend.synth().withSimulator([&](sim::Simulator& s) {
            const auto& last = s.memory().user[127].layers[3];
            done = std::equal(last.begin(), last.end(),
                              bank[127].layer(4).begin() + cs1x::BlockHeaderSize);
        });
        if (done)
            return;
        platform::waitForMessages(5);
    }
}

template <typename Work> double seconds(Work&& work) {
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void report(const char* name, double took, double bound) {
    std::printf("%-28s %8.2f s   bound %8.2f s   ratio %5.2f\n", name, took, bound, took / bound);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);

    sim::SimOptions options;
    options.wireBytesPerSecond = sim::MidiWireBytesPerSecond;
    auto backend = sim::makeVirtualCS1xBackend(options);
    platform::addMidiBackend(backend);
    TMidiInput in;
    TMidiOutput out;
    cs1x::TBank bank{};
    cs1x::TPerformanceImage current{};
    cs1x::TUtilityImage utility{};
    for (int p = 0; p < 128; ++p)
        cs1x::InitBankSlot(bank, p);
    cs1x::InitUtility(utility);
    out.ChannelRef = &cs1x::dataByte(utility, 0);
    out.DeviceNumberRef = &cs1x::DeviceNumber;
    BenchView view;
    cs1x::DumpTransfer engine(view);
    engine.InPort = &in;
    engine.OutPort = &out;
    engine.UserBank = &bank;
    engine.EditBuffer = &current;
    engine.UtilityImage = &utility;
    in.SetDeviceID(0);
    out.SetDeviceID(0);
    if (!in.Open() || !out.Open()) {
        std::fprintf(stderr, "cannot open the virtual CS1x\n");
        return 1;
    }
    in.Start();

    std::printf("Whole-bank transfers with the virtual CS1x at %g bytes/s\n", WireBytesPerSecond);

    engine.Selected.fill(false);
    for (int p = 0; p < 128; ++p)
        engine.Selected[std::size_t(p)] = true;
    engine.Selected[cs1x::ItemUtility] = true;
    engine.AcceptUser = engine.AcceptUtility = engine.KeepNumbers = true;
    double requested =
        seconds([&] { engine.ReceiveItems(cs1x::DumpTransfer::SelectionDialog::Skip); });
    // Each block's dump back, then the wait for late messages. The 8-byte requests are handed
    // to the synthesizer at once (the port waits out their wire time afterwards), so they
    // add nothing here.
    double requestedBound = (BankBytes + UtilityBytes) / WireBytesPerSecond +
                            (Blocks + 1) * engine.SelfReceiveWait / 1000.0;
    report("requested receive (897)", requested, requestedBound);

    double passive = seconds([&] {
        backend->synth().withSimulator([](sim::Simulator& s) { s.synth().panelDumpAll(); });
        engine.ReceiveBulkAll();
    });
    // The announcement and the dumps, then the 5000 ms with nothing new that ends it.
    double passiveBound = (9 + BankBytes + UtilityBytes) / WireBytesPerSecond + 5.0;
    report("passive receive (897)", passive, passiveBound);

    // The bank sent back is the synthesizer's with one byte changed in its last layer, so
    // its arrival can be seen.
    auto changeLast = [&](BYTE value) {
        cs1x::dataByte(bank[127].layer(4), 40) = value;
        engine.Selected.fill(false);
        for (int p = 0; p < 128; ++p)
            engine.Selected[std::size_t(p)] = true;
    };
    changeLast(0x11);
    double send = seconds([&] {
        engine.SendItems(cs1x::DumpTransfer::SelectionDialog::Skip);
        untilReceived(*backend, bank);
    });
    double pauses = 128.0 *
                    (cs1x::DumpTransfer::PaceMs(engine.SendSpeed, 57) +
                     cs1x::DumpTransfer::PaceMs(engine.SendSpeed, 32) +
                     cs1x::DumpTransfer::PaceMs(engine.SendSpeed, 20) +
                     4 * cs1x::DumpTransfer::PaceMs(engine.SendSpeed, 52)) /
                    1000.0;
    report("send, speed 100 (896)", send, BankBytes / WireBytesPerSecond + pauses);

    engine.SendSpeed = 231;
    changeLast(0x22);
    double fast = seconds([&] {
        engine.SendItems(cs1x::DumpTransfer::SelectionDialog::Skip);
        untilReceived(*backend, bank);
    });
    report("send, speed 231 (896)", fast, BankBytes / WireBytesPerSecond);
    if (!view.failure.empty())
        std::printf("a transfer failed: %s\n", view.failure.c_str());

    in.Stop();
    in.Close();
    out.Close();
    platform::removeMidiBackend(backend.get());
    return 0;
}
