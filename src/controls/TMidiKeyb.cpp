/*
 * Builds the on-screen keyboard window and carries data between its controls, the TKeyboard inside
 * it and the hooks the program sets. Notes, bends and modulation made on the keys arrive in
 * Keyboard1Note, which passes them to the hooks and moves the levers to match; lever movements go
 * the other way, through sendPitch and sendController. The keyboard holds the channel, base note
 * and key width actually in force, so the handlers set a value there and then read it back for
 * display. An event filter over the whole program feeds letter keys to the keyboard, and
 * fitToKeyboard keeps the widths of window and keyboard in step.
 */
#include "controls/TMidiKeyb.h"

#include "controls/SpinButton.h"
#include "controls/TKeyboard.h"
#include "platform/ui/ScrollLever.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QTextEdit>

#include <algorithm>
#include <array>

namespace {

// Form layout: levers on the left, settings above the keyboard, hints below it.
constexpr int keyboardLeft = 140;
constexpr int keyboardTop = 62;
constexpr int keyboardHeight = 96;
constexpr int rightMargin = 20;
// Room for 35 white keys of 15 pixels: 140 + 525 + 20 = 685. The height stays fixed at
// createdHeight, so only the width can be dragged.
constexpr int createdWidth = keyboardLeft + 35 * 15 + rightMargin;
constexpr int createdHeight = 204;
// The MIDI range 0..127 has 75 white keys: ten full octaves give 70, and notes 120..127 add C, D,
// E, F and G. Together with the key width this sets the window's maximum width in fitToKeyboard.
constexpr int widestKeys = 75;

// Indexed by the position in the key width list, so the order must match the items added in
// createSettings: Small 10, Middle 15, Big 25.
constexpr std::array<int, 3> keyWidths{10, 15, 25};

QLabel* makeLabel(QWidget* parent, const QString& text, QRect where) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(where);
    return label;
}

QLineEdit* makeValueBox(QWidget* parent, const char* name, QRect where) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::NoFocus);
    box->setAlignment(Qt::AlignCenter);
    box->setGeometry(where);
    return box;
}

ScrollLever* makeLever(QWidget* parent, const char* name, int min, int max, int start,
                       QRect where) {
    // The range must be set before the value: a scroll bar starts with the range 0..99 and would
    // cut a start of 127 down to 99.
    auto* lever = new ScrollLever(Qt::Vertical, parent);
    lever->setObjectName(QString::fromLatin1(name));
    lever->setRange(min, max);
    lever->setValue(start);
    lever->setGeometry(where);
    return lever;
}

// Whether the user types text into the widget, so that letters are not notes.
bool takesText(const QWidget* widget) {
    // Read-only boxes do not count as text fields, so the lever displays do not block the letter
    // keys. A spin box counts in every state.
    if (const auto* line = qobject_cast<const QLineEdit*>(widget)) {
        return !line->isReadOnly();
    }
    if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
        return combo->isEditable();
    }
    if (const auto* text = qobject_cast<const QTextEdit*>(widget)) {
        return !text->isReadOnly();
    }
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) {
        return !plain->isReadOnly();
    }
    return qobject_cast<const QAbstractSpinBox*>(widget) != nullptr;
}

