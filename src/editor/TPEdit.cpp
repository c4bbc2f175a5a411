#include "editor/TPEdit.h"

#include "cs1x/LoadConstantTables.h"
#include "platform/ui/Help.h"
#include "shell/ProgramObjects.h"

TPEdit::TPEdit(QWidget* parent) : QWidget(parent) {
    setWindowTitle("CS1x Performance-Editor");
    platform::ui::setHelpTopic(this, 50);
}

void TPEdit::InitEditor() { cs1x::LoadConstantTables(InitErrorCode); }
