#pragma once
// The editor's Compare window: the parameters in which the edit buffer differs from a stored
// performance (a user performance of the control panel's bank, or the snapshot taken with
// "Remember for compare"), and a button that lets the synthesizer play the one or the other.

#include "editor/PerformanceCompare.h"

#include <QWidget>

#include <optional>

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
    enum Source { SourceUser = 0, SourceRemembered = 1 };

    QComboBox* CBSource = nullptr;
    // The user performance (1..128) compared with.
    QSpinBox* EUserNumber = nullptr;
    QTreeWidget* LVDifferences = nullptr;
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
};
