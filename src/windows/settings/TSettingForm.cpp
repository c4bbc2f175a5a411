#include "windows/settings/TSettingForm.h"

#include "core/Core.h"
#include "midi/TMidiInput.h"
#include "midi/TMidiOutput.h"
#include "platform/mmsystem.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Help.h"
#include "windows/ProgramObjects.h"
#include "windows/common/Hints.h"
#include "windows/settings/TDoctorForm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

constexpr int NoDevice = 30000;

// A group with its caption, its explanation lines and room for controls.
QGroupBox* group(QWidget* page, const char* caption, std::initializer_list<const char*> lines) {
    auto* box = new QGroupBox(caption, page);
    auto* layout = new QVBoxLayout(box);
    layout->setSpacing(1);
    for (const char* line : lines)
        layout->addWidget(new QLabel(line, box));
    page->layout()->addWidget(box);
    return box;
}

QWidget* newPage(QTabWidget* tabs, const char* title) {
    auto* page = new QWidget(tabs);
    page->setLayout(new QVBoxLayout);
    tabs->addTab(page, title);
    return page;
}

int selectedDevice(QListWidget* list) {
    QList<QListWidgetItem*> chosen = list->selectedItems();
    return chosen.isEmpty() ? NoDevice : chosen.front()->data(Qt::UserRole).toInt();
}

void selectDevice(QListWidget* list, int device) {
    list->clearSelection();
    for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->data(Qt::UserRole).toInt() == device) {
            list->item(row)->setSelected(true);
            list->setCurrentRow(row);
        }
}

int speedOf(const QLineEdit* edit) {
    bool ok = false;
    int value = edit->text().trimmed().toInt(&ok);
    return ok ? value : 100;
}

} // namespace

TSettingForm::TSettingForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Settings");
    platform::ui::askDialogFrame(*this);
    platform::ui::setHelpTopic(this, 42);
    auto* layout = new QHBoxLayout(this);
    SetTab = new QTabWidget(this);
    layout->addWidget(SetTab, 1);
    createGeneralPage();
    createPlayerPage();
    createPortsPage();
    createAdvancedPage();
    auto* buttons = new QVBoxLayout;
    BOK = new QPushButton("&OK", this);
    BCancel = new QPushButton("&Cancel", this);
    BHelp = new QPushButton("&Help", this);
    BOK->setDefault(true);
    buttons->addWidget(BOK);
    buttons->addWidget(BCancel);
    buttons->addWidget(BHelp);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(BOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BHelp, &QPushButton::clicked, this, [] { platform::ui::requestHelp(42); });
    adjustSize();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move((screen->geometry().width() - width()) / 4, pos().y());
    if (core::Core* c = core::Core::find())
        connect(c, &core::Core::devicesChanged, this, [this] { RefillPortLists(); });
}

void TSettingForm::createGeneralPage() {
    QWidget* page = newPage(SetTab, "General");
    QGroupBox* hints = group(page, "Show Hints", {});
    hints->setToolTip("This is a hint (hehe)");
    auto* first = new QLabel(
        "Hints are these small yellow flags that appear after a while when resting with the",
        hints);
    first->setToolTip("And here is also a hint !");
    auto* second = new QLabel("mouse over an item.", hints);
    second->setToolTip("This is another Hint.");
    CBShowHints = new QCheckBox(" Enabled", hints);
    CBShowHints->setToolTip("Click here to enable/disable me and my collegues in Lorimbel !");
    hints->layout()->addWidget(first);
    hints->layout()->addWidget(second);
    hints->layout()->addWidget(CBShowHints);
    connect(CBShowHints, &QCheckBox::clicked, this, &TSettingForm::CBShowHintsClick);

    QGroupBox* keyb =
        group(page, "Bank Compiler: Show Mouse-Keyboard",
              {"When pressing \"Listen\", the Mouse Keyboard pops up, when you checked this.",
               "In case you don't use the Mouse Keyboard, uncheck this."});
    CBShowMouseKeyb = new QCheckBox(" Enabled", keyb);
    keyb->layout()->addWidget(CBShowMouseKeyb);

    QGroupBox* init = group(
        page, "Bank Compiler: Init status",
        {"When you open the Bank Compiler, the bank, which is currently in the Control",
         "Panel, is copied into the New Bank by default. You might find it better to start the",
         "Bank Compiler with en empty New Bank."});
    RBCopy = new QRadioButton(" Copy", init);
    RBEmpty = new QRadioButton(" Start Bank Compiler with empty New Bank", init);
    init->layout()->addWidget(RBCopy);
    init->layout()->addWidget(RBEmpty);
}

