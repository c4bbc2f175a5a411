#pragma once
// The about box "About Lorimbel": the program's picture with its version and build date, taken
// from the version stamp DateStamp1.

#include <QDialog>

class QLabel;
class QPushButton;
class TDateStamp;

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);

    TDateStamp* DateStamp1;
    QLabel* LVersion;
    QLabel* LBuildDate;
    QPushButton* BOK;
    QPushButton* BHelp;
};
