#pragma once
// Message boxes and file dialogs. Every one the program shows goes through here, so tests can
// answer them by script and no test ever blocks on a modal dialog.

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QDialog;
class QWidget;

namespace platform::ui {

enum class Icon { None, Information, Warning, Error, Question };

// The frame every dialog of the program asks the window system for: a title, the system menu
// and the close button, and neither a minimize nor a maximize button (a dialog is neither put
// away nor enlarged on its own). The platform adds no buttons of its own to it. Call it before
// the dialog is first shown.
void askDialogFrame(QWidget& dialog);

// Buttons of a message box, combined with |.
enum Buttons : unsigned {
    Ok = 1,
    Cancel = 2,
    Yes = 4,
    No = 8,
    Help = 16,
    OkCancel = Ok | Cancel,
    YesNo = Yes | No,
    YesNoCancel = Yes | No | Cancel,
};

enum class Answer { Ok, Cancel, Yes, No };

struct MessageBoxRequest {
    std::string text;
    std::string caption;
    Icon icon = Icon::None;
    unsigned buttons = Ok;
    int helpTopic = 0; // shown by the Help button; 0: none
};

// Shows a modal message box and returns the button chosen (Help opens the help topic and keeps
// the box open). The caption defaults to the application's title. A splash window still up
// is closed first, so that it never covers the question; the box is centred on the window
// that asks.
Answer messageBox(const MessageBoxRequest& request);
// Short form of the above.
Answer messageBox(const std::string& text, Icon icon, unsigned buttons, int helpTopic = 0);

enum class FileDialogKind { Open, Save };

struct FileDialogRequest {
    FileDialogKind kind = FileDialogKind::Open;
    std::string title;
    std::string directory;
    std::string fileName;
    std::string filter;  // Qt form: "SysEx files (*.syx);;All files (*)"
    int filterIndex = 0; // the filter shown first, counted from 1; 0: the first
    std::string defaultSuffix;
};

// The path chosen, or nothing when the user cancelled.
std::optional<std::string> fileDialog(const FileDialogRequest& request);

// Test seam: while an instance lives, boxes and file dialogs are answered from its queues and
// recorded instead of being shown. When a queue is empty, the default answer is given.
class DialogScript {
public:
    DialogScript();
    ~DialogScript();
    DialogScript(const DialogScript&) = delete;
    DialogScript& operator=(const DialogScript&) = delete;

    std::vector<MessageBoxRequest> boxes;
    std::deque<Answer> answers;
    Answer defaultAnswer = Answer::Ok;
    std::vector<FileDialogRequest> fileDialogs;
    std::deque<std::optional<std::string>> files;
    // Called for every box as it is shown (after recording it), for tests that act meanwhile.
    std::function<void(const MessageBoxRequest&)> onBox;
};

// Shows one of the program's own dialogs modally and returns its result (QDialog::Accepted,
// Rejected or the value given to done()). The dialog opens centred on the window that opens
// it (the active window), the same place every time; a splash window still up is closed
// first. While a ModalScript lives, it decides instead.
int runModal(QDialog& dialog);

// Test seam for the program's own modal dialogs (item selection, "No response", settings):
// records the caption of every dialog run and answers it by calling `answer`, which may set
// the dialog's controls first. Without an answer function, dialogs are rejected.
class ModalScript {
public:
    ModalScript();
    ~ModalScript();
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;

    std::function<int(QDialog&)> answer;
    std::vector<std::string> shown;
};

// The program has been asked to end (a signal): from then on no box or dialog is shown; each
// gives the answer of one closed by its close box. Safe to call from a signal handler.
void setEnding(bool ending) noexcept;
bool ending() noexcept;

} // namespace platform::ui
