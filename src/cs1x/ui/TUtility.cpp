#include "cs1x/ui/TUtility.h"

#include "platform/ui/Help.h"

TUtility::TUtility(QWidget* parent) : QWidget(parent) {
    setWindowTitle("CS1x Utility");
    platform::ui::setHelpTopic(this, 70);
}
