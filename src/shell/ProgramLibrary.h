#pragma once
// The program's library for the whole run: opened at start-up (a library that cannot be opened
// is reported once and stays off), fed by the transfer window's hooks and by every save that
// replaces a file, and the undo of the last overwrite.

#include <QMetaObject>

#include <memory>
#include <string>
#include <vector>

class TLibraryWindow;

namespace core {
class Core;
}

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
    // Opens the library at `path` and attaches it to the core's transfers (may be null) and
    // the saves.
    ProgramLibrary(const std::string& path, core::Core* transfers);
    ~ProgramLibrary();
    ProgramLibrary(const ProgramLibrary&) = delete;
    ProgramLibrary& operator=(const ProgramLibrary&) = delete;

    library::Library& Library() { return *m_library; }
    // The text that tells the user the library is off, empty when it is open.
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

private:
    void refreshWindow();

    std::unique_ptr<library::Library> m_library;
    std::unique_ptr<library::Recorder> m_recorder;
    core::Core* m_transfers;
    // The core's signals the library follows.
    std::vector<QMetaObject::Connection> m_links;
    // Goes before the library it shows.
    std::unique_ptr<TLibraryWindow> m_window;
};

// The program's library while the program runs (null before and after).
ProgramLibrary* programLibrary();

} // namespace shell
