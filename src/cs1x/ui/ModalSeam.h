#pragma once
// Runs the program's own modal dialogs (item selection, "No response", settings). Tests answer
// them by script through ModalScript, so no test ever blocks on one.

#include <functional>
#include <string>
#include <vector>

class QDialog;

namespace cs1x::ui {

// Shows `dialog` modally and returns its result (QDialog::Accepted, Rejected or the value
// given to done()). While a ModalScript lives, its `answer` decides instead.
int runModal(QDialog& dialog);

// Test seam: records the caption of every dialog run and answers it by calling `answer`
// (which may set the dialog's controls first). Without an answer function, dialogs are
// rejected.
class ModalScript {
public:
    ModalScript();
    ~ModalScript();
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;

    std::function<int(QDialog&)> answer;
    std::vector<std::string> shown;
};

} // namespace cs1x::ui
