// The piano keyboard played with mouse and letter keys; everything it sends is read from
// OnNote.

#include "controls/TKeyboard.h"
#include "ControlsTestSupport.h"

#include <QLabel>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// SetUp never calls SetKeyWidth, so this has to equal the width a new keyboard starts with. Change
// one without the other and the x values in the tests point at different keys.
constexpr int W = 15;  // key width of the fixture
// The zone border is three fifths of the height: 100 * 3 / 5 = 60. dotGrey uses the same fraction
// as the lower end of the black keys.
constexpr int H = 100; // height: the upper zone is y < 60

Message on(int note, int velocity = 100, int channel = 0) {
    return {0x90 + channel, note, velocity};
}
// The keyboard ends a note with a note-on of velocity 0, which MIDI treats as a note-off. The
// expected status is therefore 0x90 here too, not 0x80.
Message off(int note, int channel = 0) {
    return {0x90 + channel, note, 0};
}

// A keyboard from C1 (36), 35 white keys of 15 pixels, in an active window.
class KeyboardTest : public ::testing::Test {
protected:
    // The bounds are set before the base note because the width limits how high the base note may
    // go. With 525 pixels the limit is 68, so 36 is accepted unchanged.
    void SetUp() override {
        m_window = std::make_unique<QWidget>();
        m_window->resize(600, 160);
        keyboard = new TKeyboard(m_window.get());
        keyboard->SetBounds(0, 0, 35 * W, H);
        keyboard->SetBaseNote(36);
        // Note 0 lies below the first visible key, so its silver dot cannot disturb the grey
        // levels read by dotGrey.
        keyboard->SetMarkNote(0);
        label = new QLabel(m_window.get());
        label->setGeometry(0, 120, 60, 20);
        keyboard->SetShowLabel(label);
        // From here on each message is appended to sent in the order of emission. Tests compare
        // whole lists, so an extra, missing or swapped message fails them.
        QObject::connect(keyboard, &TKeyboard::OnNote,
                         [this](std::uint8_t typ, std::uint8_t note, std::uint8_t vel) {
                             sent.push_back({typ, note, vel});
                         });
        // Focus is given only in an active window, and the letter key and focus tests depend on
        // it. If activation fails, the fatal assertion ends SetUp and the test body is not run.
        ASSERT_TRUE(showActive(*m_window));
        keyboard->setFocus();
    }

    // Lower zone (white keys) and upper zone points of the keyboard.
    static QPoint white(int x) { return {x, 80}; }
    static QPoint upper(int x) { return {x, 10}; }

    void click(Qt::MouseButton button, QPoint at) {
        QTest::mousePress(keyboard, button, {}, at);
        QTest::mouseRelease(keyboard, button, {}, at);
    }

    // The event is built by hand with no button held and delivered synchronously, so the label and
    // the remembered note can be checked as soon as this returns.
    void hover(QPoint at) {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), keyboard->mapToGlobal(QPointF(at)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(keyboard, &move);
    }

    // This sends only the press, so the note goes on sounding until releaseKey or something else
    // ends it. The event is built directly so that a test can set the auto-repeat flag.
    void typeKey(int key, bool autoRepeat = false, Qt::KeyboardModifiers mods = {}) {
        QKeyEvent press(QEvent::KeyPress, key, mods, QString(), autoRepeat);
        QCoreApplication::sendEvent(keyboard, &press);
    }
    void releaseKey(int key, bool autoRepeat = false) {
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(), autoRepeat);
        QCoreApplication::sendEvent(keyboard, &release);
    }

    // Grey level at the centre of a key's dot.
    int dotGrey(int note) {
        const QImage image = renderAt(*keyboard, 1.0);
        // This only fits a keyboard that starts at note 36, which is octave 3 when divided by 12.
        // For note 61: (5 - 3) * 7 * 15 = 210 pixels to the left edge of its octave.
        const int octaveLeft = (note / 12 - 3) * 7 * W;
        // For a black key this is the index of the white key on its left. The black key then
        // starts half a key width further right, so C# begins at 0 * 15 + 7 = 7.
        static constexpr int whiteIndex[12] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
        static constexpr bool black[12] = {false, true,  false, true,  false, false,
                                           true,  false, true,  false, true,  false};
        const int n = note % 12;
        const int left = octaveLeft + whiteIndex[n] * W + (black[n] ? W / 2 : 0);
        const int bottom = black[n] ? H * 3 / 5 : H;
        // The dot sits a seventh of the height above the lower end of its key. Note 60 is read at
        // (217, 86), and the black note 61 at (225, 46), one pixel further right to hit the
        // middle.
        return greyAt(image, left + W / 2 + (black[n] ? 1 : 0), bottom - H / 7);
    }

    // The window owns the keyboard and the label as their parent, so these are plain pointers that
    // must not be deleted here.
    TKeyboard* keyboard = nullptr;
    QLabel* label = nullptr;
    // Messages pile up over the whole test. Clear the list after the preparing steps when only the
    // later messages matter.
    Messages sent;

