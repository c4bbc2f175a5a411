#pragma once
// A popup menu whose items lie in columns that begin at chosen items, as the control panel's
// list of 128 performances needs (the platform's menus break columns only when the screen is
// full). Items are QActions owned by the popup: a click on one triggers it and closes the
// popup; Escape or a click outside closes it without a choice.

#include <QWidget>

#include <vector>

class QAction;

class PerformancePopup : public QWidget {
    Q_OBJECT
public:
    explicit PerformancePopup(QWidget* parent);
    ~PerformancePopup() override;

    // A new checkable item; `tag` is kept as the action's data.
    QAction* addItem(const QString& text, int tag);
    void addSeparator();
    // The item begins a new column.
    void setColumnBreak(QAction* item);
    // Removes and frees every item and separator.
    void clear();
    std::vector<QAction*> items() const;
    // The number of columns the items lie in.
    int columnCount() const;

    // Fires AboutToShow (so the items can be filled), then shows the popup at `globalPos`,
    // kept inside the screen. Returns at once.
    void popup(QPoint globalPos);
    // Where the item lies in the popup, for tests and painting.
    QRect itemRect(const QAction* item) const;

    QSize sizeHint() const override;

signals:
    void AboutToShow();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct Entry {
        QAction* action = nullptr; // nullptr: a separator
        bool columnBreak = false;
        QRect rect;
    };
    void layoutEntries();
    int entryAt(QPoint point) const;

    std::vector<Entry> m_entries;
    QSize m_size;
    int m_hovered = -1;
};
