#pragma once
// Writes a scrolling display message for the synthesizer into the loaded MIDI file.

#include <QDialog>

class TScrMsg : public QDialog {
    Q_OBJECT
public:
    explicit TScrMsg(QWidget* parent = nullptr);
};
