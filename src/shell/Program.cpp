#include "shell/Program.h"

#include "controls/TMidiKeyb.h"
#include "core/Core.h"
#include "core/StartupSeam.h"
#include "platform/ProfileFile.h"
#include "platform/SystemMidi.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Help.h"
#include "shell/ProgramLibrary.h"
#include "shell/QuitOnSignal.h"
#include "shell/SettingsObject.h"
#include "shell/TSettings.h"
#include "sim/VirtualCS1xBackend.h"
#include "windows/ProgramObjects.h"
#include "windows/about/TAboutBox.h"
#include "windows/about/TWelcome.h"
#include "windows/banktools/TBankCompiler.h"
#include "windows/banktools/TGiveName.h"
#include "windows/banktools/TRandomizer.h"
#include "windows/editor/TPEdit.h"
#include "windows/panel/TForm1.h"
#include "windows/player/TPlayer.h"
#include "windows/player/TSMFInfo.h"
#include "windows/player/TScrMsg.h"
#include "windows/player/TSetSMFInit.h"
#include "windows/settings/TSettingForm.h"
#include "windows/transfer/TFormSysEx.h"
#include "windows/transfer/TNoResponse.h"
#include "windows/transfer/TQuestion.h"
#include "windows/transfer/TSelect.h"
#include "windows/utility/TUtility.h"

#include <QApplication>

#include <cstdio>
#include <filesystem>

namespace shell {

// Every window, owned here for the whole run and destroyed in the reverse order of creation.
struct Program::Windows {
    std::unique_ptr<TForm1> form1;
    std::unique_ptr<TSetSMFInit> setSMFInit;
    std::unique_ptr<TRandomizer> randomizer;
    std::unique_ptr<TScrMsg> scrMsg;
    std::unique_ptr<TWelcome> welcome;
    std::unique_ptr<TBankCompiler> bankCompiler;
    std::unique_ptr<TGiveName> giveName;
    std::unique_ptr<TPlayer> player;
    std::unique_ptr<TSMFInfo> smfInfo;
    std::unique_ptr<TUtility> utility;
    std::unique_ptr<TSelect> select;
    std::unique_ptr<TNoResponse> noResponse;
    std::unique_ptr<TAboutBox> aboutBox;
    std::unique_ptr<TPEdit> pEdit;
    std::unique_ptr<TFormSysEx> formSysEx;
    std::unique_ptr<TQuestion> question;
    std::unique_ptr<TMidiKeyb> midiKeyb;
    std::unique_ptr<TSettingForm> settingForm;

