#include "windows/banktools/CompilerLists.h"

#include "cs1x/banks/NewBank.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>

namespace banktools {

namespace {

void startListDrag(QAbstractItemView& view, Qt::DropActions actions) {
    if (!view.selectionModel() || !view.selectionModel()->hasSelection())
        return;
    auto* drag = new QDrag(&view);
    auto* data = new QMimeData;
    data->setData(ListDragFormat, view.objectName().toUtf8());
    drag->setMimeData(data);
    drag->exec(actions, Qt::CopyAction);
}

bool acceptedSource(const QMimeData* data) {
    if (!data || !data->hasFormat(ListDragFormat))
        return false;
    const QString source = QString::fromUtf8(data->data(ListDragFormat));
    return source == "Contents" || source == "FileList" || source == "NewBank";
}

} // namespace

CompilerList::CompilerList(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragDrop);
}

void CompilerList::startDrag(Qt::DropActions actions) {
    startListDrag(*this, actions);
}

// Entering takes what moving over the list takes (an enter event is a move event).
void CompilerList::dragEnterEvent(QDragEnterEvent* event) {
    dragMoveEvent(event);
}

void CompilerList::dragMoveEvent(QDragMoveEvent* event) {
    if ((onDrop && acceptedSource(event->mimeData())) ||
        (onPerformancesDrop && event->mimeData() &&
         event->mimeData()->hasFormat(PerformanceDragFormat)))
        event->acceptProposedAction();
    else
        event->ignore();
}

void CompilerList::dropEvent(QDropEvent* event) {
    if (onPerformancesDrop && event->mimeData() &&
        event->mimeData()->hasFormat(PerformanceDragFormat)) {
        event->acceptProposedAction();
        onPerformancesDrop(event->mimeData()->data(PerformanceDragFormat),
                           event->position().toPoint());
        return;
    }
    if (!onDrop || !acceptedSource(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    onDrop(QString::fromUtf8(event->mimeData()->data(ListDragFormat)), event->position().toPoint());
}

CompilerFileList::CompilerFileList(QWidget* parent) : QListView(parent) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
}

void CompilerFileList::startDrag(Qt::DropActions actions) {
    startListDrag(*this, actions);
}

} // namespace banktools
