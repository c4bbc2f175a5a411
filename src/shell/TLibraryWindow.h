#pragma once
// The Library window: the performances the library keeps, searched by name, category, source
// and date; the voices of the selected one's layers by name; listening to it in the edit
// buffer, sending it to a user slot, exporting the selected ones as .syx or .mid, and finding
// duplicates. The list reads the library as it scrolls, so thousands of entries open at once.
// The window shows and asks; the library, the files and the transfer window do the work.

#include <QTimer>
#include <QWidget>

#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableView;

namespace library {
class Library;
class LibraryModel;
} // namespace library

class TLibraryWindow : public QWidget {
    Q_OBJECT
public:
    explicit TLibraryWindow(library::Library& library, QWidget* parent = nullptr);
    ~TLibraryWindow() override;

    // Reads the matches again (new entries came in while it was hidden).
    void Reload();
    // Applies the search now (typing applies it after a short pause).
    void ApplyFilter();
    library::LibraryModel& Model() { return *m_model; }
    // The voices of the current row's layers, as shown under the list.
    QString VoicesText() const;

    QLineEdit* ESearch = nullptr;
    QComboBox* CBSource = nullptr;
    QComboBox* CBWhen = nullptr;
    QTableView* List = nullptr;
    QLabel* LVoices = nullptr;
    QPushButton* BListen = nullptr;
    QSpinBox* SESlot = nullptr;
    QPushButton* BSendToSlot = nullptr;
    QPushButton* BExport = nullptr;
    QPushButton* BDuplicates = nullptr;

private:
    void showVoices();
    void listen();
    void sendToSlot();
    void exportSelected();
    void findDuplicates();
    std::vector<int> selectedRows() const;

    library::Library& m_library;
    library::LibraryModel* m_model = nullptr;
    QTimer m_filterDelay;
};
