// The transfer doctor against the virtual CS1x: at wire speed with an input that damages what
// comes faster than a given rate (on the real clock, since the pauses are what is tested), and
// on the manual clock for answers that arrive damaged, a cancel and a synthesizer that does not
// answer.

#include "cs1x/transfer/TransferDoctor.h"
#include "cs1x/DeviceNumber.h"
#include "cs1x/PerformanceData.h"
#include "midi/TMidiInput.h"
#include "midi/TMidiOutput.h"
#include "platform/Clock.h"
#include "platform/MidiBackend.h"
#include "sim/SimOptions.h"
#include "sim/SynthMemory.h"
#include "sim/VirtualCS1xBackend.h"
#include "support/MidiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using cs1x::DoctorResult;
using cs1x::DoctorTrial;
using cs1x::TransferDoctor;

class RecordingDoctorView : public cs1x::DoctorView {
public:
    void ShowStatus(const std::string& text) override {
        statuses.push_back(text);
        // Runs inside the doctor's own call, which is how a test can cancel at an exact point of
        // the run.
        if (onStatus)
            onStatus(text);
    }
    void ShowProgress(int percent) override { progress.push_back(percent); }

    std::vector<std::string> statuses;
    std::vector<int> progress;
    std::function<void(const std::string&)> onStatus;
};

// Compares the four parts that make up a performance, so a difference in one of them shows that
// the edit buffer was not fully restored.
bool sameData(const sim::PerformanceData& a, const sim::PerformanceData& b) {
    return a.common == b.common && a.effect == b.effect && a.controller == b.controller &&
           a.layers == b.layers;
}

class TransferDoctorTest : public ::testing::Test {
protected:
    enum class Clock { Real, Manual };

    void start(sim::SimOptions options, Clock clockKind) {
        // Set before the backend and the ports exist, so that none of them starts on the real
        // clock and then finds another one.
        if (clockKind == Clock::Manual)
            clock = std::make_unique<platform::ScopedManualClock>();
        backend = sim::makeVirtualCS1xBackend(options);
        platform::addMidiBackend(backend);
        in = std::make_unique<TMidiInput>();
        out = std::make_unique<TMidiOutput>();
        cs1x::InitUtility(utility);
        out->ChannelRef = &cs1x::dataByte(utility, 0);
        out->DeviceNumberRef = &cs1x::DeviceNumber;
        in->SetDeviceID(0);
        out->SetDeviceID(0);
        ASSERT_TRUE(in->Open());
        in->Start();
        ASSERT_TRUE(out->Open());
        cs1x::DeviceNumber = 0;
        doctor.InPort = in.get();
        doctor.OutPort = out.get();
        // Taken before the doctor runs; the tests compare the edit buffer with this copy
        // afterwards.
        before = editBuffer();
    }

    void TearDown() override {
        if (in && !in->PortClosed) {
            in->Stop();
            in->Close();
        }
        if (out && !out->PortClosed) {
            // Waits for the output queue to empty before closing, up to the limit. The clock
            // chosen in start() is still in force here.
            testing_support::pumpUntil([this] { return out->AllPlayed(); }, 10000);
            out->Close();
        }
        in.reset();
        out.reset();
        if (backend)
            platform::removeMidiBackend(backend.get());
        // Last, so that the pumping and closing above run on the same clock as the test did. It
        // does nothing when the test used the real clock.
        clock.reset();
    }

    sim::PerformanceData editBuffer() {
        sim::PerformanceData edit;
        backend->synth().withSimulator([&](sim::Simulator& s) { edit = s.memory().edit; });
        return edit;
    }

    // Null means that the test runs on the real clock.
    std::unique_ptr<platform::ScopedManualClock> clock;
    RecordingDoctorView view;
    TransferDoctor doctor{view};
    std::shared_ptr<sim::VirtualCS1xBackend> backend;
    std::unique_ptr<TMidiInput> in;
    std::unique_ptr<TMidiOutput> out;
    cs1x::TUtilityImage utility{};
    sim::PerformanceData before;
};

