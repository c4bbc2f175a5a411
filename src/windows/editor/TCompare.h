#pragma once
// The editor's Compare window: the parameters in which the edit buffer differs from a stored
// performance (a user performance of the control panel's bank, a performance read from a SysEx
// file, or the snapshot taken with "Remember for compare"), a button that lets the synthesizer
// play the one or the other, and buttons that take a section of the stored performance into the
// edit buffer.

#include "cs1x/params/PerformanceCompare.h"
#include "cs1x/params/PerformanceSections.h"

#include <QWidget>

#include <array>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTreeWidget;
class TPEdit;

class TCompare : public QWidget {
    Q_OBJECT
public:
    TCompare(TPEdit& editor, QWidget* parent);

    // Entries of the source list.
    enum Source { SourceUser = 0, SourceRemembered = 1, SourceFile = 2 };

    QComboBox* CBSource = nullptr;
    // The user performance (1..128) compared with.
    QSpinBox* EUserNumber = nullptr;
    // The file read for the file source, and its performance compared with.
    QPushButton* BFile = nullptr;
    QComboBox* CBFileItem = nullptr;
    QTreeWidget* LVDifferences = nullptr;
    // "Take from the stored performance": one button per section, in the order of
    // editor::AllSections.
    std::array<QPushButton*, editor::AllSections.size()> BTake{};
    QLabel* LPlaying = nullptr;
    QPushButton *BSwap = nullptr, *BRefresh = nullptr, *BClose = nullptr;

    // Shows the window; opened anew, it compares with user performance `userPerformance`
    // (0..127), the one the control panel chose, unless a snapshot is remembered.
    void Open(int userPerformance);
    // The snapshot of the edit buffer as it is now; the list shows against it.
    void Remember();
    // The list again, from the edit buffer and the chosen source.
    void RefreshList();
    // The synthesizer takes the other version into its edit buffer.
    void BSwapClick();
    // Asks for a .syx or .mid file and compares with its first performance (the list offers
    // the others). A failure to read it is shown in a box; the earlier file stays.
    void BFileClick();
    // The section of the stored performance into the edit buffer, sent to the synthesizer as
    // the editor's controls send it: one step of the edit history.
    void TakeClick(editor::Section section);
    const editor::PerformanceCompare& State() const { return m_state; }
    // The performance compared with; nothing when the source has none.
    std::optional<cs1x::TPerformanceImage> Stored() const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void showPlaying();
    // Sends `image` to the synthesizer's edit buffer the way the editor sends its own.
    void sendToSynth(const cs1x::TPerformanceImage& image);

    TPEdit& m_editor;
    editor::PerformanceCompare m_state;
    // The performances of the file last read, by the entries of CBFileItem.
    std::vector<cs1x::TPerformanceImage> m_filePerformances;
};
