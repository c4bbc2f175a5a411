#include "cs1x/ui/TNoResponse.h"

#include "platform/ui/Help.h"

TNoResponse::TNoResponse(QWidget* parent) : QDialog(parent) {
    setWindowTitle("No response");
    platform::ui::setHelpTopic(this, 20);
    resize(372, 320);
}