void TSettingForm::createPlayerPage() {
    QWidget* page = newPage(SetTab, "Player");
    QGroupBox* clock =
        group(page, "Send Midi Clock",
              {"When this is checked, the Player sends the Midi Clock (MTC) while playing and",
               "recording. This is necessary when having the Arpeggiator speed set to MIDI."});
    CBSendMTC = new QCheckBox(" Enabled", clock);
    clock->layout()->addWidget(CBSendMTC);

    QGroupBox* accuracy =
        group(page, "Playing accuracy",
              {"This is the accuracy of the timer when playing or recording. That means, a low",
               "accuracy might result in slightly delayed notes. But a high accuracy takes a ",
               "considerable amount of CPU power."});
    RBHigh = new QRadioButton(" High (Pentium, 1ms)", accuracy);
    RBMiddle = new QRadioButton(" Middle (486, 3 ms)", accuracy);
    RBLow = new QRadioButton(" Low (386, 6 ms)", accuracy);
    for (QRadioButton* b : {RBHigh, RBMiddle, RBLow})
        accuracy->layout()->addWidget(b);

    QGroupBox* replace = group(
        page, "Replace Device number (advanced)",
        {"This will set the device number of all sys-ex's in a midi file when you open it to ",
         "your device number (see Advanced Settings). When you save this file, the device",
         "number will be stored too."});
    CBReplace = new QCheckBox(" Enabled", replace);
    replace->layout()->addWidget(CBReplace);
}

void TSettingForm::createPortsPage() {
    QWidget* page = newPage(SetTab, "Midi-Ports");
    QGroupBox* ports = group(page, "Select the midi ports which are connected to the CS1x", {});
    auto* row = new QHBoxLayout;
    auto* inColumn = new QVBoxLayout;
    auto* outColumn = new QVBoxLayout;
    ListMidiIn = new QListWidget(ports);
    ListMidiOut = new QListWidget(ports);
    for (QListWidget* list : {ListMidiIn, ListMidiOut})
        list->setSelectionMode(QAbstractItemView::SingleSelection);
    inColumn->addWidget(new QLabel("Midi-In", ports));
    inColumn->addWidget(ListMidiIn);
    outColumn->addWidget(new QLabel("Midi-Out", ports));
    outColumn->addWidget(ListMidiOut);
    row->addLayout(inColumn);
    row->addLayout(outColumn);
    static_cast<QVBoxLayout*>(ports->layout())->addLayout(row);
}

