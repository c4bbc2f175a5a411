#include "windows/player/TSMFInfo.h"

#include "platform/ui/Help.h"
#include "player/FileInfo.h"
#include "smf/TSMF.h"

#include <QListWidget>
#include <QVBoxLayout>

TSMFInfo::TSMFInfo(QWidget* parent) : QWidget(parent) {
    setWindowFlags(Qt::Window);
    setWindowTitle("File Info");
    platform::ui::setHelpTopic(this, HelpContext);
    InfoList = new QListWidget(this);
    InfoList->setSelectionMode(QAbstractItemView::SingleSelection);
    QPalette face = InfoList->palette();
    face.setColor(QPalette::Base, face.color(QPalette::Button));
    InfoList->setPalette(face);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(InfoList);
    resize(320, 220);
}

void TSMFInfo::FillInfo(TSMF* smf) {
    // One repaint for the whole list, also when filling fails.
    struct RepaintAfter {
        QWidget* list;
        ~RepaintAfter() { list->setUpdatesEnabled(true); }
    } repaint{InfoList};
    InfoList->setUpdatesEnabled(false);
    InfoList->clear();
    if (smf)
        for (const std::string& line : player::FileInfoLines(*smf))
            InfoList->addItem(QString::fromLatin1(line.data(), qsizetype(line.size())));
}
