// The control panel's remote controls, driven with mouse and keys on the offscreen platform,
// with the bytes they put on the wire. The receive channel is set to 6 (n = 5) so that every
// channel message shows it follows the synthesizer's setting.

#include "ControlPanelSupport.h"

#include "controls/TWheel.h"
#include "cs1x/LoadConstantTables.h"
#include "cs1x/PerformanceData.h"
#include "midi/MidiErrors.h"
#include "platform/mmsystem.h"
#include "platform/ui/ScrollLever.h"
#include "windows/common/PictureWidget.h"
#include "windows/editor/TPEdit.h"
#include "windows/panel/PerformancePopup.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

namespace {

using testing_support::Bytes;

// Works the controls of Form1 as a user would and compares three results: the messages on the
// wire, program state such as SelectedPerformance and the edit buffer, and what the controls
// display. SetUp begins each test at performance index 5, which the panel shows as 6, since
// indexes count from 0 and displayed numbers from 1. Each call of wire empties the record, so
// tests call it after preparatory steps to drop those messages. wire(0) waits briefly and so also
// proves silence.
class ControlPanelTest : public testing_support::ControlPanelFixture {
protected:
    void SetUp() override {
        ControlPanelFixture::SetUp();
        if (HasFatalFailure())
            return;
        Form1->UtilityData(0x00) = 5;
        Form1->SetSelectedPerformance(5);
    }

    static void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }

    static std::string presetLabel(int n) {
        // A block's data begins at index 9, after its header, so the label is built from the 46
        // bytes at 9 to 54.
        const auto& common = cs1x::ConstantTables.PresetBank[std::size_t(n)].Common;
        return cs1x::BlockLabel(std::span<const BYTE>(common).subspan(9, 46));
    }
};

