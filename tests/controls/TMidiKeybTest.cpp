// The mouse keyboard window: its levers, settings and what reaches its three hooks.

#include "controls/TMidiKeyb.h"
#include "ControlsTestSupport.h"
#include "controls/SpinButton.h"
#include "controls/TKeyboard.h"
#include "platform/ui/ScrollLever.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

// One call of a hook: 'S' SendShort, 'N' NoteOnHook, 'C' ControllerHook.
struct Call {
    char hook;
    // The meaning depends on the hook. NoteOnHook and ControllerHook have two arguments, so their
    // records keep c at 0, and the member-wise comparison works for the three kinds alike.
    int a, b, c;
    bool operator==(const Call&) const = default;
};

// The values are printed in hexadecimal so that status bytes can be read directly. The stream is
// then set back to decimal for whatever follows.
void PrintTo(const Call& call, std::ostream* os) {
    *os << call.hook << std::hex << "{" << call.a << " " << call.b << " " << call.c << "}"
        << std::dec;
}

using Calls = std::vector<Call>;

Call sent(int status, int data1, int data2) {
    return {'S', status, data1, data2};
}
Call noteOn(int note, int velocity) {
    return {'N', note, velocity, 0};
}
Call controller(int number, int value) {
    return {'C', number, value, 0};
}
// The lever counts downwards while the bend counts upwards, hence the minus sign. Position 500
// gives 7692, sent as 12 and 60 because 60 * 128 + 12 = 7692. The status is fixed to channel 0.
Call bend(int position) {
    const int v = -position + 8192;
    return sent(0xE0, v % 128, v / 128);
}

// Lets queued window-system events arrive until the condition holds (at most two seconds).
bool waitFor(const std::function<bool()>& condition) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < 2000) {
        // Each round handles waiting events for up to about 20 milliseconds. Without it, a resize
        // reported by the window system would not reach the widgets while the test waits.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // The condition is evaluated once more, so a result that arrives in the last round still
    // counts.
    return condition();
}

// The position of the handle depends on the style, so the style is asked with an option filled in
// as the scroll bar itself would. The result is in the bar's coordinates and holds for its present
// value: call this after setValue, not before.
QPoint handleCentre(const QScrollBar& bar) {
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.subControls = QStyle::SC_All;
    option.orientation = bar.orientation();
    if (bar.orientation() == Qt::Horizontal) {
        option.state |= QStyle::State_Horizontal;
    }
    option.minimum = bar.minimum();
    option.maximum = bar.maximum();
    option.sliderPosition = bar.sliderPosition();
    option.sliderValue = bar.value();
    option.singleStep = bar.singleStep();
    option.pageStep = bar.pageStep();
    return bar.style()
        ->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &bar)
        .center();
}

class MidiKeybTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<TMidiKeyb>();
        // The hooks are attached before the window is shown, so anything sent while it opens is
        // recorded and fails the check for an empty list below.
        attachHooks();
        ASSERT_TRUE(showActive(*window));
        // The size is taken after showing, so later tests compare with the window as it really
        // opened.
        createdSize = window->size();
        // Showing applies the controls' settings; nothing is sounding, so nothing is sent.
        ASSERT_EQ(calls, Calls{});
    }

    void attachHooks() {
        window->SendShort = [this](std::uint8_t s, std::uint8_t d1, std::uint8_t d2) {
            calls.push_back(sent(s, d1, d2));
        };
        window->NoteOnHook = [this](std::uint8_t note, std::uint8_t velocity) {
            calls.push_back(noteOn(note, velocity));
        };
        window->ControllerHook = [this](std::uint8_t number, std::uint8_t value) {
            calls.push_back(controller(number, value));
        };
    }

    // The lookup goes by object name and type together, so a control that exists under the name
    // but has another type also counts as not found.
    template <typename T> T& child(const char* name) {
        T* found = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }

    TKeyboard& keys() { return window->Keyboard1(); }

    // The handle is located before the press, while it is still at rest. The target may lie far
    // outside the lever, which drives it to the end of its range whatever its length in pixels.
    void dragHandle(ScrollLever& lever, QPoint to) {
        const QPoint from = handleCentre(lever);
        QTest::mousePress(&lever, Qt::LeftButton, {}, from);
        QTest::mouseMove(&lever, to);
        QTest::mouseRelease(&lever, Qt::LeftButton, {}, to);
    }

    std::unique_ptr<TMidiKeyb> window;
    // The three hooks share one list, which makes their order relative to each other part of what
    // the tests check.
    Calls calls;
    QSize createdSize;
};

