// cs1x-transfer: backs up the CS1x's user bank (and its utility settings) from a script into a
// raw SysEx file by request, and sends such a file back, over a port of the system's MIDI
// (ALSA or JACK). Progress goes to stderr; the exit code is 0 only when every block arrived
// intact (or was sent and played).

#include "cs1x/transfer/DumpTransfer.h"
#include "cs1x/transfer/TransferCommandLine.h"

#include "cs1x/DeviceNumber.h"
#include "cs1x/DumpCheck.h"
#include "cs1x/PerformanceData.h"
#include "midi/TMidiInput.h"
#include "midi/TMidiOutput.h"
#include "platform/Error.h"
#include "platform/MidiBackend.h"
#include "platform/ReplacingFile.h"
#include "platform/SystemMidi.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

using cs1x::TransferProgramOptions;

constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;
// A raw SysEx file of everything the synthesizer holds is about 38 KB; anything far beyond is
// not one.
constexpr std::size_t LargestFile = 1u << 20;
// Tries of the first utility request before the synthesizer counts as absent (a JACK
// connection takes a period or two to carry messages).
constexpr int AnswerTries = 5;
constexpr DWORD AnswerMs = 1000;

// Progress on stderr: each new status line with the share done.
class StderrView final : public cs1x::TransferView {
public:
    void ShowStatus(const std::string& text) override {
        if (text.empty() || text == m_last)
            return;
        m_last = text;
        int percent = m_percent;
        if (engine && engine->ExpectedCount > 0 && text.rfind("Send", 0) != 0)
            percent =
                cs1x::DumpTransfer::ProgressPercent(engine->ReceivedCount, engine->ExpectedCount);
        std::fprintf(stderr, "cs1x-transfer: %3d%%  %s\n", percent, text.c_str());
    }
    void ShowProgress(int percent) override { m_percent = percent; }
    void DownloadError() override {
        std::fprintf(stderr, "cs1x-transfer: a block did not arrive after six requests\n");
    }
    void SendError(const std::string& message) override {
        std::fprintf(stderr, "cs1x-transfer: sending failed: %s\n", message.c_str());
    }

    const cs1x::DumpTransfer* engine = nullptr;

private:
    std::string m_last;
    int m_percent = 0;
};

std::vector<std::string> inputNames(TMidiInput& port) {
    std::vector<std::string> names;
    for (int i = 0; i < port.NumDevs; ++i) {
        port.SetDeviceID(i);
        names.push_back(port.ProductName);
    }
    return names;
}

std::vector<std::string> outputNames(TMidiOutput& port) {
    std::vector<std::string> names;
    for (int i = 0; i < port.NumDevs; ++i) {
        port.SetDeviceID(i);
        names.push_back(port.ProductName);
    }
    return names;
}

int list(TMidiInput& in, TMidiOutput& out) {
    std::printf("Inputs (the synthesizer's MIDI out):\n");
    for (const std::string& name : inputNames(in))
        std::printf("  %s\n", name.c_str());
    std::printf("Outputs (the synthesizer's MIDI in):\n");
    for (const std::string& name : outputNames(out))
        std::printf("  %s\n", name.c_str());
    return 0;
}

// Opens both ports on the devices `port` names; throws platform::Error saying why not.
void openPorts(const std::string& port, TMidiInput& in, TMidiOutput& out) {
    auto inId = cs1x::findPort(inputNames(in), port);
    auto outId = cs1x::findPort(outputNames(out), port);
    if (!inId)
        throw platform::Error("no single MIDI input is named \"" + port + "\" (see --list)");
    if (!outId)
        throw platform::Error("no single MIDI output is named \"" + port + "\" (see --list)");
    in.SetDeviceID(int(*inId));
    out.SetDeviceID(int(*outId));
    if (!in.Open())
        throw platform::Error("the input \"" + in.ProductName +
                              "\" cannot be opened: " + in.ErrorText(in.LastError));
    in.Start();
    if (!out.Open())
        throw platform::Error("the output \"" + out.ProductName +
                              "\" cannot be opened: " + out.ErrorText(out.LastError));
}