    ~Windows() {
        // The global pointers never outlive their windows.
        Form1 = nullptr, SetSMFInit = nullptr, Randomizer = nullptr, ScrMsg = nullptr;
        Welcome = nullptr, BankCompiler = nullptr, GiveName = nullptr, Player = nullptr;
        SMFInfo = nullptr, Utility = nullptr, Select = nullptr, NoResponse = nullptr;
        AboutBox = nullptr, PEdit = nullptr, FormSysEx = nullptr, Question = nullptr;
        MidiKeyb = nullptr, SettingForm = nullptr;
        // The members go in reverse order of declaration, the reverse of creation.
    }
};

namespace {

template <typename T> T* make(std::unique_ptr<T>& holder, T*& global) {
    holder = std::make_unique<T>();
    global = holder.get();
    return global;
}

// Ended by a signal, the program asks nothing: a take the player records is kept beside its
// file (or beside the settings), and the settings written next name it for the next start.
void keepRecordingOfASignal() {
    if (!QuitOnSignal::requested() || !Player)
        return;
    try {
        const std::string folder =
            std::filesystem::path(settingsFilePath()).parent_path().string();
        if (const std::string take = Player->RecoverTake(folder); !take.empty())
            std::fprintf(stderr, "lorimbel: the recording was kept as %s\n", take.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lorimbel: the recording could not be kept: %s\n", e.what());
    }
}

// The take kept when the last run was ended by a signal, told once.
void tellRecoveredTake() {
    if (!Player || Player->RecoveredTake().empty())
        return;
    const std::string take = Player->RecoveredTake();
    Player->SetRecoveredTake({});
    platform::ui::messageBox("The program was ended while the player recorded. The recording "
                             "was kept as\n" +
                                 take,
                             platform::ui::Icon::Information, platform::ui::Ok);
}

void windowStep(int code) {
    StartupErrorCode = static_cast<std::uint16_t>(code);
    if (core::startupSeam().beforeWindowStep)
        core::startupSeam().beforeWindowStep(code);
}

} // namespace

Program::Program(QApplication& app)
    : m_app(app), m_core(std::make_unique<core::Core>()), m_windows(std::make_unique<Windows>()) {
    m_app.setApplicationName("Lorimbel");
}

Program::~Program() = default;

bool Program::CreateWindows() {
    Windows& w = *m_windows;
    try {
        windowStep(2);
        make(w.form1, Form1);
        make(w.setSMFInit, SetSMFInit);
        make(w.randomizer, Randomizer);
        make(w.scrMsg, ScrMsg);
        windowStep(3);
        make(w.welcome, Welcome);
        windowStep(4);
        Welcome->show();
        windowStep(5);
        Welcome->repaint();
        QApplication::processEvents();
        make(w.bankCompiler, BankCompiler);
        make(w.giveName, GiveName);
        make(w.player, Player);
        make(w.smfInfo, SMFInfo);
        windowStep(6);
        make(w.utility, Utility);
        windowStep(7);
        make(w.select, Select);
        windowStep(8);
        make(w.noResponse, NoResponse);
        windowStep(9);
        make(w.aboutBox, AboutBox);
        windowStep(10);
        make(w.pEdit, PEdit);
        windowStep(11);
        make(w.formSysEx, FormSysEx);
        windowStep(12);
        make(w.question, Question);
        windowStep(13);
        make(w.midiKeyb, MidiKeyb);
        // The controls know nothing of the help file; the program gives the window its topic.
        platform::ui::setHelpTopic(MidiKeyb, 60);
        windowStep(14);
        make(w.settingForm, SettingForm);
        platform::ui::removeMaximizeFromFixedWindows();
        // What the main window's start-up and shut-down ask of the program around the windows.
        Form1->Program.createSettings = [] { createSettings(); };
        Form1->Program.saveSettings = [] {
            keepRecordingOfASignal();
            saveAndFreeSettings();
        };
    } catch (const std::exception& e) {
        platform::ui::messageBox("Main init error number: " + std::to_string(StartupErrorCode) +
                                     "\r\n" + e.what() + "\n" + "\r" + "Program aborted.",
                                 platform::ui::Icon::None, platform::ui::Ok);
        return false;
    }
    return true;
}

int Program::Run() {
    if (!CreateWindows())
        return 0;
    // The library for the whole run, opened in the background; when it cannot be used the
    // user is told once and everything else works without it.
    ProgramLibrary library(libraryFilePath(), m_core.get());
    // A signal that came during creation or start-up ends the program as soon as start-up
    // has run its course, the way closing the main window does.
    auto endOnSignal = [] {
        if (!QuitOnSignal::requested())
            return false;
        Form1->close();
        return true;
    };
    if (endOnSignal())
        return 0;
    Form1->StartControlPanel();
    if (endOnSignal())
        return 0;
    if (!Form1->AbortStart) {
        Form1->ShowStartWindows();
        // The main window may have been closed already while a start-up box was open.
        if (Form1->isVisible()) {
            tellRecoveredTake();
            if (Started)
                Started();
            m_app.exec();
        }
    }
    return 0;
}

// The built-in virtual synthesizer comes first, so it keeps its device numbers whatever the
// system offers. The system's MIDI is chosen before the windows exist, so its one key is read
// from the settings file here; a file that cannot be read is reported when the settings are
// read at start-up.
void addProgramMidiDevices() {
    platform::addMidiBackend(sim::makeVirtualCS1xBackend());
    std::string system;
    try {
        platform::ProfileFile file(settingsFilePath());
        file.load();
        SettingsRecord record;
        record.read(file);
        system = record.MidiSystem.value;
        platform::setShortMessagePacing(record.PaceShortMessages.value);
    } catch (const std::exception&) {
    }
    platform::addSystemMidiBackends(platform::midiSystemChoice(system));
}

} // namespace shell
