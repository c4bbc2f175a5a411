#include "banktools/TRandomizer.h"

#include "platform/ui/Help.h"

TRandomizer::TRandomizer(QWidget* parent) : QWidget(parent) {
    setWindowTitle("CS1x Randomizer");
    platform::ui::setHelpTopic(this, 400);
}
