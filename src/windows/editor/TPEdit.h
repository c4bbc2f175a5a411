#pragma once
// The performance editor window "CS1x Performance-Editor". It shows the core's edit buffer on
// its pages, binds the controls to the parameters by their Tag, reports the user's actions to
// the buffer's rules (the core's PerformanceEditor) and redraws when the buffer is replaced.

#include "cs1x/params/EditHistory.h"
#include "cs1x/params/EffectPresets.h"
#include "cs1x/params/EffectVariation.h"
#include "cs1x/params/KnobRules.h"

#include "cs1x/params/LayerRules.h"
#include "cs1x/params/PerformanceEditor.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTabBar;
class ScrollLever;
class SpeedButton;
class TCompare;
class TWheel;
class ValueBox;

namespace platform {
class HiddenWindow;
}

class TPEdit : public QWidget {
    Q_OBJECT
    // The core's edit buffer with its rules comes first: the names below refer to it.
    editor::PerformanceEditor& m_model;

public:
    explicit TPEdit(QWidget* parent = nullptr);
    ~TPEdit() override;

    // The edit buffer's rules and editing state (the core's).
    editor::PerformanceEditor& Model() { return m_model; }
    // The current performance and the editing state, under their own names.
    cs1x::TPerformanceImage& EditBuffer = m_model.EditBuffer;
    BYTE& CurrentLayer = m_model.CurrentLayer;
    bool& AllLayers = m_model.AllLayers;
    BYTE& SoloLayer = m_model.SoloLayer;
    bool& CommonMuted = m_model.CommonMuted;
    int& KnobEditMode = m_model.KnobEditMode;
    BYTE& LastVariType = m_model.LastVariType;
    cs1x::TLayerImage& LayerClipboard = m_model.LayerClipboard;
    bool& ClipboardValid = m_model.ClipboardValid;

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

    // The synthesizer (or a played file) changed the parameter at `address` of the common
    // part (layer 0) or of layer 1..4; the buffer holds it already. The controls that show it
    // follow at once; nothing is sent, and a solo, a mute or a knob set being recorded goes on.
    void ShowReceivedParameter(int layer, BYTE address);

    // A note played on the mouse keyboard: taken as a note limit while a note-limit control of
    // the Layer page has the focus.
    void KeyboardNote(int note, int velocity);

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
    // "Program", the label of the Layer page's program list.
    QLabel* LProgram = nullptr;
    SpeedButton *SBArp = nullptr, *SBHold = nullptr, *SBSplit = nullptr, *SBArpMidi = nullptr;
    QComboBox *CBArpType = nullptr, *CBArpSubDiv = nullptr;
    ScrollLever* SBArpTempo = nullptr;
    ValueBox* EArpTempo = nullptr;
    SpeedButton* BPorta = nullptr;

    // The effect types and the variation effect (group "Effects").
    QComboBox *CBRevType = nullptr, *CBChoType = nullptr, *CBVariType = nullptr;
    QGroupBox* GBVariation = nullptr;
    QComboBox* CBPreset = nullptr;
    QPushButton *BSavePreset = nullptr, *BDelete = nullptr;
    // The tempo table of a delay-time slider: title, nine note items, separator, "Cancel".
    QMenu* DelayPopUp = nullptr;
    // The variation sliders, value boxes and labels by Tag (1..5 and 10; 6..9 empty).
    ScrollLever* VariSlider(int tag) const { return m_variSliders.at(std::size_t(tag)); }
    ValueBox* VariBox(int tag) const { return m_variBoxes.at(std::size_t(tag)); }
    QLabel* VariLabel(int tag) const { return m_variLabels.at(std::size_t(tag)); }
    // The variation group's state as the window shows it.
    const editor::EffectVariation& Variation() const { return *m_variation; }
    const editor::EffectPresets& Presets() const { return m_presets; }

    // The section "Vari Presets": read once at start, written at exit.
    void LoadVariPresets(const editor::SettingLines& lines);
    editor::SettingLines SaveVariPresets() const;

