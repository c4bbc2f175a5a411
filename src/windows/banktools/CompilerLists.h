#pragma once
// The bank compiler's lists: each drags its selection under its own name, so that a drop knows
// which list it came from; the new bank also takes performances dragged in from the Library.

#include <QByteArray>
#include <QListView>
#include <QListWidget>
#include <QPoint>
#include <QString>

#include <functional>

namespace banktools {

// MIME type of a drag between the bank compiler's lists: the source list's object name.
inline constexpr const char* ListDragFormat = "application/x-lorimbel-bank-compiler-list";

// A list of the bank compiler that can be dragged from (the drag names the list) and, when
// `onDrop` is set, takes drops from the lists it accepts.
class CompilerList : public QListWidget {
    Q_OBJECT
public:
    explicit CompilerList(QWidget* parent = nullptr);
    // Row of the drop and the name of the list the drag came from.
    std::function<void(const QString& source, QPoint position)> onDrop;
    // When set, the list also takes performances dragged in from another window
    // (PerformanceDragFormat): their bytes and the drop position.
    std::function<void(const QByteArray& performances, QPoint position)> onPerformancesDrop;

protected:
    void startDrag(Qt::DropActions actions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

// The file list: a view of the file-system model that drags its selection under its name.
class CompilerFileList : public QListView {
    Q_OBJECT
public:
    explicit CompilerFileList(QWidget* parent = nullptr);

protected:
    void startDrag(Qt::DropActions actions) override;
};

} // namespace banktools
