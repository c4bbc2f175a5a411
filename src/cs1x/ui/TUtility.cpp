#include "cs1x/ui/TUtility.h"

#include "cs1x/Messages.h"
#include "platform/ui/Help.h"

TUtility::TUtility(QWidget* parent) : QWidget(parent) {
    setWindowTitle("CS1x Utility");
    platform::ui::setHelpTopic(this, 70);
}

void TUtility::PrepareMessages() {
    ParameterChangeMessage = cs1x::parameterChange(0x50, 0x00, 0x00, 0x00);
    MasterTuneMessage = cs1x::xgMasterTune(1024);
}
