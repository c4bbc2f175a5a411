// The randomizer window in the running program, its generator seeded by the test: Apply with
// the groups and layers chosen, Restore, Create Bank with its questions and its send to the
// virtual CS1x, the enabling of the boxes, the seeding at each showing, the settings key and a
// picture of the window.

#include "windows/banktools/TRandomizer.h"

#include "core/Core.h"
#include "cs1x/LoadConstantTables.h"
#include "cs1x/params/PerformanceEditor.h"
#include "editor/EditorWindowFixture.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Help.h"
#include "platform/ui/ValueBox.h"
#include "shell/ControlPanelSupport.h"
#include "support/SynthData.h"
#include "windows/ProgramObjects.h"
#include "windows/editor/TPEdit.h"
#include "windows/transfer/TFormSysEx.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using banktools::Box;
using banktools::RandomizerOptions;
using platform::ui::Answer;

// Drives the real randomizer window: a test sets the boxes, presses a button by mouse and compares
// the edit buffer or the user bank with a copy taken beforehand. The window fixture installs its
// seed source before the window is opened, because each showing seeds the generator; this makes
// the draws repeatable. Answers to questions are queued before the click that raises them, and the
// loopback is cleared after opening, so it holds what the test itself sends. Two smaller fixtures
// at the end check the bank in a simulated synthesizer and the option text in the settings file.
BYTE& commonByte(cs1x::TPerformanceImage& p, int address) {
    return reinterpret_cast<BYTE*>(&p)[*editor::CommonOffset(BYTE(address))];
}
// Layers count from 1 to 4. The offset is used without a check, so the address must be one that
// exists in a layer.
BYTE& layerByte(cs1x::TPerformanceImage& p, int layer, int address) {
    return reinterpret_cast<BYTE*>(&p)[*editor::LayerOffset(layer, BYTE(address))];
}
// The name is the eight bytes right after the block header, padded with blanks, so a performance
// called Random reads as "Random  " here.
std::string nameOf(const cs1x::TPerformanceImage& p) {
    return std::string(reinterpret_cast<const char*>(&p.Common[cs1x::BlockHeaderSize]), 8);
}
// The data bytes in which two performances differ, by their place in the buffer (headers and
// checksums are rewritten when a performance is sent).
std::set<std::size_t> differences(const cs1x::TPerformanceImage& a,
                                  const cs1x::TPerformanceImage& b) {
    std::set<std::size_t> places;
    // Addresses that have no place in the buffer yield no offset and are skipped, which lets the
    // loops below run over whole address ranges with gaps in them.
    auto compare = [&](std::optional<std::size_t> offset) {
        if (offset && reinterpret_cast<const BYTE*>(&a)[*offset] !=
                          reinterpret_cast<const BYTE*>(&b)[*offset])
            places.insert(*offset);
    };
    for (int address = 0; address <= 0x58; ++address)
        compare(editor::CommonOffset(BYTE(address)));
    // Each of the four layers has 41 addresses, 0 to 0x28, which are the 52 bytes of its block
    // without the 9 before and the 2 after the data.
    for (int l = 1; l <= 4; ++l)
        for (int address = 0; address <= 0x28; ++address)
            compare(editor::LayerOffset(l, BYTE(address)));
    return places;
}
// Only these boxes ticked, unchecked parameters left untouched.
RandomizerOptions only(std::initializer_list<Box> boxes) {
    // Relies on a default RandomizerOptions having no box ticked, unlike Initial(), which starts
    // with the boxes of the window's design.
    RandomizerOptions options;
    for (Box b : boxes)
        options[b] = true;
    return options;
}

