// The transfer doctor's window against the virtual CS1x: it shows the result and the warning,
// hands back the speed the user takes, and holds none when the user closes it.

#include "TransferFixture.h"

#include "support/Pictures.h"
#include "windows/settings/TDoctorForm.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <cstring>

namespace transfer_test {
namespace {

using DoctorWindowTest = TransferFixture;

// The window as it shows the result, saved for people to look at.
void savePicture(QWidget& window, const QString& name) {
    // The window grows to at least its size hint in each direction and never shrinks, so long
    // result text is not cut off in the picture.
    window.resize(window.size().expandedTo(window.sizeHint()));
    testing_support::savePicture(window, QStringLiteral(LORIMBEL_PICTURE_DIR), name);
}

TEST_F(DoctorWindowTest, ShowsTheProposalAndTheWarningAndHandsBackTheSpeedTaken) {
    sim::SimOptions options;
    options.faults.corruptShare = 0.3;
    options.faults.seed = 5;
    start(options);
    const sim::PerformanceData before = synthMemory().edit;
    TDoctorForm doctor;
    std::vector<std::string> shown;
    modal->answer = [&](QDialog& dialog) {
        EXPECT_EQ(&dialog, &doctor);
        shown = {doctor.LResult->text().toStdString(), doctor.BUse->text().toStdString()};
        EXPECT_FALSE(doctor.BUse->isHidden());
        EXPECT_TRUE(doctor.BCancel->isHidden());
        savePicture(doctor, "transfer_doctor_result");
        return int(QDialog::Accepted);
    };
    const auto taken = doctor.Execute(MidiInPort, MidiOutPort, 2);
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(*taken, 231) << "nothing is lost at any speed on the virtual CS1x's input";
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1], "Use 231");
    EXPECT_NE(shown[0].find("Fastest send speed that passed three times: 231."), std::string::npos);
    EXPECT_NE(shown[0].find("the MIDI cable or interface loses bytes"), std::string::npos)
        << shown[0];
    EXPECT_EQ(modal->shown, std::vector<std::string>{"Transfer Doctor"});
    EXPECT_TRUE(doctor.LastResult().editBufferRestored);
    const sim::PerformanceData after = synthMemory().edit;
    EXPECT_EQ(after.common, before.common);
    EXPECT_EQ(after.layers, before.layers);
    EXPECT_EQ(std::memcmp(&current, &initial[0], sizeof current), 0)
        << "the program's own current performance is not touched";
}

TEST_F(DoctorWindowTest, ClosingTheResultTakesNoSpeed) {
    start();
    TDoctorForm doctor;
    modal->answer = [](QDialog&) { return int(QDialog::Rejected); };
    EXPECT_FALSE(doctor.Execute(MidiInPort, MidiOutPort, 2).has_value());
    EXPECT_EQ(doctor.LastResult().outcome, cs1x::DoctorResult::Outcome::Proposed);
}

TEST_F(DoctorWindowTest, CancelWhileItRunsStopsItAndTheEditBufferIsBack) {
    start();
    const sim::PerformanceData before = synthMemory().edit;
    TDoctorForm doctor;
    // Pressed once the doctor sends its test performance (its window is shown while it runs).
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &doctor, [&] {
        if (doctor.LStatus->text().startsWith("Send speed")) {
            EXPECT_TRUE(doctor.isVisible());
            doctor.BCancel->click();
            watch.stop();
        }
    });
    watch.start(5);
    bool useShown = true;
    std::string result;
    modal->answer = [&](QDialog&) {
        useShown = !doctor.BUse->isHidden();
        result = doctor.LResult->text().toStdString();
        return int(QDialog::Accepted);
    };
    EXPECT_FALSE(doctor.Execute(MidiInPort, MidiOutPort, 2).has_value());
    EXPECT_EQ(doctor.LastResult().outcome, cs1x::DoctorResult::Outcome::Cancelled);
    EXPECT_FALSE(useShown);
    EXPECT_EQ(result, "The test was cancelled.");
    EXPECT_TRUE(doctor.LastResult().editBufferRestored);
    EXPECT_EQ(synthMemory().edit.common, before.common);
}

} // namespace
} // namespace transfer_test