// Plays the letter rows whenever the window is active and no text field has the focus, not
// only while the keys themselves have it: the letters would otherwise go to a list's search or
// nowhere. Watches the whole program's key events, because the widget with the focus sees them
// before its window does. A key held down ends when its release arrives anywhere in the window
// or when the window goes inactive (the release then goes elsewhere).
class LetterKeys final : public QObject {
public:
    explicit LetterKeys(TMidiKeyb* window) : QObject(window), m_window(window) {
        // Installed on the application object, so the filter sees the events of every window in
        // the program; eventFilter has to pick out those of m_window.
        QCoreApplication::instance()->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::WindowDeactivate && watched == m_window) {
            m_window->Keyboard1().releaseTypedNotes();
            return false;
        }
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease) {
            return false;
        }
        // Key events are also delivered to objects that are not widgets, such as the native window
        // object; they pass through here and are handled when they reach a widget. An open
        // drop-down list is a window of its own, so its keys fail the window() test and still work
        // the list.
        const auto* widget = qobject_cast<const QWidget*>(watched);
        TKeyboard& keys = m_window->Keyboard1();
        // The keys take what reaches them themselves.
        if (!widget || widget == &keys || widget->window() != m_window) {
            return false;
        }
        auto& key = static_cast<QKeyEvent&>(*event);
        bool taken = false;
        if (type == QEvent::KeyPress) {
            // The focus is tested for presses but not for releases. A note begun before the focus
            // moved into a text field must still end when its key comes up.
            if (!m_window->isActiveWindow() || takesText(QApplication::focusWidget())) {
                return false;
            }
            taken = keys.pressLetterKey(key);
        } else {
            taken = keys.releaseLetterKey(key);
        }
        if (taken) {
            key.accept();
        }
        // Returning true stops the event here, so a letter that played a note does not also search
        // a combo box list. Keys the keyboard refuses go on to the focused widget as usual.
        return taken;
    }

private:
    TMidiKeyb* m_window;
};

} // namespace

// The order of the create calls matters: createKeyboard uses the labels, base note lever and chord
// list from createSettings, and createOptions connects to the keyboard.
TMidiKeyb::TMidiKeyb(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle(QStringLiteral("CS1x Mouse-Keyboard"));
    createLevers();
    createSettings();
    createKeyboard();
    createOptions();

    m_createdHeight = createdHeight;
    setMinimumHeight(m_createdHeight);
    setMaximumHeight(m_createdHeight);
    // The note label ends at 486 + 52 = 538, so the window cannot get narrower than 558. The 1 is
    // added because QRect::right() gives the last pixel inside the rectangle.
    setMinimumWidth(m_noteLabel->geometry().right() + 1 + rightMargin);
    resize(createdWidth, createdHeight);
    // Called directly because a widget that is still hidden gets its resize event only when it is
    // shown.
    fitToKeyboard();
    showChannel();
    m_letterKeys = new LetterKeys(this);
}

// The window's last events (deactivation while it closes) come after this part of it is gone:
// the letter keys stop watching first.
TMidiKeyb::~TMidiKeyb() {
    QCoreApplication::instance()->removeEventFilter(m_letterKeys);
}

void TMidiKeyb::createLevers() {
    makeLabel(this, QStringLiteral("Pitch"), {8, 6, 44, 16})->setAlignment(Qt::AlignCenter);
    // A vertical scroll bar has its minimum at the top, so positions run opposite to the values
    // sent: up is a negative position and a positive bend. The other two levers start at 127, the
    // bottom, which stands for controller value 0.
    m_pitch = makeLever(this, "SPitch", -8192, 8191, 0, {21, 24, 18, 118});
    m_pitch->setPageStep(512);
    m_pitchText = makeValueBox(this, "EPitch", {4, 146, 52, 22});
    connect(m_pitch, &ScrollLever::UserScrolled, this, &TMidiKeyb::SPitchScroll);
    connect(m_pitch, &ScrollLever::ScrollEnded, this, &TMidiKeyb::SPitchScrollEnd);
    // valueChanged also fires when code calls setValue, so the box follows moves made by
    // Keyboard1Note as well as by the user. Sending is tied to UserScrolled instead.
    connect(m_pitch, &QScrollBar::valueChanged, this,
            [this](int position) { m_pitchText->setText(QString::number(-position)); });

    makeLabel(this, QStringLiteral("MW"), {58, 6, 36, 16})->setAlignment(Qt::AlignCenter);
    m_modulation = makeLever(this, "SMW", 0, 127, 127, {67, 24, 18, 118});
    m_modulationText = makeValueBox(this, "EMW", {60, 146, 32, 22});
    connect(m_modulation, &ScrollLever::UserScrolled, this, &TMidiKeyb::SMWScroll);
    connect(m_modulation, &QScrollBar::valueChanged, this,
            [this](int position) { m_modulationText->setText(QString::number(127 - position)); });

    makeLabel(this, QStringLiteral("FC"), {96, 6, 36, 16})->setAlignment(Qt::AlignCenter);
    m_foot = makeLever(this, "SBFC", 0, 127, 127, {105, 24, 18, 118});
    m_footText = makeValueBox(this, "EFC", {98, 146, 32, 22});
    connect(m_foot, &ScrollLever::UserScrolled, this, &TMidiKeyb::SBFCScroll);
    connect(m_foot, &QScrollBar::valueChanged, this,
            [this](int position) { m_footText->setText(QString::number(127 - position)); });

    // The start values were set in makeLever, before valueChanged was connected, so the boxes have
    // to be filled once by hand.
    m_pitchText->setText(QStringLiteral("0"));
    m_modulationText->setText(QStringLiteral("0"));
    m_footText->setText(QStringLiteral("0"));
}

