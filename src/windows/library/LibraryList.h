#pragma once
// The Library window's list: a table of the library's performances whose selected rows can be
// dragged into the bank compiler's new bank, carried as the performances' blocks.

#include <QTableView>

#include <memory>

class QMimeData;

namespace library {
class LibraryModel;
} // namespace library

class LibraryList : public QTableView {
public:
    explicit LibraryList(library::LibraryModel& model, QWidget* parent = nullptr);

    // What a drag of the selected rows carries (in list order); null when none is selected.
    std::unique_ptr<QMimeData> DragData() const;

protected:
    void startDrag(Qt::DropActions actions) override;

private:
    library::LibraryModel& m_model;
};
