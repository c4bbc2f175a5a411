// Reading and writing the settings file.

#include "shell/TSettings.h"

#include "banktools/TBankCompiler.h"
#include "banktools/TRandomizer.h"
#include "controls/TMidiKeyb.h"
#include "cs1x/ui/TFormSysEx.h"
#include "cs1x/ui/TUtility.h"
#include "editor/TPEdit.h"
#include "midi/TMidiInput.h"
#include "midi/TMidiOutput.h"
#include "platform/Error.h"
#include "player/TPlayer.h"
#include "shell/DataFiles.h"
#include "shell/Hints.h"
#include "shell/ProgramObjects.h"
#include "shell/TForm1.h"
#include "shell/TSettingForm.h"
#include "shell/TextFilters.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QListWidget>
#include <QScreen>

#include <cstdlib>

namespace {

constexpr int NoDevice = 30000;

QSize screenSize() {
    if (QScreen* screen = QGuiApplication::primaryScreen())
        return screen->geometry().size();
    return {1024, 768};
}

std::int16_t toShort(long v) {
    return static_cast<std::int16_t>(v);
}

// Places `window` from its two keys in "Last"; `left` and `top` are the defaults.
void placeWindow(const platform::ProfileFile& ini, QWidget* window, const char* topKey,
                 long topDefault, const char* leftKey, long leftDefault) {
    long top = ini.readInteger("Last", topKey, topDefault);
    long left = ini.readInteger("Last", leftKey, leftDefault);
    if (window)
        window->move(int(left), int(top));
}

long centredLeft(QWidget* window) {
    return screenSize().width() / 2 - (window ? window->frameGeometry().width() : 0) / 2;
}

long nearBottom(QWidget* window) {
    return screenSize().height() - (window ? window->frameGeometry().height() : 0) - 30;
}

} // namespace

std::string settingsFilePath() {
    if (const char* env = std::getenv("LORIMBEL_INI"); env && *env)
        return env;
    const QString beside =
        QDir(QString::fromStdString(shell::programDirectory())).filePath("Lorimbel.ini");
    if (QFileInfo::exists(beside) ||
        QFileInfo(QString::fromStdString(shell::programDirectory())).isWritable())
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
}

TSettings::~TSettings() = default;

void TSettings::read() {
    platform::ProfileFile& ini = m_profile;
    ini.load();
    shell::setHintsShown(ini.readBool("Settings", "ShowHint", true));

    // The file dialogs' memory (kinds 1..3) is kept by the transfer window.
    for (int kind = 1; kind <= 3; ++kind) {
        long index = ini.readInteger("Last", "FilterIndex" + std::to_string(kind), 1);
        if (FormSysEx)
            FormSysEx->FilterIndex[std::size_t(kind - 1)] = int(index);
    }
    for (int kind = 1; kind <= 3; ++kind) {
        std::string dir = ini.readString("Last", "InitialDir" + std::to_string(kind), "");
        if (FormSysEx)
            FormSysEx->InitialDir[std::size_t(kind - 1)] = dir;
    }

    Tools.ShowMouseKeybWhenListen =
        ini.readBool("Bank Compiler", "ShowMouseKeybWhenListen", Tools.ShowMouseKeybWhenListen);
    Tools.LoadPFMfromCP = ini.readBool("Bank Compiler", "LoadPFMfromCP", Tools.LoadPFMfromCP);
    Tools.SendMTC = ini.readBool("Player", "SendMTC", true);
    Tools.TimerAccuracy = int(ini.readInteger("Player", "TimerAccuracy", 3));
    if (Form1)
        Form1->ReplaceDevNum = ini.readBool("Player", "ReplaceDevNum", false);

    if (FormSysEx) {
        FormSysEx->SendSpeed = toShort(ini.readInteger("Settings", "SendSpeed", 100));
        FormSysEx->MidiFileSpeed = toShort(ini.readInteger("Settings", "MidiFileSpeed", 100));
    }
    // Device numbers outside 1..16 would put a foreign nibble into every message.
    long device = ini.readInteger("Settings", "DeviceNumber", 1);
    DeviceNumber = static_cast<BYTE>(device >= 1 && device <= 16 ? device - 1 : 0);
    AutoFindDevice = ini.readBool("Settings", "AutoFindDevice", true);
    SendWhileScrolling = ini.readBool("Settings", "SendWhileScrolling", true);
    if (FormSysEx)
        FormSysEx->SelfReceiveWait = toShort(ini.readInteger("Settings", "SelfReceiveWait", 2));
    matchPorts();

    placeWindow(ini, Form1, "CPTop", 0, "CPLeft", centredLeft(Form1));
    if (MidiKeyb) {
        long top = ini.readInteger("Last", "MKTop", 245);
        long left = ini.readInteger("Last", "MKLeft", 10);
        long width = ini.readInteger("Last", "MKWidth", MidiKeyb->width());
        QWidget* keyb = static_cast<QWidget*>(MidiKeyb);
        keyb->move(int(left), int(top));
        if (width > 0 && width < 10000)
            keyb->resize(int(width), keyb->height());
    }
    QWidget* utility = static_cast<QWidget*>(Utility);
    QWidget* editor = static_cast<QWidget*>(PEdit);
    QWidget* randomizer = static_cast<QWidget*>(Randomizer);
    placeWindow(ini, utility, "UTTop", 100, "UTLeft", centredLeft(utility));
    placeWindow(ini, editor, "PETop", nearBottom(editor), "PELeft", centredLeft(editor));
    placeWindow(ini, randomizer, "RATop", nearBottom(randomizer), "RALeft",
                centredLeft(randomizer));
    if (Form1) {
        Form1->ShowMK = ini.readBool("Last", "ShowMK", false);
        Form1->ShowPE = ini.readBool("Last", "ShowPE", false);
        Form1->ShowUT = ini.readBool("Last", "ShowUT", false);
        Form1->ShowRA = ini.readBool("Last", "ShowRA", false);
        Form1->ShowBC = ini.readBool("Last", "ShowBC", false);
        Form1->ShowPL = ini.readBool("Last", "ShowPL", false);
        Form1->ShowHelp = ini.readInteger("Last", "ShowHelp", 1) == 1;
    }
}

