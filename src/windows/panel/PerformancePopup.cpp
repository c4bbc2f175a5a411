#include "windows/panel/PerformancePopup.h"

#include <QAction>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>

namespace {

constexpr int RowHeight = 18;
constexpr int SeparatorHeight = 7;
constexpr int Margin = 4;
constexpr int CheckWidth = 18;
constexpr int TextPadding = 10;

} // namespace

PerformancePopup::PerformancePopup(QWidget* parent) : QWidget(parent, Qt::Popup) {
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    QFont small("DejaVu Sans Mono");
    small.setStyleHint(QFont::TypeWriter);
    small.setPixelSize(12);
    setFont(small);
}

QAction* PerformancePopup::addItem(const QString& text, int tag) {
    auto* action = new QAction(text, this);
    action->setData(tag);
    action->setCheckable(true);
    connect(action, &QAction::changed, this, [this] {
        layoutEntries();
        update();
    });
    connect(action, &QObject::destroyed, this, [this, action] {
        std::erase_if(m_entries, [action](const Entry& e) { return e.action == action; });
        m_hovered = -1;
        layoutEntries();
    });
    m_entries.push_back({action, false, {}});
    layoutEntries();
    return action;
}

void PerformancePopup::addSeparator() {
    m_entries.push_back({nullptr, false, {}});
    layoutEntries();
}

void PerformancePopup::setColumnBreak(QAction* item) {
    for (Entry& entry : m_entries)
        if (entry.action == item)
            entry.columnBreak = true;
    layoutEntries();
}

PerformancePopup::~PerformancePopup() {
    std::vector<Entry> entries = std::move(m_entries);
    m_entries.clear();
    for (Entry& entry : entries)
        if (entry.action) {
            disconnect(entry.action, nullptr, this, nullptr);
            delete entry.action;
        }
}

void PerformancePopup::clear() {
    std::vector<Entry> entries = std::move(m_entries);
    m_entries.clear();
    for (Entry& entry : entries)
        delete entry.action; // the popup owns its items
    m_hovered = -1;
    layoutEntries();
}

std::vector<QAction*> PerformancePopup::items() const {
    std::vector<QAction*> actions;
    for (const Entry& entry : m_entries)
        if (entry.action)
            actions.push_back(entry.action);
    return actions;
}

int PerformancePopup::columnCount() const {
    if (m_entries.empty())
        return 0;
    return 1 + int(std::count_if(m_entries.begin() + 1, m_entries.end(),
                                 [](const Entry& e) { return e.columnBreak; }));
}

// Columns as wide as their widest item; every column starts at the top.
void PerformancePopup::layoutEntries() {
    QFontMetrics metrics(font());
    int x = Margin, y = Margin, columnWidth = 0, bottom = Margin;
    std::size_t columnStart = 0;
    auto closeColumn = [&](std::size_t end) {
        for (std::size_t i = columnStart; i < end; ++i)
            m_entries[i].rect.setWidth(columnWidth);
        x += columnWidth;
    };
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        Entry& entry = m_entries[i];
        if (entry.columnBreak && i > 0) {
            closeColumn(i);
            columnStart = i;
            columnWidth = 0;
            y = Margin;
        }
        int height = entry.action ? RowHeight : SeparatorHeight;
        int width = entry.action
                        ? CheckWidth + metrics.horizontalAdvance(entry.action->text()) + TextPadding
                        : 0;
        columnWidth = std::max(columnWidth, width);
        entry.rect = QRect(x, y, 0, height);
        y += height;
        bottom = std::max(bottom, y);
    }
    closeColumn(m_entries.size());
    m_size = QSize(x + Margin, bottom + Margin);
    resize(m_size);
}

QSize PerformancePopup::sizeHint() const {
    return m_size;
}

QRect PerformancePopup::itemRect(const QAction* item) const {
    for (const Entry& entry : m_entries)
        if (entry.action == item)
            return entry.rect;
    return {};
}

void PerformancePopup::popup(QPoint globalPos) {
    emit AboutToShow();
    layoutEntries();
    QPoint at = globalPos;
    if (QScreen* screen = QGuiApplication::screenAt(globalPos)
                              ? QGuiApplication::screenAt(globalPos)
                              : QGuiApplication::primaryScreen()) {
        QRect area = screen->availableGeometry();
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - width())));
        at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - height())));
    }
    m_hovered = -1;
    move(at);
    show();
    setFocus(Qt::PopupFocusReason);
}

int PerformancePopup::entryAt(QPoint point) const {
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].action && m_entries[i].rect.contains(point))
            return int(i);
    return -1;
}

void PerformancePopup::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPalette& pal = palette();
    p.fillRect(rect(), pal.color(QPalette::Base));
    p.setPen(pal.color(QPalette::Mid));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const Entry& entry = m_entries[i];
        if (entry.columnBreak && i > 0) {
            p.setPen(pal.color(QPalette::Midlight));
            p.drawLine(entry.rect.left() - 1, Margin, entry.rect.left() - 1, height() - Margin);
        }
        if (!entry.action) {
            p.setPen(pal.color(QPalette::Mid));
            int y = entry.rect.center().y();
            p.drawLine(entry.rect.left() + 4, y, entry.rect.right() - 4, y);
            continue;
        }
        bool hovered = int(i) == m_hovered;
        if (hovered)
            p.fillRect(entry.rect, pal.color(QPalette::Highlight));
        p.setPen(pal.color(hovered ? QPalette::HighlightedText : QPalette::Text));
        if (entry.action->isChecked())
            p.drawText(QRect(entry.rect.left(), entry.rect.top(), CheckWidth, RowHeight),
                       Qt::AlignCenter, QString(QChar(0x2713)));
        p.drawText(entry.rect.adjusted(CheckWidth, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   entry.action->text());
    }
}

void PerformancePopup::mouseMoveEvent(QMouseEvent* event) {
    int hovered = entryAt(event->position().toPoint());
    if (hovered != m_hovered) {
        m_hovered = hovered;
        update();
    }
}

void PerformancePopup::leaveEvent(QEvent*) {
    m_hovered = -1;
    update();
}

void PerformancePopup::mouseReleaseEvent(QMouseEvent* event) {
    QPoint point = event->position().toPoint();
    if (!rect().contains(point)) {
        hide();
        return;
    }
    int chosen = entryAt(point);
    if (chosen < 0 || event->button() != Qt::LeftButton)
        return;
    hide();
    m_entries[std::size_t(chosen)].action->trigger();
}

void PerformancePopup::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape)
        hide();
    else
        QWidget::keyPressEvent(event);
}
