// Start-up of the main window: the numbered initialisation and the first showing of windows.

#include "windows/panel/TForm1.h"

#include "controls/TMidiKeyb.h"
#include "controls/TWheel.h"
#include "core/Core.h"
#include "core/DataFiles.h"
#include "core/StartupSeam.h"
#include "cs1x/LoadConstantTables.h"
#include "cs1x/PerformanceData.h"
#include "midi/TMidiInput.h"
#include "midi/TMidiOutput.h"
#include "platform/Clock.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Help.h"
#include "windows/ProgramObjects.h"
#include "windows/banktools/TBankCompiler.h"
#include "windows/banktools/TRandomizer.h"
#include "windows/common/PictureWidget.h"
#include "windows/editor/TPEdit.h"
#include "windows/player/TPlayer.h"
#include "windows/player/TScrMsg.h"
#include "windows/settings/TSettingForm.h"
#include "windows/utility/TUtility.h"

#include <QFrame>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

namespace {

// Sets the error-location code of the step about to run.
void initStep(std::int32_t code) {
    InitErrorCode = code;
    if (core::startupSeam().beforeInitStep)
        core::startupSeam().beforeInitStep(code);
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
    HelpFile = core::programDirectory() + "/LORIMBEL.HLP";
    if (std::string found = core::findDataFile("LORIMBEL.HLP"); !found.empty())
        HelpFile = found;
    platform::ui::setHelpHandler([this](int topic) { showHelp(topic); });

    initStep(9);
    Utility->PrepareMessages();

    initStep(11);
    core::Core& c = core::Core::current();
    c.CreateInputPort();

    initStep(12);
    c.CreateOutputPort();
    // A device that went away with messages waiting for it: said once, when the input that
    // reported it has been handled.
    // While the program waits for a port that went away, the Online button and the monitor
    // say so already (and a transfer cut short says it was cancelled): no box on top.
    MidiOutPort->OnMessagesLost = [this](TMidiOutput*, std::size_t lost) {
        QTimer::singleShot(0, this, [lost] {
            const core::Connection state = core::Core::current().ConnectionState();
            if (state == core::Connection::Disconnected || state == core::Connection::Reconnecting)
                return;
            platform::ui::messageBox(TMidiOutput::LostMessagesText(lost),
                                     platform::ui::Icon::Warning, platform::ui::Ok);
        });
    };

    initStep(13);
    MidiInPort->OnMidiInput = [this](TMidiInput* sender) { OnMidiInput(sender); };

    initStep(16);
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
    MidiKeyb->NoteOnHook = [](BYTE note, BYTE velocity) {
        core::Core::current().NotePlayed(note, velocity);
    };
    // A knob turned on the panel while the editor edits a knob set is one edit step a turn.
    for (int k = 1; k <= 6; ++k) {
        connect(Wheel(k), &TWheel::OnTrack, this,
                [] { core::Core::current().History().DragStep(); });
        connect(Wheel(k), &TWheel::OnSelect, this,
                [] { core::Core::current().History().DragEnded(); });
    }

    initStep(2003);
    LoadEditBuffer();

    initStep(2004);
    if (Program.createSettings)
        Program.createSettings();

    initStep(2005);
    c.OpenMidiPorts();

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
