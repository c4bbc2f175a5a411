#include "cs1x/ui/TQuestion.h"

#include "platform/ui/Help.h"

TQuestion::TQuestion(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Which Performance ?");
}