// The window opened from the editor's menu on the loopback, sent without pauses.
class RandomizerWindowTest : public testing_support::ControlPanelFixture {
protected:
    void SetUp() override {
        ControlPanelFixture::SetUp();
        if (HasFatalFailure())
            return;
        core::Core::current().Transfer().SendSpeed = 231;
        Randomizer->Random().SeedSource = [this] { return seed; };
        PEdit->Model().LoadDefaults();
        ++RefreshSerial;
        open();
    }
    void TearDown() override {
        if (Randomizer)
            Randomizer->Random().SeedSource = nullptr;
        ControlPanelFixture::TearDown();
    }
    void open() {
        PEdit->Randomizer1->trigger();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Randomizer));
        loopback->clearSent();
    }
    static void settle() {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    static void click(QAbstractButton* button) {
        ASSERT_NE(button, nullptr);
        // Over a check box's mark: a box is wider than its caption.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    }
    static void apply() { click(Randomizer->BApply); }
    // The seven blocks sent as the current performance carry the edit buffer's data.
    void expectBufferSent() {
        const std::vector<testing_support::Bytes> sent = wire(7);
        ASSERT_EQ(sent.size(), 7u);
        const std::size_t sizes[7] = {57, 34, 20, 52, 52, 52, 52};
        const BYTE* buffer = reinterpret_cast<const BYTE*>(&PEdit->EditBuffer);
        std::size_t at = 0;
        for (std::size_t b = 0; b < 7; ++b) {
            ASSERT_EQ(sent[b].size(), sizes[b]) << "block " << b;
            EXPECT_EQ(sent[b][6], 0x60) << "to the edit buffer";
            EXPECT_EQ(std::memcmp(sent[b].data() + 9, buffer + at + 9, sizes[b] - 11), 0)
                << "block " << b;
            at += sizes[b];
        }
    }

    std::uint64_t seed = 4242;
};

TEST_F(RandomizerWindowTest, TheEditorsMenuOpensItAndEveryControlHasItsCaption) {
    EXPECT_EQ(Randomizer->windowTitle(), "CS1x Randomizer");
    EXPECT_EQ(Randomizer->CheckBox(Box::Main)->text(), " Main Parameters");
    EXPECT_EQ(Randomizer->CheckBox(Box::IncludeFX)->text(), " Include XG Effects");
    EXPECT_EQ(Randomizer->CheckBox(Box::Add)->text(), " Additional Parameters");
    EXPECT_EQ(Randomizer->CheckBox(Box::AEG)->text(), " Amplitude EG");
    EXPECT_EQ(Randomizer->CheckBox(Box::Layer3)->text(), " 3");
    EXPECT_EQ(Randomizer->GBLayer->title(), "Apply on these Layers");
    EXPECT_EQ(Randomizer->GBApplyMode->title(), "Apply-Mode for Create Bank");
    EXPECT_EQ(Randomizer->RBSet->text(), " Set unchecked parameters to current ones");
    EXPECT_EQ(Randomizer->BCreateBank->text(), "Create &Bank");
    EXPECT_EQ(Randomizer->Options(), RandomizerOptions::Initial());
    // The object names, the array and the Box values must keep the same order: the name at place b
    // has to find the very box stored at place b.
    for (int b = 0; b < banktools::BoxCount; ++b)
        EXPECT_EQ(Randomizer->findChild<QCheckBox*>(banktools::BoxNames[std::size_t(b)]),
                  Randomizer->CheckBoxes[std::size_t(b)]);
    click(Randomizer->BClose);
    EXPECT_FALSE(Randomizer->isVisible());
    // The editor closes it with itself.
    open();
    // The editor is shown first so that close() acts on a visible window and takes the randomizer
    // with it.
    PEdit->show();
    PEdit->close();
    EXPECT_FALSE(Randomizer->isVisible());
}

TEST_F(RandomizerWindowTest, HelpOpensTopic400) {
    std::vector<int> topics;
    platform::ui::setHelpHandler([&](int topic) { topics.push_back(topic); });
    click(Randomizer->BHelp);
    // The handler refers to the local list, so it must be removed before the test returns.
    platform::ui::setHelpHandler(nullptr);
    EXPECT_EQ(topics, std::vector<int>{400});
}

TEST_F(RandomizerWindowTest, OnlyPanOnLayersOneAndThreeChangesOnlyThosePans) {
    Randomizer->SetOptions(only({Box::Add, Box::Pan, Box::Layer1, Box::Layer3}));
    const cs1x::TPerformanceImage before = PEdit->EditBuffer;
    std::set<std::size_t> changed;
    // One draw may happen to give a pan its old value, so the changed places are collected over
    // four Applies, each compared with the same starting copy.
    for (int i = 0; i < 4; ++i) {
        apply();
        const auto now = differences(before, PEdit->EditBuffer);
        changed.insert(now.begin(), now.end());
        expectBufferSent();
    }
    // Equality works both ways: both pans must have moved at least once, and no other data byte
    // may have moved in any round.
    EXPECT_EQ(changed, (std::set<std::size_t>{*editor::LayerOffset(1, 0x0A),
                                              *editor::LayerOffset(3, 0x0A)}));
    EXPECT_EQ(nameOf(PEdit->EditBuffer), "InitPerf");
}

TEST_F(RandomizerWindowTest, MainParametersNameItRandomAndSwitchTheChosenLayersOn) {
    PEdit->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(PEdit));
    // Starts from a value other than 0, so that the 0 expected below can only come from Apply.
    commonByte(PEdit->EditBuffer, 0x08) = 5;
    RandomizerOptions options = RandomizerOptions::Initial();
    options[Box::Layer3] = false;
    Randomizer->SetOptions(options);
    const cs1x::TPerformanceImage before = PEdit->EditBuffer;
    apply();
    expectBufferSent();
    cs1x::TPerformanceImage& after = PEdit->EditBuffer;
    EXPECT_EQ(nameOf(after), "Random  ");
    EXPECT_EQ(commonByte(after, 0x08), 0);
    for (int l : {1, 2, 4}) {
        EXPECT_EQ(layerByte(after, l, 0x16), 1) << "layer " << l << " on";
        EXPECT_EQ(layerByte(after, l, 0x03), 1) << "layer " << l << " poly";
    }
    // Layer 3's data is one unbroken stretch of the buffer, so a difference between its first and
    // last offset would mean that the unticked layer was touched.
    for (std::size_t place : differences(before, after))
        EXPECT_FALSE(place >= *editor::LayerOffset(3, 0) && place <= *editor::LayerOffset(3, 0x28))
            << "layer 3 is not chosen: " << place;
    // The editor shows the new performance.
    testing_support::pumpUntil([] { return PEdit->EName->text() == "Random"; }, 2000);
    EXPECT_EQ(PEdit->EName->text(), "Random");
}

