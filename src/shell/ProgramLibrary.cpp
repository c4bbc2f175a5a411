#include "shell/ProgramLibrary.h"

#include "core/Core.h"
#include "core/DataFiles.h"
#include "cs1x/LoadConstantTables.h"
#include "cs1x/files/ReplacingFile.h"
#include "library/Library.h"
#include "library/Recorder.h"
#include "library/search/SoundSearch.h"
#include "platform/ui/Dialogs.h"
#include "shell/DesktopFiles.h"
#include "shell/TSettings.h"
#include "windows/ProgramObjects.h"
#include "windows/banktools/TBankCompiler.h"
#include "windows/banktools/TRandomizer.h"
#include "windows/library/TLibraryWindow.h"
#include "windows/panel/TForm1.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <cstdlib>
#include <exception>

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

ProgramLibrary::ProgramLibrary(const std::string& path, core::Core* transfers,
                               const library::OpenOptions& options)
    : m_library(std::make_unique<library::Library>(
          path, library::Library::InBackground{}, options,
          // Every performance kept is searchable by sound, those kept before as well.
          library::SoundParameterReader(cs1x::ConstantTables), [this] { opened(); })),
      m_recorder(std::make_unique<library::Recorder>(*m_library)), m_transfers(transfers),
      m_retry(std::make_unique<QTimer>()), m_noticeTimer(std::make_unique<QTimer>()) {
    current = this;
    // The control panel's library commands reach this library while it lives.
    if (Form1) {
        Form1->Program.undoQuestion = [this] { return UndoQuestion(); };
        Form1->Program.undoLastOverwrite = [this] { return UndoLastOverwrite(); };
        Form1->Program.showLibrary = [this] { ShowWindow(); };
    }
    m_noticeTimer->setSingleShot(true);
    QObject::connect(m_noticeTimer.get(), &QTimer::timeout, [this] { showNotices(); });
    QObject::connect(m_retry.get(), &QTimer::timeout, [this] {
        try {
            if (m_recorder->Failing())
                m_recorder->Flush();
        } catch (const std::exception&) {
            // What is kept stays kept; the next round tries again.
        }
    });
    m_recorder->WriteFailed = [this](const std::string& problem) {
        tell("The library " + m_library->Path() + " cannot be written at the moment:\n" + problem +
             "\nWhat comes in meanwhile is kept and written to it as soon as it can be written "
             "again.");
    };
    library::Recorder& r = *m_recorder;
    if (m_transfers) {
        // A Library window that is open shows what came in at once.
        core::Core* c = m_transfers;
        m_links.push_back(QObject::connect(c, &core::Core::itemsReceived, [this, &r](auto items) {
            r.Received(items);
            refreshWindow();
        }));
        m_links.push_back(QObject::connect(
            c, &core::Core::sendStarting,
            [&r](const std::vector<int>& items) { r.SendStarting(items); }));
        m_links.push_back(QObject::connect(c, &core::Core::itemsSent, [this, &r](auto items) {
            r.Sent(items);
            refreshWindow();
        }));
        m_links.push_back(QObject::connect(
            c, &core::Core::itemsOpened, [this, &r](const std::string& path, auto items) {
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
    // What is still kept gets a last chance: the opening is finished now (without waiting for
    // another program's lock) and the entries written.
    if (m_recorder->Kept() > 0) {
        m_library->FinishOpening();
        m_recorder->Flush();
    }
    if (current == this)
        current = nullptr;
}

bool ProgramLibrary::Ready() const {
    return m_library->CurrentState() != library::Library::State::Opening;
}

void ProgramLibrary::opened() {
    if (!m_library->IsOpen()) {
        tell(ProblemText());
        return;
    }
    m_recorder->Flush();
    m_retry->start(RetryMs);
    refreshWindow();
}

// A report is shown from the event loop once no dialog or transfer has the user's attention,
// never from inside the operation that found it.
void ProgramLibrary::tell(std::string text) {
    m_notices.push_back(std::move(text));
    if (!m_noticeTimer->isActive())
        m_noticeTimer->start(0);
}

void ProgramLibrary::showNotices() {
    if (programBusy()) {
        m_noticeTimer->start(NoticeRetryMs);
        return;
    }
    while (!m_notices.empty()) {
        const std::string text = std::move(m_notices.front());
        m_notices.pop_front();
        try {
            platform::ui::messageBox(text, platform::ui::Icon::Warning, platform::ui::Ok);
        } catch (...) {
            // A report that cannot be shown leaves the program as it is.
        }
    }
}

std::string ProgramLibrary::ProblemText() const {
    if (m_library->IsOpen())
        return {};
    if (!Ready())
        return "The library " + m_library->Path() +
               " is being opened and checked; it is ready in a moment.";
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
