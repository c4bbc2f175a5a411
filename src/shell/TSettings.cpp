// Reading and writing the settings file.

#include "shell/TSettings.h"

#include "controls/TMidiKeyb.h"
#include "core/Core.h"
#include "core/DataFiles.h"
#include "midi/TMidiInput.h"
#include "midi/TMidiOutput.h"
#include "platform/Error.h"
#include "platform/ui/ScrollLever.h"
#include "shell/TextFilters.h"
#include "shell/WindowPlacement.h"
#include "windows/ProgramObjects.h"
#include "windows/banktools/TBankCompiler.h"
#include "windows/banktools/TRandomizer.h"
#include "windows/common/Hints.h"
#include "windows/editor/TPEdit.h"
#include "windows/panel/TForm1.h"
#include "windows/player/TPlayer.h"
#include "windows/player/TSMFInfo.h"
#include "windows/settings/TSettingForm.h"
#include "windows/utility/TUtility.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QListWidget>
#include <QResizeEvent>
#include <QScreen>

#include <algorithm>
#include <cstdlib>

namespace {

using shell::Setting;
using shell::SettingsRecord;
using shell::WindowValue;

// Stands for a port without a device; matchPorts() and collect() test for it.
constexpr int NoDevice = 30000;

// The default places are worked out from this size, so a session without a screen still needs one.
QSize screenSize() {
    if (QScreen* screen = QGuiApplication::primaryScreen())
        return screen->geometry().size();
    return {1024, 768};
}

std::int16_t toShort(long v) {
    return static_cast<std::int16_t>(v);
}

// Uses the frame, so borders count as far as they are known: a frame 400 wide on a screen 1920
// wide gives 960 - 200 = 760. The window needs its final width before this is called.
long centredLeft(QWidget* window) {
    return screenSize().width() / 2 - window->frameGeometry().width() / 2;
}

// Leaves 30 pixels below the frame: with a height of 1080 and a frame of 300 the top is 750.
long nearBottom(QWidget* window) {
    return screenSize().height() - window->frameGeometry().height() - 30;
}

// Places `window` from its two keys, or where its defaults put it, on a screen that is there.
void applyPlace(QWidget* window, const Setting<WindowValue>& top, long (*topDefault)(QWidget*),
                const Setting<WindowValue>& left, long (*leftDefault)(QWidget*)) {
    if (!window)
        return;
    // The stored key wins, then the default function, then 0. The default is computed only when
    // the key is missing.
    auto value = [window](const Setting<WindowValue>& key, long (*fallback)(QWidget*)) {
        return key.value ? *key.value : fallback ? fallback(window) : 0L;
    };
    shell::restoreWindowPlace(*window, value(left, leftDefault), value(top, topDefault));
}

// pos() includes the frame, and restoreWindowPlace() moves the window by the same corner, so
// saving and restoring does not shift it by its title bar.
void collectPlace(const QWidget* window, Setting<WindowValue>& top, Setting<WindowValue>& left) {
    if (!window)
        return;
    top.collect(window->pos().y());
    left.collect(window->pos().x());
}

// The core's files keep the file dialogs' memory (kinds 1..3); its transfers their settings.
void applyTransfers(const SettingsRecord& r, core::Core& c) {
    cs1x::SysExFiles& files = c.Files();
    files.FilterIndex = {int(r.FilterIndex1.value), int(r.FilterIndex2.value),
                         int(r.FilterIndex3.value)};
    files.InitialDir = {r.InitialDir1.value, r.InitialDir2.value, r.InitialDir3.value};
    files.MidiFileSpeed = toShort(r.MidiFileSpeed.value);
    c.Transfer().SendSpeed = toShort(r.SendSpeed.value);
    c.Transfer().SelfReceiveWait = toShort(r.SelfReceiveWait.value);
    c.VerifyBankSends = r.VerifyBankSends.value;
    c.FreshSnapshots = r.FreshSnapshots.value;
    c.AskBeforeResend = r.AskBeforeResend.value;
}

void collectTransfers(SettingsRecord& r, core::Core& c) {
    const cs1x::SysExFiles& files = c.Files();
    r.FilterIndex1.collect(files.FilterIndex[0]);
    r.FilterIndex2.collect(files.FilterIndex[1]);
    r.FilterIndex3.collect(files.FilterIndex[2]);
    r.InitialDir1.collect(files.InitialDir[0]);
    r.InitialDir2.collect(files.InitialDir[1]);
    r.InitialDir3.collect(files.InitialDir[2]);
    r.SendSpeed.collect(c.Transfer().SendSpeed);
    r.MidiFileSpeed.collect(files.MidiFileSpeed);
    r.SelfReceiveWait.collect(c.Transfer().SelfReceiveWait);
    r.VerifyBankSends.collect(c.VerifyBankSends);
    r.FreshSnapshots.collect(c.FreshSnapshots);
    r.AskBeforeResend.collect(c.AskBeforeResend);
}

void applyControlPanel(const SettingsRecord& r, TForm1& form) {
    form.ReplaceDevNum = r.ReplaceDevNum.value;
    applyPlace(&form, r.CPTop, nullptr, r.CPLeft, centredLeft);
    form.ShowMK = r.ShowMK.value;
    form.ShowPE = r.ShowPE.value;
    form.ShowUT = r.ShowUT.value;
    form.ShowRA = r.ShowRA.value;
    form.ShowBC = r.ShowBC.value;
    form.ShowPL = r.ShowPL.value;
    form.ShowHelp = r.ShowHelp.value == 1;
}

void collectControlPanel(SettingsRecord& r, const TForm1& form) {
    r.ReplaceDevNum.collect(form.ReplaceDevNum);
    collectPlace(&form, r.CPTop, r.CPLeft);
    // The first-start guide opens once.
    r.ShowHelp.collect(0);
}

// The key width first, which sets the widths the window may take, then the window's width and
// place, then the base note, which the keyboard limits by its width.
// The player: clock and timer accuracy, the recent files (oldest first), the open dialog's
// folder, the file information window and the window's place (left where it is by default).
void applyPlayer(const SettingsRecord& r, const core::ToolOptions& tools, TPlayer& player) {
    player.SetClockEnabled(tools.SendMTC);
    player.SetAccuracy(tools.TimerAccuracy);
    player.SetShowInfo(r.ShowInfo.value);
    player.SetChase(r.ControllerChase.value);
    player.SetInitialDir(r.PlayerInitialDir.value);
    player.SetRecoveredTake(r.RecoveredTake.value);
    for (const auto* key : {&r.History4, &r.History3, &r.History2, &r.History1})
        if (!key->value.empty())
            player.AddToHistory(key->value);
    if (r.PlayerLeft.value && r.PlayerTop.value)
        shell::restoreWindowPlace(player, *r.PlayerLeft.value, *r.PlayerTop.value);
    // The file information window keeps its size and place; without them the system places it.
    if (SMFInfo && r.InfoWidth.value && r.InfoHeight.value)
        SMFInfo->resize(int(*r.InfoWidth.value), int(*r.InfoHeight.value));
    if (SMFInfo && r.InfoLeft.value && r.InfoTop.value)
        shell::restoreWindowPlace(*SMFInfo, *r.InfoLeft.value, *r.InfoTop.value);
}

void collectPlayer(SettingsRecord& r, TPlayer& player) {
    r.ShowInfo.collect(player.InfoShown());
    r.ControllerChase.collect(player.Chase());
    r.PlayerInitialDir.collect(player.InitialDir());
    r.RecoveredTake.collect(player.RecoveredTake());
    r.History1.collect(player.Recent().Path(1));
    r.History2.collect(player.Recent().Path(2));
    r.History3.collect(player.Recent().Path(3));
    r.History4.collect(player.Recent().Path(4));
    collectPlace(&player, r.PlayerTop, r.PlayerLeft);
    if (SMFInfo) {
        collectPlace(SMFInfo, r.InfoTop, r.InfoLeft);
        r.InfoWidth.collect(SMFInfo->width());
        r.InfoHeight.collect(SMFInfo->height());
    }
}

// The bank compiler: its options, the directory favourites (those whose directory is gone are
// dropped), the directory of its lists, its size and place (by default centred, 40 below the
// control panel's top).
void applyBankCompiler(const SettingsRecord& r, const core::ToolOptions& tools,
                       TBankCompiler& bank) {
    bank.ShowMouseKeybWhenListen = tools.ShowMouseKeybWhenListen;
    bank.LoadPFMfromCP = tools.LoadPFMfromCP;
    for (const auto& [name, directory] : r.Shortcuts.value)
        bank.AddFavourite(name, directory);
    if (!r.BankCompilerInitialDir.value.empty())
        bank.SetDirectory(QString::fromStdString(r.BankCompilerInitialDir.value));
    if (r.BankCompilerWidth.value || r.BankCompilerHeight.value)
        bank.resize(int(r.BankCompilerWidth.value.value_or(bank.width())),
                    int(r.BankCompilerHeight.value.value_or(bank.height())));
    const long top = r.BankCompilerTop.value ? *r.BankCompilerTop.value
                     : Form1                 ? Form1->pos().y() + 40
                                             : 40;
    const long left = r.BankCompilerLeft.value ? *r.BankCompilerLeft.value : centredLeft(&bank);
    shell::restoreWindowPlace(bank, left, top);
}

void collectBankCompiler(SettingsRecord& r, const TBankCompiler& bank) {
    r.Shortcuts.collect(bank.Favourites());
    r.BankCompilerInitialDir.collect(bank.Directory().toStdString());
    collectPlace(&bank, r.BankCompilerTop, r.BankCompilerLeft);
    r.BankCompilerWidth.collect(bank.width());
    r.BankCompilerHeight.collect(bank.height());
}

void applyMouseKeyboard(const SettingsRecord& r, TMidiKeyb& keyb) {
    // Brings a stored index into the list's range: with 5 entries, 9 becomes 4 and -2 becomes 0.
    // For an empty list the upper bound is held at 0, since std::clamp needs its bounds in order.
    auto item = [](QComboBox& list, long value) {
        return int(std::clamp(value, 0L, long(std::max(list.count() - 1, 0))));
    };
    // The handler is called directly as well, so the width takes effect even when the stored index
    // was already the current one and the list reports no change. The chord below is done in the
    // same way.
    if (r.MKKeyWidth.value) {
        const int width = item(keyb.CBKeyWidth(), *r.MKKeyWidth.value);
        keyb.CBKeyWidth().setCurrentIndex(width);
        keyb.CBKeyWidthClick(width);
    }
    if (r.MKWidth.value) {
        const QSize before = keyb.size();
        keyb.resize(int(*r.MKWidth.value), keyb.height());
        // A hidden window gets its resize event only when it shows: the keyboard must take its
        // width now, as it limits the base note.
        if (!keyb.isVisible()) {
            QResizeEvent resized(keyb.size(), before);
            QCoreApplication::sendEvent(&keyb, &resized);
        }
    }
    shell::restoreWindowPlace(keyb, r.MKLeft.value.value_or(10), r.MKTop.value.value_or(245));
    if (r.MKChord.value) {
        const int chord = item(keyb.CBChord(), *r.MKChord.value);
        keyb.CBChord().setCurrentIndex(chord);
        keyb.CBChordClick(chord);
    }
    if (r.MKBase.value)
        keyb.SBBaseNoteScroll(int(*r.MKBase.value));
    keyb.CBVelocityByHeight().setChecked(r.MKVelocityByHeight.value);
    keyb.CBLatch().setChecked(r.MKLatch.value);
    keyb.CBSourceColours().setChecked(r.MKSourceColours.value);
}

void collectMouseKeyboard(SettingsRecord& r, const TMidiKeyb& keyb) {
    collectPlace(&keyb, r.MKTop, r.MKLeft);
    r.MKWidth.collect(keyb.width());
    r.MKBase.collect(keyb.SBBaseNote().value());
    r.MKChord.collect(keyb.CBChord().currentIndex());
    r.MKKeyWidth.collect(keyb.CBKeyWidth().currentIndex());
    r.MKVelocityByHeight.collect(keyb.CBVelocityByHeight().isChecked());
    r.MKLatch.collect(keyb.CBLatch().isChecked());
    r.MKSourceColours.collect(keyb.CBSourceColours().isChecked());
}

} // namespace
std::string settingsFilePath() {
    return settingsFilePath(core::programDirectory());
}

