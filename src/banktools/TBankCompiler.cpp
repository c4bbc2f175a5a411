#include "banktools/TBankCompiler.h"

#include "platform/ui/Help.h"

TBankCompiler::TBankCompiler(QWidget* parent) : QWidget(parent) {
    setWindowTitle("CS1x Bank Compiler");
    platform::ui::setHelpTopic(this, 300);
}
