#include "shell/FileHandOff.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

namespace shell {

namespace {

constexpr int RequestTimeoutMs = 2000;
const QByteArray Accepted = "OK\n";
const QByteArray Rejected = "NO\n";

// In the shared temporary folder another user could have made a socket of that name first:
// only one of our own is spoken to.
bool ownSocketOrNone(const QString& serverName) {
    const QString path =
        QFileInfo(serverName).isAbsolute() ? serverName : QDir::tempPath() + "/" + serverName;
    const QFileInfo info(path);
    return !info.exists() || info.ownerId() == ::geteuid();
}

// The connecting process runs as the same user (the socket's rights say so already; the
// credentials say it once more).
bool peerIsSameUser(const QLocalSocket& socket) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials,
                     &size) != 0)
        return false;
    return credentials.uid == ::geteuid();
}

// An existing regular file named by an absolute path: the only thing a request may name.
bool openableFile(const QString& path) {
    const QFileInfo info(path);
    return info.isAbsolute() && info.isFile() && info.isReadable();
}

} // namespace

QString handOffServerName(const std::string& settingsPath) {
    const QByteArray settings =
        QFileInfo(QString::fromStdString(settingsPath)).absoluteFilePath().toUtf8();
    const QString tag =
        QString("lorimbel-%1-%2")
            .arg(::geteuid())
            .arg(QString::fromLatin1(
                QCryptographicHash::hash(settings, QCryptographicHash::Sha1).toHex().left(12)));
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return runtime + "/" + tag + ".socket";
    return tag;
}

HandOff handFileToRunningProgram(const QString& serverName, const QString& path, int timeoutMs) {
    if (!ownSocketOrNone(serverName))
        return HandOff::NoProgram;
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(timeoutMs))
        return HandOff::NoProgram;
    socket.write(path.toUtf8() + '\n');
    if (!socket.waitForBytesWritten(timeoutMs))
        return HandOff::NoProgram;
    QByteArray answer;
    while (!answer.contains('\n') && answer.size() < 16) {
        if (!socket.waitForReadyRead(timeoutMs))
            break;
        answer += socket.readAll();
    }
    if (answer == Accepted)
        return HandOff::Taken;
    if (answer == Rejected)
        return HandOff::Refused;
    return HandOff::NoProgram;
}

FileHandOffServer::FileHandOffServer(QString serverName, std::function<void(const QString&)> open,
                                     QObject* parent)
    : QObject(parent), m_name(std::move(serverName)), m_open(std::move(open)),
      m_server(new QLocalServer(this)) {
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &FileHandOffServer::accept);
    // A program that answers keeps its socket (listening would put a new one in its place); one
    // that does not has ended without removing it.
    if (!ownSocketOrNone(m_name))
        return;
    QLocalSocket probe;
    probe.connectToServer(m_name);
    if (probe.waitForConnected(500)) {
        probe.abort();
        return;
    }
    QLocalServer::removeServer(m_name);
    m_server->listen(m_name);
}

FileHandOffServer::~FileHandOffServer() {
    m_server->close();
}

bool FileHandOffServer::IsListening() const {
    return m_server->isListening();
}

void FileHandOffServer::SetReady() {
    m_ready = true;
    while (!m_waiting.empty()) {
        deliver(m_waiting.front());
        m_waiting.pop_front();
    }
}

void FileHandOffServer::accept() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsSameUser(*socket)) {
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        // A caller that says nothing is not waited for.
        QTimer::singleShot(RequestTimeoutMs, socket, [socket] { socket->abort(); });
        if (socket->bytesAvailable() > 0)
            read(socket);
    }
}

void FileHandOffServer::read(QLocalSocket* socket) {
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() >= MaxRequest)
            socket->abort();
        return;
    }
    const QByteArray line = socket->readLine(MaxRequest + 1);
    if (!line.endsWith('\n')) {
        socket->abort();
        return;
    }
    const QString path = QString::fromUtf8(line.chopped(1));
    const bool taken = openableFile(path);
    socket->write(taken ? Accepted : Rejected);
    socket->flush();
    socket->disconnectFromServer();
    if (taken)
        deliver(path);
}

// Opening may ask the user (the item selection): never from inside the socket's handler.
void FileHandOffServer::deliver(const QString& path) {
    if (!m_ready) {
        if (m_waiting.size() < MaxWaiting)
            m_waiting.push_back(path);
        return;
    }
    QTimer::singleShot(0, this, [this, path] { m_open(path); });
}

} // namespace shell