void TMidiKeyb::createSettings() {
    makeLabel(this, QStringLiteral("Base Note:"), {keyboardLeft, 6, 70, 20});
    m_baseNoteLabel = makeLabel(this, QString(), {212, 6, 40, 20});
    m_baseNoteLabel->setObjectName(QStringLiteral("LBaseNote"));
    m_baseNote = new ScrollLever(Qt::Horizontal, this);
    m_baseNote->setObjectName(QStringLiteral("SBBaseNote"));
    m_baseNote->setRange(0, 100);
    m_baseNote->setPageStep(12);
    m_baseNote->setGeometry(256, 8, 170, 17);
    connect(m_baseNote, &ScrollLever::UserScrolled, this, &TMidiKeyb::SBBaseNoteScroll);

    makeLabel(this, QStringLiteral("Chord"), {440, 6, 44, 20});
    m_chord = new QComboBox(this);
    m_chord->setObjectName(QStringLiteral("CBChord"));
    // CBChordClick casts the list index straight to TChord, so the items must stay in the order of
    // its enumerators: index 3, "Major m7", is chMajor7.
    m_chord->addItems({QStringLiteral("None"), QStringLiteral("Major"), QStringLiteral("Minor"),
                       QStringLiteral("Major m7"), QStringLiteral("Minor m7"),
                       QStringLiteral("Fifths"), QStringLiteral("Octave"),
                       QStringLiteral("Power")});
    m_chord->setGeometry(486, 4, 100, 24);
    // activated comes from the user's choice and not from setCurrentIndex. That is why showEvent
    // applies the selected chord and key width itself.
    connect(m_chord, &QComboBox::activated, this, &TMidiKeyb::CBChordClick);

    makeLabel(this, QStringLiteral("Key Width"), {keyboardLeft, 34, 70, 20});
    m_keyWidth = new QComboBox(this);
    m_keyWidth->setObjectName(QStringLiteral("CBKeyWidth"));
    m_keyWidth->addItems(
        {QStringLiteral("Small"), QStringLiteral("Middle"), QStringLiteral("Big")});
    m_keyWidth->setCurrentIndex(1);
    m_keyWidth->setGeometry(212, 32, 84, 24);
    connect(m_keyWidth, &QComboBox::activated, this, &TMidiKeyb::CBKeyWidthClick);

    makeLabel(this, QStringLiteral("Channel"), {306, 34, 56, 20});
    m_channelText = new QLineEdit(this);
    m_channelText->setObjectName(QStringLiteral("EChannel"));
    m_channelText->setGeometry(364, 32, 34, 24);
    m_channelText->installEventFilter(this);
    // textEdited is not emitted by setText, so showChannel can rewrite the field without coming
    // back into EChannelChange.
    connect(m_channelText, &QLineEdit::textEdited, this, &TMidiKeyb::EChannelChange);
    m_channelSpin = new SpinButton(this);
    m_channelSpin->setObjectName(QStringLiteral("SBChannel"));
    m_channelSpin->setGeometry(399, 32, 16, 24);
    connect(m_channelSpin, &SpinButton::UpClick, this, &TMidiKeyb::SBChannelUpClick);
    connect(m_channelSpin, &SpinButton::DownClick, this, &TMidiKeyb::SBChannelDownClick);

    makeLabel(this, QStringLiteral("Note: "), {440, 34, 44, 20});
    m_noteLabel = makeLabel(this, QString(), {486, 34, 52, 20});
    m_noteLabel->setObjectName(QStringLiteral("LNote"));

    makeLabel(this, QStringLiteral("Play the keyboard with the left mouse button in normal mode."),
              {keyboardLeft, 162, 420, 18});
    makeLabel(this, QStringLiteral("Play in special hold-mode with the right button."),
              {keyboardLeft, 180, 420, 18});
}

