#pragma once
// A progress bar with the share done written beside it, never on it: on the bar the text would
// stand where the filled part ends and be cut in two colours as it moves.

#include <QWidget>

class QLabel;
class QProgressBar;

namespace platform::ui {

class ShareGauge : public QWidget {
    Q_OBJECT
public:
    explicit ShareGauge(QWidget* parent);

    // The bar (0..100 unless set otherwise); its value is shown as "N%" beside it.
    QProgressBar* Bar() const { return m_bar; }
    QLabel* Share() const { return m_share; }

private:
    void showShare(int value);

    QProgressBar* m_bar = nullptr;
    QLabel* m_share = nullptr;
};

} // namespace platform::ui