// The synthesizer's input takes a given rate and holds 64 bytes more; the doctor proposes the
// fastest speed whose pauses keep under that rate three times in a row, and the edit buffer is
// what it was.
struct RateRow {
    unsigned inputBytesPerSecond;
    std::vector<int> speeds;
    // The speed tried first; the search moves up or down the list from here.
    int startSpeed;
    int proposed;
    // The expected trials in the order they were made, each with its speed, the number of passes
    // it completed and whether it failed.
    std::vector<DoctorTrial> trials;
};

class TransferDoctorRateTest : public TransferDoctorTest,
                               public ::testing::WithParamInterface<RateRow> {};

// The first row traced: 60 passes three times, so does 80, then 100 fails at its first pass. The
// search ends there with 80 and never tries 125 or more. In the second row 60 fails at once, so
// the doctor steps down to 40 and proposes it after three passes.
TEST_P(TransferDoctorRateTest, ProposesTheFastestSpeedThatPassedThreeTimes) {
    const RateRow& row = GetParam();
    sim::SimOptions options;
    // Bytes must take their real time on the wire, or the pauses between blocks would not decide
    // how fast data reaches the input.
    options.wireBytesPerSecond = sim::MidiWireBytesPerSecond;
    options.faults.inputBytesPerSecond = row.inputBytesPerSecond;
    options.faults.inputBufferBytes = 64;
    options.faults.inputCorruptShare = 0.9;
    // A fixed seed gives the random damage the same sequence in each run.
    options.faults.seed = 21;
    start(options, Clock::Real);
    doctor.Speeds = row.speeds;
    doctor.StartSpeed = row.startSpeed;

    const DoctorResult result = doctor.Run();

    EXPECT_EQ(result.outcome, DoctorResult::Outcome::Proposed);
    EXPECT_EQ(result.proposedSpeed, row.proposed);
    EXPECT_EQ(result.trials, row.trials);
    EXPECT_EQ(result.bankSendMs, TransferDoctor::BankSendMs(row.proposed));
    EXPECT_TRUE(result.editBufferRestored);
    EXPECT_TRUE(sameData(editBuffer(), before)) << "the edit buffer is put back";
    // The fault hits what the synthesizer receives, not what it answers. A failed speed therefore
    // must not count as damaged answers, nor bring the warning about the cable.
    EXPECT_EQ(result.damagedDumps, 0);
    EXPECT_FALSE(result.bytesLost());
    EXPECT_EQ(view.statuses.front(), "Keeping the edit buffer");
    EXPECT_EQ(view.statuses.back(), "Putting the edit buffer back");
    EXPECT_EQ(view.progress.back(), 100);
    // Equal neighbours are allowed, falling values are not: progress must not jump back although
    // the number of trials depends on how they turn out.
    EXPECT_TRUE(std::is_sorted(view.progress.begin(), view.progress.end()));
}

INSTANTIATE_TEST_SUITE_P(
    AtWireSpeed, TransferDoctorRateTest,
    ::testing::Values(
        // 1000 bytes/s: 80 keeps under it, 100 sends about 1300.
        RateRow{1000,
                {0, 20, 40, 60, 80, 100, 125, 150, 180, 231},
                60,
                80,
                {{60, 3, false}, {80, 3, false}, {100, 0, true}}},
        // 300 bytes/s: even the start speed fails, so the doctor goes slower.
        RateRow{300, {40, 60}, 60, 40, {{60, 0, true}, {40, 3, false}}},
        // No fault within reach: the fastest speed tried passes.
        RateRow{100000, {150, 231}, 150, 231, {{150, 3, false}, {231, 3, false}}}));

