#include "banktools/TGiveName.h"

#include "platform/ui/Help.h"

TGiveName::TGiveName(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Enter a name");
}
