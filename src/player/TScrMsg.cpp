#include "player/TScrMsg.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/Help.h"
#include "player/TPlayer.h"
#include "player/TSMFInfo.h"
#include "player/engine/ScrollingMessage.h"
#include "shell/ProgramObjects.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include <exception>

namespace {

constexpr const char* kTag = "ticks";

void setTag(QWidget* control, std::int32_t ticks) {
    control->setProperty(kTag, ticks);
}

// A group box whose title is bold while its controls keep the dialog's font.
QGroupBox* boldGroup(const QString& title, QWidget* parent, const QRect& place) {
    auto* group = new QGroupBox(title, parent);
    group->setGeometry(place);
    QFont bold = parent->font();
    bold.setBold(true);
    group->setFont(bold);
    return group;
}

template <typename Control>
Control* plain(Control* control, const QWidget* dialog, const QRect& place) {
    QFont regular = dialog->font();
    regular.setBold(false); // said outright, so that the group's bold title is not inherited
    control->setFont(regular);
    control->setGeometry(place);
    return control;
}

} // namespace

TScrMsg::TScrMsg(QWidget* parent) : QDialog(parent) {
    setWindowTitle("CS1x Scrolling Message");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    platform::ui::setHelpTopic(this, HelpContext);
    setFixedSize(381, 254);

    Label1 = new QLabel("Enter the text which will scroll in the display of the CS1x:", this);
    Label1->setGeometry(8, 8, 365, 16);
    MScrMsg = new QPlainTextEdit(this);
    MScrMsg->setGeometry(8, 28, 365, 64);

    GBSpeed = boldGroup("Speed", this, QRect(8, 100, 201, 104));
    SBSpeed = plain(new QScrollBar(Qt::Horizontal, GBSpeed), this, QRect(8, 22, 185, 16));
    LSpeed = plain(new QLabel(GBSpeed), this, QRect(8, 44, 185, 16));
    B1_4 = plain(new QPushButton("1/4 note", GBSpeed), this, QRect(8, 68, 57, 25));
    B1_8 = plain(new QPushButton("1/8 note", GBSpeed), this, QRect(72, 68, 57, 25));
    B1_16 = plain(new QPushButton("1/16 note", GBSpeed), this, QRect(136, 68, 57, 25));
    connect(SBSpeed, &QScrollBar::valueChanged, this, [this] { SBSpeedChange(); });
    for (QPushButton* b : {B1_4, B1_8, B1_16}) {
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, b] { SBSpeed->setValue(Tag(b)); });
    }

    GBBegin = boldGroup("Start-time", this, QRect(216, 100, 157, 64));
    RBBegin = plain(new QRadioButton(" Beginning", GBBegin), this, QRect(8, 20, 141, 17));
    RBCurrent = plain(new QRadioButton(" Current Position", GBBegin), this, QRect(8, 40, 141, 17));
    auto* start = new QButtonGroup(this);
    start->addButton(RBBegin);
    start->addButton(RBCurrent);
    CBOverwrite = new QCheckBox(" Overwrite current", this);
    CBOverwrite->setGeometry(216, 170, 157, 17);
    LOverwrite = new QLabel(" scrolling message", this);
    LOverwrite->setGeometry(236, 186, 137, 14);

    BOK = new QPushButton("&OK", this);
    BOK->setGeometry(8, 220, 105, 27);
    BOK->setDefault(true);
    BCancel = new QPushButton("&Cancel", this);
    BCancel->setGeometry(138, 220, 105, 27);
    BHelp = new QPushButton("&Help", this);
    BHelp->setGeometry(268, 220, 105, 27);
    for (QPushButton* b : {BOK, BCancel, BHelp, B1_4, B1_8, B1_16})
        platform::ui::setHelpTopic(b, HelpContext);
    connect(BOK, &QPushButton::clicked, this, [this] { BOKClick(); });
    connect(BCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BHelp, &QPushButton::clicked, this, [] { platform::ui::requestHelp(HelpContext); });
}

std::int32_t TScrMsg::Tag(const QWidget* control) {
    return control->property(kTag).toInt();
}

void TScrMsg::showError(const std::exception& e) {
    platform::ui::messageBox(std::string("An error occured:\n\r") + e.what(),
                             platform::ui::Icon::Error, platform::ui::Ok | platform::ui::Help,
                             HelpContext);
}

int TScrMsg::Execute() {
    if (!FormShow())
        return QDialog::Rejected;
    return platform::ui::runModal(*this);
}

bool TScrMsg::FormShow() {
    try {
        TSMF* smf = Player ? Player->Control().SMF() : nullptr;
        if (!smf)
            return false;
        MessageTrackIndex = player::FindMessageTrack(*smf);
        NoMessageTrack = MessageTrackIndex < 0;
        if (NoMessageTrack)
            MessageTrackIndex = 0;
        // Stopped, the position is where the last seek went; the seek itself waits for Play.
        const std::int32_t position =
            smf->GetPosTicks() + (smf->IsPlaying() ? 0 : smf->Block().SeekTicks.load());
        const player::ScrollingMessageOffer offer = player::OfferFor(*smf, position);
        setTag(B1_4, offer.quarter);
        setTag(B1_8, offer.eighth);
        setTag(B1_16, offer.sixteenth);
        {
            // The range may not hold the old position: the display follows once, below.
            const QSignalBlocker quiet(SBSpeed);
            SBSpeed->setRange(offer.speedMin, offer.speedMax);
            SBSpeed->setPageStep(offer.speedLargeStep);
            SBSpeed->setValue(offer.speedPosition);
        }
        SBSpeedChange();
        setTag(RBBegin, offer.beginning);
        setTag(RBCurrent, offer.current);
        (offer.currentProposed ? RBCurrent : RBBegin)->setChecked(true);
        CBOverwrite->setVisible(!NoMessageTrack);
        LOverwrite->setVisible(!NoMessageTrack);
        return true;
    } catch (const std::exception& e) {
        showError(e);
        return false;
    }
}

void TScrMsg::SBSpeedChange() {
    const int ticks = SBSpeed->value();
    LSpeed->setText(QString::number(ticks) + " ticks");
    for (QPushButton* b : {B1_4, B1_8, B1_16}) {
        QFont f = b->font();
        f.setBold(Tag(b) == ticks);
        b->setFont(f);
    }
}

void TScrMsg::BOKClick() {
    const QString text = MScrMsg->toPlainText();
    if (text.isEmpty())
        return;
    try {
        TSMF* smf = Player ? Player->Control().SMF() : nullptr;
        if (!smf)
            return;
        const QByteArray joined = text.split('\n').join(QString()).toLatin1();
        const std::int32_t start = Tag(RBCurrent->isChecked() ? RBCurrent : RBBegin);
        Player->Control().WriteScrollingMessage(
            NoMessageTrack ? -1 : MessageTrackIndex, CBOverwrite->isChecked(),
            player::MessageText(joined.toStdString()), start, SBSpeed->value());
        if (NoMessageTrack)
            Player->FillInfo();
        accept();
    } catch (const std::exception& e) {
        showError(e);
        reject();
    }
}
