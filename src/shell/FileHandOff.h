#pragma once
// One program per user and settings file: a start with a file hands the file to the program
// already running, over a local socket only the user can reach, instead of starting another.
// The running program takes nothing but the path of an existing regular file, which it opens as
// if the user had chosen it in a dialog. No windows here.

#include <QObject>
#include <QString>

#include <cstddef>
#include <deque>
#include <functional>
#include <string>

class QLocalServer;
class QLocalSocket;

namespace shell {

// The socket's name for the settings file at `settingsPath`: per user, and per settings file,
// so that programs kept apart by their settings (a portable copy, --ini) stay apart. A full path
// in XDG_RUNTIME_DIR when that is set; else a name the toolkit places in the temporary folder.
QString handOffServerName(const std::string& settingsPath);

enum class HandOff {
    Taken,     // the running program opens the file
    Refused,   // the running program would not open it (not an existing regular file)
    NoProgram, // no program runs (or it does not answer): start one
};

// Hands the absolute `path` to the program listening at `serverName`, waiting at most
// `timeoutMs` for each step.
HandOff handFileToRunningProgram(const QString& serverName, const QString& path,
                                 int timeoutMs = 3000);

// The running program's end: listens at the name (taking over a socket a crashed program left
// behind) and hands every path it accepts to `open`, from the event loop, once SetReady was
// called (a file arriving during start-up waits for it).
class FileHandOffServer : public QObject {
public:
    FileHandOffServer(QString serverName, std::function<void(const QString&)> open,
                      QObject* parent = nullptr);
    ~FileHandOffServer() override;

    // False when another program listens already or the socket could not be made.
    bool IsListening() const;
    void SetReady();

    // The longest request taken: a path and its newline.
    static constexpr qint64 MaxRequest = 4097;
    // Files kept while start-up runs; more are not taken.
    static constexpr std::size_t MaxWaiting = 16;

private:
    void accept();
    void read(QLocalSocket* socket);
    void deliver(const QString& path);

    QString m_name;
    std::function<void(const QString&)> m_open;
    QLocalServer* m_server = nullptr;
    bool m_ready = false;
    std::deque<QString> m_waiting;
};

} // namespace shell
