#pragma once
// Asks which performance a send, receive or save is about: the current performance, or the user
// performance picked in the page's list.

#include <QDialog>

#include <array>
#include <string>
#include <vector>

class QComboBox;
class QRadioButton;
class QStackedWidget;

class TQuestion : public QDialog {
    Q_OBJECT
public:
    explicit TQuestion(QWidget* parent = nullptr);

    enum class Page { Send, Receive, Save, Open };

    // Shows the dialog modally on `page`, its list refilled with the 128 lines "001: " and the
    // label of each user performance and set to `selected` (0..127). QDialog::Accepted or
    // Rejected (Cancel).
    int Execute(Page page, const std::vector<std::string>& labels, int selected);
    // The page's "User" button is chosen.
    bool UserChosen() const;
    // The user performance of the page's list, 0..127.
    int UserNumber() const;

    QStackedWidget* Notebook = nullptr;
    QRadioButton *RBSendCurrent = nullptr, *RBSendUser = nullptr;
    QRadioButton *RBRecvCurrent = nullptr, *RBRecvUser = nullptr;
    QRadioButton *RBSaveCurrent = nullptr, *RBSaveUser = nullptr;
    QComboBox *CBSendUser = nullptr, *CBRecvUser = nullptr, *CBSaveUser = nullptr;

private:
    Page m_page = Page::Send;
};