void TSettings::matchPorts() {
    if (!SettingForm)
        return;
    auto match = [this](const char* key, QListWidget* list, auto* port) {
        if (!port)
            return;
        std::string stored = shell::portNameKey(m_profile.readString("Settings", key, "(none)"));
        std::string raw = shell::RemoveSpaces(m_profile.readString("Settings", key, "(none)"));
        for (char& c : raw)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (raw == "(none)")
            return;
        for (int row = 0; row < list->count(); ++row) {
            QListWidgetItem* item = list->item(row);
            if (shell::portNameKey(item->text().toStdString()) != stored)
                continue;
            try {
                port->SetDeviceID(item->data(Qt::UserRole).toInt());
            } catch (const std::exception&) {
                port->SetDeviceID(NoDevice);
            }
        }
    };
    match("MidiIn", SettingForm->ListMidiIn, MidiInPort);
    match("MidiOut", SettingForm->ListMidiOut, MidiOutPort);
}

void TSettings::Save() {
    write();
    m_profile.save();
}

void TSettings::write() {
    platform::ProfileFile& ini = m_profile;
    ini.eraseSection("Settings");
    ini.writeBool("Settings", "ShowHint", shell::hintsShown());
    if (FormSysEx) {
        if (FormSysEx->SendSpeed != 100)
            ini.writeInteger("Settings", "SendSpeed", FormSysEx->SendSpeed);
        if (FormSysEx->MidiFileSpeed != 100)
            ini.writeInteger("Settings", "MidiFileSpeed", FormSysEx->MidiFileSpeed);
    }
    ini.writeInteger("Settings", "DeviceNumber", DeviceNumber + 1);
    ini.writeBool("Settings", "AutoFindDevice", AutoFindDevice);
    ini.writeBool("Settings", "SendWhileScrolling", SendWhileScrolling);
    ini.writeInteger("Settings", "SelfReceiveWait", FormSysEx ? FormSysEx->SelfReceiveWait : 2);
    if (MidiInPort && MidiInPort->DeviceID != NoDevice)
        ini.writeString("Settings", "MidiIn", shell::FilterChars(MidiInPort->ProductName));
    if (MidiOutPort && MidiOutPort->DeviceID != NoDevice)
        ini.writeString("Settings", "MidiOut", shell::FilterChars(MidiOutPort->ProductName));

    // The bank compiler's and the player's other keys stay as they were read.
    ini.writeBool("Bank Compiler", "ShowMouseKeybWhenListen", Tools.ShowMouseKeybWhenListen);
    ini.writeBool("Bank Compiler", "LoadPFMfromCP", Tools.LoadPFMfromCP);
    ini.writeBool("Player", "SendMTC", Tools.SendMTC);
    ini.writeInteger("Player", "TimerAccuracy", Tools.TimerAccuracy);
    if (Form1)
        ini.writeBool("Player", "ReplaceDevNum", Form1->ReplaceDevNum);

    if (FormSysEx)
        for (int kind = 1; kind <= 3; ++kind) {
            const std::size_t k = std::size_t(kind - 1);
            const std::string n = std::to_string(kind);
            // A value back at its default is removed, so an old one does not come back.
            if (FormSysEx->FilterIndex[k] != 1)
                ini.writeInteger("Last", "FilterIndex" + n, FormSysEx->FilterIndex[k]);
            else
                ini.eraseKey("Last", "FilterIndex" + n);
            if (!FormSysEx->InitialDir[k].empty())
                ini.writeString("Last", "InitialDir" + n, FormSysEx->InitialDir[k]);
            else
                ini.eraseKey("Last", "InitialDir" + n);
        }
    auto position = [&ini](QWidget* window, const char* topKey, const char* leftKey) {
        if (!window)
            return;
        ini.writeInteger("Last", topKey, window->pos().y());
        ini.writeInteger("Last", leftKey, window->pos().x());
    };
    position(Form1, "CPTop", "CPLeft");
    QWidget* keyb = static_cast<QWidget*>(MidiKeyb);
    position(keyb, "MKTop", "MKLeft");
    if (keyb)
        ini.writeInteger("Last", "MKWidth", keyb->width());
    position(static_cast<QWidget*>(Utility), "UTTop", "UTLeft");
    position(static_cast<QWidget*>(PEdit), "PETop", "PELeft");
    position(static_cast<QWidget*>(Randomizer), "RATop", "RALeft");
    auto shown = [&ini](const char* key, QWidget* window) {
        ini.writeBool("Last", key, window && window->isVisible());
    };
    shown("ShowMK", MidiKeyb);
    shown("ShowPE", PEdit);
    shown("ShowUT", Utility);
    shown("ShowRA", Randomizer);
    shown("ShowBC", BankCompiler);
    shown("ShowPL", Player);
    ini.writeInteger("Last", "ShowHelp", 0);
}
