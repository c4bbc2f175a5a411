#pragma once
// The on-screen piano keyboard: keys that play notes and chords, a hold mode whose mouse
// movement bends the pitch and moves the modulation wheel, and dots on the sounding keys.

#include <QColor>
#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <map>

class QPainter;

// Where a shown note comes from: received from the synthesizer, or played by the MIDI file
// player.
enum class TNoteSource { Synth, Player };

// Note-name languages.
enum class TLanguage { International, German, French };

// Chord played per key.
enum class TChord { chNone, chMajor, chMinor, chMajor7, chMinor7, chFifths, chOctave, chPower };

// A piano keyboard whose leftmost key is BaseNote. It never talks to a MIDI port: every message
// it produces leaves through OnNote. The left button plays the key under the mouse for as long
// as it is held (sliding plays a glissando); the right button strikes a hold note that keeps
// sounding after release, while moving the mouse sideways bends the pitch and moving it up
// raises the modulation wheel. Two rows of letter keys play two octaves from the first C at or
// above BaseNote: Z S X D C V G B H N J M , L . ; / and Q 2 W 3 E R 5 T 6 Y 7 U I 9 O 0 P.
class TKeyboard : public QWidget {
    Q_OBJECT
public:
    explicit TKeyboard(QWidget* parent = nullptr);

    // MIDI note of the leftmost key; limited so that no key above 127 can be reached.
    int BaseNote() const { return m_baseNote; }
    void SetBaseNote(int note);
    // Key marked with a small dot, 0..127.
    int MarkNote() const { return m_markNote; }
    void SetMarkNote(int note);
    // Width of a white key in pixels, 4..100; the control is at most 75 white keys wide.
    int KeyWidth() const { return m_keyWidth; }
    void SetKeyWidth(int width);
    // Width of the highlight line on black keys.
    int ShadowWidth() const { return m_shadowWidth; }
    void SetShadowWidth(int width);
    // Shows the name of the note under the mouse.
    QLabel* ShowLabel() const { return m_showLabel; }
    void SetShowLabel(QLabel* label);
    // Shows the name of BaseNote.
    QLabel* BaseLabel() const { return m_baseLabel; }
    void SetBaseLabel(QLabel* label);
    TLanguage Language() const { return m_language; }
    void SetLanguage(TLanguage language);
    // Changing the chord releases everything and strikes a hold note again with the new chord.
    TChord Chord() const { return m_chord; }
    void SetChord(TChord chord);
    // MIDI channel 0..15 of the produced messages; changing it releases everything first.
    int Channel() const { return m_channel; }
    void SetChannel(int channel);
    // Kept for compatibility with older callers; the keyboard has no port, so it is always -1.
    int MidiDevice() const { return -1; }
    void SetMidiDevice(int) {}
    // Stored, not used.
    int Prgram() const { return m_program; }
    void SetPrgram(int program);
    // Velocity of every note played, 0..127.
    int Velocity() const { return m_velocity; }
    void SetVelocity(int velocity);
    // Stored, not used.
    bool VelFix() const { return m_velFix; }
    void SetVelFix(bool on) { m_velFix = on; }

    // Expressive playing, all off by default (then the mouse plays Velocity on every key):
    // the velocity of a key struck with the mouse follows where it is struck, its bottom loud
    // (127) and its top soft (1);
    bool VelocityByHeight() const { return m_velocityByHeight; }
    void SetVelocityByHeight(bool on) { m_velocityByHeight = on; }
    // a key struck with the left button stays down until it is struck again (turning latch
    // off releases the keys it holds);
    bool Latch() const { return m_latch; }
    void SetLatch(bool on);
    // notes shown through ShowNote get the colour of their source.
    bool ShowSources() const { return m_showSources; }
    void SetShowSources(bool on);
    // The velocity a mouse strike at height `y` gives on `note`'s key.
    int VelocityAt(int note, int y) const;
    // Whether the key of `note` is held by latch.
    bool Latched(int note) const { return isLatched(note); }
    // Shows a note from `source` as sounding (on) or ended on its key, without sending; only
    // painted while ShowSources is on. ClearIncoming forgets these too.
    void ShowNote(TNoteSource source, int note, bool on);
    // How many notes from `source` key `note` shows as sounding.
    int SourceCount(TNoteSource source, int note) const;
    // The colour of a source's dot.
    static QColor SourceColour(TNoteSource source);

