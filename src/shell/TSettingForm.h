#pragma once
// The settings dialog: hints, tool options, MIDI ports and the device number.

#include <QDialog>

class TSettingForm : public QDialog {
    Q_OBJECT
public:
    explicit TSettingForm(QWidget* parent = nullptr);
};
