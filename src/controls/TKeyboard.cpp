/*
 * Draws a piano keyboard and turns the mouse, the letter keys and calls from the program into MIDI
 * messages, emitted through OnNote. A strike or release passes through PlayChord, which spreads
 * the key over the current chord, to NoteEvent, which emits each note and counts it. Received
 * notes and notes from other sources have counts of their own, and paintDot picks a key's dot from
 * all of them. Strike and release must see the same chord and channel, so changing either resets
 * the keyboard first.
 */
#include "controls/TKeyboard.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

constexpr int noteCount = 128;
// The 128 notes are ten octaves of 7 white keys, plus the 5 white keys from C to G: 75.
constexpr int widestKeys = 75; // white keys the control may show at most

bool isNote(int note) {
    return note >= 0 && note < noteCount;
}

// Only the first count intervals are valid; the rest of the array is zero and would strike the
// played key again. The table of shapes is indexed by the value of TChord, so both must keep the
// same order.
struct ChordShape {
    int count;
    std::array<int, 4> intervals;
};

// Semitones from the played key, in the order the notes are struck.
constexpr std::array<ChordShape, 8> chordShapes{{
    {1, {0}},
    {3, {0, 4, 7}},
    {3, {0, 3, 7}},
    {4, {0, 4, 7, 10}},
    {4, {0, 3, 7, 10}},
    {2, {0, 7}},
    {2, {0, 12}},
    {4, {0, 7, 12, -12}},
}};

constexpr std::array<const char*, 12> internationalNames{"C",  "C#", "D",  "D#", "E",  "F",
                                                         "F#", "G",  "G#", "A",  "A#", "B"};
constexpr std::array<const char*, 12> germanNames{"C",  "C#", "D",  "D#", "E",  "F",
                                                  "F#", "G",  "G#", "A",  "A#", "H"};
constexpr std::array<const char*, 12> frenchNames{"Do",  "Do#", "Re",   "Re#", "Mi",  "Fa",
                                                  "Fa#", "Sol", "Sol#", "La",  "La#", "Si"};

// Lower zone: the white key under each white-key column of an octave.
constexpr std::array<int, 7> whiteNotes{0, 2, 4, 5, 7, 9, 11};
// Upper zone, by half white keys: black keys cover the neighbouring halves.
constexpr std::array<int, 14> upperNotes{0, 1, 1, 3, 3, 4, 5, 6, 6, 8, 8, 10, 10, 11};

bool isBlack(int noteInOctave) {
    return noteInOctave == 1 || noteInOctave == 3 || noteInOctave == 6 || noteInOctave == 8 ||
           noteInOctave == 10;
}

// Two keys may share a semitone: comma and Q both give 12. Their strikes add up in the note's
// count, so the key stays marked until both are up.
struct LetterKey {
    int key;
    int semitone;
};

// Semitones above the first C for the letter keys: the lower row plays the first octave, the
// upper row the next one, black keys on the row above each.
constexpr std::array<LetterKey, 34> letterKeys{{
    {Qt::Key_Z, 0},      {Qt::Key_S, 1},  {Qt::Key_X, 2},       {Qt::Key_D, 3},
    {Qt::Key_C, 4},      {Qt::Key_V, 5},  {Qt::Key_G, 6},       {Qt::Key_B, 7},
    {Qt::Key_H, 8},      {Qt::Key_N, 9},  {Qt::Key_J, 10},      {Qt::Key_M, 11},
    {Qt::Key_Comma, 12}, {Qt::Key_L, 13}, {Qt::Key_Period, 14}, {Qt::Key_Semicolon, 15},
    {Qt::Key_Slash, 16}, {Qt::Key_Q, 12}, {Qt::Key_2, 13},      {Qt::Key_W, 14},
    {Qt::Key_3, 15},     {Qt::Key_E, 16}, {Qt::Key_R, 17},      {Qt::Key_5, 18},
    {Qt::Key_T, 19},     {Qt::Key_6, 20}, {Qt::Key_Y, 21},      {Qt::Key_7, 22},
    {Qt::Key_U, 23},     {Qt::Key_I, 24}, {Qt::Key_9, 25},      {Qt::Key_O, 26},
    {Qt::Key_0, 27},     {Qt::Key_P, 28},
}};

