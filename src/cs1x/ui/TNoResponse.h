#pragma once
// Tells the user that the synthesizer does not answer, and what to check.

#include <QDialog>

class TNoResponse : public QDialog {
    Q_OBJECT
public:
    explicit TNoResponse(QWidget* parent = nullptr);
};
