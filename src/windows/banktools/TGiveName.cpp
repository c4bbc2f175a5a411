#include "windows/banktools/TGiveName.h"

#include "platform/ui/Dialogs.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TGiveName::TGiveName(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Enter a name");
    platform::ui::askDialogFrame(*this);
    setObjectName("GiveName");
    auto* layout = new QVBoxLayout(this);
    EName = new QLineEdit(this);
    EName->setObjectName("EName");
    EName->setMaxLength(40);
    EName->setMinimumWidth(260);
    layout->addWidget(EName);
    auto* buttons = new QHBoxLayout;
    BOK = new QPushButton("OK", this);
    BOK->setObjectName("BOK");
    BOK->setDefault(true);
    BCancel = new QPushButton("Cancel", this);
    BCancel->setObjectName("BCancel");
    buttons->addStretch();
    buttons->addWidget(BOK);
    buttons->addWidget(BCancel);
    layout->addLayout(buttons);
    connect(BOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in the box closes the dialog with OK.
    connect(EName, &QLineEdit::returnPressed, this, &QDialog::accept);
    setFixedSize(sizeHint());
}

void TGiveName::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    EName->setFocus();
    EName->selectAll();
}

std::optional<std::string> TGiveName::Execute(const std::string& name) {
    EName->setText(QString::fromStdString(name));
    EName->setFocus();
    if (platform::ui::runModal(*this) != QDialog::Accepted)
        return std::nullopt;
    return EName->text().toStdString();
}
