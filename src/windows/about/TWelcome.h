#pragma once
// The splash window shown while the program starts: borderless, on top, 350 x 109, closing
// itself 3500 ms after it was created.

#include <QTimer>
#include <QWidget>

class QLabel;

class TWelcome : public QWidget {
    Q_OBJECT
public:
    explicit TWelcome(QWidget* parent = nullptr);

    QLabel* LVersion;
    QTimer Timer1;

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};