TEST_F(RandomizerWindowTest, UntickingChorusLeavesChorusTypeAndSendsAsTheyAre) {
    RandomizerOptions options = RandomizerOptions::Initial();
    options[Box::Cho] = false;
    Randomizer->SetOptions(options);
    // A reference to the live buffer, not a copy: the checks after each Apply read the new
    // performance through it.
    cs1x::TPerformanceImage& p = PEdit->EditBuffer;
    commonByte(p, 0x32) = 66;
    commonByte(p, 0x33) = 2;
    // The layers get 11, 12, 13 and 14, so a send level copied from one layer to another would be
    // noticed as well.
    for (int l = 1; l <= 4; ++l)
        layerByte(p, l, 0x0D) = BYTE(10 + l);
    std::set<int> reverbs;
    for (int i = 0; i < 6; ++i) {
        apply();
        EXPECT_EQ(commonByte(p, 0x32), 66);
        EXPECT_EQ(commonByte(p, 0x33), 2);
        for (int l = 1; l <= 4; ++l)
            EXPECT_EQ(layerByte(p, l, 0x0D), 10 + l) << "layer " << l;
        // The two bytes of the reverb type become one number, the first times 128 plus the second.
        // More than one result in six rounds shows that Apply did draw, so the unchanged chorus
        // means something.
        reverbs.insert(commonByte(p, 0x30) * 128 + commonByte(p, 0x31));
    }
    EXPECT_GT(reverbs.size(), 1u) << "the reverb is drawn";
}

