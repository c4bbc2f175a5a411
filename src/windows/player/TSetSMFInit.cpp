#include "windows/player/TSetSMFInit.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/Help.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

namespace {

constexpr const char* kTag = "Tag";

template <typename Control>
Control* placed(Control* control, int left, int top, int width, int height) {
    control->setGeometry(left, top, width, height);
    return control;
}

QPushButton* boldButton(const QString& text, QWidget* parent, int left) {
    auto* button = placed(new QPushButton(text, parent), left, 280, 65, 25);
    QFont bold = button->font();
    bold.setBold(true);
    button->setFont(bold);
    platform::ui::setHelpTopic(button, TSetSMFInit::ButtonHelpContext);
    return button;
}

} // namespace

TSetSMFInit::TSetSMFInit(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Set initial Parameters");
    platform::ui::askDialogFrame(*this);
    platform::ui::setHelpTopic(this, HelpContext);
    // The design's font is MS Sans Serif of 11 pixels, a narrow face; where it is missing a
    // narrowed stand-in keeps the captions inside their fixed places.
    QFont design("MS Sans Serif");
    design.setPixelSize(11);
    if (!QFontInfo(design).exactMatch()) {
        design.setPixelSize(10);
        design.setStretch(QFont::SemiCondensed);
    }
    setFont(design);
    setFixedSize(249, 308);

    Label1 = placed(new QLabel("Select the params you want to include:", this), 16, 8, 222, 13);
    QFont bold = font();
    bold.setBold(true);
    Label1->setFont(bold);
    CBPFMMode = placed(new QCheckBox(" Switch to PFM-mode", this), 16, 32, 121, 17);
    CBResetParams = placed(new QCheckBox(" Reset all Parameters", this), 32, 48, 121, 17);
    CBUserPreset = placed(new QCheckBox(" Switch to", this), 16, 72, 73, 17);
    RBPreset = placed(new QRadioButton(" Preset PFM", this), 32, 88, 81, 17);
    CBPresetPFM = placed(new QComboBox(this), 112, 86, 121, 21);
    RBUser = placed(new QRadioButton(" User PFM", this), 32, 111, 73, 17);
    CBUserPFM = placed(new QComboBox(this), 112, 109, 121, 21);
    // Each pair is one choice, also for the program's own clicks on a hidden dialog.
    auto* bank = new QButtonGroup(this);
    bank->addButton(RBPreset);
    bank->addButton(RBUser);
    CBMasterVol = placed(new QCheckBox(" Reset Master Volume", this), 16, 132, 129, 17);
    CBChannelVol = placed(new QCheckBox(" Reset Volume Channel", this), 16, 148, 129, 17);
    LChannel1 = placed(new QLabel(this), 147, 149, 23, 13);
    CBController = placed(new QCheckBox(" Reset all Controllers", this), 16, 164, 121, 17);
    CBPFMRecvCh = placed(new QCheckBox(" Set PFM Receive Channel to", this), 16, 180, 159, 17);
    LChannel2 = placed(new QLabel(this), 178, 181, 23, 13);
    CBScene = placed(new QCheckBox(" Set Scene mode", this), 16, 200, 97, 17);
    CBSceneCombo = placed(new QComboBox(this), 118, 197, 59, 21);
    CBSceneCombo->addItems({"off", "1", "2", "both"});
    CBCurrent = placed(new QCheckBox(" Include Current PFM:", this), 16, 219, 121, 17);
    PCurrent = placed(new QWidget(this), 8, 235, 241, 36);
    RBCurrEditor = placed(new QRadioButton(PCurrent), 24, 0, 217, 17);
    RBCurrFile = placed(new QRadioButton(PCurrent), 24, 16, 217, 17);
    RBCurrFile->setProperty(kTag, 0);
    auto* current = new QButtonGroup(this);
    current->addButton(RBCurrEditor);
    current->addButton(RBCurrFile);
    Bevel1 = placed(new QFrame(this), 0, 273, 249, 2);
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);

    BOK = boldButton("&OK", this, 16);
    BOK->setDefault(true);
    BCancel = boldButton("&Cancel", this, 96);
    BHelp = boldButton("&Help", this, 176);
    BHelp->setAutoDefault(false);
    connect(BOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BHelp, &QPushButton::clicked, this, [] { platform::ui::requestHelp(HelpContext); });

    for (QCheckBox* box : {CBPFMMode, CBUserPreset, CBScene, CBCurrent})
        connect(box, &QCheckBox::clicked, this, [this] { UpdateEnabling(); });
    for (QRadioButton* radio : {RBPreset, RBUser})
        connect(radio, &QRadioButton::clicked, this, [this] { UpdateEnabling(); });
}

int TSetSMFInit::CurrFileTag() const {
    return RBCurrFile->property(kTag).toInt();
}