std::string settingsFilePath(const std::string& programDirectory) {
    if (const char* env = std::getenv("LORIMBEL_INI"); env && *env)
        return env;
    // A copy of the program that holds its table file beside itself (the build folder, a
    // portable copy) keeps its settings there too; an installed program, whose files are in
    // the shared data folder, keeps them in the user's configuration folder, even where its
    // own folder could be written (an install into a folder of the user's).
    const QDir programDir(QString::fromStdString(programDirectory));
    const QString beside = programDir.filePath("Lorimbel.ini");
    // An existing settings file is taken even where the folder cannot be written. Without one,
    // constant.dll marks the folder as the program's own, and it must also be writable, or Save()
    // could not create the file there.
    if (QFileInfo::exists(beside) || (QFileInfo::exists(programDir.filePath("constant.dll")) &&
                                      QFileInfo(programDir.path()).isWritable()))
        return beside.toStdString();
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty())
        config = QDir::home().filePath(".config");
    return QDir(config).filePath("Lorimbel/Lorimbel.ini").toStdString();
}

TSettings::TSettings() : TSettings(settingsFilePath()) {}

TSettings::TSettings(std::string path) : m_profile(std::move(path)) {
    try {
        read();
    } catch (const std::exception& e) {
        throw platform::Error("While loading " + m_profile.path() + "\r\n" + e.what());
    }
    if (core::Core* c = core::Core::find())
        m_portsChosen = QObject::connect(c, &core::Core::portsChosen,
                                         [this](int in, int out) { PortsChosen(in, out); });
}

