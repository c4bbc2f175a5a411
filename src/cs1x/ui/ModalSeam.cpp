/*
 * Sends a dialog either to Qt's own exec() or, while a ModalScript is registered in g_script, to
 * that script, which logs the caption and answers.
 */
#include "cs1x/ui/ModalSeam.h"

#include <QDialog>

namespace cs1x::ui {
namespace {

ModalScript* g_script = nullptr;

} // namespace

int runModal(QDialog& dialog) {
    if (g_script) {
        g_script->shown.push_back(dialog.windowTitle().toStdString());
        return g_script->answer ? g_script->answer(dialog) : int(QDialog::Rejected);
    }
    return dialog.exec();
}

ModalScript::ModalScript() {
    g_script = this;
}
ModalScript::~ModalScript() {
    g_script = nullptr;
}

} // namespace cs1x::ui
