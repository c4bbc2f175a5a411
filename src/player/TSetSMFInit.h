#pragma once
// Shows and rewrites the synthesizer set-up part of a MIDI file.

#include <QDialog>

class TSetSMFInit : public QDialog {
    Q_OBJECT
public:
    explicit TSetSMFInit(QWidget* parent = nullptr);
};
