#include "windows/library/LibraryList.h"

#include "cs1x/banks/NewBank.h"
#include "library/Library.h"
#include "library/LibraryModel.h"

#include <QDrag>
#include <QItemSelectionModel>
#include <QMimeData>

#include <algorithm>
#include <vector>

LibraryList::LibraryList(library::LibraryModel& model, QWidget* parent)
    : QTableView(parent), m_model(model) {
    setModel(&m_model);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::CopyAction);
}

std::unique_ptr<QMimeData> LibraryList::DragData() const {
    if (!selectionModel())
        return nullptr;
    std::vector<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    std::vector<cs1x::TPerformanceImage> performances;
    for (int row : rows)
        if (const auto entry = m_model.EntryAt(row))
            performances.push_back(library::ImageOf(entry->data));
    if (performances.empty())
        return nullptr;
    const std::vector<BYTE> bytes = banktools::PerformanceDragBytes(performances);
    auto data = std::make_unique<QMimeData>();
    data->setData(banktools::PerformanceDragFormat,
                  QByteArray(reinterpret_cast<const char*>(bytes.data()),
                             static_cast<qsizetype>(bytes.size())));
    return data;
}

void LibraryList::startDrag(Qt::DropActions) {
    std::unique_ptr<QMimeData> data = DragData();
    if (!data)
        return;
    // The drag owns its data from here on.
    auto* drag = new QDrag(this);
    drag->setMimeData(data.release());
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}
