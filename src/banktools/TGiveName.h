#pragma once
// Asks the bank compiler's user for a name.

#include <QDialog>

class TGiveName : public QDialog {
    Q_OBJECT
public:
    explicit TGiveName(QWidget* parent = nullptr);
};