TEST_F(TransferDoctorTest, RepeatedDamagedAnswersBringTheWarningAboutLostBytes) {
    sim::SimOptions options;
    // Damages answers on their way back, the opposite direction to the rate test.
    options.faults.corruptShare = 0.3;
    options.faults.seed = 5;
    start(options, Clock::Manual);
    // With a single speed the search has nowhere else to go, so damaged answers cannot be hidden
    // by a change of speed.
    doctor.Speeds = {231};
    doctor.StartSpeed = 231;
    const DoctorResult result = doctor.Run();
    EXPECT_EQ(result.outcome, DoctorResult::Outcome::Proposed) << "retries got every block";
    EXPECT_EQ(result.proposedSpeed, 231);
    // A lower bound, since how often answers are damaged depends on how many are asked for. The
    // expected text below takes the actual count from the result.
    EXPECT_GE(result.damagedDumps, TransferDoctor::DamagedWarningCount);
    EXPECT_TRUE(result.bytesLost());
    const auto lines = TransferDoctor::ResultLines(result);
    // Fatal, because the lines are then read by index.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Fastest send speed that passed three times: 231.");
    EXPECT_EQ(lines[1], "Sending the whole user bank at this speed takes about 13 s.");
    EXPECT_EQ(lines[2], "Answers from the synthesizer arrived damaged " +
                            std::to_string(result.damagedDumps) +
                            " times (wrong checksum): the MIDI cable or interface loses bytes. "
                            "Try another cable or interface.");
    EXPECT_TRUE(sameData(editBuffer(), before));
}

TEST_F(TransferDoctorTest, ACancelStopsTheTestAndPutsTheEditBufferBack) {
    start({}, Clock::Manual);
    view.onStatus = [this](const std::string& text) {
        // Cancels between the first and the second pass at 80, from within the status call.
        if (text == "Send speed 80: pass 2 of 3")
            doctor.Cancel();
    };
    const DoctorResult result = doctor.Run();
    EXPECT_EQ(result.outcome, DoctorResult::Outcome::Cancelled);
    // -1 stands for no proposal; one completed pass is not enough for one.
    EXPECT_EQ(result.proposedSpeed, -1);
    // The broken-off trial stays in the list with the one pass it completed, and is not marked as
    // failed, since a cancel says nothing about the speed.
    EXPECT_EQ(result.trials.back(), (DoctorTrial{80, 1, false}));
    EXPECT_TRUE(result.editBufferRestored);
    EXPECT_TRUE(sameData(editBuffer(), before));
    EXPECT_EQ(TransferDoctor::ResultLines(result),
              std::vector<std::string>{"The test was cancelled."});
}

TEST_F(TransferDoctorTest, ASynthesizerThatDoesNotAnswerIsSaidSoAndNothingIsSent) {
    sim::SimOptions options;
    // Keeps the first block of the edit buffer unanswered. Without a complete copy there is
    // nothing to put back later, so the doctor must stop before its first trial.
    options.faults.silentBlocks = {{cs1x::ItemCurrent, 0}};
    start(options, Clock::Manual);
    const DoctorResult result = doctor.Run();
    EXPECT_EQ(result.outcome, DoctorResult::Outcome::NoAnswer);
    EXPECT_TRUE(result.trials.empty());
    EXPECT_TRUE(sameData(editBuffer(), before));
    EXPECT_EQ(TransferDoctor::ResultLines(result),
              std::vector<std::string>{"The synthesizer did not send its edit buffer. Check the "
                                       "MIDI connections in both directions."});
}

// Does not call start(), so the doctor has no ports. Run must return before its first status, and
// TearDown finds nothing to close.
TEST_F(TransferDoctorTest, OfflineNothingHappens) {
    DoctorResult result = doctor.Run();
    EXPECT_EQ(result.outcome, DoctorResult::Outcome::Offline);
    EXPECT_TRUE(view.statuses.empty());
}

TEST(TransferDoctorBankTime, AWholeBankAtASpeed) {
    struct Row {
        int speed;
        DWORD ms;
        const char* text;
    };
    // 231: the cable is the limit, 40,576 bytes at 3125 bytes/s; 100 and 0: the pauses are.
    const Row rows[] = {{231, 12984, "13 s"}, {100, 30720, "31 s"}, {0, 645632, "10 min 46 s"}};
    for (const Row& row : rows) {
        EXPECT_EQ(TransferDoctor::BankSendMs(row.speed), row.ms) << row.speed;
        EXPECT_EQ(TransferDoctor::DurationText(row.ms), row.text) << row.speed;
    }
}

} // namespace
