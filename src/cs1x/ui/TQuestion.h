#pragma once
// Asks which performance a send, receive or save is about.

#include <QDialog>

class TQuestion : public QDialog {
    Q_OBJECT
public:
    explicit TQuestion(QWidget* parent = nullptr);
};