void TSettingForm::createAdvancedPage() {
    QWidget* page = newPage(SetTab, "Advanced");
    QGroupBox* device =
        group(page, "Device Number",
              {"If you have one CS1x, check 'Auto'.",
               "If you have multiple CS1x's, specify the device number of the CS1x you want ",
               "to work with."});
    auto* row = new QHBoxLayout;
    CBModelNr = new QComboBox(device);
    for (int n = 1; n <= 16; ++n)
        CBModelNr->addItem(QString::number(n));
    CAutoModelNr = new QCheckBox("Auto", device);
    row->addWidget(CBModelNr);
    row->addWidget(CAutoModelNr);
    row->addStretch();
    static_cast<QVBoxLayout*>(device->layout())->addLayout(row);
    connect(CAutoModelNr, &QCheckBox::clicked, this, &TSettingForm::CAutoModelNrClick);

    QGroupBox* speed =
        group(page, "Send Speed",
              {"This determines, how fast the program is sending the Sys Ex-data",
               "to your CS1x. 100 is the default value, which is about the speed the CS1x",
               "uses for the bulk dump.",
               "When you experience difficulties in sending data to the synth, derease the value.",
               "In case you want to try a faster transmission, increase the value."});
    ESendSpeed = new QLineEdit(speed);
    EMidiSendSpeed = new QLineEdit(speed);
    for (QLineEdit* edit : {ESendSpeed, EMidiSendSpeed})
        edit->setMaxLength(3);
    auto* grid = new QHBoxLayout;
    grid->addWidget(new QLabel("Send Speed:", speed));
    grid->addWidget(ESendSpeed);
    BDoctor = new QPushButton("Doctor...", speed);
    BDoctor->setToolTip("Finds the fastest send speed your interface and synthesizer take intact.");
    grid->addWidget(BDoctor);
    connect(BDoctor, &QPushButton::clicked, this, &TSettingForm::BDoctorClick);
    grid->addWidget(new QLabel("Send Speed in saved Midi-files:", speed));
    grid->addWidget(EMidiSendSpeed);
    static_cast<QVBoxLayout*>(speed->layout())->addLayout(grid);
}

void TSettingForm::CBShowHintsClick() {
    shell::setHintsShown(CBShowHints->isChecked());
}

void TSettingForm::CAutoModelNrClick() {
    CBModelNr->setEnabled(!CAutoModelNr->isChecked());
}

void TSettingForm::BDoctorClick() {
    try {
        core::Core& c = core::Core::current();
        if (!c.IsOnlineOrGoOnline())
            return;
        TDoctorForm doctor(this);
        if (auto speed = doctor.Execute(MidiInPort, MidiOutPort, c.Transfer().SelfReceiveWait))
            ESendSpeed->setText(QString::number(*speed));
    } catch (const std::exception& e) {
        platform::ui::messageBox(e.what(), platform::ui::Icon::Error, platform::ui::Ok);
    }
}

void TSettingForm::SelectPage(Page page) {
    SetTab->setCurrentIndex(static_cast<int>(page));
}

void TSettingForm::Init() {
    ListMidiIn->clear();
    ListMidiOut->clear();
    const int inputs = static_cast<int>(midiInGetNumDevs());
    for (int i = 0; i < inputs; ++i) {
        try {
            MidiInPort->SetDeviceID(i);
        } catch (const std::exception&) {
            continue;
        }
        if (!MidiInPort->ProductName.empty()) {
            auto* item = new QListWidgetItem(QString::fromStdString(MidiInPort->ProductName));
            item->setData(Qt::UserRole, i);
            ListMidiIn->addItem(item);
        }
    }
    const int outputs = static_cast<int>(midiOutGetNumDevs());
    for (int i = 0; i < outputs; ++i) {
        try {
            MidiOutPort->SetDeviceID(i);
        } catch (const std::exception&) {
            continue;
        }
        if (!MidiOutPort->ProductName.empty()) {
            auto* item = new QListWidgetItem(QString::fromStdString(MidiOutPort->ProductName));
            item->setData(Qt::UserRole, i);
            ListMidiOut->addItem(item);
        }
    }
    MidiInPort->SetDeviceID(NoDevice);
    MidiOutPort->SetDeviceID(NoDevice);
}

void TSettingForm::RefillPortLists() {
    // The entry chosen stays chosen by its name, where it is still listed.
    auto refill = [](QListWidget* list, int count, auto nameOf) {
        const QList<QListWidgetItem*> selected = list->selectedItems();
        const QString chosen = selected.isEmpty() ? QString() : selected.front()->text();
        list->clear();
        for (int i = 0; i < count; ++i) {
            const std::string name = nameOf(UINT(i));
            if (name.empty())
                continue;
            auto* item = new QListWidgetItem(QString::fromStdString(name));
            item->setData(Qt::UserRole, i);
            list->addItem(item);
            if (!chosen.isEmpty() && item->text() == chosen) {
                item->setSelected(true);
                list->setCurrentItem(item);
            }
        }
    };
    refill(ListMidiIn, int(midiInGetNumDevs()), [](UINT id) {
        MIDIINCAPS caps{};
        return midiInGetDevCaps(id, &caps, sizeof caps) == MMSYSERR_NOERROR
                   ? std::string(caps.szPname)
                   : std::string();
    });
    refill(ListMidiOut, int(midiOutGetNumDevs()), [](UINT id) {
        MIDIOUTCAPS caps{};
        return midiOutGetDevCaps(id, &caps, sizeof caps) == MMSYSERR_NOERROR
                   ? std::string(caps.szPname)
                   : std::string();
    });
}

