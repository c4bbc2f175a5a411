// Start-up of the main window: the numbered initialisation and the first showing of windows.

#include "shell/TForm1.h"

#include "banktools/TBankCompiler.h"
#include "banktools/TRandomizer.h"
#include "controls/TMidiKeyb.h"
#include "controls/TWheel.h"
#include "cs1x/LoadConstantTables.h"
#include "cs1x/PerformanceData.h"
#include "cs1x/ui/TUtility.h"
#include "editor/TPEdit.h"
#include "midi/TMidiInput.h"
#include "midi/TMidiOutput.h"
#include "platform/Clock.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Help.h"
#include "player/TPlayer.h"
#include "player/TScrMsg.h"
#include "shell/DataFiles.h"
#include "shell/GoingOnline.h"
#include "shell/PictureWidget.h"
#include "shell/ProgramObjects.h"
#include "shell/StartupSeam.h"
#include "shell/TSettingForm.h"

#include <QFrame>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

namespace {

// Sets the error-location code of the step about to run.
void initStep(std::int32_t code) {
    InitErrorCode = code;
    if (shell::startupSeam().beforeInitStep)
        shell::startupSeam().beforeInitStep(code);
}

} // namespace

void TForm1::StartControlPanel() {
    AbortStart = false;
    InitErrorCode = 0;
    try {
        platform::ui::setScreenCursor(platform::ui::ScreenCursor::Hourglass);
        struct NormalCursorAfter {
            ~NormalCursorAfter() {
                platform::ui::setScreenCursor(platform::ui::ScreenCursor::Normal);
            }
        } normal;
        InitControlPanel();
    } catch (const std::exception& e) {
        platform::ui::messageBox(
            "You just found error nr " + std::to_string(InitErrorCode) + ":" + "\r\n" + e.what() +
                "\n" + "\r" + "Press help and contact the author.",
            platform::ui::Icon::Error, platform::ui::Ok | platform::ui::Help, 80);
        AbortStart = true;
    }
}

