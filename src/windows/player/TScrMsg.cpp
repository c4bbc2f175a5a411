#include "windows/player/TScrMsg.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/Help.h"
#include "player/ScrollingMessage.h"
#include "windows/ProgramObjects.h"
#include "windows/player/TPlayer.h"
#include "windows/player/TSMFInfo.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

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
    platform::ui::askDialogFrame(*this);
    platform::ui::setHelpTopic(this, HelpContext);
    Label1 = new QLabel("Enter the text which will scroll in the display of the CS1x:", this);
    MScrMsg = new QPlainTextEdit(this);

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
    LOverwrite = new QLabel(" scrolling message", this);

    BOK = new QPushButton("&OK", this);
    BOK->setDefault(true);
    BCancel = new QPushButton("&Cancel", this);
    BHelp = new QPushButton("&Help", this);
    placeControls();
    for (QPushButton* b : {BOK, BCancel, BHelp, B1_4, B1_8, B1_16})
        platform::ui::setHelpTopic(b, HelpContext);
    connect(BOK, &QPushButton::clicked, this, [this] { BOKClick(); });
    connect(BCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BHelp, &QPushButton::clicked, this, [] { platform::ui::requestHelp(HelpContext); });
}

void TScrMsg::placeControls() {
    // The note buttons are 57 wide by design; a wider font widens them, measured in bold (as
    // the chosen one is drawn), and the speed group and the dialog grow to the right as much.
    constexpr int designButton = 57;
    int button = designButton;
    for (QPushButton* b : {B1_4, B1_8, B1_16}) {
        QFont bold = b->font();
        bold.setBold(true);
        QStyleOptionButton option;
        option.initFrom(b);
        option.rect = QRect(0, 0, designButton, 25);
        option.text = b->text();
        const int frame =
            designButton -
            b->style()->subElementRect(QStyle::SE_PushButtonContents, &option, b).width();
        button = std::max(button, QFontMetrics(bold).horizontalAdvance(b->text()) + frame + 8);
    }
    const int grow = 3 * (button - designButton);
    int left = 8;
    for (QPushButton* b : {B1_4, B1_8, B1_16}) {
        b->setGeometry(left, 68, button, 25);
        left += button + 7;
    }
    GBSpeed->setGeometry(8, 100, 201 + grow, 104);
    SBSpeed->setGeometry(8, 22, 185 + grow, 16);
    LSpeed->setGeometry(8, 44, 185 + grow, 16);
    GBBegin->setGeometry(216 + grow, 100, 157, 64);
    CBOverwrite->setGeometry(216 + grow, 170, 157, 17);
    LOverwrite->setGeometry(236 + grow, 186, 137, 14);
    Label1->setGeometry(8, 8, 365 + grow, 16);
    MScrMsg->setGeometry(8, 28, 365 + grow, 64);
    BOK->setGeometry(8, 220, 105, 27);
    BCancel->setGeometry(138 + grow / 2, 220, 105, 27);
    BHelp->setGeometry(268 + grow, 220, 105, 27);
    setFixedSize(381 + grow, 254);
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