TEST_F(ControlPanelTest, TypedPerformanceNumbers) {
    struct Row {
        const char* typed;
        int selected;
        const char* shown;
        std::vector<Bytes> sent;
    };
    // Accepted numbers run from 1 to 128 and are sent one lower: 128 becomes program 0x7F. The
    // refused entries send nothing, and the field goes back to 6, the number of the performance
    // still selected.
    const Row rows[] = {
        {"128", 127, "128", {{0xC5, 0x7F}}},
        {"1", 0, "1", {{0xC5, 0x00}}},
        {"0", 5, "6", {}},
        {"129", 5, "6", {}},
        {"x7", 5, "6", {}},
        {"", 5, "6", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        // An accepted row moves the selection, so each row starts again from index 5 with an empty
        // record.
        Form1->SetSelectedPerformance(5);
        wire(0);
        Form1->EPerfNumber->selectAll();
        QTest::keyClicks(Form1->EPerfNumber, row.typed);
        // Typing an empty string presses no key and would leave the old number in the field, so
        // the empty row clears it explicitly.
        if (std::string(row.typed).empty())
            Form1->EPerfNumber->clear();
        QTest::keyClick(Form1->EPerfNumber, Qt::Key_Return);
        EXPECT_EQ(wire(row.sent.size()), row.sent);
        EXPECT_EQ(SelectedPerformance, row.selected);
        EXPECT_EQ(Form1->EPerfNumber->text().toStdString(), row.shown);
        EXPECT_EQ(Form1->SPerfNumber->value(), row.selected);
    }
}

TEST_F(ControlPanelTest, BankButtonsSendBankSelectAndProgramAndLoadTheEditBuffer) {
    click(Form1->BUser);
    // Controllers 0x00 and 0x20 carry the two halves of the bank number, 0x41 for user and 0x40
    // for preset. The program change has to come last, because a bank select takes effect only
    // with the next program change.
    EXPECT_EQ(wire(3), (std::vector<Bytes>{{0xB5, 0x00, 0x3F}, {0xB5, 0x20, 0x41}, {0xC5, 0x05}}));
    EXPECT_TRUE(Form1->BUser->isChecked());
    EXPECT_FALSE(Form1->BPreset->isChecked());
    EXPECT_EQ(Form1->LPerfName->text().toStdString(),
              cs1x::PerformanceLabel(5, Form1->UserBank, PEdit->EditBuffer));
    // The edit buffer must match the bank entry from its header on; only the last byte is left out
    // of the comparison.
    EXPECT_TRUE(std::equal(Form1->UserBank[5].Common.begin(), Form1->UserBank[5].Common.end() - 1,
                           PEdit->EditBuffer.Common.begin()));

    click(Form1->BPreset);
    EXPECT_EQ(wire(3), (std::vector<Bytes>{{0xB5, 0x00, 0x3F}, {0xB5, 0x20, 0x40}, {0xC5, 0x05}}));
    EXPECT_EQ(Form1->LPerfName->text().toStdString(), presetLabel(5));
    const auto& preset = cs1x::ConstantTables.PresetBank[5];
    EXPECT_TRUE(std::equal(preset.Layer[0].begin(), preset.Layer[0].end() - 1,
                           PEdit->EditBuffer.Layer[0].begin()));
}

TEST_F(ControlPanelTest, PerformanceBarSelectsWhenTheUserLetsGo) {
    QTest::keyClick(Form1->SPerfNumber, Qt::Key_End);
    // One message for the whole jump from 5 to 127 shows that the values in between are not sent.
    EXPECT_EQ(wire(1), (std::vector<Bytes>{{0xC5, 0x7F}}));
    EXPECT_EQ(SelectedPerformance, 127);
    EXPECT_EQ(Form1->EPerfNumber->text(), "128");
    EXPECT_EQ(Form1->LPerfName->text().toStdString(), presetLabel(127));
    EXPECT_EQ(PEdit->EditBuffer.Common[9], cs1x::ConstantTables.PresetBank[127].Common[9]);

    // A click on the bar's left arrow: one step down, sent when the button is let go.
    QTest::mouseClick(Form1->SPerfNumber, Qt::LeftButton, {}, QPoint(4, 9));
    EXPECT_EQ(wire(1), (std::vector<Bytes>{{0xC5, 0x7E}}));
    EXPECT_EQ(SelectedPerformance, 126);
    EXPECT_EQ(Form1->LPerfName->text().toStdString(), presetLabel(126));
}

TEST_F(ControlPanelTest, LeavingTheNumberFieldEntersOnlyWhatWasTyped) {
    Form1->EPerfNumber->setFocus();
    Form1->Wheel1->setFocus();
    EXPECT_EQ(wire(0), std::vector<Bytes>{}) << "the unchanged number is not sent again";
    Form1->EPerfNumber->setFocus();
    Form1->EPerfNumber->selectAll();
    QTest::keyClicks(Form1->EPerfNumber, "42");
    Form1->Wheel1->setFocus();
    EXPECT_EQ(wire(1), (std::vector<Bytes>{{0xC5, 41}}));
    EXPECT_EQ(SelectedPerformance, 41);
}

TEST_F(ControlPanelTest, MasterVolumeSendsEveryStepAndShowsTheVolume) {
    // The bar runs upside down: the volume is 127 minus its value, so the bottom position 127 is
    // silence.
    Form1->SBMasterVolume->setValue(127);
    EXPECT_EQ(Form1->EMasterVolume->text(), "0");
    EXPECT_EQ(wire(0), std::vector<Bytes>{}) << "moves by the program send nothing";
    // A page is ten steps: the bar goes from 127 to 117 for volume 10, then one step to 116 for
    // volume 11. Both must arrive, each in its own universal master volume message with the volume
    // just before the closing 0xF7.
    QTest::keyClick(Form1->SBMasterVolume, Qt::Key_PageUp);
    QTest::keyClick(Form1->SBMasterVolume, Qt::Key_Up);
    EXPECT_EQ(wire(2), (std::vector<Bytes>{{0xF0, 0x7F, 0x7F, 0x04, 0x01, 0x00, 10, 0xF7},
                                           {0xF0, 0x7F, 0x7F, 0x04, 0x01, 0x00, 11, 0xF7}}));
    QTest::keyClick(Form1->SBMasterVolume, Qt::Key_Home);
    EXPECT_EQ(wire(1), (std::vector<Bytes>{{0xF0, 0x7F, 0x7F, 0x04, 0x01, 0x00, 0x7F, 0xF7}}));
    EXPECT_EQ(Form1->EMasterVolume->text(), "127");
    EXPECT_EQ(Form1->SBMasterVolume->value(), 0) << "the top is loud";
}

TEST_F(ControlPanelTest, ScenesToggleTheirBitsAndCarryTheDeviceNumber) {
    // The device number goes into the low half of the third byte, so 3 gives 0x13. It is a
    // variable of the whole program and is put back to 0 at the end for the tests that follow.
    DeviceNumber = 3;
    click(Form1->SBScene1);
    click(Form1->SBScene2);
    EXPECT_TRUE(Form1->SBScene1->isChecked());
    EXPECT_TRUE(Form1->SBScene2->isChecked());
    wire(2);
    click(Form1->SBScene1);
    // With both scenes on the value is 3. Switching off the first clears bit 0 and leaves 2, which
    // is sent to address 0x17 and kept in the utility data.
    EXPECT_EQ(wire(1),
              (std::vector<Bytes>{{0xF0, 0x43, 0x13, 0x4B, 0x50, 0x00, 0x17, 0x02, 0xF7}}));
    EXPECT_FALSE(Form1->SBScene1->isChecked());
    EXPECT_TRUE(Form1->SBScene2->isChecked());
    EXPECT_EQ(Form1->UtilityData(0x17), 2);
    DeviceNumber = 0;
}

TEST_F(ControlPanelTest, AKnobMovesEveryKnobOnItsController) {
    // The controller of knob n is stored at 0x0E + n. Knobs 3 and 5 both get controller 16, the
    // 0x10 in the messages below, while knob 4 keeps another one and must not follow.
    Form1->UtilityData(0x0E + 3) = 16;
    Form1->UtilityData(0x0E + 5) = 16;
    Form1->Wheel3->SetPosition(99);
    Form1->Wheel3->setFocus();
    QTest::keyClick(Form1->Wheel3, Qt::Key_Up);
    EXPECT_EQ(wire(1), (std::vector<Bytes>{{0xB5, 0x10, 0x64}}));
    EXPECT_EQ(Form1->Wheel3->Position(), 100);
    // The field shows the distance from the centre: 100 - 64 = 36.
    EXPECT_EQ(Form1->WhEdit3->text(), "36");
    EXPECT_EQ(Form1->Wheel5->Position(), 100);
    EXPECT_EQ(Form1->WhEdit5->text(), "36");
    EXPECT_NE(Form1->Wheel4->Position(), 100);

    // A double click on a knob's field returns it to the centre, 64 or 0x40, and the other knob on
    // that controller goes along.
    QTest::mouseDClick(Form1->WhEdit5, Qt::LeftButton);
    EXPECT_EQ(wire(1), (std::vector<Bytes>{{0xB5, 0x10, 0x40}}));
    EXPECT_EQ(Form1->Wheel3->Position(), 64);
    EXPECT_EQ(Form1->WhEdit3->text(), "0");
}

// The first press on a knob of the active window focuses it and sends nothing; moving while it
// is held turns the knob and sends as any drag does.
TEST_F(ControlPanelTest, AKnobTurnsWithItsFirstPressWithoutSendingThePress) {
    activate(Form1);
    Form1->UtilityData(0x0E + 4) = 74;
    Form1->EPerfNumber->setFocus();
    TWheel* knob = Form1->Wheel4;
    knob->SetPosition(10);
    wire(0);
    const QPoint centre(knob->width() / 2, knob->height() / 2);
    QTest::mousePress(knob, Qt::LeftButton, {}, centre);
    EXPECT_TRUE(knob->hasFocus());
    EXPECT_TRUE(wire(0).empty()) << "the press sends nothing";
    QTest::mouseMove(knob, QPoint(centre.x(), 0));
    QTest::mouseRelease(knob, Qt::LeftButton, {}, QPoint(centre.x(), 0));
    EXPECT_EQ(knob->Position(), 64);
    const auto sent = wire(2);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front(), (Bytes{0xB5, 0x4A, 0x40}));
}

