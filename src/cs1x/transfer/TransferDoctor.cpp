// The transfer doctor's procedure over the transfer engine: its own engine instance with its
// own stores, so the program's current performance and bank are never touched.

#include "cs1x/transfer/TransferDoctor.h"

#include "cs1x/SysExConstants.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cstdio>

namespace cs1x {
namespace {

// Bytes per second of a MIDI cable.
constexpr double WireBytesPerSecond = 3125.0;

// One data byte in each block that the test performance changes, so that every block it sends
// differs from what the synthesizer held: centre values of parameters that take 0..127.
constexpr std::size_t CommonMarker = 10, EffectMarker = 7, ControllerMarker = 0, LayerMarker = 4;

template <std::size_t Size> void toggleMarker(TBlockImage<Size>& image, std::size_t index) {
    BYTE& b = dataByte(image, index);
    b = b == 0x40 ? 0x41 : 0x40;
}

template <std::size_t Size> bool sameData(const TBlockImage<Size>& a, const TBlockImage<Size>& b) {
    return std::equal(a.begin() + BlockHeaderSize, a.end() - 2, b.begin() + BlockHeaderSize);
}

// `held` with one byte changed in each of its seven blocks.
TPerformanceImage testPerformance(const TPerformanceImage& held) {
    TPerformanceImage test = held;
    toggleMarker(test.Common, CommonMarker);
    toggleMarker(test.Effect, EffectMarker);
    toggleMarker(test.Controller, ControllerMarker);
    for (int layer = 1; layer <= LayerCount; ++layer)
        toggleMarker(test.layer(layer), LayerMarker);
    return test;
}

} // namespace

bool samePerformanceData(const TPerformanceImage& a, const TPerformanceImage& b) {
    bool same = sameData(a.Common, b.Common) && sameData(a.Effect, b.Effect) &&
                sameData(a.Controller, b.Controller);
    for (int layer = 1; layer <= LayerCount && same; ++layer)
        same = sameData(a.layer(layer), b.layer(layer));
    return same;
}

std::string trialText(const DoctorTrial& trial) {
    return "speed " + std::to_string(trial.sendSpeed) + ": " + std::to_string(trial.passes) +
           " passes" + (trial.failed ? ", failed" : "");
}

bool DoctorResult::bytesLost() const {
    return damagedDumps >= TransferDoctor::DamagedWarningCount;
}

// The engine's view: the doctor's window shows the doctor's own progress, not the engine's.
class TransferDoctor::EngineView : public TransferView {};

TransferDoctor::TransferDoctor(DoctorView& view)
    : m_view(view), m_engineView(std::make_unique<EngineView>()),
      m_engine(std::make_unique<DumpTransfer>(*m_engineView)), m_bank(std::make_unique<TBank>()) {
    m_engine->UserBank = m_bank.get();
    m_engine->EditBuffer = &m_image;
    m_engine->UtilityImage = &m_utility;
}

TransferDoctor::~TransferDoctor() = default;

void TransferDoctor::Cancel() {
    m_cancelled = true;
    m_engine->Cancelled = true;
}

DWORD TransferDoctor::BankSendMs(int sendSpeed) {
    // The engine hands a block to the port and pauses; the cable carries it meanwhile. A block
    // waits for the cable when the pauses are shorter than the cable needs.
    const int lengths[] = {
        static_cast<int>(CommonImageSize),     static_cast<int>(UserEffectImageSize),
        static_cast<int>(ControllerImageSize), static_cast<int>(LayerImageSize),
        static_cast<int>(LayerImageSize),      static_cast<int>(LayerImageSize),
        static_cast<int>(LayerImageSize)};
    double handedMs = 0, wireFreeMs = 0;
    for (int p = 0; p < PerformanceCount; ++p)
        for (int length : lengths) {
            wireFreeMs = std::max(wireFreeMs, handedMs) + length * 1000.0 / WireBytesPerSecond;
            handedMs += DumpTransfer::PaceMs(sendSpeed, length);
        }
    return static_cast<DWORD>(std::max(handedMs, wireFreeMs) + 0.5);
}

std::string TransferDoctor::DurationText(DWORD ms) {
    const DWORD seconds = (ms + 500) / 1000;
    char text[32];
    if (seconds < 60)
        std::snprintf(text, sizeof text, "%u s", static_cast<unsigned>(seconds));
    else
        std::snprintf(text, sizeof text, "%u min %02u s", static_cast<unsigned>(seconds / 60),
                      static_cast<unsigned>(seconds % 60));
    return text;
}

std::vector<std::string> TransferDoctor::ResultLines(const DoctorResult& result) {
    std::vector<std::string> lines;
    switch (result.outcome) {
    case DoctorResult::Outcome::Proposed:
        lines.push_back("Fastest send speed that passed three times: " +
                        std::to_string(result.proposedSpeed) + ".");
        lines.push_back("Sending the whole user bank at this speed takes about " +
                        DurationText(result.bankSendMs) + ".");
        break;
    case DoctorResult::Outcome::NothingPassed:
        lines.push_back("The synthesizer did not take the test performance intact at any send "
                        "speed.");
        break;
    case DoctorResult::Outcome::NoAnswer:
        lines.push_back("The synthesizer did not send its edit buffer. Check the MIDI "
                        "connections in both directions.");
        break;
    case DoctorResult::Outcome::Cancelled:
        lines.push_back("The test was cancelled.");
        break;
    case DoctorResult::Outcome::Offline:
        lines.push_back("You are not online.");
        break;
    }
    if (result.bytesLost())
        lines.push_back("Answers from the synthesizer arrived damaged " +
                        std::to_string(result.damagedDumps) +
                        " times (wrong checksum): the MIDI cable or interface loses bytes. Try "
                        "another cable or interface.");
    if (result.outcome != DoctorResult::Outcome::Offline &&
        result.outcome != DoctorResult::Outcome::NoAnswer && !result.editBufferRestored)
        lines.push_back("The synthesizer's edit buffer could not be put back as it was.");
    return lines;
}

void TransferDoctor::progress(int step, int steps) {
    m_view.ShowProgress(std::clamp(step * 100 / std::max(steps, 1), 0, 100));
}

bool TransferDoctor::readBack() {
    m_engine->SelfReceiveWait = SelfReceiveWait;
    if (!m_engine->ReceiveCurrent())
        return false;
    m_held = m_image;
    return true;
}

bool TransferDoctor::sendImage(const TPerformanceImage& image, int speed) {
    m_image = image;
    m_engine->SendSpeed = static_cast<std::int16_t>(speed);
    m_engine->SelectOnly(ItemCurrent);
    return m_engine->SendItems(DumpTransfer::SelectionDialog::Skip);
}

bool TransferDoctor::runPass(int speed, bool& passed) {
    passed = false;
    if (m_cancelled)
        return true;
    // The synthesizer rests after its answers before the next performance comes.
    m_engine->Wait(SettleMs);
    const TPerformanceImage test = testPerformance(m_held);
    if (!sendImage(test, speed))
        return !m_cancelled;
    // The synthesizer takes the last block in before it is asked for the first.
    m_engine->WaitUntilPlayed(60000);
    m_engine->Wait(SettleMs);
    if (m_cancelled)
        return true;
    // A readback that fails may have met damaged answers: once more before giving up.
    if (!readBack() && !m_cancelled && !readBack())
        return m_cancelled;
    passed = samePerformanceData(m_held, test);
    return true;
}

bool TransferDoctor::trySpeed(int speed, DoctorResult& result, bool& noAnswer) {
    DoctorTrial trial{speed, 0, false};
    while (trial.passes < PassesNeeded && !m_cancelled) {
        m_view.ShowStatus("Send speed " + std::to_string(speed) + ": pass " +
                          std::to_string(trial.passes + 1) + " of " + std::to_string(PassesNeeded));
        bool passed = false;
        if (!runPass(speed, passed)) {
            noAnswer = true;
            break;
        }
        if (m_cancelled)
            break;
        if (!passed) {
            trial.failed = true;
            break;
        }
        ++trial.passes;
    }
    result.trials.push_back(trial);
    return trial.passes == PassesNeeded;
}

DoctorResult TransferDoctor::Run() {
    DoctorResult result;
    m_cancelled = false;
    m_engine->InPort = InPort;
    m_engine->OutPort = OutPort;
    m_engine->DamagedDumps = 0;
    if (!m_engine->PortsOpen())
        return result;

    std::vector<int> speeds = Speeds;
    if (speeds.empty())
        speeds.assign(std::begin(DefaultSpeeds), std::end(DefaultSpeeds));
    std::sort(speeds.begin(), speeds.end());
    speeds.erase(std::unique(speeds.begin(), speeds.end()), speeds.end());
    const auto start = std::lower_bound(speeds.begin(), speeds.end(), StartSpeed);
    const std::size_t first = start == speeds.end()
                                  ? speeds.size() - 1
                                  : static_cast<std::size_t>(start - speeds.begin());
    const int steps = static_cast<int>(speeds.size()) + 2;
    int step = 0;

    m_view.ShowStatus("Keeping the edit buffer");
    progress(step, steps);
    if (!readBack()) {
        result.outcome =
            m_cancelled ? DoctorResult::Outcome::Cancelled : DoctorResult::Outcome::NoAnswer;
        // Nothing was sent yet: the edit buffer is as it was.
        result.editBufferRestored = true;
        result.damagedDumps = m_engine->DamagedDumps;
        return result;
    }
    const TPerformanceImage kept = m_held;
    progress(++step, steps);

    bool noAnswer = false;
    int proposed = -1;
    // Faster from the start speed while each speed passes.
    for (std::size_t i = first; i < speeds.size() && !m_cancelled && !noAnswer; ++i) {
        if (!trySpeed(speeds[i], result, noAnswer))
            break;
        proposed = speeds[i];
        progress(++step, steps);
    }
    // Slower when even the start speed lost data.
    if (proposed < 0)
        for (std::size_t i = first; i-- > 0 && !m_cancelled && !noAnswer;) {
            progress(++step, steps);
            if (trySpeed(speeds[i], result, noAnswer)) {
                proposed = speeds[i];
                break;
            }
        }

    // The edit buffer goes back at a speed known to work, else at the slowest.
    m_view.ShowStatus("Putting the edit buffer back");
    const bool cancelled = m_cancelled;
    m_cancelled = false;
    const int backSpeed = proposed >= 0 ? proposed : speeds.front();
    if (sendImage(kept, backSpeed)) {
        m_engine->WaitUntilPlayed(60000);
        m_engine->Wait(SettleMs);
        result.editBufferRestored = readBack() && samePerformanceData(m_held, kept);
    }
    progress(steps, steps);

    result.damagedDumps = m_engine->DamagedDumps;
    if (cancelled) {
        result.outcome = DoctorResult::Outcome::Cancelled;
    } else if (noAnswer) {
        result.outcome = DoctorResult::Outcome::NoAnswer;
    } else if (proposed >= 0) {
        result.outcome = DoctorResult::Outcome::Proposed;
        result.proposedSpeed = proposed;
        result.bankSendMs = BankSendMs(proposed);
    } else {
        result.outcome = DoctorResult::Outcome::NothingPassed;
    }
    return result;
}

} // namespace cs1x