TEST_F(RandomizerWindowTest, AVariationParameterWithoutDescriptionGetsZero) {
    Randomizer->SetOptions(only({Box::Main, Box::Vari, Box::Layer1}));
    // Counts the parameters that were really checked; without it the test would pass even if no
    // drawn type had a parameter without description.
    int blanks = 0;
    for (int i = 0; i < 60; ++i) {
        apply();
        const cs1x::TPerformanceImage& p = PEdit->EditBuffer;
        // Effect begins with 9 header bytes and its data starts at address 0x30, so these two
        // bytes are addresses 0x34 and 0x35, the variation type.
        const int type = editor::variationTypeIndex(p.Effect[9 + 4], p.Effect[9 + 5]);
        for (int tag : editor::VariationTags) {
            const int address = editor::variationParamAddress(tag);
            // The value takes two bytes at 7 bits each. A parameter at address 0x36, for instance,
            // would be read from Effect[15] and Effect[16].
            const int value = p.Effect[9 + std::size_t(address - 0x30)] * 128 +
                              p.Effect[9 + std::size_t(address - 0x30) + 1];
            if (editor::isEmptyParameter(
                    editor::variationRecord(cs1x::ConstantTables, type, tag))) {
                EXPECT_EQ(value, 0) << "type " << type << " P" << tag;
                ++blanks;
            }
        }
        wire(7);
    }
    EXPECT_GT(blanks, 0) << "some type drawn has a parameter without description";
}

TEST_F(RandomizerWindowTest, WithoutItsBoxNoLayerEverGetsTheSFXBank) {
    // IncludeXG is ticked but the SFX box is not, so both other kinds of bank can be drawn while
    // that one must stay out.
    RandomizerOptions options = only(
        {Box::Main, Box::Bank, Box::IncludeXG, Box::Layer1, Box::Layer2, Box::Layer3, Box::Layer4});
    Randomizer->SetOptions(options);
    // Gathers 60 × 4 = 240 draws. The comparison with the exact set fails if one of the two
    // allowed values never turns up, not just if a third one does.
    std::set<int> msbs;
    for (int i = 0; i < 60; ++i) {
        apply();
        for (int l = 1; l <= 4; ++l)
            msbs.insert(layerByte(PEdit->EditBuffer, l, 0x00));
        wire(7);
    }
    EXPECT_EQ(msbs, (std::set<int>{0, 63})) << "XG000 and the preset banks, never 64";
}

TEST_F(RandomizerWindowTest, RestoreBringsBackThePerformanceOfTheShowingAfterSeveralApplies) {
    cs1x::TPerformanceImage& p = PEdit->EditBuffer;
    const cs1x::TPerformanceImage shown = p; // the undo copy was taken when it was shown
    RandomizerOptions options = RandomizerOptions::Initial();
    options[Box::Add] = true;
    options.ticked.fill(true);
    Randomizer->SetOptions(options);
    for (int i = 0; i < 3; ++i) {
        apply();
        wire(7);
    }
    // Makes sure the Applies changed something, since otherwise Restore would pass without doing
    // anything.
    ASSERT_FALSE(differences(shown, p).empty());
    click(Randomizer->BRestore);
    EXPECT_TRUE(differences(shown, p).empty());
    expectBufferSent();
    // Shown again, the window takes a new undo copy.
    apply();
    wire(7);
    // This is the state the second showing must save. Restore then has to come back to it and not
    // to the defaults of the first showing.
    const cs1x::TPerformanceImage applied = p;
    // The undo copy belongs to a showing, so the window has to be hidden before it can be shown
    // anew.
    Randomizer->hide();
    open();
    apply();
    wire(7);
    click(Randomizer->BRestore);
    EXPECT_TRUE(differences(applied, p).empty());
}

TEST_F(RandomizerWindowTest, EachShowingSeedsTheGeneratorFromTheClock) {
    RandomizerOptions options;
    options.ticked.fill(true);
    Randomizer->SetOptions(options);
    auto drawAfterShowing = [this](std::uint64_t s) {
        seed = s;
        Randomizer->hide();
        PEdit->Model().LoadDefaults();
        open();
        apply();
        wire(7);
        return PEdit->EditBuffer;
    };
    const cs1x::TPerformanceImage first = drawAfterShowing(99);
    EXPECT_TRUE(differences(first, drawAfterShowing(99)).empty()) << "the same seed";
    EXPECT_FALSE(differences(first, drawAfterShowing(100)).empty()) << "another seed";
}

