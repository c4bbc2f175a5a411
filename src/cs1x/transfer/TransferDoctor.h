#pragma once
// The transfer doctor: finds the fastest send speed at which the user's MIDI interface and
// synthesizer take a whole performance intact. It keeps the synthesizer's edit buffer, sends a
// test performance into it at shorter and shorter pauses, reads it back and compares, and
// proposes the fastest speed that passed three times, with the time a whole-bank send takes at
// it; at the end it puts the edit buffer back as it was. Runs on the GUI thread like the
// transfer engine it uses; what a window shows goes through DoctorView.

#include "cs1x/TPerformanceImage.h"
#include "cs1x/transfer/DumpTransfer.h"

#include "platform/Types.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

class TMidiInput;
class TMidiOutput;

namespace cs1x {

// What the doctor shows while it works. Every member has a default.
class DoctorView {
public:
    virtual ~DoctorView() = default;
    virtual void ShowStatus(const std::string& text) { static_cast<void>(text); }
    virtual void ShowProgress(int percent) { static_cast<void>(percent); }
};

// How one send speed fared: passes in a row, and whether one failed.
struct DoctorTrial {
    int sendSpeed = 0;
    int passes = 0;
    bool failed = false;
    bool operator==(const DoctorTrial&) const = default;
};

// "speed 80: 3 passes" (and ", failed"), for test messages and logs.
std::string trialText(const DoctorTrial& trial);
inline void PrintTo(const DoctorTrial& trial, std::ostream* os) {
    *os << trialText(trial);
}

struct DoctorResult {
    enum class Outcome {
        Proposed,      // proposedSpeed passed three times
        NothingPassed, // even the slowest speed lost data
        NoAnswer,      // the synthesizer did not give its edit buffer
        Cancelled,
        Offline,
    };
    Outcome outcome = Outcome::Offline;
    int proposedSpeed = -1;
    // A send of the 128 user performances at proposedSpeed, in ms.
    DWORD bankSendMs = 0;
    // Answers that arrived damaged (wrong count, address or checksum).
    int damagedDumps = 0;
    // The edit buffer read back after it was put back equals what was kept.
    bool editBufferRestored = false;
    std::vector<DoctorTrial> trials;

    // Whether damaged answers came often enough to blame the cable or interface.
    bool bytesLost() const;
};

class TransferDoctor {
public:
    // Send speeds tried, slowest first. The doctor starts at StartSpeed and goes faster while
    // each speed passes; when StartSpeed itself fails it goes slower instead.
    static constexpr int DefaultSpeeds[] = {0, 20, 40, 60, 80, 100, 125, 150, 180, 231};
    static constexpr int DefaultStartSpeed = 60;
    static constexpr int PassesNeeded = 3;
    // Damaged answers from this many on bring the warning about lost bytes.
    static constexpr int DamagedWarningCount = 3;
    // Time the synthesizer is given to take a performance in before it is read back, and to
    // rest after its answers before the next one is sent.
    static constexpr DWORD SettleMs = 150;

    explicit TransferDoctor(DoctorView& view);
    ~TransferDoctor();
    TransferDoctor(const TransferDoctor&) = delete;
    TransferDoctor& operator=(const TransferDoctor&) = delete;

    // Runs the whole procedure; returns when it has ended (the message loop runs meanwhile).
    DoctorResult Run();
    // Asks a running Run to stop: it stops after the step it is in and puts the edit buffer
    // back.
    void Cancel();

    // Time of a send of the 128 user performances at `sendSpeed` through a MIDI cable.
    static DWORD BankSendMs(int sendSpeed);
    // "1 min 05 s", "42 s".
    static std::string DurationText(DWORD ms);
    // The plain words of a result, line by line, for the window.
    static std::vector<std::string> ResultLines(const DoctorResult& result);

    // The ports; not owned.
    TMidiInput* InPort = nullptr;
    TMidiOutput* OutPort = nullptr;
    std::int16_t SelfReceiveWait = 2;
    std::vector<int> Speeds{std::begin(DefaultSpeeds), std::end(DefaultSpeeds)};
    int StartSpeed = DefaultStartSpeed;

private:
    class EngineView;

    // One pass at `speed`: sends a test performance made from what the synthesizer holds,
    // reads it back, compares. False when the synthesizer's edit buffer could not be read.
    bool runPass(int speed, bool& passed);
    // Reads the synthesizer's edit buffer into m_held; false without a whole answer.
    bool readBack();
    bool sendImage(const TPerformanceImage& image, int speed);
    bool trySpeed(int speed, DoctorResult& result, bool& noAnswer);
    void progress(int step, int steps);

    DoctorView& m_view;
    std::unique_ptr<EngineView> m_engineView;
    std::unique_ptr<DumpTransfer> m_engine;
    // The engine's stores: what a readback brought or a send takes.
    std::unique_ptr<TBank> m_bank;
    TPerformanceImage m_image{};
    TUtilityImage m_utility{};
    // What the synthesizer is known to hold.
    TPerformanceImage m_held{};
    bool m_cancelled = false;
};

// The data bytes of the seven blocks are the same in both (headers and checksums aside).
bool samePerformanceData(const TPerformanceImage& a, const TPerformanceImage& b);

} // namespace cs1x
