#pragma once
// One program per user and settings file: a start with a file hands the file to the program
// already running, over a local socket only the user can reach, instead of starting another.
// The socket lies in a folder of the user's own that no one else can enter, and each side
// checks that the other runs as the same user. The running program takes nothing but the path
// of an existing regular file, which it opens as if the user had chosen it in a dialog; every
// file it acknowledges is opened, one after the other, in the order they came, each when the
// program is free for it. No windows here.

#include <QObject>
#include <QString>

#include <cstddef>
#include <deque>
#include <functional>
#include <string>

class QLocalServer;
class QLocalSocket;
class QTimer;

namespace shell {

// The socket's name for the settings file at `settingsPath`: per user, machine and settings
// file, so that programs kept apart by their settings (a portable copy, --ini) stay apart. A
// full path in handOffFolder(); empty (no hand-off) when there is no such folder.
QString handOffServerName(const std::string& settingsPath);
// A folder only the user can reach (a directory of the user's own, mode 0700): XDG_RUNTIME_DIR
// when it is such a folder; else "lorimbel" in the user's cache folder ($XDG_CACHE_HOME, or
// ~/.cache), made so when missing. Empty when neither is, or can be made, such a folder.
QString handOffFolder();

enum class HandOff {
    Taken,     // the running program opens the file
    Refused,   // the running program would not open it (not an existing regular file)
    NoProgram, // no program runs (or it does not answer): start one
};

// Hands the absolute `path` to the program listening at `serverName`, waiting at most
// `timeoutMs` for each step. A program that does not run as this user (by the credentials of
// the connected socket) is told nothing.
HandOff handFileToRunningProgram(const QString& serverName, const QString& path,
                                 int timeoutMs = 3000);

// Opens a file that was handed over; false when the program cannot take it now (a modal dialog
// or a transfer has the user's attention): it is offered again a little later.
using OpenHandedFile = std::function<bool(const QString& path)>;

// The running program's end: listens at the name (taking over a socket a crashed program left
// behind) and hands every path it accepts to `open`, from the event loop, once SetReady was
// called (files arriving during start-up wait for it). The files wait in a queue and go to
// `open` one at a time: the next only when the one before has returned (a dialog it showed has
// closed) and `open` took it.
class FileHandOffServer : public QObject {
public:
    FileHandOffServer(QString serverName, OpenHandedFile open, QObject* parent = nullptr);
    ~FileHandOffServer() override;

    // False when another program listens already or the socket could not be made.
    bool IsListening() const;
    void SetReady();
    // Puts a file of the program's own (its command line) in the queue; false when the queue
    // is full.
    bool Queue(const QString& path);
    // The files not opened yet.
    std::size_t Waiting() const { return m_waiting.size(); }

    // The longest request taken: a path and its newline.
    static constexpr qint64 MaxRequest = 4097;
    // Files kept waiting at most; a file beyond them is refused, never taken and dropped.
    static constexpr std::size_t MaxWaiting = 256;
    // How soon a file that could not be opened is offered again.
    static constexpr int RetryMs = 250;

private:
    void accept();
    void read(QLocalSocket* socket);
    void openNext();

    QString m_name;
    OpenHandedFile m_open;
    QLocalServer* m_server = nullptr;
    QTimer* m_next = nullptr;
    bool m_ready = false;
    bool m_opening = false;
    std::deque<QString> m_waiting;
};

} // namespace shell