TEST_F(MidiKeybTest, WindowShowsItsCaptionAndTexts) {
    EXPECT_EQ(window->windowTitle(), QStringLiteral("CS1x Mouse-Keyboard"));
    QStringList texts;
    // Labels are collected by type rather than by name, so the fixed texts can be checked without
    // every label having a known object name.
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        texts << label->text();
    }
    for (const char* text :
         {"Pitch", "MW", "FC", "Base Note:", "Chord", "Note: ", "Key Width", "Channel",
          "Play the keyboard with the left mouse button in normal mode.",
          "Play in special hold-mode with the right button."}) {
        EXPECT_TRUE(texts.contains(QString::fromLatin1(text))) << text;
    }
    EXPECT_EQ(keys().toolTip(), QStringLiteral("Play !"));
    EXPECT_EQ(keys().KeyWidth(), 15);
    EXPECT_EQ(keys().BaseNote(), 36);
    EXPECT_EQ(keys().MarkNote(), 60);
    EXPECT_EQ(keys().Velocity(), 100);
    EXPECT_EQ(child<QLabel>("LBaseNote").text(), QStringLiteral("C1"));
    EXPECT_EQ(child<QComboBox>("CBKeyWidth").currentText(), QStringLiteral("Middle"));
    EXPECT_EQ(child<QComboBox>("CBChord").currentText(), QStringLiteral("None"));
    // The field shows channels from 1, while the window and the MIDI status count from 0. Channel
    // 0 therefore reads as 1.
    EXPECT_EQ(child<QLineEdit>("EChannel").text(), QStringLiteral("1"));
    EXPECT_EQ(window->FootController(), 16);
    EXPECT_EQ(window->ModulationController(), 1);
}

// ---- keys and their hooks ----

TEST_F(MidiKeybTest, APlayedNoteGoesToTheNoteHookAndIsSent) {
    QTest::mousePress(&keys(), Qt::LeftButton, {}, {20, 80});
    QTest::mouseRelease(&keys(), Qt::LeftButton, {}, {20, 80});
    // For notes the hook is called before the message is sent. The release takes the same way,
    // with velocity 0 in both records.
    EXPECT_EQ(calls,
              (Calls{noteOn(38, 100), sent(0x90, 38, 100), noteOn(38, 0), sent(0x90, 38, 0)}));
}

TEST_F(MidiKeybTest, HoldModeMovesTheLeversWithoutSendingTwice) {
    const QPoint press(200, 80);
    QTest::mousePress(&keys(), Qt::RightButton, {}, press);
    calls.clear();
    QTest::mouseMove(&keys(), press + QPoint(30, -40)); // bend 2000, modulation 71
    QTest::mouseRelease(&keys(), Qt::RightButton, {}, press + QPoint(30, -40));
    // For controllers the order is the reverse of notes: the message goes first, then the hook.
    // The levers are moved to match the mouse, and the single bend and modulation messages show
    // that this does not send them again.
    EXPECT_EQ(calls, (Calls{bend(-2000), sent(0xB0, 1, 71), controller(1, 71)}));
    EXPECT_EQ(window->SPitch().value(), -2000);
    EXPECT_EQ(child<QLineEdit>("EPitch").text(), QStringLiteral("2000"));
    // The wheel's scale is upside down, with its top at 0, so modulation 71 is position 127 - 71 =
    // 56. The text field shows the modulation itself.
    EXPECT_EQ(window->SMW().value(), 127 - 71);
    EXPECT_EQ(child<QLineEdit>("EMW").text(), QStringLiteral("71"));
}

