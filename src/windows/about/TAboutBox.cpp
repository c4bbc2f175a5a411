#include "windows/about/TAboutBox.h"

#include "core/VersionStamp.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Help.h"
#include "windows/ProgramObjects.h"
#include "windows/about/TDateStamp.h"
#include "windows/about/TWelcome.h"
#include "windows/common/PictureWidget.h"
#include "windows/common/ProgramPictures.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace {

constexpr int PictureWidth = 400;
constexpr int PictureHeight = 258;

QLabel* whiteBoldLabel(const QString& text, QWidget* parent, int left, int top, int width) {
    auto* label = new QLabel(text, parent);
    QFont font("DejaVu Sans");
    font.setPixelSize(13);
    font.setBold(true);
    label->setFont(font);
    label->setStyleSheet("color: white; background: transparent;");
    label->setGeometry(left, top, width, 20);
    return label;
}

} // namespace

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
    setWindowTitle("About Lorimbel");
    platform::ui::askDialogFrame(*this);
    platform::ui::setHelpTopic(this, 1);

    // The stamp as stored with the about box.
    DateStamp1 = new TDateStamp(this);
    DateStamp1->Version = core::StampVersion;
    DateStamp1->Date = core::StampDate;
    DateStamp1->Time = core::StampTime;
    DateStamp1->VersionCount = core::StampVersionCount;

    auto* picture = new PictureWidget(&shell::paintAboutPicture, this);
    picture->setGeometry(0, 0, PictureWidth, PictureHeight);
    whiteBoldLabel("Version:", picture, 40, 192, 110);
    whiteBoldLabel("Build Date:", picture, 40, 214, 110);
    LVersion = whiteBoldLabel("V1.0", picture, 160, 192, 200);
    LBuildDate = whiteBoldLabel("01/01/97", picture, 160, 214, 200);

    BOK = new QPushButton("&OK", this);
    BOK->setGeometry(PictureWidth - 200, PictureHeight + 10, 88, 28);
    BOK->setDefault(true);
    connect(BOK, &QPushButton::clicked, this, &QDialog::accept);
    BHelp = new QPushButton("&Help", this);
    BHelp->setGeometry(PictureWidth - 100, PictureHeight + 10, 88, 28);
    connect(BHelp, &QPushButton::clicked, this, [] { platform::ui::requestHelp(1); });
    setFixedSize(PictureWidth, PictureHeight + 48);

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect area = screen->geometry();
        move(area.center() - rect().center());
    }

    LVersion->setText(DateStamp1->Version);
    LBuildDate->setText(DateStamp1->Date);
    // From now on the splash shows the version too.
    if (Welcome) {
        Welcome->LVersion->setText(DateStamp1->Version);
        Welcome->LVersion->show();
        Welcome->repaint();
    }
}