TEST_F(ControlPanelTest, KnobsShowTheSelectedPerformancesPositions) {
    // This is a reference into the program's shared preset table, so the change would leak into
    // other tests. The knobs take their positions during SetSelectedPerformance, which lets the
    // old byte go back right after it, before anything is checked. Position 20 shows as 20 - 64 =
    // -44.
    auto& preset = cs1x::ConstantTables.PresetBank[9].Common;
    BYTE saved = preset[9 + 0x17];
    preset[9 + 0x17] = 20; // knob 2's position in performance 10
    Form1->SetSelectedPerformance(9);
    preset[9 + 0x17] = saved;
    EXPECT_EQ(Form1->Wheel2->Position(), 20);
    EXPECT_EQ(Form1->WhEdit2->text(), "-44");
    EXPECT_EQ(wire(0), std::vector<Bytes>{}) << "showing sends nothing";
}

TEST_F(ControlPanelTest, ATransferSelectsTheLowestStoredUserPerformance) {
    // From the preset bank: the panel switches to the user bank, which sends the bank select.
    Form1->SelectUserPerformance(4);
    EXPECT_EQ(wire(3), (std::vector<Bytes>{{0xB5, 0x00, 0x3F}, {0xB5, 0x20, 0x41}, {0xC5, 0x04}}));
    EXPECT_TRUE(Form1->BUser->isChecked());
    EXPECT_FALSE(Form1->BPreset->isChecked());
    EXPECT_EQ(SelectedPerformance, 4);
    EXPECT_EQ(Form1->EPerfNumber->text(), "5");
    // The same one again: a program change elsewhere first, so the synthesizer reloads it.
    Form1->SelectUserPerformance(4);
    // Index 4 is already selected, so program 0 is sent first and then 4.
    EXPECT_EQ(wire(2), (std::vector<Bytes>{{0xC5, 0x00}, {0xC5, 0x04}}));
    Form1->SelectUserPerformance(0);
    EXPECT_EQ(wire(1), (std::vector<Bytes>{{0xC5, 0x00}}));
    Form1->SelectUserPerformance(0);
    // Here the target is 0 itself, so the detour goes to program 1; a detour to 0 would change
    // nothing.
    EXPECT_EQ(wire(2), (std::vector<Bytes>{{0xC5, 0x01}, {0xC5, 0x00}}));
}