// Returns -1 for a key that plays nothing, which pressLetterKey takes as a sign to pass the event
// on.
int semitoneForKey(int key) {
    const auto* found = std::find_if(letterKeys.begin(), letterKeys.end(),
                                     [key](const LetterKey& k) { return k.key == key; });
    return found != letterKeys.end() ? found->semitone : -1;
}

} // namespace

TKeyboard::TKeyboard(QWidget* parent) : QWidget(parent) {
    // Moves then arrive with no button held, so the note label can follow the pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the background, so paintEvent has to fill the whole rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(10, 5);
    setMaximumWidth(widestKeys * m_keyWidth);
    resize(sizeHint());
    applySizeRules();
}

QSize TKeyboard::sizeHint() const {
    return {35 * m_keyWidth, 80};
}

// ---- properties ----

void TKeyboard::SetBaseNote(int note) {
    // Stored as given; applySizeRules limits it to what the present width allows.
    m_baseNote = note;
    applySizeRules();
}

void TKeyboard::SetMarkNote(int note) {
    m_markNote = std::clamp(note, 0, noteCount - 1);
    update();
}

void TKeyboard::SetKeyWidth(int width) {
    m_keyWidth = std::clamp(width, 4, 100);
    // Comes before applySizeRules, which relies on a width of at most 75 white keys. Going from
    // key width 20 to 10 with 1000 pixels would otherwise give a highest base note of -43, an
    // invalid upper bound for the clamp.
    setMaximumWidth(widestKeys * m_keyWidth);
    applySizeRules();
}

void TKeyboard::SetShadowWidth(int width) {
    m_shadowWidth = width;
    applySizeRules();
}

void TKeyboard::SetShowLabel(QLabel* label) {
    m_showLabel = label;
}

void TKeyboard::SetBaseLabel(QLabel* label) {
    m_baseLabel = label;
    applySizeRules();
}

void TKeyboard::SetLanguage(TLanguage language) {
    m_language = language;
    applySizeRules();
    showNoteUnderMouse();
}

void TKeyboard::SetChord(TChord chord) {
    // Reset ends all notes struck with the old chord, so no later release is spread over the wrong
    // intervals. Restrike then sounds a held right-button note again in the new chord.
    Reset();
    m_chord = chord;
    Restrike();
}

void TKeyboard::SetChannel(int channel) {
    // Must run before the channel changes, as the note-offs have to go out on the channel the
    // notes were struck on. A held note stays silent until Restrike is called.
    Reset();
    m_channel = channel & 0x0F;
}

void TKeyboard::SetPrgram(int program) {
    // Just stored; no program change is emitted here.
    m_program = program & 0x7F;
}

void TKeyboard::SetVelocity(int velocity) {
    // Keeps the low seven bits instead of limiting: 128 becomes 0, not 127.
    m_velocity = velocity & 0x7F;
}

void TKeyboard::SetBounds(int left, int top, int width, int height) {
    const int w = std::clamp(width, 10, widestKeys * m_keyWidth);
    setGeometry(left, top, w, std::max(height, 5));
    // A hidden widget gets its resize event later, so the rules are applied here at once.
    applySizeRules();
}

void TKeyboard::resizeEvent(QResizeEvent* event) {
    applySizeRules();
    QWidget::resizeEvent(event);
}