private:
    // As the last member this is destroyed first. The lambda connected to OnNote writes to sent,
    // which therefore still exists while the keyboard is being torn down.
    std::unique_ptr<QWidget> m_window;
};

// ---- where the keys are ----

struct NoteAtCase {
    int base;
    int x, y;
    int expected;
};

// GoogleTest finds this function by argument type and uses it to print the parameter, so a failure
// shows the base note and the point instead of raw bytes.
void PrintTo(const NoteAtCase& c, std::ostream* os) {
    *os << "base " << c.base << " at (" << c.x << ", " << c.y << ")";
}

class KeyboardNoteAt : public KeyboardTest, public ::testing::WithParamInterface<NoteAtCase> {};

TEST_P(KeyboardNoteAt, FindsTheKeyUnderAPoint) {
    const NoteAtCase& c = GetParam();
    // The base note decides which key starts at x = 0, so it must be set before the point is
    // looked up.
    keyboard->SetBaseNote(c.base);
    EXPECT_EQ(keyboard->NoteAt(c.x, c.y), c.expected);
}

// In the lower zone x / 15 is the index of the white key: 100 / 15 = 6 gives B (47) and 110 / 15 =
// 7 gives the next C (48). The rows 59 and 60 lie on either side of the zone border, and 99 is the
// last row of the control.
INSTANTIATE_TEST_SUITE_P(
    Points, KeyboardNoteAt,
    ::testing::Values(
        // Lower zone: white keys only.
        NoteAtCase{36, 5, 80, 36}, NoteAtCase{36, 20, 80, 38}, NoteAtCase{36, 35, 80, 40},
        NoteAtCase{36, 50, 80, 41}, NoteAtCase{36, 100, 80, 47}, NoteAtCase{36, 110, 80, 48},
        NoteAtCase{36, 20, 60, 38}, NoteAtCase{36, 20, 99, 38},
        // Upper zone: the upper part of a D is C# or D#, never D.
        NoteAtCase{36, 16, 10, 37}, NoteAtCase{36, 22, 30, 37}, NoteAtCase{36, 23, 10, 39},
        NoteAtCase{36, 29, 59, 39},
        // Halves of C, E, F and B that show white above.
        NoteAtCase{36, 3, 10, 36}, NoteAtCase{36, 10, 10, 37}, NoteAtCase{36, 40, 10, 40},
        NoteAtCase{36, 48, 10, 41}, NoteAtCase{36, 104, 10, 47}, NoteAtCase{36, 209, 10, 59},
        // A black base note: the keyboard starts in the middle of the C below it.
        NoteAtCase{37, 0, 80, 36}, NoteAtCase{37, 1, 10, 37}, NoteAtCase{37, 8, 80, 38},
        NoteAtCase{30, 1, 10, 30}, NoteAtCase{30, 0, 80, 29}, NoteAtCase{30, 8, 80, 31}));

// For a point outside, NoteAt answers with the last note the mouse was over, or -1 if there has
// been none. H and 35 * W are the first coordinates past the lower and right edges. The glissando
// test needs this rule when the mouse leaves the keys.
TEST_F(KeyboardTest, OutsideTheControlTheNoteUnderTheMouseStays) {
    EXPECT_EQ(keyboard->NoteAt(-1, 10), -1);
    hover(white(20));
    EXPECT_EQ(keyboard->NoteAt(-1, 10), 38);
    EXPECT_EQ(keyboard->NoteAt(10, H), 38);
    EXPECT_EQ(keyboard->NoteAt(35 * W, 10), 38);
}

TEST_F(KeyboardTest, LabelsShowTheNoteUnderTheMouseAndTheBaseNote) {
    QLabel base;
    // The label gets its text at once and again whenever the base note changes, so no further call
    // is needed after SetBaseNote below.
    keyboard->SetBaseLabel(&base);
    EXPECT_EQ(base.text(), QStringLiteral("C1"));
    hover(upper(16));
    EXPECT_EQ(label->text(), QStringLiteral("C#1"));
    keyboard->SetBaseNote(48);
    EXPECT_EQ(base.text(), QStringLiteral("C2"));
}

// ---- names ----

struct NameCase {
    TLanguage language;
    int note;
    // This is read as UTF-8. An empty string is the expected name of a note outside 0 to 127.
    const char* expected;
};

void PrintTo(const NameCase& c, std::ostream* os) {
    *os << "language " << static_cast<int>(c.language) << " note " << c.note;
}

class KeyboardNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(KeyboardNames, NoteNamesInEachLanguage) {
    const NameCase& c = GetParam();
    // Names depend only on the language and the number, so a keyboard without parent, size or
    // window is enough.
    TKeyboard keyboard;
    keyboard.SetLanguage(c.language);
    EXPECT_EQ(keyboard.NoteName(c.note), QString::fromUtf8(c.expected));
}

// The octave is note / 12 - 2: note 0 gives -2, 60 gives 3, and 127 gives 10 - 2 = 8 with
// remainder 7, a G. The German cases pin down that 71 becomes H while 70 stays A#.
INSTANTIATE_TEST_SUITE_P(
    Languages, KeyboardNames,
    ::testing::Values(
        NameCase{TLanguage::International, 60, "C3"}, NameCase{TLanguage::International, 36, "C1"},
        NameCase{TLanguage::International, 71, "B3"}, NameCase{TLanguage::International, 0, "C-2"},
        NameCase{TLanguage::International, 13, "C#-1"},
        NameCase{TLanguage::International, 127, "G8"}, NameCase{TLanguage::International, 128, ""},
        NameCase{TLanguage::International, -1, ""}, NameCase{TLanguage::German, 71, "H3"},
        NameCase{TLanguage::German, 70, "A#3"}, NameCase{TLanguage::French, 68, "Sol#3"},
        NameCase{TLanguage::French, 67, "Sol3"}, NameCase{TLanguage::French, 62, "Re3"},
        NameCase{TLanguage::French, 71, "Si3"}, NameCase{TLanguage::French, 61, "Do#3"}));

// ---- mouse playing ----

TEST_F(KeyboardTest, LeftClickPlaysTheKeyWhileHeld) {
    // The list is checked between press and release, which proves that the note starts on the
    // press and is not sent as a pair at the end.
    QTest::mousePress(keyboard, Qt::LeftButton, {}, white(20));
    EXPECT_EQ(sent, Messages{on(38)});
    QTest::mouseRelease(keyboard, Qt::LeftButton, {}, white(20));
    EXPECT_EQ(sent, (Messages{on(38), off(38)}));
}

// Only a change of key sends anything, and the old note ends before the new one starts. The path
// runs from 36 to 38 at x = 20 and to the black 39 at x = 29. Below the control NoteAt keeps
// answering 39, so its note-off waits for the button.
TEST_F(KeyboardTest, SlidingWithTheLeftButtonPlaysAGlissando) {
    QTest::mousePress(keyboard, Qt::LeftButton, {}, white(5));
    QTest::mouseMove(keyboard, white(10)); // same key
    QTest::mouseMove(keyboard, white(20));
    QTest::mouseMove(keyboard, upper(29));
    QTest::mouseMove(keyboard, {40, 500}); // outside: the last key keeps sounding
    QTest::mouseRelease(keyboard, Qt::LeftButton, {}, {40, 500});
    EXPECT_EQ(sent, (Messages{on(36), off(36), on(38), off(38), on(39), off(39)}));
}

struct ChordCase {
    // This also becomes the last part of the test's name, so it must be unique in the list and
    // made of letters and digits.
    const char* name;
    TChord chord;
    int base;
    QPoint at;
    // The order is the order of sending, not of pitch: the power chord on 36 sends its lower
    // octave, 24, last.
    std::vector<int> notes;
};

void PrintTo(const ChordCase& c, std::ostream* os) {
    *os << c.name;
}

class KeyboardChords : public KeyboardTest, public ::testing::WithParamInterface<ChordCase> {};

TEST_P(KeyboardChords, AClickStrikesTheChordAndReleasesIt) {
    const ChordCase& c = GetParam();
    keyboard->SetChord(c.chord);
    keyboard->SetBaseNote(c.base);
    click(Qt::LeftButton, c.at);
    // The notes are struck in list order and released in that same order, after the whole chord
    // has been struck. With notes 36 and 43 that is on 36, on 43, off 36, off 43.
    Messages expected;
    for (int note : c.notes) {
        expected.push_back(on(note));
    }
    for (int note : c.notes) {
        expected.push_back(off(note));
    }
    EXPECT_EQ(sent, expected);
}

