// The keyboard's expressive options: velocity by where a key is struck, latch, and notes from
// the synthesizer and the player in their own colours; with the options off it plays as before.

#include "ControlsTestSupport.h"
#include "controls/TKeyboard.h"
#include "controls/TMidiKeyb.h"

#include <QCheckBox>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

constexpr int W = 15;  // key width
constexpr int H = 100; // height: the upper zone (black keys) is y < 60

// Status 0x90 is note-on for the first MIDI channel.
Message on(int note, int velocity) {
    return {0x90, note, velocity};
}
// The end of a note is expected as a note-on with velocity 0, so a 0x80 message would not compare
// equal.
Message off(int note) {
    return {0x90, note, 0};
}

// A keyboard from C1 (36): C1 at x 0..14, C#1 over x 7..21 above y 60, D1 at x 15..29.
class ExpressiveKeyboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_window = std::make_unique<QWidget>();
        m_window->resize(600, 160);
        keyboard = new TKeyboard(m_window.get());
        // 35 white keys of 15 pixels are five octaves, notes 36 to 95 from the base note set next.
        // dotColour relies on this layout.
        keyboard->SetBounds(0, 0, 35 * W, H);
        keyboard->SetBaseNote(36);
        keyboard->SetMarkNote(0);
        QObject::connect(keyboard, &TKeyboard::OnNote,
                         [this](std::uint8_t typ, std::uint8_t note, std::uint8_t vel) {
                             sent.push_back({typ, note, vel});
                         });
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test sends mouse
        // events to an inactive window.
        ASSERT_TRUE(showActive(*m_window));
    }

    void press(QPoint at) { QTest::mousePress(keyboard, Qt::LeftButton, {}, at); }
    void release(QPoint at) { QTest::mouseRelease(keyboard, Qt::LeftButton, {}, at); }
    void click(QPoint at) {
        press(at);
        release(at);
    }

    // Colour at the centre of a key's dot.
    QColor dotColour(int note) {
        const QImage image = renderAt(*keyboard, 1.0);
        const int octaveLeft = (note / 12 - 3) * 7 * W;
        // For a black key this is the white key on its left; the black key then starts half a key
        // width further right.
        static constexpr int whiteIndex[12] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
        static constexpr bool black[12] = {false, true,  false, true,  false, false,
                                           true,  false, true,  false, true,  false};
        const int n = note % 12;
        const int left = octaveLeft + whiteIndex[n] * W + (black[n] ? W / 2 : 0);
        const int bottom = black[n] ? H * 3 / 5 : H;
        return image.pixelColor(left + W / 2 + (black[n] ? 1 : 0), bottom - H / 7);
    }

    TKeyboard* keyboard = nullptr;
    Messages sent;

private:
    // Owns the keyboard as its Qt child. Declared after sent, it is destroyed first, so the
    // handler's target outlives the keyboard.
    std::unique_ptr<QWidget> m_window;
};

// ---- velocity by height ----

struct HeightCase {
    const char* key;
    QPoint at;
    int note;
    // Fractions are cut off: y 80 on a white key is 1 + 126 * 80 / 99 = 102, y 30 on a black key
    // is 1 + 126 * 30 / 59 = 65.
    int byHeight; // velocity with the option on
};

// GoogleTest finds this overload by argument type and prints it for a failed case instead of raw
// bytes.
void PrintTo(const HeightCase& c, std::ostream* os) {
    *os << c.key << " at (" << c.at.x() << ", " << c.at.y() << ")";
}

class VelocityByHeight : public ExpressiveKeyboardTest,
                         public ::testing::WithParamInterface<HeightCase> {};

// Clicks the same point with the option off and on, so each case also shows that height has no
// effect by default.
TEST_P(VelocityByHeight, TheBottomOfAKeyIsLoudItsTopSoft) {
    const HeightCase& c = GetParam();
    click(c.at);
    EXPECT_EQ(sent, (Messages{on(c.note, 100), off(c.note)})) << "off: the fixed velocity";
    sent.clear();
    keyboard->SetVelocityByHeight(true);
    click(c.at);
    EXPECT_EQ(sent, (Messages{on(c.note, c.byHeight), off(c.note)}));
    // The direct query must agree with what the mouse produced.
    EXPECT_EQ(keyboard->VelocityAt(c.note, c.at.y()), c.byHeight);
}