// Keeps the highlight inside the black keys and no key above 127 reachable, then shows the
// base note's name.
void TKeyboard::applySizeRules() {
    // A highlight as wide as the key would paint the whole black key white: keep two pixels.
    if (m_shadowWidth > m_keyWidth - 2) {
        m_shadowWidth = m_keyWidth - 2;
    }
    // Also turns a negative width into 0.
    m_shadowWidth = std::clamp(m_shadowWidth, 0, m_keyWidth);
    // Seven white keys span twelve notes. At key width 10, a control 350 pixels wide shows 350 *
    // 12 / 70 = 60 notes, so the base note may be 68 at most. At the full 75 keys the result is 0,
    // which keeps the clamp below valid.
    const int highest = 128 - (width() * 12) / (7 * m_keyWidth);
    m_baseNote = std::clamp(m_baseNote, 0, std::min(highest, noteCount - 1));
    if (m_baseLabel) {
        m_baseLabel->setText(NoteName(m_baseNote));
    }
    update();
}

// ---- geometry ----

// Left edge of a key inside its octave.
int TKeyboard::keyOffset(int noteInOctave) const {
    // A black key has the index of the white key before it and is moved right by half a key. At
    // key width 10, F lies at 30, F sharp at 35 and G at 40.
    static constexpr std::array<int, 12> whiteIndex{0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
    const int left = whiteIndex[noteInOctave] * m_keyWidth;
    return isBlack(noteInOctave) ? left + m_keyWidth / 2 : left;
}

int TKeyboard::keyLeft(int note) const {
    // Whole octaves between the two notes, corrected by where each lies in its octave. At key
    // width 10 with base note 53, note 60 is at 70 + 0 - 30 = 40. Notes below the base note get a
    // negative position.
    return m_keyWidth * 7 * (note / 12 - m_baseNote / 12) + keyOffset(note % 12) -
           keyOffset(m_baseNote % 12);
}

int TKeyboard::upperZone() const {
    return height() * 3 / 5;
}

// Outside the control the last note is kept, so a drag that leaves the keyboard does not change
// it. Inside, x is first shifted to count from a C. At key width 10 and base note 60, x = 12 is
// note 61 in the upper zone (half key 2) and note 62 in the lower zone (white key 1). The result
// can exceed 127, so callers check it.
int TKeyboard::NoteAt(int x, int y) const {
    if (!rect().contains(x, y)) {
        return m_mouseNote;
    }
    const int shifted = x + keyOffset(m_baseNote % 12);
    const int octave = m_baseNote / 12 + shifted / (7 * m_keyWidth);
    if (y >= upperZone()) {
        return octave * 12 + whiteNotes[(shifted / m_keyWidth) % 7];
    }
    return octave * 12 + upperNotes[(2 * shifted / m_keyWidth) % 14];
}

QString TKeyboard::NoteName(int note) const {
    if (!isNote(note)) {
        return {};
    }
    const auto& names = m_language == TLanguage::German   ? germanNames
                        : m_language == TLanguage::French ? frenchNames
                                                          : internationalNames;
    // Note 60 is in octave 60 / 12 - 2 = 3, so it reads C3 in the international names.
    return QString::fromLatin1(names[note % 12]) + QString::number(note / 12 - 2);
}

// ---- playing ----

void TKeyboard::NoteEvent(int note, int velocity) {
    if (!isNote(note)) {
        return;
    }
    const int vel = velocity & 0x7F;
    // A release is sent as a note-on with velocity 0, so the status byte is the same for both.
    emit OnNote(static_cast<std::uint8_t>(0x90 + m_channel), static_cast<std::uint8_t>(note),
                static_cast<std::uint8_t>(vel));
    // Overlapping strikes of one note add up, and the key stays marked until each is released. The
    // test for a positive count keeps a stray release from making it negative.
    if (vel > 0) {
        ++m_mouseCount[note];
    } else if (m_mouseCount[note] > 0) {
        --m_mouseCount[note];
    }
    updateKey(note);
}

void TKeyboard::PlayChord(int note, int velocity) {
    // Velocity 0 releases the chord. It reaches the same notes as the strike provided m_chord has
    // not changed in between.
    const ChordShape& shape = chordShapes[static_cast<std::size_t>(m_chord)];
    for (int i = 0; i < shape.count; ++i) {
        const int n = note + shape.intervals[i];
        // Chord notes beyond the range are left out and the others still sound: a major chord on
        // 125 plays 125 alone. The release skips the same notes.
        if (isNote(n)) {
            NoteEvent(n, velocity);
        }
    }
}

// A key outside 0..127 (the top right corner can reach one) plays no chord at all.
void TKeyboard::playKey(int note, int velocity) {
    if (isNote(note)) {
        PlayChord(note, velocity);
    }
}

// Plays a channel message as if it came from this control: notes are spread over the chord, and
// the message's own channel is replaced by m_channel. A note-on with velocity 0 acts as a release
// through PlayChord. System messages are ignored.
void TKeyboard::ShowMidiEvent(int status, int data1, int data2) {
    if (status < 0x80 || status >= 0xF0) {
        return;
    }
    const int kind = status & 0xF0;
    const int d1 = data1 & 0x7F;
    const int d2 = data2 & 0x7F;
    if (kind == 0x90) {
        PlayChord(d1, d2);
    } else if (kind == 0x80) {
        PlayChord(d1, 0);
    } else {
        emit OnNote(static_cast<std::uint8_t>(kind | m_channel), static_cast<std::uint8_t>(d1),
                    static_cast<std::uint8_t>(d2));
    }
}

// Counts and repaints without emitting OnNote, so a received note is shown but not sent out again.
void TKeyboard::MarkIncoming(int note, int velocity) {
    if (!isNote(note)) {
        return;
    }
    if (velocity > 0) {
        ++m_incomingCount[note];
    } else if (m_incomingCount[note] > 0) {
        --m_incomingCount[note];
    }
    updateKey(note);
}

void TKeyboard::sendBend(int bend) {
    // Moves -8192..8191 to 0..16383 and sends it as two 7-bit values, low part first. No bend
    // gives 0 and 64; a bend of 400 gives 8592, sent as 16 and 67.
    const int v = bend + 8192;
    emit OnNote(static_cast<std::uint8_t>(0xE0 + m_channel), static_cast<std::uint8_t>(v % 128),
                static_cast<std::uint8_t>(v / 128));
}

void TKeyboard::sendModulation(int value) {
    emit OnNote(static_cast<std::uint8_t>(0xB0 + m_channel), 1, static_cast<std::uint8_t>(value));
}

// Puts back a bend and a modulation that the hold mode left.
void TKeyboard::resetHoldControllers() {
    // Compared first, so a hold that never bent or modulated emits nothing here.
    if (m_bend != 0) {
        m_bend = 0;
        sendBend(0);
    }
    if (m_modulation != 0) {
        m_modulation = 0;
        sendModulation(0);
    }
}

void TKeyboard::releaseHoldNote() {
    if (m_holdActive) {
        // The note ends before bend and modulation return to rest, so the pitch does not jump back
        // while it is held.
        PlayChord(m_holdNote, 0);
        m_holdActive = false;
    }
    resetHoldControllers();
}

void TKeyboard::ReleaseAll() {
    for (int note = 0; note < noteCount; ++note) {
        if (m_mouseCount[note] != 0) {
            // NoteEvent lowers the count by one, so the next line clears what is left. A note
            // struck three times gets a single note-off.
            NoteEvent(note, 0);
            m_mouseCount[note] = 0;
        }
    }
    m_latched.fill(false);
    resetHoldControllers();
    // Remembered for Restrike. A second ReleaseAll before that call loses it, because m_holdActive
    // is false by then.
    m_holdWasActive = m_holdActive;
    m_holdActive = false;
    m_capture = false;
    // The release of a letter key still held down is then no longer found by releaseLetterKey and
    // goes to the base class.
    m_typedNotes.clear();
    update();
}

void TKeyboard::ClearIncoming() {
    m_incomingCount.fill(0);
    m_synthCount.fill(0);
    m_playerCount.fill(0);
    update();
}

void TKeyboard::Reset() {
    ClearIncoming();
    ReleaseAll();
}

void TKeyboard::Restrike() {
    if (m_holdWasActive && isNote(m_holdNote)) {
        // Uses the fixed velocity, even if the note was first struck with one taken from the
        // pointer's height.
        PlayChord(m_holdNote, m_velocity);
        m_holdActive = true;
    }
}

// Forgets the notes without emitting note-offs, unlike ReleaseAll, and leaves no held note for
// Restrike.
void TKeyboard::ClearKeys() {
    m_mouseCount.fill(0);
    m_incomingCount.fill(0);
    m_synthCount.fill(0);
    m_playerCount.fill(0);
    m_latched.fill(false);
    m_holdActive = false;
    m_holdWasActive = false;
    m_typedNotes.clear();
    update();
}

// ---- expressive playing ----

int TKeyboard::VelocityAt(int note, int y) const {
    // A black key ends with the upper zone, a white key at the bottom of the control.
    const int keyHeight = isNote(note) && isBlack(note % 12) ? upperZone() : height();
    // At least 1, as the next line divides by it.
    const int bottom = std::max(keyHeight - 1, 1);
    // Runs from 1 at the top to 127 on the key's last row and cannot be 0, which would mean a
    // release. On a white key 80 pixels high, y = 40 gives 1 + 5040 / 79 = 64.
    return 1 + 126 * std::clamp(y, 0, bottom) / bottom;
}

int TKeyboard::strikeVelocity(int note, QPoint point) const {
    return m_velocityByHeight ? VelocityAt(note, point.y()) : m_velocity;
}

void TKeyboard::releaseLatched() {
    for (int note = 0; note < noteCount; ++note)
        if (m_latched[std::size_t(note)]) {
            // The flag belongs to the struck key alone; PlayChord releases the other notes of its
            // chord.
            m_latched[std::size_t(note)] = false;
            PlayChord(note, 0);
        }
}

void TKeyboard::SetLatch(bool on) {
    // With the latch off, a press no longer looks at the flags, so keys still latched have to be
    // released now.
    if (!on)
        releaseLatched();
    m_latch = on;
}

void TKeyboard::SetShowSources(bool on) {
    m_showSources = on;
    update();
}

void TKeyboard::ShowNote(TNoteSource source, int note, bool on) {
    if (!isNote(note))
        return;
    int& count = (source == TNoteSource::Synth ? m_synthCount : m_playerCount)[std::size_t(note)];
    if (on)
        ++count;
    else if (count > 0)
        --count;
    // The counts are kept while sources are hidden; switching them on then shows the notes that
    // are still sounding.
    if (m_showSources)
        updateKey(note);
}

int TKeyboard::SourceCount(TNoteSource source, int note) const {
    if (!isNote(note))
        return 0;
    return (source == TNoteSource::Synth ? m_synthCount : m_playerCount)[std::size_t(note)];
}

QColor TKeyboard::SourceColour(TNoteSource source) {
    // Warm for the synthesizer, cool for the player, both far from the grey of played keys.
    return source == TNoteSource::Synth ? QColor(230, 110, 20) : QColor(30, 120, 230);
}

// ---- mouse ----

void TKeyboard::showNoteUnderMouse() {
    if (m_showLabel) {
        m_showLabel->setText(NoteName(m_mouseNote));
    }
}

void TKeyboard::mousePressEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    const Qt::MouseButton button = event->button();
    if (button != Qt::LeftButton && button != Qt::RightButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_mouseNote = NoteAt(point.x(), point.y());
    showNoteUnderMouse();
    // A right-button note sounds on after the button is up, until the next left or right press
    // ends it here. Bend and modulation are also back at rest before the new strike.
    releaseHoldNote();
    const int note = m_mouseNote;
    if (button == Qt::RightButton) {
        m_capture = true;
        // trackHold measures from this point.
        m_pressPoint = point;
        if (isNote(note)) {
            PlayChord(note, strikeVelocity(note, point));
            m_holdNote = note;
            m_holdActive = true;
        }
    } else if (m_latch) {
        // A latched key is released by striking it again; nothing follows the mouse.
        m_capture = false;
        // The flag is set for the struck key, so the same key has to be hit again; another key
        // whose chord shares a note does not release it.
        if (isLatched(note)) {
            m_latched[std::size_t(note)] = false;
            playKey(note, 0);
        } else if (isNote(note)) {
            m_latched[std::size_t(note)] = true;
            playKey(note, strikeVelocity(note, point));
        }
    } else {
        m_capture = false;
        playKey(note, strikeVelocity(note, point));
        // Kept apart from m_mouseNote, which follows the pointer: the release must go to the key
        // that was struck. It may be out of range, and playKey then ignores both strike and
        // release.
        m_leftNote = note;
        m_leftPlays = true;
    }
}

// Sideways from the press point bends the pitch (a dead zone of 5 pixels, then 80 per pixel);
// upwards raises the modulation (from 6 pixels, 2 per pixel, full at 68).
void TKeyboard::trackHold(QPoint point) {
    const int dx = point.x() - m_pressPoint.x();
    int bend = 0;
    if (std::abs(dx) >= 6) {
        // 6 pixels give 80 and -10 pixels give -400. From 108 pixels to the right, 8240 is cut to
        // 8191.
        bend = std::clamp(dx > 0 ? (dx - 5) * 80 : (dx + 5) * 80, -8192, 8191);
    }
    const int dy = m_pressPoint.y() - point.y();
    // 6 pixels up give 3 and 68 give 127, so the slope meets the upper limit without a step.
    const int modulation = dy < 6 ? 0 : dy <= 68 ? 2 * dy - 9 : 127;
    // Sent on a change only; moves inside the dead zone emit nothing.
    if (bend != m_bend) {
        m_bend = bend;
        sendBend(bend);
    }
    if (modulation != m_modulation) {
        m_modulation = modulation;
        sendModulation(modulation);
    }
}

void TKeyboard::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (m_capture && (event->buttons() & Qt::RightButton)) {
        trackHold(point);
    }
    const int note = NoteAt(point.x(), point.y());
    if (note != m_mouseNote) {
        m_mouseNote = note;
        showNoteUnderMouse();
    }
    // Sliding with the left button held plays key after key, the old one released before the new
    // one is struck. Outside the control NoteAt returns the same note, so the last key sounds on.
    if (m_leftPlays && note != m_leftNote) {
        playKey(m_leftNote, 0);
        playKey(note, strikeVelocity(note, point));
        m_leftNote = note;
    }
}

