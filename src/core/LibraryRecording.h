#pragma once
// The library as the core keeps it for the whole run: opened in the background (the file is
// checked off the window thread; what comes in meanwhile is kept and written once it is
// ready), fed by the core's transfers and files, the banks the tools make and every save that
// replaces a file; the undo of the last overwrite. A library that cannot be opened, and the
// first write that fails, are told once (notice); what could not be written is tried again.
// No widgets: a window shows the notices and the library.

#include "library/OpenOptions.h"

#include <QObject>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

namespace library {
class Library;
class Recorder;
} // namespace library

namespace core {

class Core;

class LibraryRecording : public QObject {
    Q_OBJECT
public:
    // Starts opening the library at `path` and attaches it to `core`'s transfers, files and
    // tools (none: only the saves), which reaches it as Library() while it lives.
    LibraryRecording(const std::string& path, Core* core, const library::OpenOptions& options = {});
    ~LibraryRecording() override;
    LibraryRecording(const LibraryRecording&) = delete;
    LibraryRecording& operator=(const LibraryRecording&) = delete;

    library::Library& Library() { return *m_library; }
    library::Recorder& Recorder() { return *m_recorder; }
    // The opening has ended: the library is open or off.
    bool Ready() const;
    // The text that tells the user the library is off (or not open yet), empty when it is open.
    std::string ProblemText() const;
    // "Undo last overwrite": puts back what the last send or save replaced; the text of what
    // happened, for a box.
    std::string UndoLastOverwrite();
    // What UndoLastOverwrite would do, as a question; empty when there is nothing to undo.
    std::string UndoQuestion();

    // How often entries that could not be written are tried again.
    static constexpr int RetryMs = 30000;

signals:
    // Something the user is told once, in a box when nothing else has their attention.
    void notice(const std::string& text);
    // What the library holds changed (a window that shows it reloads).
    void changed();

private:
    void opened();

    Core* m_core;
    std::unique_ptr<library::Library> m_library;
    std::unique_ptr<library::Recorder> m_recorder;
    // The core's signals the library follows.
    std::vector<QMetaObject::Connection> m_links;
    QTimer m_retry;
};

} // namespace core
