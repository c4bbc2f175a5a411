#pragma once
// The Library window: the performances the library keeps, searched by name, category, source
// and date; the voices of the selected one's layers by name; listening to it in the edit
// buffer, sending it to a user slot, exporting the selected ones as .syx or .mid, and finding
// duplicates; the search by sound on the parameters as the editor names them, and playing
// through its hits. The list reads the library as it scrolls, so thousands of entries open at
// once.
// The window shows and asks; the library, the files and the transfer window do the work.

#include "library/Library.h"

#include <QTimer>
#include <QWidget>

#include <memory>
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
class LibrarySearch;
class PlayThrough;
class SoundQuery;
} // namespace library

class TLibraryWindow : public QWidget {
    Q_OBJECT
public:
    explicit TLibraryWindow(library::Library& library, QWidget* parent = nullptr);
    ~TLibraryWindow() override;

    // Reads the matches again (new entries came in while it was hidden).
    void Reload();
    // Applies the search now and shows its matches. Typing searches as well: in a small
    // library after a short pause, on the window thread; in a large one at once on a thread
    // of its own, the newest key winning, so the window always answers.
    void ApplyFilter();
    library::LibraryModel& Model() { return *m_model; }
    // A search is under way on its own thread and the list does not show its matches yet.
    bool Searching() const;
    // Above this many performances the window searches on a thread of its own.
    static constexpr std::int64_t SearchOnItsOwnAbove = 5000;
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
    // The search by sound ("layer 1 cutoff < 40 and arpeggiator on"), what it did not
    // understand, and playing through its hits ("Stop" while it plays).
    QLineEdit* ESound = nullptr;
    QLabel* LSoundProblem = nullptr;
    QPushButton* BPlayThrough = nullptr;
    library::PlayThrough& PlayThrough() { return *m_playThrough; }
    // While the parameters of a library opened from an earlier version are read: how far
    // that is (the search by sound finds only those read so far).
    QLabel* LReading = nullptr;

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void showVoices();
    void listen();
    void sendToSlot();
    void exportSelected();
    void findDuplicates();
    std::vector<int> selectedRows() const;
    void toEditBuffer(const cs1x::TPerformanceImage& image);
    bool soundConditions(std::vector<library::ParameterCondition>& conditions);
    // What the fields ask for; false (and the problem shown) when the sound is not understood.
    bool currentSearch(library::Library::Query& query,
                       std::vector<library::ParameterCondition>& sound);
    void searchOnItsOwn();
    void showMatches(const library::Library::Query& query,
                     std::vector<library::ParameterCondition> sound, std::vector<std::int64_t> ids);
    void playThrough();
    void showReading();

    library::Library& m_library;
    library::LibraryModel* m_model = nullptr;
    QTimer m_filterDelay;
    QTimer m_readingShown;
    // The search on its own thread (a large library), and what it was last asked.
    std::unique_ptr<library::LibrarySearch> m_search;
    library::Library::Query m_asked;
    std::vector<library::ParameterCondition> m_askedSound;
    std::unique_ptr<library::SoundQuery> m_soundQuery;
    library::PlayThrough* m_playThrough = nullptr;
};
