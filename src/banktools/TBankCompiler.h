#pragma once
// Assembles a new user bank from performances held in files.

#include <QWidget>

class TBankCompiler : public QWidget {
    Q_OBJECT
public:
    explicit TBankCompiler(QWidget* parent = nullptr);
};