// A white key runs 0..99, a black key 0..59: velocity 1 + 126 * y / bottom.
INSTANTIATE_TEST_SUITE_P(
    Heights, VelocityByHeight,
    ::testing::Values(HeightCase{"white, bottom row", {22, 99}, 38, 127},
                      HeightCase{"white, lower zone", {22, 80}, 38, 102},
                      HeightCase{"white, top of lower zone", {22, 60}, 38, 77},
                      HeightCase{"white between black keys, top", {3, 0}, 36, 1},
                      HeightCase{"white between black keys, middle", {3, 50}, 36, 64},
                      HeightCase{"black, its bottom", {14, 59}, 37, 127},
                      HeightCase{"black, middle", {14, 30}, 37, 65},
                      HeightCase{"black, top", {14, 0}, 37, 1}));

TEST_F(ExpressiveKeyboardTest, AGlissandoTakesEachKeysOwnHeight) {
    keyboard->SetVelocityByHeight(true);
    press({3, 99});
    // Row 60 is the first one below the black keys. One row higher, x 22 would already belong to
    // D#1, which starts there. The expected list also fixes the order: the old key ends before the
    // new one sounds.
    QTest::mouseMove(keyboard, {22, 60});
    release({22, 60});
    EXPECT_EQ(sent, (Messages{on(36, 127), off(36), on(38, 77), off(38)}));
}

// ---- latch ----

TEST_F(ExpressiveKeyboardTest, LatchKeepsKeysDownUntilStruckAgain) {
    keyboard->SetLatch(true);
    click({3, 80});
    click({22, 80});
    EXPECT_EQ(sent, (Messages{on(36, 100), on(38, 100)})) << "the mouse release ends nothing";
    EXPECT_TRUE(keyboard->Latched(36));
    EXPECT_TRUE(keyboard->Latched(38));
    sent.clear();
    // The second strike sends just the note-off; the key is not sounded again.
    click({3, 80});
    EXPECT_EQ(sent, (Messages{off(36)}));
    EXPECT_FALSE(keyboard->Latched(36));
    sent.clear();
    // Sliding over the keys while latched plays nothing more.
    press({40, 80});
    // x 40 lies on E1 (note 40) and x 55 on F1 (41), so a slide that still played would add note
    // 41 to the list.
    QTest::mouseMove(keyboard, {55, 80});
    release({55, 80});
    EXPECT_EQ(sent, (Messages{on(40, 100)}));
    sent.clear();
    // Turning latch off lets go of what it held.
    keyboard->SetLatch(false);
    // Note 36 was already let go by its second strike, so 38 and 40 are what is left. Comparing
    // whole lists fixes their order too.
    EXPECT_EQ(sent, (Messages{off(38), off(40)}));
    EXPECT_FALSE(keyboard->Latched(38));
    sent.clear();
    click({3, 80});
    EXPECT_EQ(sent, (Messages{on(36, 100), off(36)})) << "off: plays while held";
}

TEST_F(ExpressiveKeyboardTest, LatchedChordsAndReleaseAll) {
    keyboard->SetLatch(true);
    keyboard->SetChord(TChord::chMajor);
    keyboard->SetVelocityByHeight(true);
    click({3, 99});
    // The struck key's height sets the velocity for the whole chord: row 99 gives 127 to the root,
    // the third (+4) and the fifth (+7).
    EXPECT_EQ(sent, (Messages{on(36, 127), on(40, 127), on(43, 127)}));
    sent.clear();
    // Must clear the latch state as well as send the note-offs, otherwise the next strike would
    // count as the second one and end the notes.
    keyboard->ReleaseAll();
    EXPECT_EQ(sent, (Messages{off(36), off(40), off(43)}));
    EXPECT_FALSE(keyboard->Latched(36));
    sent.clear();
    click({3, 99});
    EXPECT_EQ(sent.size(), 3u) << "struck anew after ReleaseAll";
}

// ---- where notes come from ----