// With base 0, x = 50 is the fourth white key, note 5, and 5 - 12 is negative, so that note is
// dropped. With base 68 the keys start in the middle of G (67), so x = 520 is 35 white keys
// further on, five octaves up at 127. There only 127 - 12 = 115 is left of the added notes.
INSTANTIATE_TEST_SUITE_P(
    Chords, KeyboardChords,
    ::testing::Values(ChordCase{"None", TChord::chNone, 36, {5, 80}, {36}},
                      ChordCase{"Major", TChord::chMajor, 36, {5, 80}, {36, 40, 43}},
                      ChordCase{"Minor", TChord::chMinor, 36, {5, 80}, {36, 39, 43}},
                      ChordCase{"Major7", TChord::chMajor7, 36, {5, 80}, {36, 40, 43, 46}},
                      ChordCase{"Minor7", TChord::chMinor7, 36, {5, 80}, {36, 39, 43, 46}},
                      ChordCase{"Fifths", TChord::chFifths, 36, {5, 80}, {36, 43}},
                      ChordCase{"Octave", TChord::chOctave, 36, {5, 80}, {36, 48}},
                      ChordCase{"Power", TChord::chPower, 36, {5, 80}, {36, 43, 48, 24}},
                      // Note 5 (F-2): the octave below does not exist.
                      ChordCase{"PowerOnNote5", TChord::chPower, 0, {50, 80}, {5, 12, 17}},
                      // Near the top the notes above 127 are left out.
                      ChordCase{"PowerNearTop", TChord::chPower, 68, {520, 80}, {127, 115}},
                      ChordCase{"OctaveNearTop", TChord::chOctave, 68, {520, 80}, {127}}),
    [](const auto& info) { return std::string(info.param.name); });

// On a keyboard 600 pixels wide from C4 the top right corner is G#9, which does not exist:
// nothing is played there, not even the lower notes of a chord.
TEST_F(KeyboardTest, AKeyAbove127PlaysNothing) {
    // 600 pixels hold 40 white keys, and from 60 the last of them is G, note 127. The right half
    // of that key in the upper zone already belongs to the black key above it, which is 128.
    keyboard->SetBounds(0, 0, 600, H);
    keyboard->SetBaseNote(60);
    // These two assertions secure the starting point: if the base note were lowered or the corner
    // were another key, the empty list at the end would prove nothing.
    ASSERT_EQ(keyboard->BaseNote(), 60);
    ASSERT_EQ(keyboard->NoteAt(599, 5), 128);
    keyboard->SetChord(TChord::chPower);
    click(Qt::LeftButton, {599, 5});
    click(Qt::RightButton, {599, 5});
    EXPECT_EQ(sent, Messages{});
}

TEST_F(KeyboardTest, VelocityAndChannelGoIntoEveryNote) {
    // 200 - 128 = 72, and 0x13 without its high nibble is 3. The values are masked rather than
    // clamped, and the note-off keeps velocity 0 whatever the setting is.
    keyboard->SetVelocity(200); // low 7 bits: 72
    keyboard->SetChannel(0x13); // low 4 bits: 3
    EXPECT_EQ(keyboard->Velocity(), 72);
    EXPECT_EQ(keyboard->Channel(), 3);
    click(Qt::LeftButton, white(5));
    EXPECT_EQ(sent, (Messages{on(36, 72, 3), off(36, 3)}));
}

// ---- hold mode ----

struct HoldCase {
    const char* name;
    // These are pixels from the point of the press, with dx to the right and dy upwards. Screen y
    // grows downwards, which is why the test subtracts dy.
    int dx, dy;
    Messages expected; // after the note-on
};

void PrintTo(const HoldCase& c, std::ostream* os) {
    *os << c.name;
}

class KeyboardHold : public KeyboardTest, public ::testing::WithParamInterface<HoldCase> {};

TEST_P(KeyboardHold, MouseMovementBendsAndModulates) {
    const HoldCase& c = GetParam();
    // From x = 250 the widest bends of 108 pixels stay inside the 525 pixels of keys. Upwards the
    // largest move ends at y = -20, above the control, and must still count while the button is
    // down.
    const QPoint press(250, 70);
    QTest::mousePress(keyboard, Qt::RightButton, {}, press);
    ASSERT_EQ(sent.size(), 1u);
    sent.clear();
    // Six pixels give (6 - 5) * 80 = 80, and 8192 + 80 splits into 80 and 64. At 108 pixels, 103 *
    // 80 = 8240 passes the end of the range and is limited, so 127 and 127 are sent. Moving 40 up
    // gives 2 * 40 - 9 = 71.
    QTest::mouseMove(keyboard, press + QPoint(c.dx, -c.dy));
    // The release adds nothing to the expected list: in hold mode the note, the bend and the
    // modulation stay as they are.
    QTest::mouseRelease(keyboard, Qt::RightButton, {}, press + QPoint(c.dx, -c.dy));
    EXPECT_EQ(sent, c.expected);
}

