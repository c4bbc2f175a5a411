#pragma once
// Writes a scrolling display message for the synthesizer into the player's MIDI file: the text,
// the note value of each step, where it starts, and whether it replaces the file's message.
// The rules are player::ScrollingMessage; the dialog shows and asks.

#include <QDialog>

#include <cstdint>
#include <string>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;

class TScrMsg : public QDialog {
    Q_OBJECT
public:
    explicit TScrMsg(QWidget* parent = nullptr);

    static constexpr int HelpContext = 500;

    // Sets the dialog up for the player's file and runs it; its result.
    int Execute();
    // The set-up of a show: the message track, the note values, the start times. False (the
    // error shown) when it failed.
    bool FormShow();
    // Writes the message into the file and closes (nothing without a line of text).
    void BOKClick();
    // The speed label and the bold note value that matches it.
    void SBSpeedChange();

    QLabel* Label1 = nullptr;
    QPlainTextEdit* MScrMsg = nullptr;
    QGroupBox* GBSpeed = nullptr;
    QScrollBar* SBSpeed = nullptr;
    QLabel* LSpeed = nullptr;
    QPushButton* B1_4 = nullptr;
    QPushButton* B1_8 = nullptr;
    QPushButton* B1_16 = nullptr;
    QGroupBox* GBBegin = nullptr;
    QRadioButton* RBBegin = nullptr;
    QRadioButton* RBCurrent = nullptr;
    QCheckBox* CBOverwrite = nullptr;
    QLabel* LOverwrite = nullptr;
    QPushButton* BOK = nullptr;
    QPushButton* BCancel = nullptr;
    QPushButton* BHelp = nullptr;

    bool NoMessageTrack = true;
    int MessageTrackIndex = 0;

    // The tick value a button stands for (the note values and the two start times).
    static std::int32_t Tag(const QWidget* control);

private:
    void showError(const std::exception& e);
    // Sets the controls' places; the note buttons as wide as their bold texts need.
    void placeControls();
};