TEST_F(ControlPanelTest, PanicSilencesEveryChannelInOrder) {
    click(Form1->SBPanic);
    std::vector<Bytes> expected;
    // Two messages for each of the 16 channels make 32: 0x78 stops all sound and 0x7B releases all
    // notes. The receive channel plays no part here.
    for (BYTE channel = 0; channel < 16; ++channel) {
        expected.push_back({BYTE(0xB0 + channel), 0x78, 0x00});
        expected.push_back({BYTE(0xB0 + channel), 0x7B, 0x00});
    }
    EXPECT_EQ(wire(32), expected);
}

TEST_F(ControlPanelTest, PopupListsTheBankInFiveColumnsAndSelects) {
    // Unlike exec, popup returns at once, so the test can look at the open menu and click in it.
    Form1->PMPerf->popup(Form1->DisplayPanel->mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(Form1->PMPerf->isVisible());
    EXPECT_EQ(Form1->PMPerf->columnCount(), 5);
    auto& items = Form1->PerformanceItems;
    // Stops the test here if the list is short, since the lines below index up to 127.
    ASSERT_EQ(items.size(), 128u);
    EXPECT_EQ(items[0]->text().toStdString(), "001 " + presetLabel(0));
    EXPECT_EQ(items[127]->text().toStdString(), "128 " + presetLabel(127));
    EXPECT_TRUE(items[5]->isChecked());
    EXPECT_EQ(std::count_if(items.begin(), items.end(), [](QAction* a) { return a->isChecked(); }),
              1);
    // These items each start a new column. The first column holds Cancel and 24 performances and
    // the other four hold 26 each: 24 + 4 * 26 = 128. A new column shows in a left edge further
    // right than the item before it and a top level with Cancel.
    for (int first : {24, 50, 76, 102}) {
        SCOPED_TRACE(first);
        EXPECT_GT(Form1->PMPerf->itemRect(items[std::size_t(first)]).left(),
                  Form1->PMPerf->itemRect(items[std::size_t(first - 1)]).left());
        EXPECT_EQ(Form1->PMPerf->itemRect(items[std::size_t(first)]).top(),
                  Form1->PMPerf->itemRect(Form1->PMCancel).top());
    }
    QTest::mouseClick(Form1->PMPerf, Qt::LeftButton, {},
                      Form1->PMPerf->itemRect(items[12]).center());
    EXPECT_FALSE(Form1->PMPerf->isVisible());
    EXPECT_EQ(wire(1), (std::vector<Bytes>{{0xC5, 0x0C}}));
    EXPECT_EQ(SelectedPerformance, 12);
    EXPECT_EQ(Form1->EPerfNumber->text(), "13");

    Form1->PMPerf->popup(QPoint(0, 0));
    QTest::mouseClick(Form1->PMPerf, Qt::LeftButton, {},
                      Form1->PMPerf->itemRect(Form1->PMCancel).center());
    EXPECT_EQ(wire(0), std::vector<Bytes>{}) << "Cancel does nothing";
    EXPECT_EQ(SelectedPerformance, 12);
}

TEST_F(ControlPanelTest, PopupShowsTheUserBankWhenUserIsDown) {
    // Copies exactly eight characters without a terminating zero into the name at index 9, padded
    // with spaces. It happens before the click so that the user bank already holds the name when
    // the menu is built.
    std::copy_n("Dream   ", 8, Form1->UserBank[3].Common.begin() + 9);
    click(Form1->BUser);
    Form1->PMPerf->popup(QPoint(0, 0));
    EXPECT_EQ(Form1->PerformanceItems[3]->text().toStdString(),
              "004 " + cs1x::PerformanceLabel(3, Form1->UserBank, PEdit->EditBuffer));
    EXPECT_NE(Form1->PerformanceItems[3]->text().indexOf("Dream"), -1);
    Form1->PMPerf->hide();
}

TEST_F(ControlPanelTest, RefreshRequestsTheEditorAndCountsTheSerial) {
    std::uint16_t before = RefreshSerial;
    Form1->RefreshControlPanel();
    // The sum is an int, so the cast is needed for the wrap: after 65535 the serial is 0, not
    // 65536.
    EXPECT_EQ(RefreshSerial, std::uint16_t(before + 1));
    // The editor answers the request from the event loop, so the test keeps events running until
    // the code is back to 0.
    EXPECT_TRUE(testing_support::pumpUntil([] { return PEdit->LastRefreshCode() == 0; }));
}

TEST_F(ControlPanelTest, MessageReloadsTheEditBufferAndRedraws) {
    click(Form1->BUser);
    wire(3);
    // Writing straight into the bank leaves the edit buffer and the label with the old name; only
    // handling the posted message can bring the new one to both.
    std::copy_n("Reloaded", 8, Form1->UserBank[5].Common.begin() + 9);
    PostMessage(Form1->NotifyWindow(), 1026, 0, 0);
    EXPECT_TRUE(
        testing_support::pumpUntil([] { return Form1->LPerfName->text().contains("Reloaded"); }));
    EXPECT_EQ(PEdit->EditBuffer.Common[9], 'R');
    // The bank button's three messages were dropped above, so this shows that the reload itself
    // sends nothing.
    EXPECT_EQ(wire(0), std::vector<Bytes>{});
}

// Offline every control still moves and shows, and nothing reaches the wire or a box.
TEST_F(ControlPanelTest, OfflineTheControlsWorkAndSendNothing) {
    closePorts();
    EXPECT_FALSE(Form1->IsOnline());
    click(Form1->BUser);
    QTest::keyClick(Form1->SPerfNumber, Qt::Key_End);
    click(Form1->SBScene1);
    click(Form1->SBPanic);
    QTest::keyClick(Form1->SBMasterVolume, Qt::Key_End);
    Form1->Wheel1->setFocus();
    QTest::keyClick(Form1->Wheel1, Qt::Key_End);
    EXPECT_EQ(wire(0), std::vector<Bytes>{});
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(SelectedPerformance, 127);
    EXPECT_TRUE(Form1->SBScene1->isChecked());
    EXPECT_EQ(Form1->EMasterVolume->text(), "0");
    // End takes the knob to 127, shown as 127 - 64 = 63.
    EXPECT_EQ(Form1->WhEdit1->text(), "63");
}

TEST_F(ControlPanelTest, AnOutputErrorShowsItsTextAndTheControlKeepsItsValue) {
    // A device that takes nothing: what is sent waits in the port until its queue is full,
    // and the port then refuses what comes.
    loopback->failSends(MIDIERR_NOTREADY);
    for (bool refused = false; !refused;) {
        try {
            MidiOutPort->PutShort(0xB5, 7, 100);
        } catch (const EmidioutputError&) {
            refused = true;
        }
    }
    Form1->Wheel1->SetPosition(70);
    Form1->Wheel1->setFocus();
    QTest::keyClick(Form1->Wheel1, Qt::Key_Up);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "The MIDI device is busy; try again later.");
    EXPECT_EQ(dialogs.boxes[0].icon, platform::ui::Icon::Error);
    EXPECT_EQ(Form1->Wheel1->Position(), 71);
    EXPECT_EQ(Form1->WhEdit1->text(), "7");
    loopback->failSends(0); // what waits goes, and the port closes at once
}