// Bend: 5 dead pixels, then 80 per pixel, sent as (bend + 8192) mod 128, div 128.
// Modulation: from 6 pixels up 2 per pixel less 9, 127 from 69 on.
INSTANTIATE_TEST_SUITE_P(
    Moves, KeyboardHold,
    ::testing::Values(HoldCase{"DeadZone", 5, 5, {}}, HoldCase{"DeadZoneLeft", -5, -40, {}},
                      HoldCase{"FirstBendStep", 6, 0, {{0xE0, 80, 64}}},
                      HoldCase{"FirstBendStepDown", -6, 0, {{0xE0, 48, 63}}},
                      HoldCase{"LastBendStep", 107, 0, {{0xE0, 96, 127}}},
                      HoldCase{"BendTop", 108, 0, {{0xE0, 127, 127}}},
                      HoldCase{"BendBottom", -108, 0, {{0xE0, 0, 0}}},
                      HoldCase{"ModulationStart", 0, 6, {{0xB0, 1, 3}}},
                      HoldCase{"ModulationMiddle", 0, 40, {{0xB0, 1, 71}}},
                      HoldCase{"ModulationFull", 0, 68, {{0xB0, 1, 127}}},
                      HoldCase{"ModulationAbove", 0, 90, {{0xB0, 1, 127}}},
                      HoldCase{"BendBeforeModulation", 20, 20, {{0xE0, 48, 73}, {0xB0, 1, 31}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyboardTest, HoldNoteKeepsSoundingAndOnlyChangesAreSent) {
    const QPoint press(250, 70);
    QTest::mousePress(keyboard, Qt::RightButton, {}, press);
    QTest::mouseMove(keyboard, press + QPoint(20, 0));
    QTest::mouseMove(keyboard, press + QPoint(20, 2)); // same bend, no modulation
    QTest::mouseMove(keyboard, press + QPoint(3, 0));  // back to the dead zone
    QTest::mouseRelease(keyboard, Qt::RightButton, {}, press + QPoint(3, 0));
    // Only a move with the button held may bend. The note-off is absent from the expected list as
    // well, since letting go of the right button does not end a hold note.
    QTest::mouseMove(keyboard, press + QPoint(60, 0)); // after release: no bend
    const int note = keyboard->NoteAt(press.x(), press.y());
    EXPECT_EQ(sent, (Messages{on(note), {0xE0, 48, 73}, {0xE0, 0, 64}}));
}

TEST_F(KeyboardTest, ReleaseAllAfterABentHoldNoteResetsEverything) {
    keyboard->SetChord(TChord::chMajor);
    const QPoint press(5, 80); // C1
    QTest::mousePress(keyboard, Qt::RightButton, {}, press);
    // This sets both a bend, (30 - 5) * 80 = 2000, and a modulation of 51, so that ReleaseAll has
    // something to put back for each.
    QTest::mouseMove(keyboard, press + QPoint(30, -30));
    QTest::mouseRelease(keyboard, Qt::RightButton, {}, press + QPoint(30, -30));
    sent.clear();
    keyboard->ReleaseAll();
    EXPECT_EQ(sent, (Messages{off(36), off(40), off(43), {0xE0, 0, 64}, {0xB0, 1, 0}}));
    // HoldWasActive tells whether the latest ReleaseAll found a hold note. The second call finds
    // none, which turns it false and sends nothing.
    EXPECT_TRUE(keyboard->HoldWasActive());
    sent.clear();
    keyboard->ReleaseAll(); // nothing is left to release
    EXPECT_EQ(sent, Messages{});
    EXPECT_FALSE(keyboard->HoldWasActive());
}

TEST_F(KeyboardTest, AnyPressReleasesTheHoldNoteAndItsBend) {
    QTest::mousePress(keyboard, Qt::RightButton, {}, white(5));
    QTest::mouseMove(keyboard, white(5) + QPoint(10, 0));
    QTest::mouseRelease(keyboard, Qt::RightButton, {}, white(5) + QPoint(10, 0));
    sent.clear();
    QTest::mousePress(keyboard, Qt::LeftButton, {}, white(20));
    // The old note and its bend are cleared before the new note starts, so the new one does not
    // begin out of tune. No modulation reset appears because the mouse moved only sideways.
    EXPECT_EQ(sent, (Messages{off(36), {0xE0, 0, 64}, on(38)}));
}

TEST_F(KeyboardTest, ChangingTheChordRestrikesTheHoldNote) {
    click(Qt::RightButton, white(5));
    sent.clear();
    keyboard->SetChord(TChord::chMajor);
    // The notes of the old chord end before the new ones start, even for 36, which is in both.
    // Otherwise its late note-off would cut the note just struck.
    EXPECT_EQ(sent, (Messages{off(36), on(36), on(40), on(43)}));
    sent.clear();
    keyboard->SetChord(TChord::chOctave);
    EXPECT_EQ(sent, (Messages{off(36), off(40), off(43), on(36), on(48)}));
}

// A note held with the left button is no hold note: a new chord ends it and strikes nothing in its
// place.
TEST_F(KeyboardTest, ChangingTheChordWithoutHoldNoteOnlyReleases) {
    QTest::mousePress(keyboard, Qt::LeftButton, {}, white(5));
    sent.clear();
    keyboard->SetChord(TChord::chMinor);
    EXPECT_EQ(sent, Messages{off(36)});
    EXPECT_FALSE(keyboard->HoldWasActive());
    QTest::mouseRelease(keyboard, Qt::LeftButton, {}, white(5));
}

TEST_F(KeyboardTest, RestrikePlaysTheHoldNoteAgainAfterReleaseAll) {
    click(Qt::RightButton, white(20));
    keyboard->ReleaseAll();
    sent.clear();
    // ReleaseAll silences the hold note but does not forget which key it was, so Restrike needs no
    // argument. Afterwards the note counts as held again, as the next ReleaseAll shows.
    keyboard->Restrike();
    EXPECT_EQ(sent, Messages{on(38)});
    sent.clear();
    keyboard->ReleaseAll(); // the restruck note is the hold note again
    EXPECT_EQ(sent, Messages{off(38)});
    EXPECT_TRUE(keyboard->HoldWasActive());
}

TEST_F(KeyboardTest, ChangingTheChannelReleasesOnTheOldChannel) {
    click(Qt::RightButton, white(5));
    sent.clear();
    keyboard->SetChannel(5);
    // The note-off must go out before the new channel takes effect. Sent on channel 5 it would not
    // reach the note started on channel 0, which would go on sounding.
    EXPECT_EQ(sent, Messages{off(36, 0)});
    click(Qt::LeftButton, white(20));
    EXPECT_EQ(sent, (Messages{off(36, 0), on(38, 100, 5), off(38, 5)}));
}

// ---- from outside ----

struct ThruCase {
    const char* name;
    TChord chord;
    Message in;
    Messages out;
};

void PrintTo(const ThruCase& c, std::ostream* os) {
    *os << c.name;
}

class KeyboardThru : public KeyboardTest, public ::testing::WithParamInterface<ThruCase> {};

TEST_P(KeyboardThru, ShowMidiEventMovesMessagesToTheKeyboardsChannel) {
    const ThruCase& c = GetParam();
    keyboard->SetChord(c.chord);
    keyboard->SetChannel(2);
    // The keyboard's channel replaces the low nibble of the status, so 0x95 leaves as 0x92. Notes
    // also get the current chord, while the controller case has a major chord set and still passes
    // as a single message.
    keyboard->ShowMidiEvent(c.in.status, c.in.data1, c.in.data2);
    EXPECT_EQ(sent, c.out);
}

// Both forms of note-off leave as a note-on with velocity 0. Status bytes from 0xF0 up carry no
// channel, and 0x40 is a data byte, not a status, so these three cases send nothing.
INSTANTIATE_TEST_SUITE_P(
    Messages, KeyboardThru,
    ::testing::Values(
        ThruCase{"NoteOn", TChord::chNone, {0x95, 60, 90}, {on(60, 90, 2)}},
        ThruCase{"NoteOnAsChord", TChord::chFifths, {0x90, 60, 90}, {on(60, 90, 2), on(67, 90, 2)}},
        ThruCase{"NoteOnZero", TChord::chNone, {0x90, 60, 0}, {off(60, 2)}},
        ThruCase{"NoteOff", TChord::chNone, {0x8F, 60, 64}, {off(60, 2)}},
        ThruCase{"Controller", TChord::chMajor, {0xB7, 7, 100}, {{0xB2, 7, 100}}},
        ThruCase{"PitchBend", TChord::chNone, {0xE1, 0, 64}, {{0xE2, 0, 64}}},
        ThruCase{"ProgramChange", TChord::chNone, {0xC0, 5, 0}, {{0xC2, 5, 0}}},
        ThruCase{"Clock", TChord::chNone, {0xF8, 0, 0}, {}},
        ThruCase{"SysEx", TChord::chNone, {0xF0, 0x43, 0}, {}},
        ThruCase{"DataByte", TChord::chNone, {0x40, 0, 0}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyboardTest, IncomingNotesShowWithoutSending) {
    EXPECT_GT(dotGrey(60), 200);
    keyboard->MarkIncoming(60, 100);
    EXPECT_LT(dotGrey(60), 150);
    keyboard->MarkIncoming(60, 0);
    // If the count went down to -1 here, the next mark would only bring it back to 0 and the dot
    // checked below would be missing.
    keyboard->MarkIncoming(60, 0); // does not count below zero
    EXPECT_GT(dotGrey(60), 200);
    keyboard->MarkIncoming(60, 100);
    EXPECT_LT(dotGrey(60), 150);
    keyboard->MarkIncoming(61, 100);
    EXPECT_LT(dotGrey(61), 150);
    keyboard->ClearIncoming();
    EXPECT_GT(dotGrey(60), 200);
    EXPECT_LT(dotGrey(61), 60) << "black key without dot";
    EXPECT_EQ(sent, Messages{});
}

TEST_F(KeyboardTest, SoundingKeysCarryADotAndTheMarkNoteASilverOne) {
    QTest::mousePress(keyboard, Qt::LeftButton, {}, white(20));
    // The grey level tells the states of a white key apart: about 128 while it sounds, about 192
    // for the mark note, and above 230 without a dot.
    EXPECT_NEAR(dotGrey(38), 128, 12);
    QTest::mouseRelease(keyboard, Qt::LeftButton, {}, white(20));
    EXPECT_GT(dotGrey(38), 230);
    keyboard->SetMarkNote(38);
    EXPECT_NEAR(dotGrey(38), 192, 12);
    // The mark note is clamped to 127, unlike the velocity, where 200 is cut to its low seven
    // bits.
    keyboard->SetMarkNote(200);
    EXPECT_EQ(keyboard->MarkNote(), 127);
}

TEST_F(KeyboardTest, ClearKeysForgetsEverythingWithoutSending) {
    click(Qt::RightButton, white(5));
    keyboard->MarkIncoming(60, 100);
    sent.clear();
    // Unlike ReleaseAll this drops the state without note-offs, so the hold note is gone from the
    // display and a later ReleaseAll has nothing to send.
    keyboard->ClearKeys();
    EXPECT_EQ(sent, Messages{});
    EXPECT_GT(dotGrey(36), 230);
    EXPECT_GT(dotGrey(60), 200);
    keyboard->ReleaseAll();
    EXPECT_EQ(sent, Messages{});
    EXPECT_FALSE(keyboard->HoldWasActive());
}

TEST_F(KeyboardTest, ResetClearsIncomingAndReleases) {
    QTest::mousePress(keyboard, Qt::LeftButton, {}, white(5));
    keyboard->MarkIncoming(60, 100);
    sent.clear();
    // Reset does send the note-off for what the keyboard itself plays. The incoming mark on 60
    // vanishes without a message, since the keyboard never started that note.
    keyboard->Reset();
    EXPECT_EQ(sent, Messages{off(36)});
    EXPECT_GT(dotGrey(60), 200);
    QTest::mouseRelease(keyboard, Qt::LeftButton, {}, white(5));
}

// ---- letter keys ----

TEST_F(KeyboardTest, LetterKeysPlayTwoOctavesFromTheFirstC) {
    // Two letters can sound together, each ending with its own release. Neither the repeated press
    // nor the release flagged as a repeat may touch the note, or a held key would stutter.
    typeKey(Qt::Key_Z);
    typeKey(Qt::Key_Z, true); // key repeat is ignored
    typeKey(Qt::Key_S);
    releaseKey(Qt::Key_Z, true);
    releaseKey(Qt::Key_Z);
    releaseKey(Qt::Key_S);
    typeKey(Qt::Key_Q);
    releaseKey(Qt::Key_Q);
    typeKey(Qt::Key_P);
    releaseKey(Qt::Key_P);
    EXPECT_EQ(sent, (Messages{on(36), on(37), off(36), off(37), on(48), off(48), on(64), off(64)}));
}

struct LetterCase {
    int base;
    int key;
    int note;
};

// Switching back to decimal matters because the stream is shared: without it, numbers printed
// later would come out in hexadecimal.
void PrintTo(const LetterCase& c, std::ostream* os) {
    *os << "base " << c.base << " key " << std::hex << c.key << std::dec;
}

class KeyboardLetters : public KeyboardTest, public ::testing::WithParamInterface<LetterCase> {};

TEST_P(KeyboardLetters, EachLetterHasItsSemitone) {
    const LetterCase& c = GetParam();
    keyboard->SetBaseNote(c.base);
    typeKey(c.key);
    EXPECT_EQ(sent, Messages{on(c.note)});
}

// The rows count from the first C at or above the base note: 28 gives 36, while 37 gives 48
// although half of the C at 36 is visible. M is 11 semitones up, so 36 + 11 = 47. The comma gives
// 48, the same note as Q.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyboardLetters,
    ::testing::Values(LetterCase{36, Qt::Key_X, 38}, LetterCase{36, Qt::Key_M, 47},
                      LetterCase{36, Qt::Key_Comma, 48}, LetterCase{36, Qt::Key_Slash, 52},
                      LetterCase{36, Qt::Key_2, 49}, LetterCase{36, Qt::Key_U, 59},
                      LetterCase{36, Qt::Key_I, 60}, LetterCase{28, Qt::Key_Z, 36},
                      LetterCase{37, Qt::Key_Z, 48}, LetterCase{0, Qt::Key_Z, 0}));

TEST_F(KeyboardTest, LetterKeysPlayChordsAndReleaseTheHoldNote) {
    click(Qt::RightButton, white(50)); // F1 as hold note
    // This strikes the hold note again as 41 and 48, which is why two note-offs come before the
    // typed chord.
    keyboard->SetChord(TChord::chFifths);
    sent.clear();
    typeKey(Qt::Key_Z);
    EXPECT_EQ(sent, (Messages{off(41), off(48), on(36), on(43)}));
}

TEST_F(KeyboardTest, ShortcutsAndOtherKeysDoNotPlay) {
    // With Ctrl held the letter is left to shortcuts. A and F1 have no place in the note layout.
    typeKey(Qt::Key_Z, false, Qt::ControlModifier);
    typeKey(Qt::Key_A);
    typeKey(Qt::Key_F1);
    EXPECT_EQ(sent, Messages{});
}

TEST_F(KeyboardTest, LosingFocusReleasesTypedNotes) {
    typeKey(Qt::Key_Z);
    typeKey(Qt::Key_X);
    auto* other = new QWidget(keyboard->parentWidget());
    other->setFocusPolicy(Qt::StrongFocus);
    // A new child of a visible window starts hidden and could not take the focus. The parent
    // deletes it later.
    other->show();
    other->setFocus();
    releaseKey(Qt::Key_Z); // arrives too late: nothing more is sent
    // Losing the focus ends the typed notes in this order, the latest first. They are then
    // forgotten, so the late release of Z does not send a second note-off for 36.
    EXPECT_EQ(sent, (Messages{on(36), on(38), off(38), off(36)}));
}

// ---- sizes ----

TEST(KeyboardSizes, KeyWidthIsLimitedTo4Through100) {
    TKeyboard keyboard;
    keyboard.SetKeyWidth(120);
    EXPECT_EQ(keyboard.KeyWidth(), 100);
    keyboard.SetKeyWidth(2);
    EXPECT_EQ(keyboard.KeyWidth(), 4);
}

TEST(KeyboardSizes, WidthIsAtMost75WhiteKeys) {
    TKeyboard keyboard;
    keyboard.SetKeyWidth(15);
    keyboard.SetBounds(0, 0, 2000, 80);
    // Notes 0 to 127 contain 75 white keys, so 75 * 15 = 1125 is the full range. The limit also
    // holds for a plain resize, and a smaller key width shrinks the control at once, to 75 * 10 =
    // 750.
    EXPECT_EQ(keyboard.width(), 1125);
    keyboard.resize(3000, 80);
    EXPECT_EQ(keyboard.width(), 1125);
    keyboard.SetKeyWidth(10);
    EXPECT_EQ(keyboard.width(), 750);
    keyboard.SetBounds(0, 0, 3, 2);
    EXPECT_EQ(keyboard.size(), QSize(10, 5));
}

TEST(KeyboardSizes, BaseNoteIsLimitedSoThatNoKeyAbove127IsReachable) {
    TKeyboard keyboard;
    keyboard.SetKeyWidth(15);
    keyboard.SetBounds(0, 0, 525, 80); // five octaves
    keyboard.SetBaseNote(100);
    // From 68 the view starts in the middle of G (67), and its right edge falls inside the white
    // key 35 steps further up, which is 127. A higher base note would bring keys above 127 into
    // view.
    EXPECT_EQ(keyboard.BaseNote(), 68);
    keyboard.SetBaseNote(-5);
    EXPECT_EQ(keyboard.BaseNote(), 0);
    keyboard.SetBaseNote(60);
    // Widening lowers the base note without being asked: 1125 pixels show the full 75 white keys,
    // which fit only from note 0.
    keyboard.SetBounds(0, 0, 1125, 80);
    EXPECT_EQ(keyboard.BaseNote(), 0);
    keyboard.SetBounds(0, 0, 10, 80);
    keyboard.SetBaseNote(200);
    EXPECT_EQ(keyboard.BaseNote(), 127);
}

TEST(KeyboardSizes, ShadowWidthStaysInsideTheBlackKeys) {
    TKeyboard keyboard;
    keyboard.SetKeyWidth(15);
    keyboard.SetShadowWidth(20);
    // At both key widths tested the limit is the width less 2: 15 gives 13 and 4 gives 2. It is
    // applied again when the key width changes, so the stored 5 drops to 2 below.
    EXPECT_EQ(keyboard.ShadowWidth(), 13);
    keyboard.SetShadowWidth(5);
    EXPECT_EQ(keyboard.ShadowWidth(), 5);
    keyboard.SetShadowWidth(-1);
    EXPECT_EQ(keyboard.ShadowWidth(), 0);
    keyboard.SetShadowWidth(5);
    keyboard.SetKeyWidth(4);
    EXPECT_EQ(keyboard.ShadowWidth(), 2);
}

TEST(KeyboardSizes, StoredPropertiesKeepTheirLowBits) {
    TKeyboard keyboard;
    keyboard.SetPrgram(130);
    EXPECT_EQ(keyboard.Prgram(), 2);
    keyboard.SetMidiDevice(3);
    EXPECT_EQ(keyboard.MidiDevice(), -1);
}

} // namespace
