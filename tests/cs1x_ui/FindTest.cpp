// The search for the synthesizer: with its own device number, with every number, and the
// "No response" dialog when nothing answers.

#include "TransferFixture.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

namespace transfer_test {
namespace {

using FindTest = TransferFixture;

// Records each text "Trying device number …" a label is painted with.
class LabelWatch : public QObject {
public:
    // The filter only listens to the label; Qt drops it when the watch is destroyed at the end of
    // the test, before the fixture frees the window.
    explicit LabelWatch(QLabel& label) : m_label(label) { label.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        // The text is taken at a paint, so it is what the user could see. Comparing with the last
        // entry keeps repeated paints of one text from being recorded twice, and returning false
        // lets the label paint itself as usual.
        std::string text = m_label.text().toStdString();
        if (event->type() == QEvent::Paint && text.rfind("Trying", 0) == 0 &&
            (texts.empty() || texts.back() != text))
            texts.push_back(text);
        return false;
    }
    std::vector<std::string> texts;

private:
    QLabel& m_label;
};

// The setting counts from 0, as DeviceNumber does: setting 6 is the device the window calls number
// 7.
sim::SimOptions onDevice(BYTE setting) {
    sim::SimOptions options;
    options.deviceSetting = setting;
    return options;
}

TEST_F(FindTest, ASynthesizerOnAllAnswersAtOnceAndTheNumberStays) {
    start(onDevice(cs1x::DeviceSettingAll));
    DeviceNumber = 3;
    const DWORD before = timeGetTime();
    EXPECT_TRUE(core.FindSynthesizer());
    EXPECT_LT(timeGetTime() - before, 200u);
    EXPECT_EQ(DeviceNumber, 3);
    EXPECT_EQ(utility[0], 0xF0) << "the utility came in";
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(modal->shown.empty());
}

TEST_F(FindTest, AutoTriesTheNumbersUntilDeviceSevenAnswers) {
    start(onDevice(6));
    LabelWatch watch(*form->LTryConnect);
    EXPECT_TRUE(core.FindSynthesizer());
    EXPECT_EQ(DeviceNumber, 6);
    EXPECT_EQ(utility[2] & 0x0F, 6);
    EXPECT_TRUE(modal->shown.empty());
    std::vector<std::string> expected;
    for (int d = 1; d <= 7; ++d)
        expected.push_back("Trying device number " + std::to_string(d));
    EXPECT_EQ(watch.texts, expected);
}

TEST_F(FindTest, ASynthesizerSetToOffIsTriedOnEveryNumberThenThePageAutoFindShows) {
    start(onDevice(cs1x::DeviceSettingOff));
    DeviceNumber = 2;
    int page = -1;
    modal->answer = [&](QDialog&) {
        page = noResponse->Notebook->currentIndex();
        EXPECT_FALSE(noResponse->BAdvanced->isVisibleTo(noResponse.get()));
        return int(QDialog::Rejected);
    };
    const DWORD before = timeGetTime();
    EXPECT_FALSE(core.FindSynthesizer());
    const DWORD took = timeGetTime() - before;
    EXPECT_GE(took, 2000u + 15u * 200u + 2000u);
    EXPECT_LT(took, 2000u + 15u * 200u + 2000u + 100u);
    EXPECT_EQ(page, 1);
    EXPECT_EQ(DeviceNumber, 2) << "a failed search keeps the number";
    EXPECT_EQ(modal->shown, std::vector<std::string>{"No response"});
}

TEST_F(FindTest, WithoutAutoTheFirstPageOffersRetryAndTheSettings) {
    start(onDevice(4));
    AutoFindDevice = false;
    DeviceNumber = 0;
    int tries = 0;
    modal->answer = [&](QDialog&) {
        ++tries;
        EXPECT_EQ(noResponse->Notebook->currentIndex(), 0);
        EXPECT_EQ(noResponse->LModelNr->text(), QString::number(DeviceNumber + 1));
        if (tries == 1)
            return int(TNoResponse::Retry);
        DeviceNumber = 4; // as the settings dialog would set it
        return int(TNoResponse::Advanced);
    };
    bool settingsRun = false;
    form->RunSettingsDialog = [&](bool advanced) {
        settingsRun = advanced;
        return core.FindSynthesizer();
    };
    EXPECT_TRUE(core.FindSynthesizer());
    EXPECT_EQ(tries, 2);
    EXPECT_TRUE(settingsRun);
    EXPECT_EQ(DeviceNumber, 4);
}

} // namespace
} // namespace transfer_test
