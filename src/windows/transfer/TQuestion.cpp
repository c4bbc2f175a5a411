#include "windows/transfer/TQuestion.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/Help.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int HelpSave = 41;
constexpr int HelpOther = 43;

QString number(int n) {
    return QString::asprintf("%03d", n + 1);
}

// A page of two choices; the list is enabled only while the second one is chosen.
QWidget* makePage(QStackedWidget* notebook, const char* first, const char* second,
                  QRadioButton*& current, QRadioButton*& user, QComboBox*& list,
                  const char* listName) {
    auto* page = new QWidget(notebook);
    auto* layout = new QVBoxLayout(page);
    current = new QRadioButton(first, page);
    user = new QRadioButton(second, page);
    list = new QComboBox(page);
    list->setObjectName(listName);
    for (int n = 0; n < 128; ++n)
        list->addItem(number(n));
    list->setCurrentIndex(0);
    auto* group = new QButtonGroup(page);
    group->addButton(current);
    group->addButton(user);
    current->setChecked(true);
    list->setEnabled(false);
    QObject::connect(user, &QRadioButton::toggled, list, &QComboBox::setEnabled);
    layout->addWidget(current);
    layout->addWidget(user);
    layout->addWidget(list);
    layout->addStretch();
    notebook->addWidget(page);
    return page;
}

} // namespace

TQuestion::TQuestion(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Which Performance ?");
    platform::ui::askDialogFrame(*this);
    auto* layout = new QVBoxLayout(this);
    Notebook = new QStackedWidget(this);
    makePage(Notebook, "Send as Current Performance", "Send as User Performance", RBSendCurrent,
             RBSendUser, CBSendUser, "CBSendUser");
    makePage(Notebook, "Receive Current Performance", "Receive User Performance", RBRecvCurrent,
             RBRecvUser, CBRecvUser, "CBRecvUser");
    makePage(Notebook, "Save as Current Performance", "Save as User Performance", RBSaveCurrent,
             RBSaveUser, CBSaveUser, "CBSaveUser");
    Notebook->addWidget(new QWidget(Notebook)); // "Open"
    layout->addWidget(Notebook);
    // The buttons are the dialog's own children, so that the focus mark around them is not
    // cut off by a box of their own.
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton("&OK", this);
    auto* cancel = new QPushButton("&Cancel", this);
    auto* help = new QPushButton("&Help", this);
    ok->setDefault(true);
    buttons->addStretch();
    for (QPushButton* button : {ok, cancel, help})
        buttons->addWidget(button);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this,
            [this] { platform::ui::requestHelp(m_page == Page::Save ? HelpSave : HelpOther); });
    layout->addLayout(buttons);
}

int TQuestion::Execute(Page page, const std::vector<std::string>& labels, int selected) {
    m_page = page;
    Notebook->setCurrentIndex(int(page));
    platform::ui::setHelpTopic(this, page == Page::Save ? HelpSave : HelpOther);
    for (QComboBox* list : {CBSendUser, CBRecvUser, CBSaveUser}) {
        list->clear();
        for (int n = 0; n < 128; ++n) {
            const std::string label = std::size_t(n) < labels.size() ? labels[std::size_t(n)] : "";
            list->addItem(number(n) + ": " + QString::fromStdString(label));
        }
        list->setCurrentIndex(std::clamp(selected, 0, 127));
    }
    return platform::ui::runModal(*this);
}

bool TQuestion::UserChosen() const {
    switch (m_page) {
    case Page::Send:
        return RBSendUser->isChecked();
    case Page::Receive:
        return RBRecvUser->isChecked();
    case Page::Save:
        return RBSaveUser->isChecked();
    case Page::Open:
        break;
    }
    return false;
}

int TQuestion::UserNumber() const {
    switch (m_page) {
    case Page::Send:
        return CBSendUser->currentIndex();
    case Page::Receive:
        return CBRecvUser->currentIndex();
    case Page::Save:
        return CBSaveUser->currentIndex();
    case Page::Open:
        break;
    }
    return 0;
}
