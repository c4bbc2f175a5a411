// The hand-off of a file to the running program: only an existing regular file named by an
// absolute path is taken, it is opened from the event loop once start-up is over, nothing else
// that arrives is acted on, and a socket left behind by an ended program is taken over.

#include "shell/FileHandOff.h"
#include "support/MidiTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <future>
#include <string>

namespace {

using shell::HandOff;
using testing_support::pumpUntil;

// Paths or raw bytes go to a local server from a second thread, and the tests compare the answer
// the sender gets with what the server's callback adds to `opened`. The server works on the test's
// own thread, so that thread must keep its event loop turning while the sender waits. Answer and
// opening are separate steps: a file can be answered as Taken at once, yet its callback runs later
// from the event loop, and not before SetReady().
class FileHandOffTest : public testing::Test {
protected:
    // A name of this test's own, so that no running program hears it.
    static QString freshName() {
        // The process id separates test runs going on at once and the counter separates calls
        // within one: process 4242 gets lorimbel-test-4242-1, then lorimbel-test-4242-2.
        static int count = 0;
        return QString("lorimbel-test-%1-%2").arg(::getpid()).arg(++count);
    }
    // Hands `path` over from another thread (the caller waits; the server answers here).
    static HandOff handOver(const QString& name, const QString& path) {
        auto result = std::async(std::launch::async,
                                 [&] { return shell::handFileToRunningProgram(name, path, 2000); });
        // Waiting zero seconds only polls, so events run between the checks; calling get()
        // straight away would block the thread the server answers on.
        pumpUntil(
            [&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        HandOff answer = result.get();
        // The opening is an event of its own after the answer, so a few rounds let it arrive
        // before the caller looks at `opened`. During start-up they give a premature opening the
        // chance to show.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        return answer;
    }
    QString file(const char* name) {
        const QString path = dir.filePath(name);
        // The temporary stream closes at the end of this statement, so the content is written
        // before the path is handed over.
        std::ofstream(path.toStdString()) << "MThd";
        return path;
    }

    QTemporaryDir dir;
    std::vector<QString> opened;
};

TEST_F(FileHandOffTest, OnlyAnExistingRegularFileIsTakenAndOpened) {
    const QString name = freshName();
    shell::FileHandOffServer server(name, [this](const QString& p) { opened.push_back(p); });
    ASSERT_TRUE(server.IsListening());
    server.SetReady();
    const QString song = file("song.mid");
    QDir(dir.path()).mkdir("folder");
    struct Row {
        QString path;
        HandOff answer;
    };
    // The folder and /dev/null exist under absolute paths, so their refusal shows that existence
    // alone is not enough.
    const Row rows[] = {
        {song, HandOff::Taken},
        {dir.filePath("folder"), HandOff::Refused},
        {dir.filePath("missing.mid"), HandOff::Refused},
        {"song.mid", HandOff::Refused}, // relative: whose folder?
        {"", HandOff::Refused},
        {"/dev/null", HandOff::Refused},
    };
    for (const Row& row : rows) {
        // One server serves all rows, so a path left from the first would fail the refused ones.
        opened.clear();
        EXPECT_EQ(handOver(name, row.path), row.answer) << row.path.toStdString();
        if (row.answer == HandOff::Taken)
            EXPECT_EQ(opened, std::vector<QString>{row.path});
        else
            EXPECT_TRUE(opened.empty()) << row.path.toStdString();
    }
}

TEST_F(FileHandOffTest, AFileArrivingDuringStartUpWaitsForIt) {
    const QString name = freshName();
    shell::FileHandOffServer server(name, [this](const QString& p) { opened.push_back(p); });
    const QString song = file("song.mid");
    EXPECT_EQ(handOver(name, song), HandOff::Taken);
    EXPECT_TRUE(opened.empty()) << "opened before the program had started";
    server.SetReady();
    // No event has run since SetReady(), so an entry here could only come from a callback made
    // inside that call.
    EXPECT_TRUE(opened.empty()) << "opened from inside the start-up";
    pumpUntil([this] { return !opened.empty(); }, 1000);
    EXPECT_EQ(opened, std::vector<QString>{song});
}

TEST_F(FileHandOffTest, WithoutARunningProgramNobodyAnswers) {
    EXPECT_EQ(shell::handFileToRunningProgram(freshName(), file("a.mid"), 500), HandOff::NoProgram);
}

TEST_F(FileHandOffTest, ARequestWithoutAnEndOrTooLongIsDropped) {
    const QString name = freshName();
    shell::FileHandOffServer server(name, [this](const QString& p) { opened.push_back(p); });
    server.SetReady();
    const QString song = file("song.mid");
    // The first request is a path that would be taken but lacks the closing newline; the second
    // has the newline but exceeds the limit by 11 bytes, counting it.
    for (const QByteArray& request :
         {QByteArray(song.toUtf8()),
          QByteArray(shell::FileHandOffServer::MaxRequest + 10, 'a') + '\n'}) {
        auto answer = std::async(std::launch::async, [&] {
            QLocalSocket socket;
            socket.connectToServer(name);
            // The text keeps a failed connection from passing as the expected silence.
            if (!socket.waitForConnected(2000))
                return QByteArray("not connected");
            socket.write(request);
            socket.waitForBytesWritten(2000);
            QByteArray got;
            // The loop ends when the server disconnects or after 3000 ms without data, so the
            // pumping below is allowed longer than that.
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
        shell::FileHandOffServer first(name, [](const QString&) {});
        ASSERT_TRUE(first.IsListening());
        shell::FileHandOffServer second(name, [](const QString&) {});
        EXPECT_FALSE(second.IsListening()) << "a second program took the running one's name";
    }
    // A program that ended without removing its socket: the file is there, nobody listens.
    const std::string path = (QDir::tempPath() + "/" + name).toStdString();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    // Binding creates the socket file and closing the descriptor does not remove it, so the name
    // stays occupied although a connection to it is refused.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    shell::FileHandOffServer next(name, [this](const QString& p) { opened.push_back(p); });
    EXPECT_TRUE(next.IsListening());
    next.SetReady();
    const QString song = file("song.mid");
    // A full hand-over shows that the new server can be reached under the old name, which
    // IsListening() alone would not prove.
    EXPECT_EQ(handOver(name, song), HandOff::Taken);
    pumpUntil([this] { return !opened.empty(); }, 1000);
    EXPECT_EQ(opened, std::vector<QString>{song});
}

} // namespace
