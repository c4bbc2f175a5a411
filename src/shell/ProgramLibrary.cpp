#include "shell/ProgramLibrary.h"

#include "core/Core.h"
#include "core/DataFiles.h"
#include "core/LibraryRecording.h"
#include "library/Library.h"
#include "library/Recorder.h"
#include "platform/ui/Dialogs.h"
#include "shell/DesktopFiles.h"
#include "shell/TSettings.h"
#include "windows/ProgramObjects.h"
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
    : m_recording(std::make_unique<core::LibraryRecording>(path, transfers, options)),
      m_noticeTimer(std::make_unique<QTimer>()) {
    current = this;
    // The control panel's library commands reach this library while it lives.
    if (Form1) {
        Form1->Program.undoQuestion = [this] { return UndoQuestion(); };
        Form1->Program.undoLastOverwrite = [this] { return UndoLastOverwrite(); };
        Form1->Program.showLibrary = [this] { ShowWindow(); };
    }
    m_noticeTimer->setSingleShot(true);
    QObject::connect(m_noticeTimer.get(), &QTimer::timeout, [this] { showNotices(); });
    // A Library window that is open shows what came in at once.
    QObject::connect(m_recording.get(), &core::LibraryRecording::notice,
                     [this](const std::string& text) { tell(text); });
    QObject::connect(m_recording.get(), &core::LibraryRecording::changed,
                     [this] { refreshWindow(); });
}

ProgramLibrary::~ProgramLibrary() {
    if (Form1) {
        Form1->Program.undoQuestion = nullptr;
        Form1->Program.undoLastOverwrite = nullptr;
        Form1->Program.showLibrary = nullptr;
    }
    // The window goes before the library it shows.
    m_window.reset();
    m_recording.reset();
    if (current == this)
        current = nullptr;
}

library::Library& ProgramLibrary::Library() {
    return m_recording->Library();
}

library::Recorder& ProgramLibrary::Recorder() {
    return m_recording->Recorder();
}

bool ProgramLibrary::Ready() const {
    return m_recording->Ready();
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
    return m_recording->ProblemText();
}

std::string ProgramLibrary::UndoLastOverwrite() {
    return m_recording->UndoLastOverwrite();
}

// Tests m_window rather than calling Window(), so a transfer never creates the window. A hidden
// one is left out of date, which is harmless because ShowWindow reloads it before showing it.
void ProgramLibrary::refreshWindow() {
    if (m_window && m_window->isVisible())
        m_window->Reload();
}

std::string ProgramLibrary::UndoQuestion() {
    return m_recording->UndoQuestion();
}

TLibraryWindow* ProgramLibrary::Window() {
    if (!Library().IsOpen())
        return nullptr;
    if (!m_window)
        m_window = std::make_unique<TLibraryWindow>(Library());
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