// True when the synthesizer answers a utility request with the program's device number.
bool answers(cs1x::DumpTransfer& engine) {
    cs1x::DumpTransfer::Listening listening(engine, cs1x::DumpTransfer::Handler::Search);
    for (int i = 0; i < AnswerTries; ++i) {
        engine.WaitUntil(engine.RequestUtility(), AnswerMs,
                         [&engine] { return engine.FoundDevice != -1; });
        if (engine.FoundDevice != -1)
            return true;
    }
    return false;
}

int receive(const TransferProgramOptions& options, cs1x::DumpTransfer& engine) {
    engine.Selected.fill(false);
    for (int p = 0; p < cs1x::PerformanceCount; ++p)
        engine.Selected[std::size_t(p)] = true;
    engine.Selected[cs1x::ItemUtility] = options.utility;
    engine.AcceptUser = engine.KeepNumbers = true;
    engine.AcceptUtility = options.utility;
    engine.AcceptCurrent = engine.UserToCurrent = false;
    engine.TargetSlot = 0;
    engine.UtilityReceived = false;
    engine.ReceiveItems(cs1x::DumpTransfer::SelectionDialog::Skip);
    int missing = 0;
    for (int p = 0; p < cs1x::PerformanceCount; ++p)
        missing += !engine.Complete[std::size_t(p)];
    if (options.utility && !engine.Complete[cs1x::ItemUtility])
        ++missing;
    if (missing > 0) {
        std::fprintf(stderr, "cs1x-transfer: %d item(s) did not arrive whole; %s not written\n",
                     missing, options.file.c_str());
        return ExitFailed;
    }
    std::vector<BYTE> bytes =
        cs1x::bankFile(*engine.UserBank, *engine.UtilityImage, options.utility);
    // Written beside under a name of its own and renamed, so a failed write never leaves half
    // a backup under the name, and nothing put there beforehand (a link) is written through.
    platform::ReplacingFile file(options.file);
    if (!file.created() || !file.write(bytes.data(), bytes.size()) || !file.replaceTarget())
        throw platform::Error("cannot write " + options.file + ": " + std::strerror(file.error()));
    std::fprintf(stderr, "cs1x-transfer: %zu bytes written to %s\n", bytes.size(),
                 options.file.c_str());
    return 0;
}

// Reads the file into the bank and the utility and selects what it holds; throws
// platform::Error when it is not a whole set of CS1x dumps.
void loadFile(const std::string& name, cs1x::DumpTransfer& engine) {
    std::ifstream file(name, std::ios::binary);
    if (!file)
        throw platform::Error("cannot open " + name);
    std::vector<BYTE> bytes;
    char c;
    while (file.get(c)) {
        if (bytes.size() == LargestFile)
            throw platform::Error(name + " is too large for a CS1x SysEx file");
        bytes.push_back(static_cast<BYTE>(c));
    }
    std::vector<std::vector<BYTE>> messages = cs1x::sysExMessages(bytes);
    std::array<std::array<bool, 7>, 129> blocks{};
    engine.Selected.fill(false);
    engine.Complete.fill(true);
    engine.AcceptUser = engine.AcceptCurrent = engine.AcceptUtility = engine.KeepNumbers = true;
    engine.UserToCurrent = false;
    for (std::size_t i = 0; i < messages.size(); ++i) {
        auto block = cs1x::intactBulkDump(messages[i]);
        if (!block)
            throw platform::Error(name + ": message " + std::to_string(i + 1) +
                                  " is not an intact CS1x bulk dump");
        engine.StoreMessage(messages[i]);
        engine.Selected[std::size_t(block->item)] = true;
        if (block->item != cs1x::ItemUtility)
            blocks[std::size_t(block->item)][std::size_t(block->index())] = true;
    }
    for (int item = 0; item <= cs1x::ItemCurrent; ++item)
        if (engine.Selected[std::size_t(item)] &&
            !std::all_of(blocks[std::size_t(item)].begin(), blocks[std::size_t(item)].end(),
                         [](bool b) { return b; }))
            throw platform::Error(name + " holds only part of " +
                                  (item == cs1x::ItemCurrent
                                       ? std::string("the current performance")
                                       : "user performance " + std::to_string(item + 1)));
    if (std::none_of(engine.Selected.begin(), engine.Selected.end(), [](bool b) { return b; }))
        throw platform::Error(name + " holds no CS1x bulk dump");
}