TSettings::~TSettings() {
    QObject::disconnect(m_portsChosen);
}

void TSettings::read() {
    m_profile.load();
    m_record.read(m_profile);
    apply();
}

void TSettings::apply() {
    const SettingsRecord& r = m_record;
    shell::setHintsShown(r.ShowHint.value);
    core::ToolOptions tools;
    tools.ShowMouseKeybWhenListen = r.ShowMouseKeybWhenListen.value;
    tools.LoadPFMfromCP = r.LoadPFMfromCP.value;
    tools.SendMTC = r.SendMTC.value;
    tools.TimerAccuracy = int(r.TimerAccuracy.value);
    tools.ReplaceDevNum = r.ReplaceDevNum.value;
    DeviceNumber = static_cast<BYTE>(r.DeviceNumber.value - 1);
    AutoFindDevice = r.AutoFindDevice.value;
    SendWhileScrolling = r.SendWhileScrolling.value;
    core::Core* c = core::Core::find();
    if (c) {
        c->SetTools(tools);
        applyTransfers(r, *c);
    }
    matchPorts();
    if (Form1)
        applyControlPanel(r, *Form1);
    if (MidiKeyb)
        applyMouseKeyboard(r, *MidiKeyb);
    if (Player)
        applyPlayer(r, tools, *Player);
    if (BankCompiler)
        applyBankCompiler(r, tools, *BankCompiler);
    applyPlace(static_cast<QWidget*>(Utility), r.UTTop, nullptr, r.UTLeft, centredLeft);
    applyPlace(static_cast<QWidget*>(PEdit), r.PETop, nearBottom, r.PELeft, centredLeft);
    if (PEdit)
        PEdit->LoadVariPresets(r.VariPresets.value);
    applyPlace(static_cast<QWidget*>(Randomizer), r.RATop, nearBottom, r.RALeft, centredLeft);
    if (Randomizer)
        Randomizer->LoadOptions(r.Randomizer.value);
}

