#pragma once
// Lets the user pick the items of a transfer or a file.

#include <QDialog>

class TSelect : public QDialog {
    Q_OBJECT
public:
    explicit TSelect(QWidget* parent = nullptr);
};
