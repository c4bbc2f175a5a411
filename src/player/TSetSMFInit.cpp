#include "player/TSetSMFInit.h"

#include "platform/ui/Help.h"

TSetSMFInit::TSetSMFInit(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Set initial Parameters");
    platform::ui::setHelpTopic(this, 210);
}
