#include "shell/TAboutBox.h"

#include "platform/ui/Help.h"

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
    setWindowTitle("About Lorimbel");
    platform::ui::setHelpTopic(this, 1);
}
