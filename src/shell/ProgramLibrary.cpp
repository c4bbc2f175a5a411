#include "shell/ProgramLibrary.h"

#include "core/Core.h"
#include "core/DataFiles.h"
#include "cs1x/LoadConstantTables.h"
#include "cs1x/files/ReplacingFile.h"
#include "library/Library.h"
#include "library/Recorder.h"
#include "library/search/SoundSearch.h"
#include "platform/ui/Dialogs.h"
#include "shell/TSettings.h"
#include "windows/ProgramObjects.h"
#include "windows/banktools/TBankCompiler.h"
#include "windows/banktools/TRandomizer.h"
#include "windows/library/TLibraryWindow.h"
#include "windows/panel/TForm1.h"

#include <QDir>
#include <QFileInfo>

#include <cstdlib>

namespace shell {
namespace {

ProgramLibrary* current = nullptr;
constexpr const char* FileName = "Lorimbel.sqlite";

} // namespace

std::string libraryFilePath() {
    if (const char* env = std::getenv("LORIMBEL_LIBRARY"); env && *env)
        return env;
    const QFileInfo settings(QString::fromStdString(settingsFilePath()));
    const QString program = QDir(QString::fromStdString(core::programDirectory())).absolutePath();
    const char* named = std::getenv("LORIMBEL_INI");
    if ((named && *named) || settings.absolutePath() == program)
        return settings.absoluteDir().filePath(FileName).toStdString();
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty())
        data = QDir::home().filePath(".local/share");
    return QDir(data).filePath(QStringLiteral("Lorimbel/") + FileName).toStdString();
}

ProgramLibrary::ProgramLibrary(const std::string& path, core::Core* transfers)
    : m_library(std::make_unique<library::Library>(path)),
      m_recorder(std::make_unique<library::Recorder>(*m_library)), m_transfers(transfers) {
    current = this;
    // The control panel's library commands reach this library while it lives.
    if (Form1) {
        Form1->Program.undoQuestion = [this] { return UndoQuestion(); };
        Form1->Program.undoLastOverwrite = [this] { return UndoLastOverwrite(); };
        Form1->Program.showLibrary = [this] { ShowWindow(); };
    }
    if (!m_library->IsOpen())
        return;
    // Every performance kept is searchable by sound, those kept before as well.
    m_library->SetParameterReader(library::SoundParameterReader(cs1x::ConstantTables));
    library::Recorder& r = *m_recorder;
    if (m_transfers) {
        // A Library window that is open shows what came in at once.
        core::Core* c = m_transfers;
        m_links.push_back(QObject::connect(c, &core::Core::itemsReceived, [this, &r](auto items) {
            r.Received(items);
            refreshWindow();
        }));
        m_links.push_back(
            QObject::connect(c, &core::Core::sendStarting,
                             [&r](const std::vector<int>& items) { r.SendStarting(items); }));
        m_links.push_back(QObject::connect(c, &core::Core::itemsSent, [this, &r](auto items) {
            r.Sent(items);
            refreshWindow();
        }));
        m_links.push_back(QObject::connect(c, &core::Core::itemsOpened,
                                           [this, &r](const std::string& path, auto items) {
                                               r.Opened(path, items);
                                               refreshWindow();
                                           }));
    }
    cs1x::ReplacingFile::BeforeReplace = [&r](const std::string& target) {
        r.FileReplacing(target);
    };
    if (Randomizer)
        Randomizer->BankCreated = [&r](const cs1x::TBank& bank) {
            r.Made(library::Source::Randomizer, bank);
        };
    if (BankCompiler)
        BankCompiler->BankMade = [this, &r](const cs1x::TBank& bank, int count) {
            r.Made(library::Source::BankCompiler, bank, count);
            refreshWindow();
        };
}

ProgramLibrary::~ProgramLibrary() {
    if (Form1) {
        Form1->Program.undoQuestion = nullptr;
        Form1->Program.undoLastOverwrite = nullptr;
        Form1->Program.showLibrary = nullptr;
    }
    cs1x::ReplacingFile::BeforeReplace = nullptr;
    if (Randomizer)
        Randomizer->BankCreated = nullptr;
    if (BankCompiler)
        BankCompiler->BankMade = nullptr;
    for (const QMetaObject::Connection& link : m_links)
        QObject::disconnect(link);
    if (current == this)
        current = nullptr;
}

std::string ProgramLibrary::ProblemText() const {
    if (m_library->IsOpen())
        return {};
    std::string text = "The library " + m_library->Path() +
                       " cannot be used, so Lorimbel works on without it:\n" + m_library->Problem();
    if (!m_library->DamagedCopy().empty())
        text += "\nThe damaged file is kept as " + m_library->DamagedCopy() +
                "; the next start begins a new library.";
    return text;
}

std::string ProgramLibrary::UndoLastOverwrite() {
    if (!m_transfers) {
        // Only a file can be put back without the transfer window.
        cs1x::TBank* noBank = nullptr;
        cs1x::TPerformanceImage* noCurrent = nullptr;
        std::array<bool, cs1x::ItemCount> noSelection{};
        return m_recorder->UndoLast({noBank, noCurrent, noSelection}, [] {}).message;
    }
    core::Core& c = *m_transfers;
    cs1x::DumpTransfer& t = c.Transfer();
    const auto result = m_recorder->UndoLast({t.UserBank, t.EditBuffer, t.Selected}, [&c, &t] {
        c.SendItems(core::ItemSet::Of(t.Selected));
    });
    return result.message;
}

void ProgramLibrary::refreshWindow() {
    if (m_window && m_window->isVisible())
        m_window->Reload();
}

std::string ProgramLibrary::UndoQuestion() {
    return m_recorder->UndoQuestion();
}

TLibraryWindow* ProgramLibrary::Window() {
    if (!m_library->IsOpen())
        return nullptr;
    if (!m_window)
        m_window = std::make_unique<TLibraryWindow>(*m_library);
    return m_window.get();
}

void ProgramLibrary::ShowWindow() {
    TLibraryWindow* window = Window();
    if (!window) {
        platform::ui::messageBox(ProblemText(), platform::ui::Icon::Information, platform::ui::Ok);
        return;
    }
    window->Reload();
    window->show();
    window->raise();
    window->activateWindow();
}

ProgramLibrary* programLibrary() {
    return current;
}

} // namespace shell