TEST_F(ExpressiveKeyboardTest, NotesFromTheSynthesizerAndThePlayerInTheirOwnColours) {
    // Taken before any note is shown, as the reference for an unmarked key.
    const QColor plain = dotColour(60);
    keyboard->ShowNote(TNoteSource::Synth, 60, true);
    keyboard->ShowNote(TNoteSource::Player, 62, true);
    EXPECT_EQ(dotColour(60), plain) << "off: nothing shown";
    // Notes are counted even while their display is off. That is why switching it on below shows
    // notes that began earlier.
    EXPECT_EQ(keyboard->SourceCount(TNoteSource::Synth, 60), 1);

    keyboard->SetShowSources(true);
    EXPECT_EQ(dotColour(60), TKeyboard::SourceColour(TNoteSource::Synth));
    EXPECT_EQ(dotColour(62), TKeyboard::SourceColour(TNoteSource::Player));
    // Without this, one shared colour would satisfy both checks above.
    EXPECT_NE(TKeyboard::SourceColour(TNoteSource::Synth),
              TKeyboard::SourceColour(TNoteSource::Player));

    // A note played here shows grey over a source's colour.
    keyboard->NoteEvent(60, 100);
    EXPECT_EQ(dotColour(60), QColor(128, 128, 128));
    // The synthesizer's note is still counted, so its colour comes back once the local note ends.
    keyboard->NoteEvent(60, 0);
    EXPECT_EQ(dotColour(60), TKeyboard::SourceColour(TNoteSource::Synth));

    keyboard->ShowNote(TNoteSource::Synth, 60, false);
    // A release with no matching note. If the count fell to -1, the next note from this source
    // would only bring it back to 0 and stay invisible.
    keyboard->ShowNote(TNoteSource::Synth, 60, false);
    EXPECT_EQ(keyboard->SourceCount(TNoteSource::Synth, 60), 0) << "never below 0";
    EXPECT_EQ(dotColour(60), plain);
    // Note 62 never got its release, so this call alone has to remove it.
    keyboard->ClearIncoming();
    EXPECT_EQ(keyboard->SourceCount(TNoteSource::Player, 62), 0);
    EXPECT_EQ(dotColour(62), plain);
    // Only the NoteEvent pair reached OnNote; ShowNote and ClearIncoming must not, or incoming
    // notes would be sent out again.
    EXPECT_EQ(sent, (Messages{on(60, 100), off(60)})) << "showing sends nothing";
}

// ---- the window's options ----

TEST(MouseKeyboardOptions, OffAtCreationAndEachSwitchesItsOption) {
    TMidiKeyb window;
    TKeyboard& keys = window.Keyboard1();
    EXPECT_FALSE(window.CBVelocityByHeight().isChecked());
    EXPECT_FALSE(window.CBLatch().isChecked());
    EXPECT_FALSE(window.CBSourceColours().isChecked());
    EXPECT_FALSE(keys.VelocityByHeight() || keys.Latch() || keys.ShowSources());
    // click() toggles the box and emits its signals as a user's click does, so this tests the
    // wiring from box to keyboard, not just the setter.
    window.CBVelocityByHeight().click();
    EXPECT_TRUE(keys.VelocityByHeight());
    window.CBLatch().click();
    EXPECT_TRUE(keys.Latch());
    window.CBSourceColours().click();
    EXPECT_TRUE(keys.ShowSources());
    window.CBLatch().click();
    EXPECT_FALSE(keys.Latch());
}

// The window with notes from the synthesizer, from the player and played here, saved for
// people to look at.
TEST(MouseKeyboardOptions, PictureWithNotesInTheirColours) {
    TMidiKeyb window;
    ASSERT_TRUE(showActive(window));
    window.CBSourceColours().click();
    window.CBVelocityByHeight().click();
    TKeyboard& keys = window.Keyboard1();
    for (int note : {48, 52, 55})
        keys.ShowNote(TNoteSource::Synth, note, true);
    for (int note : {60, 64, 67, 70})
        keys.ShowNote(TNoteSource::Player, note, true);
    keys.NoteEvent(72, 100);
    const QImage picture = renderAt(window, 1.0);
    savePicture(picture, QStringLiteral("mouse_keyboard_sources"));
    // Alpha is forced to opaque because QColor::rgb() returns opaque values. A source's colour
    // must appear unblended in at least one pixel to be found.
    std::set<QRgb> colours;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            colours.insert(picture.pixel(x, y) | 0xFF000000u);
    EXPECT_TRUE(colours.contains(TKeyboard::SourceColour(TNoteSource::Synth).rgb()));
    EXPECT_TRUE(colours.contains(TKeyboard::SourceColour(TNoteSource::Player).rgb()));
    window.close();
}

} // namespace