void TKeyboard::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && m_leftPlays) {
        playKey(m_leftNote, 0);
        m_leftPlays = false;
    } else if (event->button() == Qt::RightButton) {
        // Ends the tracking only. The note, its bend and its modulation stay until releaseHoldNote
        // or a reset.
        m_capture = false;
    }
}

// ---- computer keyboard ----

bool TKeyboard::pressLetterKey(const QKeyEvent& event) {
    const int semitone = semitoneForKey(event.key());
    // Combinations with Ctrl, Alt or Meta are left to the base class, so shortcuts do not play
    // notes.
    if (semitone < 0 ||
        (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        return false;
    }
    // Repeats count as handled, so a held key neither strikes again nor reaches the parent widget.
    if (event.isAutoRepeat() || m_typedNotes.contains(event.key())) {
        return true;
    }
    // Rounds up to the next C: base note 53 gives 60, and 48 stays 48.
    const int firstC = (m_baseNote + 11) / 12 * 12;
    const int note = firstC + semitone;
    if (!isNote(note)) {
        return true;
    }
    releaseHoldNote();
    PlayChord(note, m_velocity);
    // The note itself is stored, so the release finds it even if the base note has moved since.
    m_typedNotes[event.key()] = note;
    return true;
}

bool TKeyboard::releaseLetterKey(const QKeyEvent& event) {
    const auto typed = m_typedNotes.find(event.key());
    if (typed == m_typedNotes.end()) {
        return false;
    }
    // Auto-repeat also produces release events; the note must survive them until the key is really
    // up.
    if (event.isAutoRepeat()) {
        return true;
    }
    // Copied first, as erasing the entry invalidates the iterator.
    const int note = typed->second;
    m_typedNotes.erase(typed);
    PlayChord(note, 0);
    return true;
}

void TKeyboard::keyPressEvent(QKeyEvent* event) {
    if (pressLetterKey(*event)) {
        event->accept();
    } else {
        QWidget::keyPressEvent(event);
    }
}

void TKeyboard::keyReleaseEvent(QKeyEvent* event) {
    if (releaseLetterKey(*event)) {
        event->accept();
    } else {
        QWidget::keyReleaseEvent(event);
    }
}

// Key releases go elsewhere once the focus leaves: the typed notes stop now.
void TKeyboard::releaseTypedNotes() {
    // The map is emptied before any note goes out, so a slot that changes the typed notes does not
    // disturb the loop.
    const auto typed = std::exchange(m_typedNotes, {});
    for (const auto& [key, note] : typed) {
        PlayChord(note, 0);
    }
}

void TKeyboard::focusOutEvent(QFocusEvent* event) {
    releaseTypedNotes();
    QWidget::focusOutEvent(event);
}

// ---- painting ----

void TKeyboard::updateKey(int note) {
    // Covers the key and half a key on each side, since black and white keys overlap. A key at 40
    // with width 10 repaints from 34 to 55.
    update(QRect(keyLeft(note) - m_keyWidth / 2 - 1, 0, 2 * m_keyWidth + 2, height()));
}

void TKeyboard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    // The key just below the base note can reach into view: with D at the left edge, the right
    // half of C sharp shows.
    const int first = std::max(0, m_baseNote - 1);
    // White keys first, then black ones, which lie over them and cast their shadow on them.
    for (int pass = 0; pass < 2; ++pass) {
        const bool blackPass = pass == 1;
        for (int note = first; note < noteCount; ++note) {
            const int left = keyLeft(note);
            if (left >= width()) {
                // Positions grow with the note, so no later key can be visible.
                break;
            }
            if (isBlack(note % 12) != blackPass) {
                continue;
            }
            if (blackPass) {
                paintBlackKey(painter, note, left);
            } else {
                paintWhiteKey(painter, note, left);
            }
        }
    }
}