// Turns the stored port names into device numbers and notes for each port whether the name must
// survive the run. The lambda answers true when the port ends up without a device although a name
// other than "(none)" was stored.
void TSettings::matchPorts() {
    auto match = [](const std::string& value, const QListWidget* list, auto* port) {
        if (!port)
            return false;
        std::string stored = shell::portNameKey(value);
        // The unfiltered text is tested because portNameKey() drops the brackets: "(none)" would
        // become "none" and could match a device of that name. Case and blanks do not matter, so
        // "( None )" is recognised too.
        std::string raw = shell::RemoveSpaces(value);
        for (char& c : raw)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (raw == "(none)")
            return false;
        // Both sides are compared as keys, because collect() stores names already filtered: a
        // device "USB Midi-Port 1" is stored as "USB MidiPort 1", and both give "usbmidiport1".
        // The scan does not stop at a hit, so among equal keys the last row decides.
        for (int row = 0; list && row < list->count(); ++row) {
            QListWidgetItem* item = list->item(row);
            if (shell::portNameKey(item->text().toStdString()) != stored)
                continue;
            try {
                port->SetDeviceID(item->data(Qt::UserRole).toInt());
            } catch (const std::exception&) {
                // A device that refuses is treated like an absent one, so its name stays in the
                // file.
                port->SetDeviceID(NoDevice);
            }
        }
        // A device that is not there this run keeps its name in the file.
        return port->DeviceID == NoDevice;
    };
    m_keepStoredIn =
        match(m_record.MidiIn.value, SettingForm ? SettingForm->ListMidiIn : nullptr, MidiInPort);
    m_keepStoredOut = match(m_record.MidiOut.value,
                            SettingForm ? SettingForm->ListMidiOut : nullptr, MidiOutPort);
}

