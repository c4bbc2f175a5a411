#pragma once
// The program's library for the whole run: the core's recording of it (core::LibraryRecording:
// opened in the background, fed by the transfers, files, tools and saves, the undo of the last
// overwrite), its reports shown once no dialog or transfer has the user's attention, the
// Library window, and the control panel's library commands.

#include "library/OpenOptions.h"

#include <QMetaObject>

#include <deque>
#include <memory>
#include <string>
#include <vector>

class QTimer;
class TLibraryWindow;

namespace core {
class Core;
class LibraryRecording;
} // namespace core

namespace library {
class Library;
class Recorder;
} // namespace library

namespace shell {

// The library's file: $LORIMBEL_LIBRARY when set; else Lorimbel.sqlite in the settings file's
// folder when the settings file is named by $LORIMBEL_INI or lies beside the program (a
// portable copy); else $XDG_DATA_HOME/Lorimbel/Lorimbel.sqlite (~/.local/share when
// XDG_DATA_HOME is not set).
std::string libraryFilePath();

class ProgramLibrary {
public:
    // Starts opening the library at `path` and attaches it to the core's transfers (may be
    // null), the saves and the control panel's library commands at once.
    ProgramLibrary(const std::string& path, core::Core* transfers,
                   const library::OpenOptions& options = {});
    ~ProgramLibrary();
    ProgramLibrary(const ProgramLibrary&) = delete;
    ProgramLibrary& operator=(const ProgramLibrary&) = delete;

    library::Library& Library();
    library::Recorder& Recorder();
    // The opening has ended: the library is open or off.
    bool Ready() const;
    // The text that tells the user the library is off (or not open yet), empty when it is open.
    std::string ProblemText() const;
    // "Undo last overwrite": puts back what the last send or save replaced; the text of what
    // happened, for a box.
    std::string UndoLastOverwrite();
    // What UndoLastOverwrite would do, as a question; empty when there is nothing to undo.
    std::string UndoQuestion();
    // The Library window, made when first asked for; null while the library is off.
    TLibraryWindow* Window();
    // Shows the Library window with what the library holds now, or says the library is off.
    void ShowWindow();

    // How often a report waits for a dialog or transfer to end.
    static constexpr int NoticeRetryMs = 500;

private:
    void refreshWindow();
    void tell(std::string text);
    void showNotices();

    std::unique_ptr<core::LibraryRecording> m_recording;
    std::unique_ptr<QTimer> m_noticeTimer;
    std::deque<std::string> m_notices;
    // Goes before the library it shows.
    std::unique_ptr<TLibraryWindow> m_window;
};

// The program's library while the program runs (null before and after).
ProgramLibrary* programLibrary();

} // namespace shell