TEST_F(ControlPanelTest, TheWindowHasItsFixedSizeAndHiddenControls) {
    EXPECT_EQ(Form1->minimumSize(), Form1->maximumSize());
    EXPECT_EQ(Form1->size(), Form1->minimumSize());
    QRect visible = Form1->centralWidget()->rect();
    for (QWidget* hidden :
         {static_cast<QWidget*>(Form1->MonList1), static_cast<QWidget*>(Form1->BClearMonList),
          static_cast<QWidget*>(Form1->BMakePre123Bank)}) {
        // These controls exist but lie outside the visible area, and without a focus policy the
        // Tab key cannot land on them.
        EXPECT_FALSE(visible.intersects(hidden->geometry()));
        EXPECT_EQ(hidden->focusPolicy(), Qt::NoFocus);
    }
    // QRect's right and bottom give the last pixel inside, hence the + 1 for the true edge: a
    // panel at 0 with width 300 has right 299, and the picture starts at 300 - 281 = 19. It ends
    // flush with the right of OnlinePanel and the bottom of KnobPanel.
    EXPECT_EQ(Form1->Image1->geometry(),
              QRect(Form1->OnlinePanel->geometry().right() + 1 - 281,
                    Form1->KnobPanel->geometry().bottom() + 1 - 38, 281, 38));
    struct Hint {
        QWidget* control;
        const char* hint;
    };
    for (Hint h : {Hint{Form1->LPerfName, "Right Click for pop up all"},
                   Hint{Form1->EPerfNumber, "Type the number directly"},
                   Hint{Form1->BOnLine, "Connect to the CS1x"},
                   Hint{Form1->BThru, "Echo midi-in to midi-out"},
                   Hint{Form1->SBPanic, "Send all notes off to CS1x"}})
        EXPECT_EQ(h.control->toolTip().toStdString(), h.hint);
    EXPECT_EQ(Form1->EPerfNumber->maxLength(), 3);
}