void TSettings::PortsChosen(int inDevice, int outDevice) {
    // Choosing no device leaves the flag alone: confirming the dialog while a stored device is
    // unplugged does not erase its name.
    if (inDevice != NoDevice)
        m_keepStoredIn = false;
    if (outDevice != NoDevice)
        m_keepStoredOut = false;
}

// The record and then the profile are brought up to date before the file is written. Only an error
// from that last step gets the added heading.
void TSettings::Save() {
    collect();
    m_record.write(m_profile);
    try {
        m_profile.save();
    } catch (const std::exception& e) {
        throw platform::Error("The settings of this run could not be saved.\r\n" +
                              std::string(e.what()));
    }
}

void TSettings::collect() {
    SettingsRecord& r = m_record;
    r.ShowHint.collect(shell::hintsShown());
    core::Core* c = core::Core::find();
    const core::ToolOptions tools = c ? c->Tools() : core::ToolOptions{};
    r.ShowMouseKeybWhenListen.collect(tools.ShowMouseKeybWhenListen);
    r.LoadPFMfromCP.collect(tools.LoadPFMfromCP);
    r.SendMTC.collect(tools.SendMTC);
    r.TimerAccuracy.collect(tools.TimerAccuracy);
    r.DeviceNumber.collect(DeviceNumber + 1);
    r.AutoFindDevice.collect(AutoFindDevice);
    r.SendWhileScrolling.collect(SendWhileScrolling);
    if (c)
        collectTransfers(r, *c);
    // A port whose device went away keeps its product name (the device it waits for).
    auto port = [](Setting<std::string>& key, const auto* device, bool keepStored) {
        if (!device || (device->DeviceID == NoDevice && device->ProductName.empty() && keepStored))
            return; // written back as read
        key.collect(!device->ProductName.empty() ? shell::FilterChars(device->ProductName)
                                                 : std::string("(none)"));
    };
    port(r.MidiIn, MidiInPort, m_keepStoredIn);
    port(r.MidiOut, MidiOutPort, m_keepStoredOut);
    if (Form1)
        collectControlPanel(r, *Form1);
    if (MidiKeyb)
        collectMouseKeyboard(r, *MidiKeyb);
    if (Player)
        collectPlayer(r, *Player);
    if (BankCompiler)
        collectBankCompiler(r, *BankCompiler);
    collectPlace(static_cast<QWidget*>(Utility), r.UTTop, r.UTLeft);
    collectPlace(static_cast<QWidget*>(PEdit), r.PETop, r.PELeft);
    if (PEdit)
        r.VariPresets.collect(PEdit->SaveVariPresets());
    // Undo is always on, whatever the file said.
    r.UndoHistory.collect(true);
    collectPlace(static_cast<QWidget*>(Randomizer), r.RATop, r.RALeft);
    if (Randomizer)
        r.Randomizer.collect(Randomizer->OptionsText());
    auto shown = [](Setting<bool>& key, const QWidget* window) {
        key.collect(window && window->isVisible());
    };
    shown(r.ShowMK, MidiKeyb);
    shown(r.ShowPE, PEdit);
    shown(r.ShowUT, Utility);
    shown(r.ShowRA, Randomizer);
    shown(r.ShowBC, BankCompiler);
    shown(r.ShowPL, Player);
}