// Ivory face, shaded under the key bed at the top and towards the front edge, with a dark
// line between keys.
void TKeyboard::paintWhiteKey(QPainter& painter, int note, int left) const {
    const int h = height();
    const int w = m_keyWidth;
    QLinearGradient face(0, 0, 0, h);
    face.setColorAt(0.0, QColor(178, 178, 174));
    // The dark strip at the top is 4 pixels deep, but at most 8 percent of the height: 0.05 at
    // height 80, 0.08 instead of 0.1 at height 40.
    face.setColorAt(std::min(0.08, 4.0 / h), QColor(246, 246, 242));
    face.setColorAt(0.82, QColor(255, 255, 252));
    face.setColorAt(0.97, QColor(232, 232, 228));
    face.setColorAt(1.0, QColor(196, 196, 192));
    painter.fillRect(QRect(left, 0, w, h), face);
    painter.fillRect(QRect(left + w - 1, 0, 1, h), QColor(40, 40, 40));
    paintDot(painter, note, left, h, false);
}

// Black key over the upper zone: a glossy cap that turns into a lighter sloped front near its
// lower end, a dark right edge, the highlight line of ShadowWidth down its left side and along
// its bottom, and a soft shadow on the white keys below it.
void TKeyboard::paintBlackKey(QPainter& painter, int note, int left) const {
    const int h = upperZone();
    const int w = m_keyWidth;
    const int sw = m_shadowWidth;
    const int shadowDepth = std::max(2, h / 16);
    QLinearGradient shadow(0, h, 0, h + shadowDepth);
    shadow.setColorAt(0.0, QColor(0, 0, 0, 70));
    shadow.setColorAt(1.0, QColor(0, 0, 0, 0));
    painter.fillRect(QRect(left + 1, h, w - 1, shadowDepth), shadow);

    painter.fillRect(QRect(left, 0, w, h), QColor(10, 10, 10));
    const int front = std::max(2, h / 8);
    // The lower limits keep a cap on very small keys. With key width 10, height 80 and a highlight
    // of 2, h is 48 and front 6, so the cap is 7 wide and 40 high, leaving one dark column on the
    // right.
    const QRect cap(left + sw, 0, std::max(1, w - sw - 1), std::max(1, h - sw - front));
    QLinearGradient gloss(0, 0, 0, cap.bottom());
    gloss.setColorAt(0.0, QColor(14, 14, 14));
    gloss.setColorAt(0.7, QColor(38, 38, 40));
    gloss.setColorAt(1.0, QColor(52, 52, 55));
    painter.fillRect(cap, gloss);
    QLinearGradient slope(0, cap.bottom(), 0, h - sw);
    slope.setColorAt(0.0, QColor(88, 88, 92));
    slope.setColorAt(1.0, QColor(30, 30, 32));
    painter.fillRect(QRect(cap.left(), cap.bottom() + 1, cap.width(), front), slope);
    // Sideways sheen: each key is lit on its left and falls off to its right edge, so that
    // neighbouring black keys read as separate keys.
    QLinearGradient sheen(cap.left(), 0, cap.left() + cap.width(), 0);
    sheen.setColorAt(0.0, QColor(255, 255, 255, 34));
    sheen.setColorAt(0.45, QColor(255, 255, 255, 0));
    sheen.setColorAt(0.8, QColor(0, 0, 0, 0));
    sheen.setColorAt(1.0, QColor(0, 0, 0, 120));
    painter.fillRect(QRect(cap.left(), 0, cap.width(), h - sw), sheen);
    // Drawn after the gloss and the sheen, so neither tints the highlight.
    if (sw > 0) {
        const QColor highlight(214, 214, 214);
        painter.fillRect(QRect(left, 0, sw, h), highlight);
        painter.fillRect(QRect(left, h - sw, w, sw), highlight);
    }
    paintDot(painter, note, left, h, true);
}