    // Moves and sizes the keyboard and applies its size limits at once, visible or not.
    void SetBounds(int left, int top, int width, int height);

    // One note-on (velocity 0 is the note-off) through OnNote, counted on the key's display.
    void NoteEvent(int note, int velocity);
    // NoteEvent for every note of the chord, skipping those outside 0..127.
    void PlayChord(int note, int velocity);
    // A channel message from outside, moved to Channel: notes are played on the keyboard,
    // other channel messages pass on through OnNote, system messages are dropped.
    void ShowMidiEvent(int status, int data1, int data2);
    // Shows a received note on (velocity above 0) or off on its key, without sending.
    void MarkIncoming(int note, int velocity);
    // Note-off for every note played here; resets a bend or modulation left by the hold mode;
    // remembers whether a hold note was sounding (for Restrike).
    void ReleaseAll();
    // Forgets the received notes shown on the keys.
    void ClearIncoming();
    // How many received notes key `note` shows as sounding (0 outside 0..127).
    int IncomingCount(int note) const {
        return note >= 0 && note < 128 ? m_incomingCount[std::size_t(note)] : 0;
    }
    // ClearIncoming, then ReleaseAll.
    void Reset();
    // Strikes again the hold note that sounded before the last ReleaseAll, if any.
    void Restrike();
    bool HoldWasActive() const { return m_holdWasActive; }
    // Forgets every shown key and the hold note without sending anything.
    void ClearKeys();
    // A letter key pressed or released wherever the focus is (the window that holds the keys
    // passes them on): plays or ends its chord. True when the key is one of the letter rows
    // and was taken; keys with Ctrl, Alt or Meta are never taken.
    bool pressLetterKey(const QKeyEvent& event);
    bool releaseLetterKey(const QKeyEvent& event);
    // Ends the chords of the letter keys held down, as when their releases go elsewhere.
    void releaseTypedNotes();
    // The note at a point (upper zone at half-key resolution); outside the control the last
    // note under the mouse.
    int NoteAt(int x, int y) const;
    // "C3" for 60, in Language; empty outside 0..127.
    QString NoteName(int note) const;

    QSize sizeHint() const override;

signals:
    // One MIDI message: status (with Channel), data 1, data 2.
    void OnNote(std::uint8_t Typ, std::uint8_t Note, std::uint8_t Vel);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int keyOffset(int noteInOctave) const;
    int keyLeft(int note) const;
    int upperZone() const;
    void applySizeRules();
    void playKey(int note, int velocity);
    void releaseHoldNote();
    void resetHoldControllers();
    void sendBend(int bend);
    void sendModulation(int value);
    void trackHold(QPoint point);
    void showNoteUnderMouse();
    void updateKey(int note);
    int strikeVelocity(int note, QPoint point) const;
    bool isLatched(int note) const {
        return note >= 0 && note < 128 && m_latched[std::size_t(note)];
    }
    void releaseLatched();

    void paintWhiteKey(QPainter& painter, int note, int left) const;
    void paintBlackKey(QPainter& painter, int note, int left) const;
    void paintDot(QPainter& painter, int note, int left, int bottom, bool black) const;

    int m_baseNote = 28;
    int m_markNote = 60;
    int m_keyWidth = 15;
    int m_shadowWidth = 1;
    QPointer<QLabel> m_showLabel;
    QPointer<QLabel> m_baseLabel;
    TLanguage m_language = TLanguage::International;
    TChord m_chord = TChord::chNone;
    int m_channel = 0;
    int m_program = 0;
    int m_velocity = 100;
    bool m_velFix = true;

    // Down-counters per note: played here, and received from outside.
    std::array<int, 128> m_mouseCount{};
    std::array<int, 128> m_incomingCount{};
    int m_mouseNote = -1;
    int m_leftNote = -1;
    bool m_leftPlays = false;
    int m_holdNote = -1;
    bool m_holdActive = false;
    bool m_holdWasActive = false;
    bool m_capture = false;
    QPoint m_pressPoint;
    int m_bend = 0;
    int m_modulation = 0;
    bool m_velocityByHeight = false;
    bool m_latch = false;
    bool m_showSources = false;
    // Keys held by latch (the key struck, whose chord sounds).
    std::array<bool, 128> m_latched{};
    // Notes shown per source.
    std::array<int, 128> m_synthCount{};
    std::array<int, 128> m_playerCount{};
    // Letter keys held down and the note each one struck.
    std::map<int, int> m_typedNotes;
};
