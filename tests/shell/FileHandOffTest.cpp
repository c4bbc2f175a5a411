// The hand-off of a file to the running program: only an existing regular file named by an
// absolute path is taken, it is opened from the event loop once start-up is over, every file
// taken is opened in turn when the program is free for it, nothing else that arrives is acted
// on, a socket left behind by an ended program is taken over, the socket lies in a folder
// only the user can reach, and a program of another user is told nothing.

#include "shell/FileHandOff.h"
#include "support/MidiTestSupport.h"
#include "support/ScopedEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <future>
#include <optional>
#include <string>

namespace {

using shell::HandOff;
using testing_support::pumpUntil;
using testing_support::ScopedEnv;

class FileHandOffTest : public testing::Test {
protected:
    // A name of this test's own, so that no running program hears it.
    static QString freshName() {
        static int count = 0;
        return QString("lorimbel-test-%1-%2").arg(::getpid()).arg(++count);
    }
    // Hands `path` over from another thread (the caller waits; the server answers here).
    static HandOff handOver(const QString& name, const QString& path) {
        auto result = std::async(std::launch::async,
                                 [&] { return shell::handFileToRunningProgram(name, path, 2000); });
        pumpUntil(
            [&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        HandOff answer = result.get();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        return answer;
    }
    QString file(const std::string& name) {
        const QString path = dir.filePath(QString::fromStdString(name));
        std::ofstream(path.toStdString()) << "MThd";
        return path;
    }
    // Opens as the program does: nothing while it is busy (a modal dialog is open).
    shell::OpenHandedFile opener() {
        return [this](const QString& path) {
            if (busy)
                return false;
            opened.push_back(path.toStdString());
            return true;
        };
    }

    QTemporaryDir dir;
    bool busy = false;
    std::vector<std::string> opened;
};

TEST_F(FileHandOffTest, OnlyAnExistingRegularFileIsTakenAndOpened) {
    const QString name = freshName();
    shell::FileHandOffServer server(name, opener());
    ASSERT_TRUE(server.IsListening());
    server.SetReady();
    const QString song = file("song.mid");
    QDir(dir.path()).mkdir("folder");
    struct Row {
        QString path;
        HandOff answer;
    };
    const Row rows[] = {
        {song, HandOff::Taken},
        {dir.filePath("folder"), HandOff::Refused},
        {dir.filePath("missing.mid"), HandOff::Refused},
        {"song.mid", HandOff::Refused}, // relative: whose folder?
        {"", HandOff::Refused},
        {"/dev/null", HandOff::Refused},
    };
    for (const Row& row : rows) {
        opened.clear();
        EXPECT_EQ(handOver(name, row.path), row.answer) << row.path.toStdString();
        if (row.answer == HandOff::Taken)
            EXPECT_EQ(opened, std::vector<std::string>{row.path.toStdString()});
        else
            EXPECT_TRUE(opened.empty()) << row.path.toStdString();
    }
}

TEST_F(FileHandOffTest, AFileArrivingDuringStartUpWaitsForIt) {
    const QString name = freshName();
    shell::FileHandOffServer server(name, opener());
    const QString song = file("song.mid");
    EXPECT_EQ(handOver(name, song), HandOff::Taken);
    EXPECT_TRUE(opened.empty()) << "opened before the program had started";
    server.SetReady();
    EXPECT_TRUE(opened.empty()) << "opened from inside the start-up";
    pumpUntil([this] { return !opened.empty(); }, 1000);
    EXPECT_EQ(opened, std::vector<std::string>{song.toStdString()});
}

TEST_F(FileHandOffTest, WithoutARunningProgramNobodyAnswers) {
    EXPECT_EQ(shell::handFileToRunningProgram(freshName(), file("a.mid"), 500), HandOff::NoProgram);
}

TEST_F(FileHandOffTest, ARequestWithoutAnEndOrTooLongIsDropped) {
    const QString name = freshName();
    shell::FileHandOffServer server(name, opener());
    server.SetReady();
    const QString song = file("song.mid");
    for (const QByteArray& request :
         {QByteArray(song.toUtf8()),
          QByteArray(shell::FileHandOffServer::MaxRequest + 10, 'a') + '\n'}) {
        auto answer = std::async(std::launch::async, [&] {
            QLocalSocket socket;
            socket.connectToServer(name);
            if (!socket.waitForConnected(2000))
                return QByteArray("not connected");
            socket.write(request);
            socket.waitForBytesWritten(2000);
            QByteArray got;
            while (socket.waitForReadyRead(3000))
                got += socket.readAll();
            return got;
        });
        pumpUntil(
            [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
            6000);
        EXPECT_EQ(answer.get(), QByteArray()) << "an answer to " << request.size() << " bytes";
    }
    EXPECT_TRUE(opened.empty());
}

TEST_F(FileHandOffTest, OneListensAndASocketLeftBehindIsTakenOver) {
    const QString name = freshName();
    {
        shell::FileHandOffServer first(name, opener());
        ASSERT_TRUE(first.IsListening());
        shell::FileHandOffServer second(name, opener());
        EXPECT_FALSE(second.IsListening()) << "a second program took the running one's name";
    }
    // A program that ended without removing its socket: the file is there, nobody listens.
    const std::string path = (QDir::tempPath() + "/" + name).toStdString();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    shell::FileHandOffServer next(name, opener());
    EXPECT_TRUE(next.IsListening());
    next.SetReady();
    const QString song = file("song.mid");
    EXPECT_EQ(handOver(name, song), HandOff::Taken);
    pumpUntil([this] { return !opened.empty(); }, 1000);
    EXPECT_EQ(opened, std::vector<std::string>{song.toStdString()});
}

// Forty files handed over during start-up, and forty more while a dialog is open: each one
// acknowledged is opened, in the order they came, none while the dialog is open.
TEST_F(FileHandOffTest, EveryFileTakenIsOpenedInTurnOnceTheProgramIsFree) {
    const QString name = freshName();
    shell::FileHandOffServer server(name, opener());
    std::vector<std::string> taken;
    const auto handFiles = [&](const std::string& prefix) {
        for (int i = 0; i < 40; ++i) {
            const QString song = file(prefix + std::to_string(i) + ".mid");
            ASSERT_EQ(handOver(name, song), HandOff::Taken) << song.toStdString();
            taken.push_back(song.toStdString());
        }
    };
    handFiles("during start-up ");
    EXPECT_TRUE(opened.empty());
    server.SetReady();
    ASSERT_TRUE(pumpUntil([&] { return opened.size() == taken.size(); }));
    EXPECT_EQ(opened, taken);

    busy = true;
    handFiles("while a dialog is open ");
    for (int i = 0; i < 3; ++i)
        platform::waitForMessages(shell::FileHandOffServer::RetryMs);
    EXPECT_EQ(opened.size(), 40u) << "opened while the dialog was open";
    EXPECT_EQ(server.Waiting(), 40u);
    busy = false;
    ASSERT_TRUE(pumpUntil([&] { return opened.size() == taken.size(); }));
    EXPECT_EQ(opened, taken);
    EXPECT_EQ(server.Waiting(), 0u);
}

// The opening of a file may show a dialog, with the event loop running under it: a file that
// arrives meanwhile waits until that opening has returned.
TEST_F(FileHandOffTest, AFileArrivingWhileOneIsBeingOpenedWaitsForIt) {
    const QString name = freshName();
    const QString first = file("first.mid");
    const QString second = file("second.mid");
    std::vector<std::string> seenInsideTheFirst;
    HandOff secondAnswer = HandOff::NoProgram;
    shell::FileHandOffServer server(name, [&](const QString& path) {
        opened.push_back(path.toStdString());
        if (path == first) {
            // The dialog: the event loop runs under it, and the second file comes meanwhile.
            secondAnswer = handOver(name, second);
            seenInsideTheFirst = opened;
        }
        return true;
    });
    server.SetReady();
    ASSERT_TRUE(server.Queue(first));
    ASSERT_TRUE(pumpUntil([&] { return opened.size() == 2; }));
    EXPECT_EQ(secondAnswer, HandOff::Taken);
    EXPECT_EQ(seenInsideTheFirst, std::vector<std::string>{first.toStdString()});
    EXPECT_EQ(opened, (std::vector<std::string>{first.toStdString(), second.toStdString()}));
}

// A queue that is full refuses the next file: the second start says so instead of a file being
// acknowledged and never opened.
TEST_F(FileHandOffTest, AFileBeyondAFullQueueIsRefusedNotDropped) {
    const QString name = freshName();
    shell::FileHandOffServer server(name, opener());
    const QString song = file("song.mid");
    for (std::size_t i = 0; i < shell::FileHandOffServer::MaxWaiting; ++i)
        ASSERT_TRUE(server.Queue(song));
    EXPECT_FALSE(server.Queue(song));
    EXPECT_EQ(handOver(name, file("one too many.mid")), HandOff::Refused);
    server.SetReady();
    ASSERT_TRUE(pumpUntil([&] { return server.Waiting() == 0; }));
    EXPECT_EQ(opened.size(), shell::FileHandOffServer::MaxWaiting);
    EXPECT_EQ(handOver(name, song), HandOff::Taken) << "room again";
}

// Without XDG_RUNTIME_DIR (or with one others may enter) the socket lies in the user's cache
// folder, in a folder of its own that only the user may enter: nobody else can take its name.
TEST_F(FileHandOffTest, TheSocketLiesInAFolderOnlyTheUserCanReach) {
    const QString home = dir.filePath("home");
    const QString cache = dir.filePath("cache");
    const QString runtime = dir.filePath("runtime");
    const QString open = dir.filePath("open to all");
    for (const QString& folder : {home, cache, runtime, open})
        ASSERT_TRUE(QDir().mkpath(folder));
    ::chmod(QFile::encodeName(runtime).constData(), 0700);
    ::chmod(QFile::encodeName(open).constData(), 0777);
    ScopedEnv homeVariable("HOME", home.toStdString());
    struct Row {
        const char* what;
        std::optional<QString> runtime;
        std::optional<QString> cache;
        QString folder;
    };
    const Row rows[] = {
        {"the runtime folder", runtime, std::nullopt, runtime},
        {"no runtime folder", std::nullopt, std::nullopt, home + "/.cache/lorimbel"},
        {"no runtime folder, a cache folder named", std::nullopt, cache, cache + "/lorimbel"},
        {"a runtime folder others may enter", open, cache, cache + "/lorimbel"},
        {"a runtime folder that is not there", dir.filePath("none"), cache, cache + "/lorimbel"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ScopedEnv runtimeVariable("XDG_RUNTIME_DIR", row.runtime
                                                         ? std::optional(row.runtime->toStdString())
                                                         : std::nullopt);
        ScopedEnv cacheVariable("XDG_CACHE_HOME",
                                row.cache ? std::optional(row.cache->toStdString()) : std::nullopt);
        const QString serverName = shell::handOffServerName("/some/Lorimbel.ini");
        EXPECT_EQ(QFileInfo(serverName).absolutePath(), row.folder);
        struct stat info {};
        ASSERT_EQ(::lstat(QFile::encodeName(row.folder).constData(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_uid, ::geteuid());
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        EXPECT_NE(serverName, shell::handOffServerName("/other/Lorimbel.ini"))
            << "one socket for each settings file";
        // The program listens there and a second start reaches it.
        shell::FileHandOffServer server(serverName, opener());
        ASSERT_TRUE(server.IsListening());
        server.SetReady();
        opened.clear();
        EXPECT_EQ(handOver(serverName, file("song.mid")), HandOff::Taken);
        ASSERT_TRUE(pumpUntil([&] { return !opened.empty(); }));
    }

    // A folder of that name that others may enter is closed to them first; a link in its place
    // is never used.
    ScopedEnv noRuntime("XDG_RUNTIME_DIR", std::nullopt);
    ScopedEnv cacheVariable("XDG_CACHE_HOME", cache.toStdString());
    ::chmod(QFile::encodeName(cache + "/lorimbel").constData(), 0755);
    EXPECT_EQ(QFileInfo(shell::handOffServerName("/some/Lorimbel.ini")).absolutePath(),
              cache + "/lorimbel");
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(cache + "/lorimbel").constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_TRUE(QDir(cache + "/lorimbel").removeRecursively());
    ASSERT_TRUE(QFile::link(open, cache + "/lorimbel"));
    EXPECT_EQ(shell::handOffServerName("/some/Lorimbel.ini"), QString());
    EXPECT_EQ(shell::handFileToRunningProgram(QString(), file("song.mid"), 500),
              HandOff::NoProgram);
}

// A program of another user listening at the name, on a socket whose file even says it is the
// user's: the credentials of the connected socket tell, and it is told nothing.
TEST_F(FileHandOffTest, AProgramOfAnotherUserIsToldNothing) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only the superuser can start a program of another user";
    char folderName[] = "/tmp/lorimbel-other-user-XXXXXX";
    ASSERT_NE(::mkdtemp(folderName), nullptr);
    const std::string folder = folderName;
    ::chmod(folder.c_str(), 0777);
    const std::string socketPath = folder + "/lorimbel.socket";
    int ready[2], heard[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(heard), 0);
    const pid_t other = ::fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        // The other user's program: listens, answers "OK", and tells the test what it heard.
        ::alarm(30);
        if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)
            ::_exit(1);
        const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
        if (::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listening, 1) != 0)
            ::_exit(2);
        ::write(ready[1], "L", 1);
        const int connection = ::accept(listening, nullptr, nullptr);
        char request[512];
        ssize_t got = 0;
        pollfd wait{connection, POLLIN, 0};
        if (::poll(&wait, 1, 5000) == 1)
            got = ::read(connection, request, sizeof request);
        ::write(connection, "OK\n", 3);
        if (got > 0)
            ::write(heard[1], request, std::size_t(got));
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(heard[1]);
    char listening = 0;
    ASSERT_EQ(::read(ready[0], &listening, 1), 1);
    // The socket's file made to look like the user's own.
    ASSERT_EQ(::lchown(socketPath.c_str(), ::geteuid(), ::getegid()), 0);
    EXPECT_EQ(
        shell::handFileToRunningProgram(QString::fromStdString(socketPath), file("song.mid"), 2000),
        HandOff::NoProgram);
    std::string told;
    char buffer[512];
    for (ssize_t n; (n = ::read(heard[0], buffer, sizeof buffer)) > 0;)
        told.append(buffer, std::size_t(n));
    int status = 0;
    ::waitpid(other, &status, 0);
    ::close(ready[0]);
    ::close(heard[0]);
    QDir(QString::fromStdString(folder)).removeRecursively();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(told, "") << "the other user's program heard the file's name";
}

} // namespace
