#pragma once
// The utility window "CS1x Utility": edits the synthesizer's system settings. It shows the
// core's utility image through its data side (cs1x::UtilityEditor), reports the user's actions
// there, and has the core send, receive, open and save the utility block.

#include "cs1x/UtilityEditor.h"

#include <QWidget>

#include <array>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QComboBox;
class QGroupBox;
class QMenuBar;
class ScrollLever;
class SpeedButton;
class ValueBox;

class TUtility : public QWidget, public cs1x::UtilityEditor {
    Q_OBJECT
public:
    explicit TUtility(QWidget* parent = nullptr);

    // Shows the utility image: each list its value limited to its lines, the transpose and
    // velocity-fix bars their values, Local down when local control is on. The master tune is
    // not in the image and stays. Nothing is sent.
    void UpdateControls();
    // The synthesizer reported its master tune (0..2047): the bar and its text show it; nothing
    // is sent.
    void ShowMasterTune(int position);
    // The controller names (the 96 lines of the table file) into the ten controller lists.
    void LoadControllerNames(const std::vector<std::string>& names);

    // The list of Tag 1..14.
    QComboBox* List(int tag) const { return m_lists.at(std::size_t(tag)); }

    int DesignWidth = 0;
    int DesignHeight = 0;

    // Controls.
    ScrollLever* SBMasterTune = nullptr;
    ValueBox* EMasterTune = nullptr;
    ScrollLever* SBTranspose = nullptr;
    ValueBox* ETranspose = nullptr;
    QComboBox* CBVelCurve = nullptr;
    ScrollLever* SBVelFix = nullptr;
    ValueBox* EVelFix = nullptr;
    QComboBox *CBTransmit = nullptr, *CBReceive = nullptr, *CBDevNumber = nullptr;
    QGroupBox* GBController = nullptr;
    QComboBox *CBKnob1 = nullptr, *CBKnob2 = nullptr, *CBKnob3 = nullptr, *CBKnob4 = nullptr,
              *CBKnob5 = nullptr, *CBKnob6 = nullptr;
    QComboBox *CBMW = nullptr, *CBFC = nullptr, *CBFV = nullptr, *CBFS = nullptr;
    SpeedButton* BLocal = nullptr;

    // Menus.
    QMenuBar* MainMenu = nullptr;
    QAction *New1 = nullptr, *Open1 = nullptr, *Save1 = nullptr, *SaveAs1 = nullptr,
            *CloseUtility1 = nullptr;
    QAction *Send1 = nullptr, *Receive1 = nullptr;
    QAction *Utility1 = nullptr, *Contents1 = nullptr;

    // Handlers, named after their control and event.
    void CBListChange(int tag, int index);
    void CBListKeyUp(int tag, int key);
    void SBMasterTuneChange(int position);
    void SBMasterTuneScroll(int position, bool endOfScroll);
    void EMasterTuneDbl();
    void SBTransposeChange(int position);
    void SBTransposeScroll(int position, bool endOfScroll);
    void ETransposeDbl();
    void SBVelFixChange(int position);
    void SBVelFixScroll(int position, bool endOfScroll);
    void EVelFixDbl();
    void BLocalMouseUp();
    void New1Click();
    void Open1Click();
    void Save1Click(bool saveAs);
    void Send1Click();
    void Receive1Click();
    void CloseUtility1Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void createMenus();
    // The controls at their design places on `page`, below the menu.
    void createControls(QWidget* page);
    void createControllerGroup(QWidget* page);
    // Runs a handler's work: a failure shows its text in a box instead of leaving the slot.
    void guarded(const std::function<void()>& work);

    // The lists by Tag (index 0 empty).
    std::array<QComboBox*, cs1x::UtilityListCount + 1> m_lists{};
};