int send(const TransferProgramOptions& options, cs1x::DumpTransfer& engine) {
    loadFile(options.file, engine);
    engine.SendSpeed = static_cast<std::int16_t>(options.speed);
    if (!engine.SendItems(cs1x::DumpTransfer::SelectionDialog::Skip))
        return ExitFailed;
    // The last dumps are still on their way; the port is closed only after they played.
    engine.WaitUntilPlayed(120000);
    if (!engine.OutPort->AllPlayed()) {
        std::fprintf(stderr, "cs1x-transfer: the port did not play everything out\n");
        return ExitFailed;
    }
    std::fprintf(stderr, "cs1x-transfer: %s sent\n", options.file.c_str());
    return 0;
}

int run(const TransferProgramOptions& options) {
    auto backend = platform::makeSystemMidiBackend(options.system);
    platform::addMidiBackend(backend);
    struct Remove {
        const platform::MidiBackend* backend;
        ~Remove() { platform::removeMidiBackend(backend); }
    } remove{backend.get()};
    // The ports are made after the backend is there, so its devices are in their lists.
    TMidiInput in;
    TMidiOutput out;
    struct Close {
        TMidiInput& in;
        TMidiOutput& out;
        ~Close() {
            try {
                if (!in.PortClosed) {
                    in.Stop();
                    in.Close();
                }
                if (!out.PortClosed)
                    out.Close();
            } catch (const std::exception& e) {
                std::fprintf(stderr, "cs1x-transfer: %s\n", e.what());
            }
        }
    } close{in, out};
    if (options.command == TransferProgramOptions::Command::List)
        return list(in, out);

    // Every message to the synthesizer carries the device number given.
    cs1x::DeviceNumber = static_cast<BYTE>(options.device - 1);
    out.DeviceNumberRef = &cs1x::DeviceNumber;
    openPorts(options.port, in, out);
    StderrView view;
    cs1x::DumpTransfer engine(view);
    view.engine = &engine;
    auto bank = std::make_unique<cs1x::TBank>();
    cs1x::TPerformanceImage current{};
    cs1x::TUtilityImage utility{};
    for (int p = 0; p < cs1x::PerformanceCount; ++p)
        cs1x::InitBankSlot(*bank, p);
    cs1x::InitUtility(utility);
    current = (*bank)[0];
    engine.InPort = &in;
    engine.OutPort = &out;
    engine.UserBank = bank.get();
    engine.EditBuffer = &current;
    engine.UtilityImage = &utility;
    engine.SelfReceiveWait = 0; // the port's own latency spaces the answers
    if (!answers(engine)) {
        std::fprintf(stderr, "cs1x-transfer: no CS1x answers with device number %d on \"%s\"\n",
                     options.device, options.port.c_str());
        return ExitFailed;
    }
    return options.command == TransferProgramOptions::Command::Receive ? receive(options, engine)
                                                                       : send(options, engine);
}

} // namespace

int main(int argc, char** argv) {
    TransferProgramOptions options;
    try {
        options = cs1x::parseTransferCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const platform::Error& e) {
        std::fprintf(stderr, "cs1x-transfer: %s\n%s", e.what(), cs1x::transferUsage().c_str());
        return ExitUsage;
    }
    if (options.command == TransferProgramOptions::Command::Help) {
        std::fputs(cs1x::transferUsage().c_str(), stdout);
        return 0;
    }
    // The ports deliver their messages through the event loop.
    QCoreApplication app(argc, argv);
    try {
        return run(options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cs1x-transfer: %s\n", e.what());
        return ExitFailed;
    }
}