bool TSettingForm::Execute(Ports ports) {
    selectDevice(ListMidiIn, MidiInPort ? MidiInPort->DeviceID : NoDevice);
    selectDevice(ListMidiOut, MidiOutPort ? MidiOutPort->DeviceID : NoDevice);
    const int inBefore = selectedDevice(ListMidiIn);
    const int outBefore = selectedDevice(ListMidiOut);

    core::Core& c = core::Core::current();
    core::ToolOptions tools = c.Tools();
    CBShowHints->setChecked(shell::hintsShown());
    CBShowMouseKeyb->setChecked(tools.ShowMouseKeybWhenListen);
    RBCopy->setChecked(tools.LoadPFMfromCP);
    RBEmpty->setChecked(!tools.LoadPFMfromCP);
    CBSendMTC->setChecked(tools.SendMTC);
    RBHigh->setChecked(tools.TimerAccuracy <= 2);
    RBMiddle->setChecked(tools.TimerAccuracy >= 3 && tools.TimerAccuracy <= 5);
    RBLow->setChecked(tools.TimerAccuracy > 5);
    CBReplace->setChecked(tools.ReplaceDevNum);
    CBModelNr->setCurrentIndex(DeviceNumber & 0x0F);
    CAutoModelNr->setChecked(AutoFindDevice);
    CBModelNr->setEnabled(!AutoFindDevice);
    ESendSpeed->setText(QString::number(c.Transfer().SendSpeed));
    EMidiSendSpeed->setText(QString::number(c.Files().MidiFileSpeed));

    if (platform::ui::runModal(*this) != QDialog::Accepted)
        return false;

    AutoFindDevice = CAutoModelNr->isChecked();
    if (!AutoFindDevice)
        DeviceNumber = static_cast<BYTE>(std::max(CBModelNr->currentIndex(), 0));
    c.Transfer().SendSpeed = static_cast<std::int16_t>(speedOf(ESendSpeed));
    c.Files().MidiFileSpeed = static_cast<std::int16_t>(speedOf(EMidiSendSpeed));

    const int inChosen = selectedDevice(ListMidiIn);
    const int outChosen = selectedDevice(ListMidiOut);
    if (ports == Ports::Apply || inChosen != inBefore || outChosen != outBefore) {
        bool wasOnline = c.IsOnline();
        c.CloseMidiPorts();
        try {
            MidiInPort->SetDeviceID(inChosen);
            MidiOutPort->SetDeviceID(outChosen);
            c.PortsChosen(inChosen, outChosen);
        } catch (const std::exception& e) {
            platform::ui::messageBox(std::string(e.what()) + "\r\n" + "Please choose another port.",
                                     platform::ui::Icon::Error, platform::ui::Ok);
            wasOnline = false;
        }
        if (wasOnline)
            c.OpenMidiPorts();
        else
            c.CloseMidiPorts();
    }

    shell::setHintsShown(CBShowHints->isChecked());
    tools.ShowMouseKeybWhenListen = CBShowMouseKeyb->isChecked();
    tools.LoadPFMfromCP = RBCopy->isChecked();
    tools.SendMTC = CBSendMTC->isChecked();
    tools.TimerAccuracy = RBHigh->isChecked() ? 1 : RBMiddle->isChecked() ? 3 : 6;
    tools.ReplaceDevNum = CBReplace->isChecked();
    // The bank compiler, the player and the panel follow the core's options.
    c.SetTools(tools);
    return true;
}
