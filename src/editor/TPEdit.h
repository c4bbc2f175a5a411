#pragma once
// The performance editor window "CS1x Performance-Editor". It shows the edit buffer of its data
// side (PerformanceEditor) on its pages, binds the controls to the parameters by their Tag,
// reports the user's actions to the data side and redraws when the buffer is replaced.

#include "editor/PerformanceEditor.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenuBar;
class QStackedWidget;
class QTabBar;
class ScrollLever;
class SpeedButton;
class ValueBox;

namespace platform {
class HiddenWindow;
}

class TPEdit : public QWidget, public editor::PerformanceEditor {
    Q_OBJECT
public:
    explicit TPEdit(QWidget* parent = nullptr);
    ~TPEdit() override;

    // Start-up of the editor, in its fixed order: lists, first page, control tables, the
    // constant tables (InitErrorCode tells the table file's step on failure), message buffers.
    void InitEditor();

    // Queues a redraw of the editor's pages (message 1024 with the code as word parameter):
    // 0 the whole performance, 1 common, 2 effect, 3 controller, 4..7 layer 1..4 replaced.
    // It runs after the current event has finished.
    void RequestRefresh(int code);
    // The code of the last redraw request that ran; -1 before any.
    int LastRefreshCode() const { return m_lastRefreshCode; }
    // Full refreshes that ran to their end.
    int FullRefreshCount() const { return m_fullRefreshes; }
    // Times the Layer page was redrawn.
    int LayerPageRefreshCount() const { return m_layerRefreshes; }

    // A note played on the mouse keyboard: taken as a note limit while a note-limit control of
    // the Layer page has the focus.
    void KeyboardNote(int note, int velocity);

    // What the control panel does for the editor's commands. Attached by the control panel.
    struct PanelHooks {
        // The user bank, for the performance labels and for storing into a slot.
        std::function<cs1x::TBank*()> userBank;
        // User performance n became the current one: shown and selected on the synthesizer.
        std::function<void(int n)> userPerformanceChosen;
        // The edit buffer was received: the panel shows the performance again.
        std::function<void()> performanceReceived;
    };
    PanelHooks Panel;

    // The control tables: common sliders and value boxes by Tag (1..12; 9..12 are on the Knobs
    // page and exist once it is built).
    ScrollLever* CommonSlider(int tag) const { return m_commonSliders.at(std::size_t(tag)); }
    ValueBox* CommonBox(int tag) const { return m_commonBoxes.at(std::size_t(tag)); }

    // Pages and menus.
    QTabBar* TabbedNotebook1 = nullptr;
    QStackedWidget* EditNotebook = nullptr;
    QWidget *CommonPage = nullptr, *MixerPage = nullptr, *KnobsPage = nullptr, *LayerPage = nullptr;
    // The place of the effect types and the variation effect on the Common page.
    QGroupBox* GBEffect = nullptr;
    QMenuBar* MainMenu = nullptr;
    QAction *New1 = nullptr, *Randomizer1 = nullptr, *BOpen = nullptr, *BSave = nullptr,
            *BSaveAs = nullptr, *Close = nullptr;
    QAction *CopyLayer1 = nullptr, *PasteLayer1 = nullptr, *ResetLayer1 = nullptr;
    QAction *BSend = nullptr, *BReceive = nullptr;
    QAction *PerformanceEditor1 = nullptr, *Contents1 = nullptr;

    // Controls of the Common page.
    ValueBox* EName = nullptr;
    QComboBox* CBCategory = nullptr;
    QLabel* LProgram = nullptr;
    SpeedButton *SBArp = nullptr, *SBHold = nullptr, *SBSplit = nullptr, *SBArpMidi = nullptr;
    QComboBox *CBArpType = nullptr, *CBArpSubDiv = nullptr;
    ScrollLever* SBArpTempo = nullptr;
    ValueBox* EArpTempo = nullptr;
    SpeedButton* BPorta = nullptr;

    int DesignWidth = 0;
    int DesignHeight = 0;

    // Handlers, named after their control and event.
    void CommonSliderChange(int tag, int position);
    void CommonSliderScroll(int tag, int position, bool endOfScroll);
    void ECommonDbl(int tag);
    void ENameKeyUp(int key);
    void ENameExit();
    void CBCategoryChange(int index);
    void SBArpClick();
    void SBHoldClick();
    void SBSplitClick();
    void CBArpTypeChange(int index);
    void CBArpTypeKeyUp(int key);
    void CBArpSubDivChange(int index);
    void CBArpSubDivKeyUp(int key);
    void SBArpTempoChange(int position);
    void SBArpTempoScroll(int position, bool endOfScroll);
    void EArpTempoEnter();
    void EArpTempoDbl();
    void SBArpMidiClick();
    void BPortaClick();
    void TabbedNotebook1Change(int tab);
    void New1Click();
    void BSendClick();
    void BReceiveClick();
    void CloseClick();
    void RefreshArp();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void createMenus();
    void createCommonPage();
    void fillLists();
    void connectCommonSliders();
    // Every common slider's box shows its slider's value.
    void fillControlTables();
    void refresh(int code);
    void fullRefresh();
    void runStep(editor::RefreshStep step);
    void refreshNameCategory();
    void refreshCommonSliders();
    void refreshPorta();
    void refreshLayerPage();
    // Runs a handler's work: a failure shows its text in a box instead of leaving the slot.
    void guarded(const std::function<void()>& work);

    std::unique_ptr<platform::HiddenWindow> m_window;
    std::array<ScrollLever*, 13> m_commonSliders{};
    std::array<ValueBox*, 13> m_commonBoxes{};
    int m_lastRefreshCode = -1;
    int m_fullRefreshes = 0;
    int m_layerRefreshes = 0;
    // A full refresh is running; another one asked for meanwhile runs after it.
    bool m_inFullRefresh = false;
    bool m_fullAgain = false;
    // The pages show the buffer of this RefreshSerial in full; false while they may not.
    bool m_fullValid = false;
    std::uint16_t m_fullSerial = 0;
};
