#pragma once
// Lists the texts and a summary of the loaded MIDI file.

#include <QWidget>

class TSMFInfo : public QWidget {
    Q_OBJECT
public:
    explicit TSMFInfo(QWidget* parent = nullptr);

    void SetCaptionPrefix(const QString& prefix) { setWindowTitle(prefix + "File Info"); }
};
