#pragma once
// The player's file information window: the texts found up to the first note of the loaded
// MIDI file and a summary of tracks, tempo and length.

#include <QWidget>

class QListWidget;
class TSMF;

class TSMFInfo : public QWidget {
    Q_OBJECT
public:
    explicit TSMFInfo(QWidget* parent = nullptr);

    static constexpr int HelpContext = 200;

    void SetCaptionPrefix(const QString& prefix) { setWindowTitle(prefix + "File Info"); }
    // Refills the list from the file; empties it without one.
    void FillInfo(TSMF* smf);

    QListWidget* InfoList = nullptr;
};
