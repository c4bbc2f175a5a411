#include "shell/FileHandOff.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSysInfo>
#include <QTimer>

#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>

namespace shell {

namespace {

constexpr int RequestTimeoutMs = 2000;
const QByteArray Accepted = "OK\n";
const QByteArray Rejected = "NO\n";

// A socket of that name that another user made is never spoken to (and never removed).
bool ownSocketOrNone(const QString& serverName) {
    const QString path =
        QFileInfo(serverName).isAbsolute() ? serverName : QDir::tempPath() + "/" + serverName;
    const QFileInfo info(path);
    return !info.exists() || info.ownerId() == ::geteuid();
}

// The process at the other end of a connected socket runs as this user: its credentials as the
// system gives them, whoever owns the socket's file.
bool peerIsSameUser(const QLocalSocket& socket) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials,
                     &size) != 0)
        return false;
    return credentials.uid == ::geteuid();
}

// A directory of this user's that no one else may enter, list or write.
bool isPrivateFolder(const QByteArray& path, bool followLink) {
    struct stat info {};
    if ((followLink ? ::stat(path.constData(), &info) : ::lstat(path.constData(), &info)) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

QString homeFolder() {
    if (const QString home = qEnvironmentVariable("HOME"); QDir::isAbsolutePath(home))
        return home;
    const passwd* user = ::getpwuid(::geteuid());
    return user && user->pw_dir ? QFile::decodeName(user->pw_dir) : QString();
}

// An existing regular file named by an absolute path: the only thing a request may name.
bool openableFile(const QString& path) {
    const QFileInfo info(path);
    return info.isAbsolute() && info.isFile() && info.isReadable();
}

} // namespace

QString handOffFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime) && isPrivateFolder(QFile::encodeName(runtime), true))
        return QDir::cleanPath(runtime);
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (!QDir::isAbsolutePath(cache)) {
        const QString home = homeFolder();
        if (home.isEmpty())
            return {};
        cache = home + "/.cache";
    }
    const QString folder = QDir::cleanPath(cache + "/lorimbel");
    const QByteArray name = QFile::encodeName(folder);
    QDir().mkpath(cache);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    // A folder of the user's own that others may enter is closed to them; anything else (a
    // link, another user's folder) is not used.
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::geteuid())
        return {};
    if ((info.st_mode & 077) != 0 && ::chmod(name.constData(), 0700) != 0)
        return {};
    return isPrivateFolder(name, false) ? folder : QString();
}

QString handOffServerName(const std::string& settingsPath) {
    const QString folder = handOffFolder();
    if (folder.isEmpty())
        return {};
    // A home folder shared by several machines holds one socket for each.
    const QByteArray key =
        QSysInfo::machineHostName().toUtf8() + '\n' +
        QFileInfo(QString::fromStdString(settingsPath)).absoluteFilePath().toUtf8();
    const QString name =
        folder + "/lorimbel-" +
        QString::fromLatin1(
            QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(16)) +
        ".socket";
    // A path longer than a socket address holds cannot be listened at.
    if (QFile::encodeName(name).size() >= qsizetype(sizeof(sockaddr_un::sun_path)))
        return {};
    return name;
}

HandOff handFileToRunningProgram(const QString& serverName, const QString& path, int timeoutMs) {
    if (serverName.isEmpty() || !ownSocketOrNone(serverName))
        return HandOff::NoProgram;
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(timeoutMs))
        return HandOff::NoProgram;
    if (!peerIsSameUser(socket)) {
        socket.abort();
        return HandOff::NoProgram;
    }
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

FileHandOffServer::FileHandOffServer(QString serverName, OpenHandedFile open, QObject* parent)
    : QObject(parent), m_name(std::move(serverName)), m_open(std::move(open)),
      m_server(new QLocalServer(this)), m_next(new QTimer(this)) {
    m_next->setSingleShot(true);
    connect(m_next, &QTimer::timeout, this, &FileHandOffServer::openNext);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &FileHandOffServer::accept);
    // A program that answers keeps its socket (listening would put a new one in its place); one
    // that does not has ended without removing it.
    if (m_name.isEmpty() || !ownSocketOrNone(m_name))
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
    if (!m_waiting.empty())
        m_next->start(0);
}

bool FileHandOffServer::Queue(const QString& path) {
    if (m_waiting.size() >= MaxWaiting)
        return false;
    m_waiting.push_back(path);
    // Opening may ask the user (the item selection): never from inside the caller, always from
    // the event loop; while a file is being opened, the next waits for it.
    if (m_ready && !m_opening && !m_next->isActive())
        m_next->start(0);
    return true;
}

void FileHandOffServer::openNext() {
    if (!m_ready || m_opening || m_waiting.empty())
        return;
    bool opened = true;
    m_opening = true;
    try {
        opened = m_open(m_waiting.front());
    } catch (...) {
        // What went wrong was the opening's to say; the file is not offered again.
    }
    m_opening = false;
    if (!opened) {
        m_next->start(RetryMs);
        return;
    }
    m_waiting.pop_front();
    if (!m_waiting.empty())
        m_next->start(0);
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
    // A file is acknowledged only when it has its place in the queue.
    const bool taken = openableFile(path) && Queue(path);
    socket->write(taken ? Accepted : Rejected);
    socket->flush();
    socket->disconnectFromServer();
}

} // namespace shell
