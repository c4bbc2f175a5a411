#include "cs1x/ui/TSelect.h"

#include "platform/ui/Help.h"

TSelect::TSelect(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Select");
    platform::ui::setHelpTopic(this, 41);
}
