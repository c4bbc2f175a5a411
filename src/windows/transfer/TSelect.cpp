#include "windows/transfer/TSelect.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/Help.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

TSelect::TSelect(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Select");
    platform::ui::askDialogFrame(*this);
    platform::ui::setHelpTopic(this, 41);
    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(this);
    Label2 = new QLabel(this);
    LBSelect = new QListWidget(this);
    LBSelect->setSortingEnabled(true);
    LBSelect->setSelectionMode(QAbstractItemView::MultiSelection);
    layout->addWidget(Label1);
    layout->addWidget(Label2);
    layout->addWidget(LBSelect, 1);
    auto* buttons = new QHBoxLayout;
    BAll = new QPushButton("All", this);
    BNone = new QPushButton("None", this);
    BInvert = new QPushButton("Invert", this);
    BOK = new QPushButton("OK", this);
    BCancel = new QPushButton("Cancel", this);
    BOK->setDefault(true);
    for (QPushButton* b : {BAll, BNone, BInvert, BOK, BCancel})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    connect(BAll, &QPushButton::clicked, this, &TSelect::BAllClick);
    connect(BNone, &QPushButton::clicked, this, &TSelect::BNoneClick);
    connect(BInvert, &QPushButton::clicked, this, &TSelect::BInvertClick);
    connect(BOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(300, 400);
}

void TSelect::Clear(Selection selection) {
    LBSelect->clear();
    const bool several = selection == Selection::Several;
    LBSelect->setSelectionMode(several ? QAbstractItemView::MultiSelection
                                       : QAbstractItemView::SingleSelection);
    BAll->setVisible(several);
    BNone->setVisible(several);
    BInvert->setVisible(several);
}

void TSelect::AddLine(const std::string& text, int tag, bool selected) {
    auto* item = new QListWidgetItem(QString::fromStdString(text));
    item->setData(Qt::UserRole, tag);
    LBSelect->addItem(item);
    item->setSelected(selected);
}

void TSelect::SetCaptions(const std::string& first, const std::string& second) {
    Label1->setText(QString::fromStdString(first));
    Label2->setText(QString::fromStdString(second));
}

bool TSelect::Execute() {
    return platform::ui::runModal(*this) == QDialog::Accepted;
}

std::vector<int> TSelect::SelectedTags() const {
    std::vector<int> tags;
    for (int row = 0; row < LBSelect->count(); ++row)
        if (LBSelect->item(row)->isSelected())
            tags.push_back(LBSelect->item(row)->data(Qt::UserRole).toInt());
    return tags;
}

std::vector<std::string> TSelect::Lines() const {
    std::vector<std::string> lines;
    for (int row = 0; row < LBSelect->count(); ++row)
        lines.push_back(LBSelect->item(row)->text().toStdString());
    return lines;
}

void TSelect::BAllClick() {
    const int scroll = LBSelect->verticalScrollBar()->value();
    for (int row = 0; row < LBSelect->count(); ++row)
        LBSelect->item(row)->setSelected(true);
    LBSelect->verticalScrollBar()->setValue(scroll);
}

void TSelect::BNoneClick() {
    LBSelect->clearSelection();
}

void TSelect::BInvertClick() {
    const int scroll = LBSelect->verticalScrollBar()->value();
    for (int row = 0; row < LBSelect->count(); ++row) {
        QListWidgetItem* item = LBSelect->item(row);
        item->setSelected(!item->isSelected());
    }
    LBSelect->verticalScrollBar()->setValue(scroll);
}
