#pragma once
// The window "CS1x Mouse-Keyboard": the on-screen keyboard with pitch lever, modulation wheel,
// foot controller, base note, chord, key width and channel.

#include <QWidget>

#include <cstdint>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class ScrollLever;
class SpinButton;
class TKeyboard;

// Everything the window plays leaves through three hooks, each empty until the program attaches
// it: SendShort gets every message as three bytes to send unchanged, NoteOnHook every note-on
// (note, velocity), ControllerHook every move of the modulation wheel or foot controller
// (controller number, value). With the hooks empty the keys still show what is played.
// Closing the window hides it and releases everything played on it.
class TMidiKeyb : public QWidget {
    Q_OBJECT
public:
    explicit TMidiKeyb(QWidget* parent = nullptr);
    ~TMidiKeyb() override;

    // Help topic of this window.
    static constexpr int HelpContext = 60;

    std::function<void(std::uint8_t status, std::uint8_t data1, std::uint8_t data2)> SendShort;
    std::function<void(std::uint8_t note, std::uint8_t velocity)> NoteOnHook;
    std::function<void(std::uint8_t controller, std::uint8_t value)> ControllerHook;

    // Controller number of the modulation wheel.
    int ModulationController() const { return m_modulationController; }
    // The foot controller's number is read through this reference at each move, so it follows
    // the synthesizer's setting; nullptr goes back to the built-in 16. The byte must outlive
    // the window.
    void SetFootControllerRef(const std::uint8_t* number);
    int FootController() const { return *m_footController; }

    // MIDI channel 0..15 of everything played here; the channel field shows it as 1..16.
    int Channel() const;
    void SetChannel(int channel);

    TKeyboard& Keyboard1() const { return *m_keyboard; }
    // Pitch lever: -8192 (top) .. 8191; the bend sent is the negated position.
    ScrollLever& SPitch() const { return *m_pitch; }
    // Modulation wheel and foot controller: value = 127 - position.
    ScrollLever& SMW() const { return *m_modulation; }
    ScrollLever& SBFC() const { return *m_foot; }
    // Name of the note under the mouse (or of a received note).
    QLabel& LNote() const { return *m_noteLabel; }
    // Base-note bar (0..100), chord list and key-width list, which the settings restore.
    ScrollLever& SBBaseNote() const { return *m_baseNote; }
    QComboBox& CBChord() const { return *m_chord; }
    QComboBox& CBKeyWidth() const { return *m_keyWidth; }

    // What a choice on the base-note bar, the chord list or the key-width list does; also
    // taken when the settings restore them.
    void SBBaseNoteScroll(int position);
    void CBChordClick(int index);
    void CBKeyWidthClick(int index);

    // The keyboard's expressive options (all off at creation): velocity by where a key is
    // struck, latch, and received notes in the colours of their sources.
    QCheckBox& CBVelocityByHeight() const { return *m_velocityByHeight; }
    QCheckBox& CBLatch() const { return *m_latch; }
    QCheckBox& CBSourceColours() const { return *m_sourceColours; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createLevers();
    void createSettings();
    void createKeyboard();
    void createOptions();

    void Keyboard1Note(std::uint8_t Typ, std::uint8_t Note, std::uint8_t Vel);
    void SPitchScroll(int position);
    void SPitchScrollEnd();
    void SMWScroll(int position);
    void SBFCScroll(int position);
    void SBChannelUpClick();
    void SBChannelDownClick();
    void EChannelChange(const QString& text);

    void sendPitch(int position);
    void sendController(int number, int value);
    void showChannel();
    void fitToKeyboard();

    TKeyboard* m_keyboard = nullptr;
    ScrollLever* m_pitch = nullptr;
    QLineEdit* m_pitchText = nullptr;
    ScrollLever* m_modulation = nullptr;
    QLineEdit* m_modulationText = nullptr;
    ScrollLever* m_foot = nullptr;
    QLineEdit* m_footText = nullptr;
    ScrollLever* m_baseNote = nullptr;
    QLabel* m_baseNoteLabel = nullptr;
    QComboBox* m_chord = nullptr;
    QComboBox* m_keyWidth = nullptr;
    QLineEdit* m_channelText = nullptr;
    SpinButton* m_channelSpin = nullptr;
    QLabel* m_noteLabel = nullptr;
    QCheckBox* m_velocityByHeight = nullptr;
    QCheckBox* m_latch = nullptr;
    QCheckBox* m_sourceColours = nullptr;
    // Passes the letter keys typed anywhere in the window on to the keys; watches the
    // application's events while the window lives.
    QObject* m_letterKeys = nullptr;

    const int m_modulationController = 1;
    const std::uint8_t m_defaultFootController = 16;
    const std::uint8_t* m_footController = &m_defaultFootController;
    int m_createdHeight = 0;
    bool m_fitting = false;
};