    // Layer page: the sliders and value boxes by Tag (horizontal 1..13, envelopes 1..14), the
    // detune slider, the voice and LFO lists and the buttons.
    ScrollLever* LayerHoriSlider(int tag) const { return m_layerHori.at(std::size_t(tag)); }
    ValueBox* LayerHoriBox(int tag) const { return m_layerHoriBoxes.at(std::size_t(tag)); }
    ScrollLever* LayerVertSlider(int tag) const { return m_layerVert.at(std::size_t(tag)); }
    ValueBox* LayerVertBox(int tag) const { return m_layerVertBoxes.at(std::size_t(tag)); }
    ScrollLever* SBTuneDetune = nullptr;
    ValueBox* ETuneDetune = nullptr;
    QComboBox *CBBank = nullptr, *CBProgram = nullptr, *CBLFOWave = nullptr, *CBLFOSync = nullptr;
    SpeedButton *BLayerSolo = nullptr, *BLayerMute = nullptr, *BLayerMono = nullptr,
                *BAllLayers = nullptr;
    void LayerHoriChange(int tag, int position);
    void LayerHoriScroll(int tag, int position, bool endOfScroll);
    void ELayerHoriDbl(int tag);
    void LayerVertChange(int tag, int position);
    void LayerVertScroll(int tag, int position, bool endOfScroll);
    void ELayerVertDbl(int tag);
    void SBTuneDetuneChange(int position);
    void SBTuneDetuneScroll(int position, bool endOfScroll);
    void ETuneDetuneDbl();
    void CBBankChange(int entry);
    void CBProgramChange(int entry);
    void CBLFOWaveChange(int entry);
    void CBLFOSyncChange(int entry);
    void BLayerSoloClick();
    void BLayerMuteClick();
    void BLayerMonoClick();
    void BAllLayersClick();
    void CopyLayer1Click();
    void PasteLayer1Click();
    void ResetLayer1Click();
    void RefreshLayerPage(int tab);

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
    void BOpenClick();
    void BSaveClick();
    void BSaveAsClick();
    void CloseClick();
    void RefreshArp();
    void CBRevTypeChange(int index);
    void CBChoTypeChange(int index);
    void CBRevTypeKeyUp(int key);
    void CBChoTypeKeyUp(int key);
    // A user pick in the variation type box: the type is sent, then the type change runs.
    void CBVariTypeClick(int index);
    void CBVariTypeKeyUp(int key);
    // The type change: defaults loaded for another type, sliders relabelled and rescaled.
    void CBVariTypeChange(int index);
    void VariSliderChange(int tag, int position);
    void VariSliderScroll(int tag, int position, bool endOfScroll);
    void EVariDbl(int tag);
    // Opens the tempo table of slider `tag` at `globalPos` (a right click); false when the
    // slider has none.
    bool DelayPopUpOpen(int tag, const QPoint& globalPos);
    // A note item of the open tempo table chosen.
    void DelayItemClick(int divisor);
    void CBPresetChange(int index);
    void BSavePresetClick();
    void BDeleteClick();
    void RefreshEffectTypes();
    void RefreshVariation();

    // Mixer page: controls by layer (index 1..4; 0 empty), the Common group and the handlers.
    std::array<TWheel*, 5> WRev{}, WCho{}, WPan{};
    std::array<ValueBox*, 5> ERev{}, ECho{}, EPan{}, EVol{};
    std::array<SpeedButton*, 5> BVari{}, BPanRand{}, BSolo{}, BMute{};
    std::array<ScrollLever*, 5> SBVol{};
    SpeedButton* BCommonMute = nullptr;
    ScrollLever* SBCommonVol = nullptr;
    ValueBox *ECommonVol = nullptr, *EChoToRev = nullptr;
    TWheel* WChoToRev = nullptr;
    void WRevTrack(int layer);
    void WRevSelect(int layer);
    void ERevDbl(int layer);
    void WChoTrack(int layer);
    void WChoSelect(int layer);
    void EChoDbl(int layer);
    void BVariClick(int layer);
    void WPanTrack(int layer);
    void WPanSelect(int layer);
    void BPanRandClick(int layer);
    void EPanDbl(int layer);
    void SBVolChange(int layer, int position);
    void SBVolScroll(int layer, int position, bool endOfScroll);
    void EVolDbl(int layer);
    void BMuteClick(int layer);
    void BSoloClick(int layer);
    void SBCommonVolChange(int position);
    void SBCommonVolScroll(int position, bool endOfScroll);
    void BCommonMuteClick();
    void ECommonVolDbl();
    void WChoToRevTrack();
    void WChoToRevSelect();
    void EChoToRevDbl();
    void RefreshMixer();
    // The four Mute buttons from the layer switches.
    void RefreshMixerMutes();
    // The Layer page's solo button for CurrentLayer, shown on the mixer's Solo buttons too.
    void LayerSoloClick();