TEST_F(RandomizerWindowTest, TheBoxesAreEnabledAsTheirPartsAreTicked) {
    QCheckBox* main = Randomizer->CheckBox(Box::Main);
    QCheckBox* add = Randomizer->CheckBox(Box::Add);
    QCheckBox* bank = Randomizer->CheckBox(Box::Bank);
    // At the start Main and Bank are ticked and Additional is not, hence the XG box is enabled and
    // Pan is not.
    EXPECT_TRUE(Randomizer->CheckBox(Box::IncludeXG)->isEnabled());
    EXPECT_FALSE(Randomizer->CheckBox(Box::Pan)->isEnabled());
    // Unticking Bank disables the boxes that refine the choice of bank, but not its neighbours
    // under Main, such as LFO.
    click(bank);
    EXPECT_FALSE(Randomizer->CheckBox(Box::IncludeXG)->isEnabled());
    EXPECT_FALSE(Randomizer->CheckBox(Box::IncludeFX)->isEnabled());
    EXPECT_TRUE(Randomizer->CheckBox(Box::LFO)->isEnabled());
    // Bank is ticked again before Main is unticked. The XG box found disabled below is therefore
    // off because of Main, not because of Bank.
    click(bank);
    click(main);
    EXPECT_FALSE(Randomizer->CheckBox(Box::Arp)->isEnabled());
    EXPECT_FALSE(Randomizer->CheckBox(Box::IncludeXG)->isEnabled());
    EXPECT_FALSE(Randomizer->CheckBox(Box::Bank)->isEnabled());
    click(add);
    ASSERT_TRUE(add->isChecked());
    for (Box b :
         {Box::FC, Box::Pan, Box::Vol, Box::Tune, Box::Filter, Box::AEG, Box::FEG, Box::PEG})
        EXPECT_TRUE(Randomizer->CheckBox(b)->isEnabled()) << banktools::BoxNames[int(b)];
    // The layer boxes depend on neither part and stay enabled while Main is unticked.
    EXPECT_TRUE(Randomizer->CheckBox(Box::Layer2)->isEnabled());
    // A click on a group's box changes no enabling.
    click(Randomizer->CheckBox(Box::Pan));
    EXPECT_TRUE(Randomizer->CheckBox(Box::Pan)->isChecked());
}

TEST_F(RandomizerWindowTest, SetUncheckedCopiesTheFilterIntoEverySlotOfTheBank) {
    RandomizerOptions options = only({Box::Add, Box::Pan, Box::Layer1, Box::Layer2, Box::Layer4});
    options.mode = banktools::ApplyMode::SetCurrent;
    Randomizer->SetOptions(options);
    EXPECT_TRUE(Randomizer->RBSet->isChecked());
    // Each layer gets its own pair, 11 and 21 up to 14 and 24, so the bank shows whether every
    // slot received the values of the matching layer.
    for (int l = 1; l <= 4; ++l) {
        layerByte(PEdit->EditBuffer, l, 0x11) = BYTE(10 + l);
        layerByte(PEdit->EditBuffer, l, 0x12) = BYTE(20 + l);
    }
    const cs1x::TPerformanceImage current = PEdit->EditBuffer;
    const cs1x::TBank before = Form1->UserBank;
    // The answers are used in order: Yes to overwriting the bank, No to sending it.
    dialogs.answers = {Answer::Yes, Answer::No};
    click(Randomizer->BCreateBank);
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[0].text, "Randomizing a bank will overwrite your\r\nUser Bank. It "
                                     "can't be undone !\r\nDo you want to create a Random User "
                                     "Bank ?");
    EXPECT_EQ(dialogs.boxes[0].buttons, platform::ui::YesNo | platform::ui::Help);
    EXPECT_EQ(dialogs.boxes[0].helpTopic, 400);
    EXPECT_EQ(dialogs.boxes[1].text, "Do you want to update the CS1x ?");
    EXPECT_EQ(dialogs.boxes[1].buttons, unsigned(platform::ui::YesNo));
    EXPECT_TRUE(wire(0).empty()) << "No: nothing sent";
    std::set<int> pans;
    for (std::size_t s = 0; s < 128; ++s) {
        // Copied because layerByte takes a performance it may change; the bank itself is only read
        // here.
        cs1x::TPerformanceImage slot = Form1->UserBank[s];
        for (int l : {1, 2, 4}) {
            EXPECT_EQ(layerByte(slot, l, 0x11), 10 + l) << "slot " << s << " layer " << l;
            EXPECT_EQ(layerByte(slot, l, 0x12), 20 + l) << "slot " << s << " layer " << l;
            pans.insert(layerByte(slot, l, 0x0A));
        }
        cs1x::TPerformanceImage old = before[s];
        EXPECT_EQ(layerByte(slot, 3, 0x11), layerByte(old, 3, 0x11)) << "layer 3 not chosen";
        EXPECT_EQ(nameOf(slot), nameOf(old)) << "no main parameters";
    }
    // 128 slots times 3 layers give 384 draws. Repeating one drawn performance through the bank
    // would give at most 3 different pans.
    EXPECT_GT(pans.size(), 50u) << "each slot and layer drawn on its own";
    EXPECT_TRUE(differences(current, PEdit->EditBuffer).empty()) << "the current one stays";

    // Leaving unchecked parameters, the slots keep their own filter.
    click(Randomizer->RBLeave);
    const cs1x::TBank kept = Form1->UserBank;
    dialogs.answers = {Answer::Yes, Answer::No};
    click(Randomizer->BCreateBank);
    for (std::size_t s = 0; s < 128; ++s) {
        cs1x::TPerformanceImage slot = Form1->UserBank[s];
        cs1x::TPerformanceImage old = kept[s];
        // The new pans are put into the old slot first, so any difference left is a change that
        // should not have happened.
        for (int l = 1; l <= 4; ++l)
            layerByte(old, l, 0x0A) = layerByte(slot, l, 0x0A);
        EXPECT_TRUE(differences(old, slot).empty()) << "slot " << s << ": only the pans";
    }
}