TEST_F(MidiKeybTest, EchoedPitchBendMovesTheLever) {
    keys().ShowMidiEvent(0xE3, 0x00, 0x60);
    EXPECT_EQ(calls, Calls{sent(0xE0, 0x00, 0x60)});
    // 0x60 * 128 = 12288 is 4096 above the centre, and upward bends are negative lever positions.
    // The message leaves on the keyboard's own channel 0 in place of channel 3.
    EXPECT_EQ(window->SPitch().value(), -4096);
}

TEST_F(MidiKeybTest, WithoutHooksTheKeysStillShowWhatIsPlayed) {
    // The new window gets no hooks on purpose: playing and moving a lever must work while they are
    // empty functions. The list can only stay empty here, so the drawn dot is what proves that the
    // key was played.
    window = std::make_unique<TMidiKeyb>();
    ASSERT_TRUE(showActive(*window));
    keys().SetMarkNote(0);
    QTest::mousePress(&keys(), Qt::LeftButton, {}, {20, 80});
    const QImage image = renderAt(keys(), 1.0);
    // This is the height of the dot on a white key, a seventh of the key above its lower end. The
    // x value 15 + 7 is the middle of the second white key, D.
    const int dotY = keys().height() - keys().height() / 7;
    EXPECT_NEAR(greyAt(image, 15 + 7, dotY), 128, 12);
    QTest::mouseRelease(&keys(), Qt::LeftButton, {}, {20, 80});
    QTest::keyClick(&window->SMW(), Qt::Key_Up);
    EXPECT_EQ(calls, Calls{});
}

TEST_F(MidiKeybTest, LetterKeysPlayOnceTheWindowIsShown) {
    // Opening the window already puts the focus on the keys, so letters play without a click
    // first.
    ASSERT_EQ(QApplication::focusWidget(), &keys());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z);
    EXPECT_EQ(calls,
              (Calls{noteOn(36, 100), sent(0x90, 36, 100), noteOn(36, 0), sent(0x90, 36, 0)}));
}

// The letter rows play whichever control of the window has the focus, except a text field.
// M is also the first letter of "Major": a list that took it would change the chord.
struct LetterFocusCase {
    const char* name;
    const char* focus; // object name of the control with the focus
    // This also decides what happens to the typed letter: where it does not play, it has to arrive
    // in the field as text.
    bool plays;
};

void PrintTo(const LetterFocusCase& c, std::ostream* os) {
    *os << c.name;
}

class MidiKeybLetters : public MidiKeybTest,
                        public ::testing::WithParamInterface<LetterFocusCase> {};

TEST_P(MidiKeybLetters, LetterKeysPlayUnlessATextFieldHasTheFocus) {
    const LetterFocusCase& c = GetParam();
    QWidget& focus = child<QWidget>(c.focus);
    focus.setFocus();
    ASSERT_TRUE(focus.hasFocus());
    // M is 11 semitones above the first C, so note 47 is expected from 36. The click is a press
    // and a release, which gives a complete note if the letter plays.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_M);
    const Calls played{noteOn(47, 100), sent(0x90, 47, 100), noteOn(47, 0), sent(0x90, 47, 0)};
    EXPECT_EQ(calls, c.plays ? played : Calls{});
    EXPECT_EQ(child<QComboBox>("CBChord").currentText(), QStringLiteral("None"));
    EXPECT_EQ(keys().Chord(), TChord::chNone);
    // In the channel field the M is ordinary input and follows the 1. It has not played, and the
    // chord list has not seen it either.
    EXPECT_EQ(child<QLineEdit>("EChannel").text(),
              c.plays ? QStringLiteral("1") : QStringLiteral("1m"));
}

