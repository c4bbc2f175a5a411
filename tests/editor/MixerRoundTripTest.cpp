// The Mixer page against the virtual CS1x: what the page sends is what the synthesizer keeps,
// so receiving the current performance back gives the edited bytes.

#include "windows/editor/TPEdit.h"

#include "controls/TWheel.h"
#include "core/Core.h"
#include "cs1x/params/MixerRules.h"
#include "editor/EditorWindowFixture.h"
#include "platform/ui/ScrollLever.h"
#include "platform/ui/SpeedButton.h"
#include "platform/ui/ValueBox.h"
#include "support/ProgramFixture.h"
#include "windows/transfer/TFormSysEx.h"

#include <QTabBar>
#include <QTest>

#include <cstring>
#include <string>

namespace {

// Drives the Mixer page's own widgets, lets the messages reach the virtual CS1x, then resets the
// editor's buffer to defaults and fetches the performance again, so an edited byte can match only
// if it went out and came back. Both sides have to start from the same performance, and deliver()
// has to run after the initial send and again after the edits, before anything is compared.
class MixerRoundTripTest : public testing_support::EditorOnVirtualCS1xFixture {
protected:
    void SetUp() override {
        EditorOnVirtualCS1xFixture::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so the page is
        // touched only once this check has passed.
        if (HasFatalFailure())
            return;
        PEdit->TabbedNotebook1->setCurrentIndex(1);
    }

    template <typename T> T& child(const std::string& name) {
        T* found = PEdit->MixerPage->findChild<T*>(QString::fromStdString(name));
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }
    static void turn(TWheel& wheel, int position) {
        wheel.SetPosition(position);
        wheel.DoTrack();
        wheel.DoSelect();
    }
    static void drag(ScrollLever& bar, int position) {
        bar.setSliderDown(true);
        bar.setSliderPosition(position);
        bar.setSliderDown(false);
        // setSliderDown(false) delivers no mouse event, so the release that ends a user's drag
        // follows separately.
        QTest::mouseRelease(&bar, Qt::LeftButton, {}, bar.rect().center());
    }
};

TEST_F(MixerRoundTripTest, ReceivingTheEditedPerformanceGivesBackItsBytes) {
    // Start from one performance on both sides.
    PEdit->Model().LoadDefaults();
    for (int layer = 1; layer <= 4; ++layer)
        reinterpret_cast<BYTE*>(
            &PEdit->EditBuffer)[*editor::LayerOffset(layer, editor::mixer::VariSendAddress)] = 0;
    ++RefreshSerial;
    PEdit->RequestRefresh(0);
    core::Core::current().SendCurrent();
    deliver();

    QTest::mouseClick(&child<SpeedButton>("BVari3"), Qt::LeftButton);
    QTest::mouseClick(&child<SpeedButton>("BVari1"), Qt::LeftButton);
    turn(child<TWheel>("WRev1"), 90);
    turn(child<TWheel>("WCho3"), 33);
    turn(child<TWheel>("WPan2"), 20);
    QTest::mouseClick(&child<SpeedButton>("BPanRand4"), Qt::LeftButton);
    drag(child<ScrollLever>("SBVol2"), 50);
    QTest::mouseClick(&child<SpeedButton>("BMute3"), Qt::LeftButton);
    QTest::mouseClick(&child<SpeedButton>("BMute1"), Qt::LeftButton);
    turn(child<TWheel>("WChoToRev"), 70);
    drag(child<ScrollLever>("SBCommonVol"), 7);
    deliver();

    const cs1x::TPerformanceImage edited = PEdit->EditBuffer;
    EXPECT_EQ(PEdit->Model().LayerValue(3, editor::mixer::ReverbSendAddress), 90);
    PEdit->Model().LoadDefaults();
    ASSERT_TRUE(core::Core::current().ReceiveCurrent());
    const auto same = [](const auto& a, const auto& b, std::size_t n) {
        return std::memcmp(a.data() + cs1x::BlockHeaderSize, b.data() + cs1x::BlockHeaderSize, n) ==
               0;
    };
    EXPECT_TRUE(same(PEdit->EditBuffer.Common, edited.Common, 0x2E));
    EXPECT_EQ(PEdit->Model().CommonValue(editor::mixer::ChorusToReverbAddress), 70);
    for (int layer = 1; layer <= 4; ++layer)
        EXPECT_TRUE(same(PEdit->EditBuffer.layer(layer), edited.layer(layer), 0x29)) << layer;
}

} // namespace