TEST_F(RandomizerWindowTest, ACommandClickedWhileTheBankIsMadeDoesNotStart) {
    // The search for programs lets events run; Apply clicked meanwhile is not started.
    Randomizer->SetOptions(only({Box::Main, Box::Bank, Box::Layer1, Box::Layer2}));
    const cs1x::TPerformanceImage current = PEdit->EditBuffer;
    bool clicked = false;
    // The timer can fire only when events are processed, which happens inside the Create Bank
    // click below, so Apply is pressed in the middle of that command.
    QTimer::singleShot(0, Randomizer, [&] {
        clicked = true;
        Randomizer->BApply->click();
    });
    dialogs.answers = {Answer::Yes, Answer::No};
    click(Randomizer->BCreateBank);
    EXPECT_TRUE(clicked);
    // The last slot carries the new name, so the bank was finished despite the click.
    EXPECT_EQ(nameOf(Form1->UserBank[127]), "Random  ");
    // Apply with Main ticked would have renamed the current performance, so an unchanged buffer
    // proves that it did not run.
    EXPECT_TRUE(differences(current, PEdit->EditBuffer).empty());
    EXPECT_TRUE(wire(0).empty());
}

TEST_F(RandomizerWindowTest, CreateBankAskedAndRefusedChangesNothing) {
    const cs1x::TBank before = Form1->UserBank;
    dialogs.answers = {Answer::No};
    click(Randomizer->BCreateBank);
    // A refusal ends the command at once: the second question, about updating the synthesizer, is
    // not asked.
    EXPECT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(std::memcmp(&before, &Form1->UserBank, sizeof before), 0);
    EXPECT_TRUE(wire(0).empty());
}

TEST_F(RandomizerWindowTest, APictureOfTheWindowWithContent) {
    Randomizer->SetOptions(only({Box::Layer1, Box::Layer2, Box::Main, Box::Arp, Box::Bank,
                                 Box::IncludeXG, Box::Add, Box::Pan, Box::Filter}));
    settle();
    const QPixmap picture = Randomizer->grab();
    const QImage image = picture.toImage();
    // grab() returns device pixels, so on a screen with ratio 2 the image is twice the window's
    // size each way.
    ASSERT_EQ(image.size(), Randomizer->size() * picture.devicePixelRatio());
    std::set<QRgb> colours;
    // Looking at every second pixel in both directions is enough to tell a drawn window from a
    // blank one and reads only a quarter of the image.
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 4u) << "boxes, captions and buttons drawn";
    const QString folder = QStringLiteral(LORIMBEL_PICTURE_DIR);
    QDir().mkpath(folder);
    EXPECT_TRUE(image.save(folder + "/randomizer.png"));
}

