#include "player/TSMFInfo.h"

#include "platform/ui/Help.h"

TSMFInfo::TSMFInfo(QWidget* parent) : QWidget(parent) {
    setWindowTitle("File Info");
    platform::ui::setHelpTopic(this, 200);
}