void TForm1::InitControlPanel() {
    initStep(1750);
    Player->SetCaptionPrefix("CS1x ");
    // What the player plays moves the panel and the editor as received MIDI does.
    Player->SetOnMidiEvent([this](BYTE status, BYTE data1, BYTE data2) {
        HandleChannelMessage(status, data1, data2);
    });
    Player->SetOnSysEx([this](const BYTE* data, WORD length) { HandleSysEx(data, length); });
    // The set-up data of a loaded file, and the player's two set-up commands.
    Player->SetOnFileLoaded([this](TSMF& file) { PlayerFileLoaded(file); });
    Player->OnSetInitParams = [this] {
        try {
            SetInitParams();
        } catch (const std::exception& e) {
            platform::ui::messageBox(e.what(), platform::ui::Icon::Error, platform::ui::Ok);
        }
    };
    Player->OnScrollingMessage = [] {
        if (ScrMsg)
            ScrMsg->Execute();
    };
    ReplaceDevNum = false;
    HelpFile = shell::programDirectory() + "/LORIMBEL.HLP";
    if (std::string found = shell::findDataFile("LORIMBEL.HLP"); !found.empty())
        HelpFile = found;
    platform::ui::setHelpHandler([this](int topic) { showHelp(topic); });

    initStep(9);
    Utility->PrepareMessages();
    // The utility window edits the program's utility image and shows it changed with the panel.
    Utility->UtilityImage = &UtilityImage;
    Utility->UtilityChanged = [this] { UtilityImageChanged(); };
    // A received XG master tune moves the window's bar without sending it back.
    ShowMasterTune = [](int position) { Utility->ShowMasterTune(position); };

    initStep(11);
    m_midiIn = std::make_unique<TMidiInput>();
    MidiInPort = m_midiIn.get();

    initStep(12);
    m_midiOut = std::make_unique<TMidiOutput>();
    MidiOutPort = m_midiOut.get();
    MidiOutPort->ChannelRef = &UtilityData(0x00);
    MidiOutPort->DeviceNumberRef = &DeviceNumber;
    // A device that went away with messages waiting for it: said once, when the input that
    // reported it has been handled.
    MidiOutPort->OnMessagesLost = [this](TMidiOutput*, std::size_t lost) {
        QTimer::singleShot(0, this, [lost] {
            platform::ui::messageBox(TMidiOutput::LostMessagesText(lost),
                                     platform::ui::Icon::Warning, platform::ui::Ok);
        });
    };

    initStep(13);
    MidiInPort->OnMidiInput = [this](TMidiInput* sender) { OnMidiInput(sender); };

    initStep(16);
    shell::connectTransfers();
    SettingForm->Init();

    initStep(500);
    PEdit->InitEditor();
    Utility->LoadControllerNames(cs1x::ConstantTables.ControllerNames);

    initStep(18);
    Image1->setGeometry(OnlinePanel->x() + OnlinePanel->width() - 281,
                        KnobPanel->y() + KnobPanel->height() - 38, 281, 38);
    Image1->raise();

    initStep(19);
    UtilityData(0x17) = 0;

    initStep(20);
    BankMSBMemory = 0;

    initStep(21);
    cs1x::InitUtility(UtilityImage);

    for (int n = 0; n < 128; ++n) {
        initStep(1000 + n);
        cs1x::InitBankSlot(UserBank, n);
    }

    initStep(1500);
    createPerformanceItems();

    initStep(2002);
    BPreset->setChecked(true);

    initStep(2000);
    SelectedPerformance = 0;
    MidiKeyb->ControllerHook = [this](BYTE controller, BYTE value) {
        MouseKeyboardController(controller, value);
    };
    // The keyboard plays from its own mouse and key handlers: a failing send is shown here.
    MidiKeyb->SendShort = [this](BYTE status, BYTE data1, BYTE data2) {
        sending([&] {
            if (MidiOutPort) {
                m_echoGuard.Sent(status, data1, data2, timeGetTime());
                MidiOutPort->PutShort(status, data1, data2);
            }
        });
    };
    MidiKeyb->SetFootControllerRef(&UtilityData(0x0D));
    MidiKeyb->NoteOnHook = [](BYTE note, BYTE velocity) { PEdit->KeyboardNote(note, velocity); };
    // The editor's Send and Receive commands reach the bank and the panel through these.
    PEdit->Panel.userBank = [this] { return &UserBank; };
    PEdit->Panel.userPerformanceChosen = [this](int n) { SelectUserPerformance(n); };
    PEdit->Panel.performanceReceived = [this] { ShowPerformanceName(); };
    PEdit->Panel.showKnob = [this](int k, int v) {
        Wheel(k)->SetPosition(v);
        WhEdit(k)->setText(QString::number(v - 64));
    };
    // A knob turned on the panel while the editor edits a knob set is one edit step a turn.
    for (int k = 1; k <= 6; ++k) {
        connect(Wheel(k), &TWheel::OnTrack, PEdit, [] { PEdit->History().DragStep(); });
        connect(Wheel(k), &TWheel::OnSelect, PEdit, [] { PEdit->History().DragEnded(); });
    }

    initStep(2003);
    LoadEditBuffer();

    initStep(2004);
    shell::createSettings();

    initStep(2005);
    shell::openPortsAtStart();

    initStep(2006);
    if (!IsOnline())
        RefreshControlPanel();

    initStep(2007);
    BOnLine->setChecked(IsOnline());

    initStep(2008);
    MidiKeyb->SetChannel(UtilityData(0x00) & 0x0F);
    Player->SetChannel(UtilityData(0x00) & 0x0F);
    // Everything the program sends reaches the player's recorder while it records.
    MidiOutPort->Recorder = &Player->Control();
}

void TForm1::ShowStartWindows() {
    PEdit->setVisible(ShowPE);
    MidiKeyb->setVisible(ShowMK);
    Utility->setVisible(ShowUT);
    Randomizer->setVisible(ShowRA && ShowPE);
    Player->setVisible(ShowPL);
    BankCompiler->setVisible(ShowBC);
    show();
    if (ShowHelp)
        platform::ui::requestHelp(120);
}