// Create Bank sent to the virtual CS1x reads back from its memory.
class RandomizerOnVirtualCS1xTest : public testing_support::EditorOnVirtualCS1xFixture {};

TEST_F(RandomizerOnVirtualCS1xTest, ACreatedBankSentToTheSynthesizerIsWhatItHolds) {
    core::Core::current().Transfer().SendSpeed = 231;
    Randomizer->Random().SeedSource = [] { return 7; };
    PEdit->Randomizer1->trigger();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Randomizer));
    RandomizerOptions options;
    options.ticked.fill(true);
    Randomizer->SetOptions(options);
    dialogs.answers = {Answer::Yes, Answer::Yes};
    QTest::mouseClick(Randomizer->BCreateBank, Qt::LeftButton);
    Randomizer->Random().SeedSource = nullptr;
    EXPECT_EQ(dialogs.boxes.size(), 2u);
    const cs1x::TBank& bank = Form1->UserBank;
    auto allThere = [&] {
        backend->synth().settle();
        const sim::SynthMemory synth = synthMemory();
        for (std::size_t p = 0; p < 128; ++p)
            if (!testing_support::sameUserData(bank[p], synth.user[p]))
                return false;
        return true;
    };
    EXPECT_TRUE(testing_support::pumpUntil(allThere, 20000));
    EXPECT_EQ(nameOf(bank[127]), "Random  ");
}

} // namespace

namespace {

// The check boxes read from the settings file at start and written back at exit.
class RandomizerSettingsTest : public testing_support::ProgramFixture {};

TEST_F(RandomizerSettingsTest, TheBoxesComeFromTheSettingsKeyAndGoBackToIt) {
    // Layers 1 and 3, Main without Bank (so no XG box can be clicked), Additional with Pan,
    // unchecked parameters set to the current ones.
    std::string text = "1010" + std::string(15, '1') + "1" + std::string(8, '0') + "0";
    // The text has 4 + 15 + 1 + 8 + 1 = 29 characters: places 0 to 27 are the boxes, indexed by
    // their Box value, and place 28 is the apply mode.
    text[int(Box::Bank)] = '0';
    text[int(Box::Pan)] = '1';
    settings.write("[Last]\nRandomizer=" + text + "\n");
    dialogs.defaultAnswer = Answer::No;
    startProgram();
    ASSERT_FALSE(HasFatalFailure());
    // The options must come back as the same text, so reading and writing agree on the order of
    // the boxes.
    EXPECT_EQ(Randomizer->OptionsText(), text);
    EXPECT_TRUE(Randomizer->RBSet->isChecked());
    // Bank came from the file unticked, so its dependent box must be disabled although nobody
    // clicked anything.
    EXPECT_FALSE(Randomizer->CheckBox(Box::IncludeXG)->isEnabled()) << "enabled after loading";
    EXPECT_TRUE(Randomizer->CheckBox(Box::Pan)->isEnabled());
    Randomizer->CheckBox(Box::Layer2)->setChecked(true);
    Randomizer->RBLeave->setChecked(true);
    // The settings are written at exit, so the file may be read only after the program has closed.
    closeProgram();
    std::string written = text;
    written[int(Box::Layer2)] = '1';
    // Place 28 follows the boxes: 0 stands for setting unchecked parameters to the current ones, 1
    // for leaving them.
    written[28] = '1';
    EXPECT_EQ(settings.read().readString("Last", "Randomizer", ""), written);
}

// No settings text is prepared here, so the designed state has to come from the program itself and
// must still be written at exit.
TEST_F(RandomizerSettingsTest, WithoutTheKeyTheBoxesStartAsDesignedAndAreWritten) {
    dialogs.defaultAnswer = Answer::No;
    startProgram();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(Randomizer->Options(), RandomizerOptions::Initial());
    closeProgram();
    EXPECT_EQ(settings.read().readString("Last", "Randomizer", ""),
              banktools::OptionsText(RandomizerOptions::Initial()));
}

} // namespace