    // Knobs page: the assignments of knobs 3 and 6 and the three sets of knob positions.
    QComboBox* CBAssign1Type = nullptr;
    // Assign 2 parameter p (1..4): its type list and its layer buttons by layer (1..4).
    QComboBox* CBAssign2Type(int p) const { return m_assign2Types.at(std::size_t(p - 1)); }
    QRadioButton* RBAssign2(int p, int layer) const {
        return m_assign2Layers.at(std::size_t(p - 1)).at(std::size_t(layer - 1));
    }
    SpeedButton *BEditScene1 = nullptr, *BEditScene2 = nullptr, *BEditKnobs = nullptr;
    QPushButton* BResetKnobs = nullptr;
    void CBAssign1TypeChange(int index);
    // A mouse or key release on the layer button of Tag 10 × p + layer.
    void RBAssign2Release(int tag);
    void CBAssign2TypeChange(int p, int index);
    // A click on the button of knob set `tag` (1 Scene 1, 2 Scene 2, 3 initial positions).
    void BEditKnobsClick(int tag);
    void BResetKnobsClick();
    void RefreshKnobs();

    // Undo and redo of the edits (Edit menu; the history is always on), and the comparison with
    // a stored performance.
    QAction *Undo1 = nullptr, *Redo1 = nullptr;
    QAction *Compare1 = nullptr, *RememberCompare1 = nullptr;
    editor::EditHistory& History() { return *m_history; }
    void Undo1Click();
    void Redo1Click();
    // Another performance replaced the edit buffer (the control panel chose one, New, a file
    // opened): the load is one more step of the history, undone like any other.
    void AnotherPerformanceLoaded();
    void Compare1Click();
    void RememberCompare1Click();
    TCompare* CompareWindow() const { return m_compare; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void createMenus();
    // Save and Save As: the edit buffer as the current performance or as user performance n.
    void savePerformance(bool saveAs);
    void createCommonPage();
    // Mixer page.
    void createMixerPage();
    void refreshPanColumn(int layer);
    // Shared by the reverb and chorus knobs: the knob array, box array and address.
    void effectSendTrack(std::array<TWheel*, 5>& knobs, std::array<ValueBox*, 5>& boxes,
                         BYTE address, int layer, bool send);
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
    // Incoming parameters (TPEditIncoming.cpp).
    void showReceivedCommon(BYTE address);
    void showReceivedLayer(int layer, BYTE address);
    void showAssignments();
    void createEffectGroup();
    // Knobs page.
    void createKnobsPage();
    void endKnobEditMode();
    void showPanelKnobs(const std::array<BYTE, 6>& positions);
    void showKnobSetButtons();
    void fillEffectLists();
    void createDelayPopUp();
    // The variation group's widgets from its state; nothing is sent.
    void showVariation();
    // The preset box's entries again, entry `selected` chosen.
    void fillPresetBox(int selected);
    // The history and compare items, the history's reports from the sliders and knobs.
    void createHistory();
    // The buffer may have been replaced: the history and an open Compare window follow.
    void bufferReplaced();
    void followInCompare();
    // Runs a handler's work: a failure shows its text in a box instead of leaving the slot.
    void guarded(const std::function<void()>& work);

    // Layer page.
    void createLayerPage();
    // Program list of bank entry `entry`, the stored program limited to it selected.
    void fillProgramList(int entry);
    void showLayerButtons();
    editor::LayerRules m_layerRules{m_model};
    std::array<ScrollLever*, 14> m_layerHori{};
    std::array<ValueBox*, 14> m_layerHoriBoxes{};
    std::array<ScrollLever*, 15> m_layerVert{};
    std::array<ValueBox*, 15> m_layerVertBoxes{};

    std::unique_ptr<platform::HiddenWindow> m_window;
    // The core's history of the edits.
    editor::EditHistory* m_history = nullptr;
    // The context of every connection that reaches the history; gone before it, so that no
    // signal of a child widget torn down with the window reaches a history that is gone.
    std::unique_ptr<QObject> m_historyLinks;
    TCompare* m_compare = nullptr;
    // A redraw of the Compare window's list is queued.
    bool m_compareFollowing = false;
    std::unique_ptr<editor::EffectVariation> m_variation;
    editor::EffectPresets m_presets;
    std::array<ScrollLever*, 11> m_variSliders{};
    std::array<ValueBox*, 11> m_variBoxes{};
    std::array<QLabel*, 11> m_variLabels{};
    // The slider whose tempo table is open.
    int m_delayTag = 0;
    // Knobs page.
    editor::KnobRules m_knobRules{m_model};
    std::array<QComboBox*, 4> m_assign2Types{};
    std::array<std::array<QRadioButton*, 4>, 4> m_assign2Layers{};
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
