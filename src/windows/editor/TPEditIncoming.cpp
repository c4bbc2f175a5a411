// The editor follows single parameters that the synthesizer reports (or that a played file
// holds): only the controls of that parameter are shown again, so a solo, a mute or a knob set
// being recorded in the window goes on. A replaced block comes through RequestRefresh instead.

#include "windows/editor/TPEdit.h"

#include "controls/TWheel.h"
#include "cs1x/params/MixerRules.h"
#include "platform/ui/ScrollLever.h"
#include "platform/ui/SpeedButton.h"
#include "platform/ui/ValueBox.h"

#include <QComboBox>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabBar>

#include <algorithm>

namespace mixer = editor::mixer;

namespace {

// The tab of layer 1; layers 2..4 follow.
constexpr int FirstLayerTab = 3;

QString number(int value) {
    return QString::number(value);
}

} // namespace

void TPEdit::ShowReceivedParameter(int layer, BYTE address) {
    guarded([&] {
        if (layer == 0)
            showReceivedCommon(address);
        else if (layer >= 1 && layer <= 4)
            showReceivedLayer(layer, address);
        // A change made on the synthesizer is a step of its own in the history.
        bufferReplaced();
    });
}

void TPEdit::showReceivedCommon(BYTE address) {
    const int value = std::clamp(int(m_model.CommonValue(address)), 0, 127);
    if (address <= 0x08) {
        refreshNameCategory();
    } else if (address == mixer::PerformanceVolumeAddress) {
        SBCommonVol->setValue(mixer::PositionOfVolume(value));
    } else if ((address >= 0x1C && address <= 0x23) || (address >= 0x24 && address <= 0x28)) {
        showAssignments();
    } else if (address >= 0x29 && address <= 0x2D) {
        // Tempo, type, sub-division and switch of the arpeggiator.
        RefreshArp();
    } else if (address >= 0x30 && address <= 0x33) {
        RefreshEffectTypes();
    } else if (address >= 0x34 && address <= 0x41) {
        // The variation type and its value pairs; the preset box no longer names them.
        {
            QSignalBlocker quiet(CBPreset);
            CBPreset->setCurrentIndex(0);
        }
        RefreshVariation();
    } else if (address == mixer::ChorusToReverbAddress) {
        WChoToRev->SetPosition(value);
        EChoToRev->setText(number(value));
    } else if (address == 0x43 || (address >= 0x50 && address <= 0x58)) {
        refreshCommonSliders();
        refreshPorta();
    }
}

void TPEdit::showReceivedLayer(int layer, BYTE address) {
    const auto L = std::size_t(layer);
    const int value = std::clamp(int(m_model.LayerValue(layer, address)), 0, 127);
    switch (address) {
    case mixer::VolumeAddress:
        SBVol.at(L)->setValue(mixer::PositionOfVolume(value));
        break;
    case mixer::PanAddress:
        refreshPanColumn(layer);
        break;
    case mixer::ChorusSendAddress:
        WCho.at(L)->SetPosition(value);
        ECho.at(L)->setText(number(value));
        break;
    case mixer::ReverbSendAddress:
        WRev.at(L)->SetPosition(value);
        ERev.at(L)->setText(number(value));
        break;
    case mixer::VariSendAddress:
        BVari.at(L)->setDown(value != 0);
        break;
    case mixer::LayerSwitchAddress:
        BMute.at(L)->setDown(value == 0);
        break;
    default:
        break;
    }
    if (TabbedNotebook1->currentIndex() == FirstLayerTab + layer - 1)
        refreshLayerPage();
}

// The knob assignments of the Knobs page, without ending a knob set being recorded.
void TPEdit::showAssignments() {
    {
        QSignalBlocker quiet(CBAssign1Type);
        CBAssign1Type->setCurrentIndex(m_knobRules.ShownAssign1Type());
    }
    for (int p = 1; p <= editor::Assign2Parameters; ++p) {
        RBAssign2(p, m_knobRules.ShownAssign2Layer(p))->setChecked(true);
        {
            QSignalBlocker quiet(CBAssign2Type(p));
            CBAssign2Type(p)->setCurrentIndex(m_knobRules.ShownAssign2Type(p));
        }
        CommonSlider(8 + p)->setValue(m_knobRules.ShownAssign2Sens(p));
    }
}
