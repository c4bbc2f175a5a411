#include "platform/ui/ShareGauge.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

namespace platform::ui {

ShareGauge::ShareGauge(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 100);
    m_bar->setTextVisible(false);
    m_share = new QLabel(this);
    m_share->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Room for the widest share, so that the bar keeps its length as the number grows.
    m_share->setMinimumWidth(m_share->fontMetrics().horizontalAdvance("100%") + 2);
    layout->addWidget(m_bar, 1);
    layout->addWidget(m_share);
    connect(m_bar, &QProgressBar::valueChanged, this, &ShareGauge::showShare);
    showShare(m_bar->value());
}

void ShareGauge::showShare(int value) {
    const int span = m_bar->maximum() - m_bar->minimum();
    const int percent =
        span > 0 && value >= m_bar->minimum() ? (value - m_bar->minimum()) * 100 / span : 0;
    m_share->setText(QString::number(percent) + "%");
}

} // namespace platform::ui
