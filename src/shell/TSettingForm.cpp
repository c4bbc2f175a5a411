#include "shell/TSettingForm.h"

#include "platform/ui/Help.h"

TSettingForm::TSettingForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Settings");
    platform::ui::setHelpTopic(this, 42);
}