TEST_F(ControlPanelTest, MakePre123BankFillsTheUserBankAndSelectsIt) {
    auto& list13 = cs1x::ConstantTables.VoiceLists[13];
    std::vector<std::string> saved = list13;
    // Clears the shared list and names just two voices, so the result does not depend on the real
    // table. A name starts with its index plus one: index 2 holds 003. The saved list goes back
    // right after the click, before a failing check could end the test.
    list13.assign(128, "");
    list13[2] = "003:*Pad";
    list13[9] = "010:*Lead";
    click(Form1->BMakePre123Bank);
    list13 = saved;
    // The name field has no terminating zero, so the string is built with a fixed length of 8,
    // which includes the padding space.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&Form1->UserBank[1].Common[9]), 8),
              "Dance10 ");
    // Selecting the new bank sends the same three messages as the user button; the second, with
    // 0x41, tells the user bank from the preset bank.
    auto sent = wire(3);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[1], (Bytes{0xB5, 0x20, 0x41}));
    EXPECT_TRUE(Form1->BUser->isChecked());
    ASSERT_EQ(Form1->MonList1->count(), 2);
    EXPECT_EQ(Form1->MonList1->item(1)->text(), "Number1");
    click(Form1->BClearMonList);
    EXPECT_EQ(Form1->MonList1->count(), 0);
}

} // namespace