// Grey dot on a key played here or received; with ShowSources a note shown from a source takes
// its colour; otherwise a silver dot on the mark note (when there is room).
void TKeyboard::paintDot(QPainter& painter, int note, int left, int bottom, bool black) const {
    QColor colour;
    // A source's dot is larger, so its colour reads at a glance.
    double radius = 3;
    // The first match wins, so a key played here stays grey even while a source sounds the same
    // note, and the synthesizer goes before the player.
    if (m_mouseCount[note] > 0) {
        colour = QColor(128, 128, 128);
    } else if (m_showSources && m_synthCount[note] > 0) {
        colour = SourceColour(TNoteSource::Synth);
        radius = 4;
    } else if (m_showSources && m_playerCount[note] > 0) {
        colour = SourceColour(TNoteSource::Player);
        radius = 4;
    } else if (m_incomingCount[note] > 0) {
        colour = QColor(128, 128, 128);
    } else if (note == m_markNote && m_keyWidth >= 8 && height() > 20) {
        colour = QColor(192, 192, 192);
    } else {
        return;
    }
    const double cx = left + m_keyWidth / 2 + (black ? 1 : 0);
    // At height 80 the dot's centre is 11 pixels above the key's end: y = 69 on a white key and 37
    // on a black one.
    const double cy = bottom - height() / 7;
    // The keys painted next use the same painter and must not inherit the smoothing, pen or brush.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour.darker(140), 0.8));
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(cx - radius, cy - radius, 2 * radius, 2 * radius));
    painter.restore();
}