// Under the levers, where the window's narrowest width still shows them.
void TMidiKeyb::createOptions() {
    auto makeBox = [this](const char* name, const QString& text, const QString& tip, QRect where) {
        auto* box = new QCheckBox(text, this);
        box->setObjectName(QString::fromLatin1(name));
        box->setToolTip(tip);
        box->setGeometry(where);
        return box;
    };
    m_velocityByHeight =
        makeBox("CBVelocityByHeight", QStringLiteral("Velocity by height"),
                QStringLiteral("Strike a key low for loud, high for soft."), {4, 170, 134, 17});
    m_latch =
        makeBox("CBLatch", QStringLiteral("Latch"),
                QStringLiteral("Keys stay down until they are struck again."), {4, 187, 58, 17});
    m_sourceColours =
        makeBox("CBSourceColours", QStringLiteral("Colours"),
                QStringLiteral("Notes from the synthesizer in orange, from the player in blue."),
                {64, 187, 76, 17});
    // The boxes start unchecked, which agrees with the keyboard's defaults; toggled reports
    // changes only, so a different default would have to be set on both sides.
    connect(m_velocityByHeight, &QCheckBox::toggled, m_keyboard, &TKeyboard::SetVelocityByHeight);
    connect(m_latch, &QCheckBox::toggled, m_keyboard, &TKeyboard::SetLatch);
    connect(m_sourceColours, &QCheckBox::toggled, m_keyboard, &TKeyboard::SetShowSources);
}

void TMidiKeyb::createKeyboard() {
    m_keyboard = new TKeyboard(this);
    m_keyboard->setObjectName(QStringLiteral("Keyboard1"));
    m_keyboard->setToolTip(QStringLiteral("Play !"));
    m_keyboard->SetBounds(keyboardLeft, keyboardTop, 35 * 15, keyboardHeight);
    m_keyboard->SetShowLabel(m_noteLabel);
    m_keyboard->SetBaseLabel(m_baseNoteLabel);
    m_keyboard->SetKeyWidth(15);
    m_keyboard->SetBaseNote(36);
    m_keyboard->SetMarkNote(60);
    m_keyboard->SetVelocity(100);
    // Read back instead of repeating 36, because the keyboard may limit the base note.
    m_baseNote->setValue(m_keyboard->BaseNote());
    m_chord->setCurrentIndex(static_cast<int>(m_keyboard->Chord()));
    connect(m_keyboard, &TKeyboard::OnNote, this, &TMidiKeyb::Keyboard1Note);
    // Focus given to the window itself is handed on to the keys.
    setFocusProxy(m_keyboard);
}

// ---- hooks and settings the program sets ----

void TMidiKeyb::SetFootControllerRef(const std::uint8_t* number) {
    // The address is kept, not the number: SBFCScroll reads it at each movement, so a later change
    // by the owner takes effect at once. The variable must outlive this window or be replaced
    // first; null selects the window's own default.
    m_footController = number != nullptr ? number : &m_defaultFootController;
}