INSTANTIATE_TEST_SUITE_P(Focus, MidiKeybLetters,
                         ::testing::Values(LetterFocusCase{"Keys", "Keyboard1", true},
                                           LetterFocusCase{"ModulationWheel", "SMW", true},
                                           LetterFocusCase{"PitchLever", "SPitch", true},
                                           LetterFocusCase{"BaseNoteBar", "SBBaseNote", true},
                                           LetterFocusCase{"ChordList", "CBChord", true},
                                           LetterFocusCase{"KeyWidthList", "CBKeyWidth", true},
                                           LetterFocusCase{"ChannelField", "EChannel", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MidiKeybTest, LetterKeysStopAndStaySilentWhileTheWindowIsInactive) {
    QWidget& lever = window->SMW();
    lever.setFocus();
    QTest::keyPress(&lever, Qt::Key_M);
    EXPECT_EQ(calls, (Calls{noteOn(47, 100), sent(0x90, 47, 100)}));
    calls.clear();
    // Activating a second window takes the keyboard away while M is still down. The note must end
    // at that moment, because its key release will no longer arrive here.
    QWidget other;
    ASSERT_TRUE(showActive(other));
    ASSERT_FALSE(window->isActiveWindow());
    EXPECT_EQ(calls, (Calls{noteOn(47, 0), sent(0x90, 47, 0)}))
        << "the release will go to the other window";
    calls.clear();
    // These events are sent straight to the lever of the inactive window. The late release must
    // not end the note twice, and Z must not start one.
    QTest::keyRelease(&lever, Qt::Key_M);
    QTest::keyClick(&lever, Qt::Key_Z);
    EXPECT_EQ(calls, Calls{});
}

TEST_F(MidiKeybTest, AKeyHeldWhileTheFocusMovesToTheChannelFieldEndsOnItsRelease) {
    window->SMW().setFocus();
    QTest::keyPress(QApplication::focusWidget(), Qt::Key_Z);
    QLineEdit& field = child<QLineEdit>("EChannel");
    field.setFocus();
    ASSERT_TRUE(field.hasFocus());
    // The release reaches the text field, although the press went to the wheel. It must still end
    // the note, or Z would sound on, and it must leave the text alone.
    QTest::keyRelease(&field, Qt::Key_Z);
    EXPECT_EQ(calls,
              (Calls{noteOn(36, 100), sent(0x90, 36, 100), noteOn(36, 0), sent(0x90, 36, 0)}));
    EXPECT_EQ(field.text(), QStringLiteral("1"));
}

// ---- pitch lever ----

TEST_F(MidiKeybTest, PitchLeverEndsSendTheExtremeBends) {
    window->SPitch().setFocus();
    // Home moves to -8191, which gives 8191 + 8192 = 16383, or 0x7F and 0x7F. End moves to 8191,
    // which gives 1. No centre message stands between them, so moving by key does not spring back
    // as letting go of the mouse does.
    QTest::keyPress(&window->SPitch(), Qt::Key_Home);
    QTest::keyPress(&window->SPitch(), Qt::Key_End);
    // Setting the value from the program sends nothing. It only places the lever one page, 512,
    // below the centre, so that PageUp lands exactly on 0.
    window->SPitch().setValue(512);
    QTest::keyPress(&window->SPitch(), Qt::Key_PageUp);
    EXPECT_EQ(calls,
              (Calls{sent(0xE0, 0x7F, 0x7F), sent(0xE0, 0x01, 0x00), sent(0xE0, 0x00, 0x40)}));
}

TEST_F(MidiKeybTest, ReleasingTheLeverBelowTheCentreSpringsBackInHalvingSteps) {
    window->SPitch().setValue(1000); // set by the program: nothing sent
    std::vector<int> positions;
    // Connected after the value is set, so the starting 1000 is not recorded and the list holds
    // only the way back.
    QObject::connect(&window->SPitch(), &QScrollBar::valueChanged,
                     [&positions](int p) { positions.push_back(p); });
    const QPoint handle = handleCentre(window->SPitch());
    QTest::mousePress(&window->SPitch(), Qt::LeftButton, {}, handle);
    QTest::mouseRelease(&window->SPitch(), Qt::LeftButton, {}, handle);
    // Each step halves the position and drops the fraction, so 125 becomes 62. After 15 the lever
    // goes straight to 0 instead of passing through 7, 3 and 1.
    EXPECT_EQ(positions, (std::vector<int>{500, 250, 125, 62, 31, 15, 0}));
    EXPECT_EQ(calls,
              (Calls{bend(500), bend(250), bend(125), bend(62), bend(31), bend(15), bend(0)}));
    EXPECT_EQ(child<QLineEdit>("EPitch").text(), QStringLiteral("0"));
}

TEST_F(MidiKeybTest, ReleasingTheLeverAboveTheCentreGoesStraightBack) {
    // Negative positions lie above the centre. From there the return is a single step, so one
    // centred bend is expected and no glide.
    window->SPitch().setValue(-1000);
    const QPoint handle = handleCentre(window->SPitch());
    QTest::mousePress(&window->SPitch(), Qt::LeftButton, {}, handle);
    QTest::mouseRelease(&window->SPitch(), Qt::LeftButton, {}, handle);
    EXPECT_EQ(calls, Calls{sent(0xE0, 0x00, 0x40)});
    EXPECT_EQ(window->SPitch().value(), 0);
}

TEST_F(MidiKeybTest, DraggingTheLeverUpBendsUpAndSpringsBack) {
    window->SetChannel(2);
    dragHandle(window->SPitch(), {9, -2000});
    // How many messages the drag itself causes is left open, so the test counts from the end: the
    // last is the centre, the one before it the full bend. The size is asserted first because the
    // index would otherwise be out of range.
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[calls.size() - 2], sent(0xE2, 0x7F, 0x7F));
    EXPECT_EQ(calls.back(), sent(0xE2, 0x00, 0x40));
    EXPECT_EQ(window->SPitch().value(), 0);
}

TEST_F(MidiKeybTest, DraggingTheLeverDownBendsDownAndGlidesBack) {
    dragHandle(window->SPitch(), {9, 2000});
    // The glide starts from the lower end at 8191, so its first step is 8191 / 2 = 4095. The
    // message just before it must be the full downward bend, with value 1.
    const Calls glide{bend(4095), bend(2047), bend(1023), bend(511), bend(255),
                      bend(127),  bend(63),   bend(31),   bend(15),  bend(0)};
    ASSERT_GE(calls.size(), glide.size() + 1);
    EXPECT_EQ(calls[calls.size() - glide.size() - 1], sent(0xE0, 0x01, 0x00));
    EXPECT_EQ(Calls(calls.end() - static_cast<long>(glide.size()), calls.end()), glide);
}

// ---- modulation wheel and foot controller ----

TEST_F(MidiKeybTest, ModulationWheelSendsAndNotifies) {
    window->SetChannel(4);
    // The wheel rests at position 127, which is modulation 0. One step up gives 1, and Home gives
    // position 0, which is modulation 127.
    QTest::keyClick(&window->SMW(), Qt::Key_Up);
    QTest::keyClick(&window->SMW(), Qt::Key_Home);
    EXPECT_EQ(calls,
              (Calls{sent(0xB4, 1, 1), controller(1, 1), sent(0xB4, 1, 127), controller(1, 127)}));
    EXPECT_EQ(child<QLineEdit>("EMW").text(), QStringLiteral("127"));
}

TEST_F(MidiKeybTest, FootControllerFollowsItsNumberReference) {
    std::uint8_t number = 4;
    // The window keeps the address and reads the number anew for each message, so the change to 11
    // works without another call. The variable must outlive that use: the null pointer set before
    // the end detaches it and brings back the default, 16.
    window->SetFootControllerRef(&number);
    QTest::keyClick(&window->SBFC(), Qt::Key_Up);
    number = 11;
    QTest::keyClick(&window->SBFC(), Qt::Key_Up);
    window->SetFootControllerRef(nullptr);
    QTest::keyClick(&window->SBFC(), Qt::Key_Up);
    EXPECT_EQ(calls, (Calls{sent(0xB0, 4, 1), controller(4, 1), sent(0xB0, 11, 2),
                            controller(11, 2), sent(0xB0, 16, 3), controller(16, 3)}));
    EXPECT_EQ(child<QLineEdit>("EFC").text(), QStringLiteral("3"));
}

// Moving a lever from the program updates its text but sends nothing. The texts show the musical
// values: 127 - 20 = 107, 127 - 30 = 97, and 300 for a position of -300.
TEST_F(MidiKeybTest, LeversMovedByTheProgramSendNothing) {
    window->SMW().setValue(20);
    window->SBFC().setValue(30);
    window->SPitch().setValue(-300);
    EXPECT_EQ(calls, Calls{});
    EXPECT_EQ(child<QLineEdit>("EMW").text(), QStringLiteral("107"));
    EXPECT_EQ(child<QLineEdit>("EFC").text(), QStringLiteral("97"));
    EXPECT_EQ(child<QLineEdit>("EPitch").text(), QStringLiteral("300"));
}

// ---- channel ----

struct ChannelCase {
    const char* name;
    // Start and expected count from 0, while the typed text counts from 1: typing 5 is expected to
    // give 4.
    int start;
    bool selectAll;
    const char* typed;
    int expected;
};

void PrintTo(const ChannelCase& c, std::ostream* os) {
    *os << c.name;
}

class MidiKeybChannel : public MidiKeybTest, public ::testing::WithParamInterface<ChannelCase> {};

TEST_P(MidiKeybChannel, TypingSetsOnlyChannels1To16) {
    const ChannelCase& c = GetParam();
    window->SetChannel(c.start);
    auto& field = child<QLineEdit>("EChannel");
    field.setFocus();
    field.end(false);
    if (c.selectAll) {
        field.selectAll();
    }
    // The characters arrive one by one, and each resulting text is judged by itself. Typing 17
    // over a selection first gives 1, which is channel 0, and then 17, which is refused and leaves
    // channel 0. Typing 16 goes the same way but ends at 15.
    QTest::keyClicks(&field, QString::fromLatin1(c.typed));
    EXPECT_EQ(window->Channel(), c.expected);
    EXPECT_EQ(keys().Channel(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Entries, MidiKeybChannel,
                         ::testing::Values(ChannelCase{"SeventeenAfterOne", 0, false, "7", 0},
                                           ChannelCase{"Seventeen", 0, true, "17", 0},
                                           ChannelCase{"Five", 0, true, "5", 4},
                                           ChannelCase{"Sixteen", 0, true, "16", 15},
                                           ChannelCase{"Zero", 3, true, "0", 3},
                                           ChannelCase{"Letter", 3, true, "x", 3},
                                           ChannelCase{"Negative", 3, true, "-2", 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// A refused entry sets no channel at all, so a note held in hold mode keeps sounding.
TEST_F(MidiKeybTest, TypingSeventeenLeavesTheChannelAndTheHoldNoteAlone) {
    QTest::mousePress(&keys(), Qt::RightButton, {}, {20, 80});
    QTest::mouseRelease(&keys(), Qt::RightButton, {}, {20, 80});
    calls.clear();
    auto& field = child<QLineEdit>("EChannel");
    field.setFocus();
    field.end(false);
    QTest::keyClicks(&field, QStringLiteral("7"));
    EXPECT_EQ(field.text(), QStringLiteral("17"));
    EXPECT_EQ(window->Channel(), 0);
    // The held note is the witness here: setting a channel releases what sounds, so even setting
    // the same channel again could show up as a note-off.
    EXPECT_EQ(calls, Calls{});
}

TEST_F(MidiKeybTest, EscapeRestoresTheChannelFieldAndEnterDoesNothing) {
    auto& field = child<QLineEdit>("EChannel");
    window->SetChannel(6);
    field.setFocus();
    field.selectAll();
    // The 9 sets channel 8 as soon as it is typed. The x makes the text invalid, so the channel
    // stays while the text remains as typed, and Enter does not tidy it.
    QTest::keyClicks(&field, QStringLiteral("9x"));
    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_EQ(field.text(), QStringLiteral("9x"));
    EXPECT_EQ(window->Channel(), 8);
    QTest::keyClick(&field, Qt::Key_Escape);
    EXPECT_EQ(field.text(), QStringLiteral("9"));
    // This makes 99, which is refused. The field keeps it only until the focus leaves, when the
    // text is written again from the channel.
    QTest::keyClicks(&field, QStringLiteral("9"));
    keys().setFocus();
    EXPECT_EQ(field.text(), QStringLiteral("9")) << "leaving the field shows the channel";
}

TEST_F(MidiKeybTest, SpinButtonStepsTheChannelWithinItsRange) {
    auto& spin = child<SpinButton>("SBChannel");
    // Twenty clicks are more than the 15 steps from one end to the other, so the surplus clicks
    // test that the channel stops at the end and does not wrap round.
    for (int i = 0; i < 20; ++i) {
        QTest::mouseClick(spin.UpButton(), Qt::LeftButton);
    }
    EXPECT_EQ(window->Channel(), 15);
    EXPECT_EQ(child<QLineEdit>("EChannel").text(), QStringLiteral("16"));
    QTest::mouseClick(spin.DownButton(), Qt::LeftButton);
    EXPECT_EQ(window->Channel(), 14);
    for (int i = 0; i < 20; ++i) {
        QTest::mouseClick(spin.DownButton(), Qt::LeftButton);
    }
    EXPECT_EQ(window->Channel(), 0);
    EXPECT_EQ(child<QLineEdit>("EChannel").text(), QStringLiteral("1"));
}

TEST_F(MidiKeybTest, ChangingTheChannelReleasesWhatSounds) {
    QTest::mousePress(&keys(), Qt::RightButton, {}, {20, 80});
    QTest::mouseRelease(&keys(), Qt::RightButton, {}, {20, 80});
    calls.clear();
    window->SetChannel(9);
    // The note-off carries status 0x90 although the new channel is 9: it is sent on the channel
    // the note was started on.
    EXPECT_EQ(calls, (Calls{noteOn(38, 0), sent(0x90, 38, 0)}));
    EXPECT_EQ(child<QLineEdit>("EChannel").text(), QStringLiteral("10"));
}

// ---- keyboard settings ----

TEST_F(MidiKeybTest, BaseNoteBarTakesTheValueTheKeyboardAccepts) {
    auto& bar = child<ScrollLever>("SBBaseNote");
    QTest::keyClick(&bar, Qt::Key_End); // 100, but 525 pixels of keys reach 127 from 68
    EXPECT_EQ(keys().BaseNote(), 68);
    // The bar is set back to what the keyboard accepted. If it stayed at 100, the next page up
    // would start from there, and the keys would not move. From 68, a page of 12 leads to 56.
    EXPECT_EQ(bar.value(), 68);
    EXPECT_EQ(child<QLabel>("LBaseNote").text(), QStringLiteral("G#3"));
    QTest::keyClick(&bar, Qt::Key_PageUp);
    EXPECT_EQ(keys().BaseNote(), 56);
    EXPECT_EQ(bar.value(), 56);
}

TEST_F(MidiKeybTest, ChoosingAChordRestrikesTheHoldNote) {
    QTest::mousePress(&keys(), Qt::RightButton, {}, {5, 80});
    QTest::mouseRelease(&keys(), Qt::RightButton, {}, {5, 80});
    calls.clear();
    auto& chord = child<QComboBox>("CBChord");
    // In a closed list the Down key selects the next entry, so this goes from None to Major like a
    // choice by the user.
    QTest::keyClick(&chord, Qt::Key_Down);
    EXPECT_EQ(keys().Chord(), TChord::chMajor);
    EXPECT_EQ(calls,
              (Calls{noteOn(36, 0), sent(0x90, 36, 0), noteOn(36, 100), sent(0x90, 36, 100),
                     noteOn(40, 100), sent(0x90, 40, 100), noteOn(43, 100), sent(0x90, 43, 100)}));
}

TEST_F(MidiKeybTest, WindowWidthFollowsTheKeyboardsLimits) {
    window->resize(2000, 600);
    // The resize comes back through the window system, so the new widths are waited for. The keys
    // stop at 75 * 15 = 1125, and the window then follows them with 140 pixels on the left and 20
    // on the right.
    ASSERT_TRUE(waitFor([&] { return keys().width() == 1125; }));
    EXPECT_TRUE(waitFor([&] { return window->width() == 140 + 1125 + 20; }));
    EXPECT_EQ(window->height(), createdSize.height());
    // With the full range in view only base note 0 fits, and the bar has to show the same value.
    EXPECT_EQ(keys().BaseNote(), 0);
    EXPECT_EQ(child<ScrollLever>("SBBaseNote").value(), 0);

    auto& width = child<QComboBox>("CBKeyWidth");
    QTest::keyClick(&width, Qt::Key_Up); // Small
    EXPECT_EQ(keys().KeyWidth(), 10);
    EXPECT_EQ(keys().width(), 750);
    EXPECT_TRUE(waitFor([&] { return window->width() == 140 + 750 + 20; }));

    // Growing keys do not widen the control: it stays at 750 pixels and shows fewer keys, 30 at
    // width 25. The base note also stays at 0 rather than returning to an earlier value.
    QTest::keyClick(&width, Qt::Key_Down); // Middle: the keys keep their width
    QTest::keyClick(&width, Qt::Key_Down); // Big
    EXPECT_EQ(keys().KeyWidth(), 25);
    EXPECT_EQ(keys().width(), 750);
    EXPECT_EQ(keys().BaseNote(), 0);
}

TEST_F(MidiKeybTest, WindowIsNeverNarrowerThanItsNoteLabel) {
    window->resize(100, createdSize.height());
    // QRect::right() is the last pixel inside the rectangle, so one is added to get the end of the
    // label. With the margin of 20 this is the narrowest window.
    const int noteEnd = window->LNote().geometry().right() + 1;
    ASSERT_TRUE(waitFor([&] { return window->width() == noteEnd + 20; }));
    EXPECT_EQ(keys().width(), noteEnd + 20 - 140 - 20);
}

// ---- showing and closing ----

TEST_F(MidiKeybTest, ShowingAppliesTheControlsAndClosingReleases) {
    QTest::mousePress(&keys(), Qt::RightButton, {}, {5, 80});
    QTest::mouseRelease(&keys(), Qt::RightButton, {}, {5, 80});
    // A note from outside is marked but was not started by these keys, so closing must send a
    // note-off for 36 only.
    keys().MarkIncoming(70, 100);
    calls.clear();
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(calls, (Calls{noteOn(36, 0), sent(0x90, 36, 0)}));

    child<QComboBox>("CBChord").setCurrentIndex(2);
    // While the window is hidden, the keyboard is given settings that differ from its controls.
    // Showing must copy the controls to the keyboard, Minor and the 15 pixels of Middle, and not
    // the other way round.
    keys().SetChord(TChord::chNone);
    keys().SetKeyWidth(25);
    ASSERT_TRUE(showActive(*window));
    EXPECT_EQ(keys().Chord(), TChord::chMinor);
    EXPECT_EQ(keys().KeyWidth(), 15);
    EXPECT_EQ(QApplication::focusWidget(), &keys());
}

} // namespace
