#pragma once
// "Set initial Parameters": shows which CS1x set-up messages a MIDI file holds and asks which
// it is to hold. The main window fills it and rewrites the file (player::RewriteSetup); the
// dialog shows and asks.

#include "player/SetupData.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;
class QWidget;

class TSetSMFInit : public QDialog {
    Q_OBJECT
public:
    explicit TSetSMFInit(QWidget* parent = nullptr);

    static constexpr int HelpContext = 210;
    static constexpr int ButtonHelpContext = 41;

    // The 128 user performances, anew each time; the 128 preset performances once (their
    // labels are asked for only while the list is not full).
    void FillPerformanceLists(const std::vector<std::string>& userLines,
                              const std::function<std::string(int p)>& presetLine);
    // Shows what the file holds: the proposed choice, the label of the file's own current
    // performance (empty: it has none), the editor's current performance and the receive
    // channel 0..15.
    void ShowChoice(const player::SetupChoice& choice, const std::string& fileCurrent,
                    const std::string& editorCurrent, int receiveChannel);
    // What the dialog says now.
    player::SetupChoice Choice() const;
    // Enables the controls that go with the ticked boxes.
    void UpdateEnabling();

    QLabel* Label1 = nullptr;
    QCheckBox* CBPFMMode = nullptr;
    QCheckBox* CBResetParams = nullptr;
    QCheckBox* CBUserPreset = nullptr;
    QRadioButton* RBPreset = nullptr;
    QComboBox* CBPresetPFM = nullptr;
    QRadioButton* RBUser = nullptr;
    QComboBox* CBUserPFM = nullptr;
    QCheckBox* CBMasterVol = nullptr;
    QCheckBox* CBChannelVol = nullptr;
    QLabel* LChannel1 = nullptr;
    QCheckBox* CBController = nullptr;
    QCheckBox* CBPFMRecvCh = nullptr;
    QLabel* LChannel2 = nullptr;
    QCheckBox* CBScene = nullptr;
    QComboBox* CBSceneCombo = nullptr;
    QCheckBox* CBCurrent = nullptr;
    QWidget* PCurrent = nullptr;
    QRadioButton* RBCurrEditor = nullptr;
    QRadioButton* RBCurrFile = nullptr;
    QFrame* Bevel1 = nullptr;
    QPushButton* BOK = nullptr;
    QPushButton* BCancel = nullptr;
    QPushButton* BHelp = nullptr;

    // 1 while the file has a current performance of its own to keep, else 0.
    int CurrFileTag() const;

protected:
    void showEvent(QShowEvent* event) override;
};