int TMidiKeyb::Channel() const {
    return m_keyboard->Channel();
}

void TMidiKeyb::SetChannel(int channel) {
    m_keyboard->SetChannel(channel);
    showChannel();
}

void TMidiKeyb::showChannel() {
    m_channelText->setText(QString::number(m_keyboard->Channel() + 1));
}

// ---- what the keyboard plays ----

void TMidiKeyb::Keyboard1Note(std::uint8_t Typ, std::uint8_t Note, std::uint8_t Vel) {
    // The low four bits hold the channel and are masked off to find the kind of message.
    // NoteOnHook also receives velocity 0, which ends a note.
    const int kind = Typ & 0xF0;
    if (kind == 0x90 && NoteOnHook) {
        NoteOnHook(Note, Vel);
    }
    if (SendShort) {
        SendShort(Typ, Note, Vel);
    }
    if (kind == 0xE0) {
        // A bend comes as two 7-bit halves, the low one in Note and the high one in Vel. Note 0
        // with Vel 64 gives 8192, the centre, hence position 0; 127 and 127 give 16383, hence
        // position -8191 near the top.
        m_pitch->setValue(-((Vel * 128 + Note) - 8192));
    } else if (kind == 0xB0 && Note == 1) {
        m_modulation->setValue(127 - Vel);
        if (ControllerHook) {
            ControllerHook(static_cast<std::uint8_t>(m_modulationController), Vel);
        }
    }
}

// ---- levers ----

void TMidiKeyb::sendPitch(int position) {
    // The reverse of the conversion in Keyboard1Note. Position 0 gives 8192, sent as 0 and 64. The
    // top position, -8192, would give 16384, which does not fit in 14 bits, so it is limited to
    // 16383, sent as 127 and 127.
    const int v = std::clamp(-position + 8192, 0, 16383);
    if (SendShort) {
        SendShort(static_cast<std::uint8_t>(0xE0 + Channel()), static_cast<std::uint8_t>(v % 128),
                  static_cast<std::uint8_t>(v / 128));
    }
}

void TMidiKeyb::SPitchScroll(int position) {
    sendPitch(position);
}

// The lever springs back to the centre in halving steps, each one sent.
void TMidiKeyb::SPitchScrollEnd() {
    int p = m_pitch->value();
    while (p != 0) {
        p /= 2;
        if (p < 10) {
            p = 0;
        }
        m_pitch->setValue(p);
        sendPitch(p);
    }
}

void TMidiKeyb::sendController(int number, int value) {
    const auto controller = static_cast<std::uint8_t>(number);
    const auto data = static_cast<std::uint8_t>(value);
    // The two hooks are independent: either may be unset, and the other is still called. Callers
    // pass 127 - position, so the lever range keeps the value within 0..127.
    if (SendShort) {
        SendShort(static_cast<std::uint8_t>(0xB0 + Channel()), controller, data);
    }
    if (ControllerHook) {
        ControllerHook(controller, data);
    }
}

void TMidiKeyb::SMWScroll(int position) {
    sendController(m_modulationController, 127 - position);
}

void TMidiKeyb::SBFCScroll(int position) {
    sendController(*m_footController, 127 - position);
}

// ---- keyboard settings ----

void TMidiKeyb::SBBaseNoteScroll(int position) {
    m_keyboard->SetBaseNote(position);
    // The keyboard may refuse a base note that would put keys above 127, so the lever is moved
    // back to the note it accepted.
    m_baseNote->setValue(m_keyboard->BaseNote());
}

void TMidiKeyb::CBChordClick(int index) {
    m_keyboard->SetChord(static_cast<TChord>(index));
}