void TSetSMFInit::FillPerformanceLists(const std::vector<std::string>& userLines,
                                       const std::function<std::string(int p)>& presetLine) {
    CBUserPFM->clear();
    for (const std::string& line : userLines)
        CBUserPFM->addItem(QString::fromLatin1(line.data(), qsizetype(line.size())));
    if (CBPresetPFM->count() < 128) {
        CBPresetPFM->clear();
        for (int p = 0; p < 128; ++p) {
            const std::string line = presetLine(p);
            CBPresetPFM->addItem(QString::fromLatin1(line.data(), qsizetype(line.size())));
        }
    }
}

void TSetSMFInit::ShowChoice(const player::SetupChoice& choice, const std::string& fileCurrent,
                             const std::string& editorCurrent, int receiveChannel) {
    CBPFMMode->setChecked(choice.performanceMode);
    CBResetParams->setChecked(choice.resetParameters);
    CBUserPreset->setChecked(choice.selectPerformance);
    CBMasterVol->setChecked(choice.masterVolume);
    CBChannelVol->setChecked(choice.channelVolume);
    CBController->setChecked(choice.resetControllers);
    CBPFMRecvCh->setChecked(choice.receiveChannel);
    CBScene->setChecked(choice.scene);
    CBCurrent->setChecked(choice.currentPerformance);

    (choice.presetBank ? RBPreset : RBUser)->setChecked(true);
    QComboBox* chosen = choice.presetBank ? CBPresetPFM : CBUserPFM;
    QComboBox* other = choice.presetBank ? CBUserPFM : CBPresetPFM;
    chosen->setCurrentIndex(chosen->count() > 0 ? std::clamp(choice.program, 0, chosen->count() - 1)
                                                : -1);
    other->setCurrentIndex(other->count() > 0 ? 0 : -1);
    CBSceneCombo->setCurrentIndex(std::clamp(choice.sceneMode, 0, 3));

    if (!fileCurrent.empty() && choice.currentPerformance) {
        RBCurrFile->setChecked(true);
        RBCurrFile->setText(QString::fromLatin1(" Currently in the midi-file: ") +
                            QString::fromLatin1(fileCurrent.data(), qsizetype(fileCurrent.size())));
        RBCurrFile->setProperty(kTag, 1);
    } else {
        RBCurrEditor->setChecked(true);
        RBCurrFile->setText(" Currently in the midi-file: (none)");
        RBCurrFile->setProperty(kTag, 0);
        auto* current = new QButtonGroup(this);
        current->addButton(RBCurrEditor);
        current->addButton(RBCurrFile);
    }
    RBCurrEditor->setText(
        QString::fromLatin1(" Currently in PFM-Editor: ") +
        QString::fromLatin1(editorCurrent.data(), qsizetype(editorCurrent.size())));
    LChannel1->setText(QString::number(receiveChannel + 1));
    LChannel2->setText(QString::number(receiveChannel + 1));
    UpdateEnabling();
}

player::SetupChoice TSetSMFInit::Choice() const {
    player::SetupChoice c;
    c.performanceMode = CBPFMMode->isChecked();
    c.resetParameters = CBResetParams->isChecked();
    c.selectPerformance = CBUserPreset->isChecked();
    c.presetBank = RBPreset->isChecked();
    c.program = std::max(0, (c.presetBank ? CBPresetPFM : CBUserPFM)->currentIndex());
    c.masterVolume = CBMasterVol->isChecked();
    c.channelVolume = CBChannelVol->isChecked();
    c.resetControllers = CBController->isChecked();
    c.receiveChannel = CBPFMRecvCh->isChecked();
    c.scene = CBScene->isChecked();
    c.sceneMode = std::max(0, CBSceneCombo->currentIndex());
    c.currentPerformance = CBCurrent->isChecked();
    c.currentFromEditor = RBCurrEditor->isChecked();
    return c;
}

void TSetSMFInit::UpdateEnabling() {
    CBResetParams->setEnabled(CBPFMMode->isChecked());
    RBPreset->setEnabled(CBUserPreset->isChecked());
    RBUser->setEnabled(CBUserPreset->isChecked());
    CBPresetPFM->setEnabled(RBPreset->isEnabled() && RBPreset->isChecked());
    CBUserPFM->setEnabled(RBUser->isEnabled() && RBUser->isChecked());
    CBSceneCombo->setEnabled(CBScene->isChecked());
    RBCurrEditor->setEnabled(CBCurrent->isChecked());
    RBCurrFile->setEnabled(CBCurrent->isChecked() && CurrFileTag() != 0);
    if (CurrFileTag() == 0)
        RBCurrEditor->setChecked(true);
}

void TSetSMFInit::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    UpdateEnabling();
}
