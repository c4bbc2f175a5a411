#include "cs1x/ui/TFormSysEx.h"

#include "platform/ui/Help.h"

TFormSysEx::TFormSysEx(QWidget* parent) : QWidget(parent) {
    setWindowTitle("FormSysEx");
    resize(202, 80);
}