void TMidiKeyb::CBKeyWidthClick(int index) {
    m_keyboard->SetKeyWidth(keyWidths[static_cast<std::size_t>(std::clamp(index, 0, 2))]);
    // The key width changes how many keys fit, and with that the highest base note possible.
    m_baseNote->setValue(m_keyboard->BaseNote());
    fitToKeyboard();
}

void TMidiKeyb::SBChannelUpClick() {
    if (Channel() < 15) {
        SetChannel(Channel() + 1);
    }
}

void TMidiKeyb::SBChannelDownClick() {
    if (Channel() > 0) {
        SetChannel(Channel() - 1);
    }
}

// Only a number 1..16 sets the channel; anything else leaves it as it is.
void TMidiKeyb::EChannelChange(const QString& text) {
    bool ok = false;
    const int shown = text.trimmed().toInt(&ok);
    if (ok && shown >= 1 && shown <= 16) {
        // Sets the keyboard directly instead of through SetChannel, which would rewrite the field
        // while the user is typing. Typing 12 therefore selects channel 1 after the first digit
        // and channel 12 after the second.
        m_keyboard->SetChannel(shown - 1);
    }
}

// Escape puts the channel back into the field; Enter does nothing. Leaving the field shows
// the channel in force, so that a refused entry is not left on display.
bool TMidiKeyb::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_channelText) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Escape) {
                showChannel();
                return true;
            }
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // The event is not consumed here, so the field still does its own work on losing the
            // focus.
            showChannel();
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- window ----

// The keyboard takes the width the window offers within its own limits, and the window then
// takes the width the keyboard accepted.
void TMidiKeyb::fitToKeyboard() {
    // Both setMaximumWidth and resize can trigger resizeEvent, which calls this method again; the
    // flag ends the nested call at once, and the guard clears it on return.
    if (m_fitting) {
        return;
    }
    const QScopedValueRollback guard(m_fitting, true);
    // Set before width() is read, since lowering the maximum can shrink the window at once. Keys
    // of 10 pixels allow 140 + 750 + 20 = 910, keys of 25 allow 2035.
    setMaximumWidth(keyboardLeft + widestKeys * m_keyboard->KeyWidth() + rightMargin);
    const int noteEnd = m_noteLabel->geometry().right() + 1;
    int windowWidth = width();
    if (windowWidth < noteEnd + 10) {
        windowWidth = noteEnd + rightMargin;
    }
    m_keyboard->SetBounds(keyboardLeft, keyboardTop, windowWidth - keyboardLeft - rightMargin,
                          keyboardHeight);
    const int fitted = keyboardLeft + m_keyboard->width() + rightMargin;
    if (fitted != width()) {
        resize(fitted, height());
    }
    m_baseNote->setValue(m_keyboard->BaseNote());
}

void TMidiKeyb::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitToKeyboard();
}

// Showing applies the settings the controls show and gives the keys the focus, so that the
// letter keys play at once.
void TMidiKeyb::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, as when a minimized window is restored.
    // Applying the settings then would release sounding notes, because SetChord releases
    // everything.
    if (event->spontaneous()) {
        return;
    }
    // currentIndex is -1 when nothing is selected; that is treated as the first entry, no chord.
    m_keyboard->SetChord(static_cast<TChord>(std::max(0, m_chord->currentIndex())));
    m_keyboard->SetBaseNote(m_baseNote->value());
    m_baseNote->setValue(m_keyboard->BaseNote());
    m_keyboard->SetKeyWidth(
        keyWidths[static_cast<std::size_t>(std::clamp(m_keyWidth->currentIndex(), 0, 2))]);
    // Must follow SetKeyWidth, because the window's maximum width is worked out from the key
    // width.
    fitToKeyboard();
    showChannel();
    m_keyboard->setFocus();
}

void TMidiKeyb::closeEvent(QCloseEvent* event) {
    // Ends latched and hold notes, which would otherwise go on sounding with no visible key left
    // to stop them.
    m_keyboard->Reset();
    event->accept();
}
