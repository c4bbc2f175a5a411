// What the transfers and files leave in the library, against a virtual CS1x in-process, and
// the undo of the last overwrite of the synthesizer and of a file.

#include "library/Library.h"
#include "library/Recorder.h"

#include "cs1x/files/ReplacingFile.h"
#include "cs1x/files/SysExFiles.h"
#include "cs1x/transfer/WriteVerify.h"
#include "cs1x_transfer/EngineFixture.h"
#include "smf/TSMF.h"

#include <QTemporaryDir>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

namespace {

using Engine = cs1x::DumpTransfer;
using library::Source;
using testing_support::sameUserData;

// Binary mode keeps the bytes untranslated, which the byte for byte comparisons rely on. A file
// that cannot be opened gives an empty vector.
std::vector<BYTE> readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Replaces what the path held. The stream closes on return, so the bytes are written out before
// the code under test opens the file.
void writeFile(const std::string& path, const std::vector<BYTE>& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class RecordingTest : public engine_test::EngineFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(lib.IsOpen()) << lib.Problem();
        recorder.Attach(engine);
    }
    void TearDown() override {
        // The hook is static and so outlives the test. A lambda left in it would refer to a
        // recorder that is gone as soon as another test saves a file.
        cs1x::ReplacingFile::BeforeReplace = nullptr;
        EngineFixture::TearDown();
    }
    std::string file(const char* name) const { return dir.filePath(name).toStdString(); }

    void receiveBank() {
        selectWholeBank();
        acceptEverything();
        ASSERT_TRUE(engine.ReceiveItems(Engine::SelectionDialog::Skip));
    }
    void sendBank() {
        selectWholeBank();
        ASSERT_TRUE(engine.SendItems(Engine::SelectionDialog::Skip));
        settle();
    }
    // Sending runs on after SendItems returns. The output has to finish first, for up to ten
    // seconds, and then the synthesizer works off what it was given; reading its memory earlier
    // could show a half-written bank.
    void settle() {
        testing_support::pumpUntil([this] { return out->AllPlayed(); }, 10000);
        backend->synth().settle();
    }
    // The distinct performances of a bank as the library tells them apart.
    static std::size_t distinct(const cs1x::TBank& b) {
        std::set<library::PerformanceData> seen;
        for (const auto& p : b)
            seen.insert(library::DataOf(p));
        return seen.size();
    }
    // Looks a performance up by its content, the way the library tells them apart, so it works for
    // an image from any slot. 0 means the library does not have it.
    std::int64_t idOf(const cs1x::TPerformanceImage& p) {
        auto e = lib.PerformanceByHash(library::ContentHash(library::DataOf(p)));
        return e ? e->id : 0;
    }

    // The order of these members matters: the folder must exist before the library opens its file
    // in it, and the recorder is built on the library. Destruction runs backwards, so the library
    // is gone before the folder is removed.
    QTemporaryDir dir;
    library::Library lib{dir.filePath("library.db").toStdString()};
    library::Recorder recorder{lib};
};

TEST_F(RecordingTest, AReceivedBankIsStoredOnceWithASightingForEachReceive) {
    start();
    receiveBank();
    const auto count = lib.PerformanceCount();
    // Slots with equal contents share one stored performance, so the expected count is that of the
    // distinct ones and not simply 128.
    EXPECT_EQ(count, static_cast<std::int64_t>(distinct(bank)));
    EXPECT_EQ(lib.BankCount(), 1);
    const auto first = idOf(bank[5]);
    ASSERT_NE(first, 0);
    const auto seen = lib.SightingsOf(first);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front().source, Source::Received);

    receiveBank();
    EXPECT_EQ(lib.PerformanceCount(), count) << "nothing new the second time";
    EXPECT_EQ(lib.BankCount(), 2);
    // Doubling what the first receive left holds even if slot 5 has twins in the bank, each of
    // which may leave a sighting of its own.
    EXPECT_EQ(lib.SightingsOf(first).size(), 2 * seen.size());
    // The bank is the 128 slots in order, each pointing at its performance.
    const auto slotsOfLast = lib.BankSlots(2);
    ASSERT_EQ(slotsOfLast.size(), 128u);
    for (int p = 0; p < 128; ++p) {
        EXPECT_EQ(slotsOfLast[std::size_t(p)].first, p);
        EXPECT_EQ(slotsOfLast[std::size_t(p)].second, idOf(bank[std::size_t(p)]));
    }
}

TEST_F(RecordingTest, AnIncompleteReceiveLeavesOnlyTheWholeItems) {
    sim::SimOptions options;
    // The fault strikes item 3 alone, so one receive yields a whole item and a broken one.
    options.faults.silentBlocks = {{3, 2}};
    start(options);
    selectItems({2, 3});
    acceptEverything();
    engine.ReceiveItems(Engine::SelectionDialog::Skip);
    EXPECT_TRUE(engine.Complete[2]);
    EXPECT_FALSE(engine.Complete[3]);
    EXPECT_EQ(lib.PerformanceCount(), 1);
    EXPECT_EQ(lib.BankCount(), 0) << "one performance is no bank";
    EXPECT_TRUE(lib.LastOnSynthesizer(2));
    EXPECT_FALSE(lib.LastOnSynthesizer(3));
}

TEST_F(RecordingTest, UndoAfterABankSendPutsTheSynthesizersBankBackByteForByte) {
    start();
    receiveBank();
    // Both copies are taken before anything is edited: one of the synthesizer's memory, to compare
    // with after the undo, and one of the program's bank, to show that the send changed something.
    const sim::SynthMemory before = memory();
    const cs1x::TBank received = bank;
    // The program's bank becomes another one and goes out whole.
    for (std::size_t p = 0; p < 128; ++p) {
        // Every slot gets its own number as layer 1's program, 0 to 127, so a performance that
        // landed in the wrong slot would not compare equal.
        cs1x::InitBankSlot(bank, int(p));
        cs1x::dataByte(bank[p].layer(1), cs1x::LayerProgram) = BYTE(p);
    }
    sendBank();
    // As sent (the send writes the headers into the images).
    const cs1x::TBank edited = bank;
    EXPECT_FALSE(sameUserData(received[7], memory().user[7]));
    for (std::size_t p = 0; p < 128; ++p)
        ASSERT_TRUE(sameUserData(edited[p], memory().user[p]));
    // What was sent is in the library too.
    EXPECT_EQ(lib.SightingsOf(idOf(edited[9])).back().source, Source::Sent);

    const std::string question = recorder.UndoQuestion();
    // The question counts slots from one: indexes 0, 1, 2 and 127 appear as 1, 2, 3 and 128.
    EXPECT_NE(question.find("(1, 2, 3, "), std::string::npos) << question;
    EXPECT_NE(question.find(", 128)?"), std::string::npos) << question;
    // The recorder leaves the sending to this callback. It waits for the transfer to settle, so
    // the synthesizer has taken the old bank by the time the callback returns.
    auto result = recorder.UndoLast(engine, [&] {
        engine.SendItems(Engine::SelectionDialog::Skip);
        settle();
    });
    EXPECT_TRUE(result.done) << result.message;
    const sim::SynthMemory after = memory();
    EXPECT_EQ(after.user, before.user);
    // Compares the complete images, headers included, with the copy taken after the send; a copy
    // from before it could differ in the headers.
    EXPECT_EQ(std::memcmp(bank.data(), edited.data(), sizeof bank), 0)
        << "the program's bank is left as it was";
    // The undo is no overwrite of its own: the next undo has nothing left.
    EXPECT_FALSE(recorder.UndoLast(engine, [] {}).done);
}

TEST_F(RecordingTest, AnUndoThatCouldNotSendKeepsTheOverwrite) {
    start();
    selectItems({0, 1});
    acceptEverything();
    ASSERT_TRUE(engine.ReceiveItems(Engine::SelectionDialog::Skip));
    selectItems({0, 1});
    ASSERT_TRUE(engine.SendItems(Engine::SelectionDialog::Skip));
    // The empty callback plays a send that never went out. The overwrite must then stay, or the
    // old contents could no longer be brought back.
    auto result = recorder.UndoLast(engine, [] {});
    EXPECT_FALSE(result.done);
    EXPECT_TRUE(lib.LastOverwrite()) << "still there to undo";
}

TEST_F(RecordingTest, SendingToASlotNeverSeenKeepsNoOverwrite) {
    start();
    selectItems({4});
    // Slot 4 was neither received nor sent before, so the library has no old contents that an
    // overwrite could keep.
    ASSERT_TRUE(engine.SendItems(Engine::SelectionDialog::Skip));
    EXPECT_FALSE(lib.LastOverwrite());
    EXPECT_TRUE(lib.LastOnSynthesizer(4)) << "what was sent is what the slot holds now";
}

TEST_F(RecordingTest, SendCurrentAsUserKeepsTheSlotAndRecordsTheSend) {
    start();
    selectItems({12});
    acceptEverything();
    ASSERT_TRUE(engine.ReceiveItems(Engine::SelectionDialog::Skip));
    const cs1x::TPerformanceImage old = bank[12];
    // The change is made in the current performance and not in bank slot 12, so the old and the
    // new contents of the slot can be told apart by the first letter of the name.
    cs1x::dataByte(current.Common, 0) = 'Z';
    engine.SendCurrentAsUser(12);
    settle();
    auto last = lib.LastOverwrite();
    ASSERT_TRUE(last);
    ASSERT_EQ(last->entries.size(), 1u);
    EXPECT_EQ(last->entries[0].first, 12);
    EXPECT_EQ(library::DataOf(last->entries[0].second), library::DataOf(old));
    EXPECT_EQ(library::PerformanceName(*lib.LastOnSynthesizer(12))[0], 'Z');
}

// What the synthesizer holds may have changed at its panel since it was received: with the
// fresh receive, the overwrite keeps what it holds now.
TEST_F(RecordingTest, AFreshReceiveBeforeTheSendKeepsWhatTheSynthesizerHoldsNow) {
    for (bool fresh : {false, true}) {
        SCOPED_TRACE(fresh ? "fresh" : "last received");
        // Each pass starts the engine again and attaches the recorder anew, while the library
        // stays the same for both passes.
        TearDown();
        start();
        recorder.Attach(engine);
        selectItems({3});
        acceptEverything();
        ASSERT_TRUE(engine.ReceiveItems(Engine::SelectionDialog::Skip));
        const BYTE before = cs1x::dataByte(bank[3].Common, 0);
        // Changes the name inside the simulator, as an edit at the panel would. The program and
        // the library still know the earlier letter.
        backend->synth().withSimulator(
            [](sim::Simulator& s) { s.memory().user[3].common[0] = 'Z'; });
        // Puts a receive of the items in front of the recorder's own step, so that the recorder is
        // told of the send after the library has learned the 'Z'.
        if (fresh)
            engine.SendStarting = cs1x::ReceiveFirst(
                engine, [this](std::span<const int> items) { recorder.SendStarting(items); });
        cs1x::dataByte(bank[3].Common, 0) = 'N';
        selectItems({3});
        ASSERT_TRUE(engine.SendItems(Engine::SelectionDialog::Skip));
        // Had the extra receive written into the program's bank, the 'N' would be lost and the
        // synthesizer would get its own contents back.
        EXPECT_EQ(cs1x::dataByte(bank[3].Common, 0), 'N') << "the program's bank is not touched";
        auto last = lib.LastOverwrite();
        ASSERT_TRUE(last);
        ASSERT_EQ(last->entries.size(), 1u);
        EXPECT_EQ(cs1x::dataByte(last->entries[0].second.Common, 0), fresh ? BYTE('Z') : before);
        // Takes this overwrite out of the way, so the next pass cannot mistake it for its own in
        // the shared library.
        lib.MarkUndone(last->id);
    }
}

// Adds file reading and writing on the same engine, so saves and loads go through the bank the
// transfers use. The view is declared first because the file object is built with it.
class FileRecordingTest : public RecordingTest {
protected:
    cs1x::FileView fileView;
    cs1x::SysExFiles files{engine, fileView};
};

TEST_F(FileRecordingTest, AFileOpenedLeavesItsItemsWithItsPath) {
    start();
    // Names starting with A, B and C keep the three apart, whatever else the slots hold; equal
    // ones would be stored once and the count of 3 would fail.
    for (std::size_t p = 0; p < 3; ++p)
        cs1x::dataByte(bank[p].Common, 0) = BYTE('A' + p);
    selectItems({0, 1, 2, cs1x::ItemUtility});
    const std::string path = file("three.syx");
    files.WriteItems(path, cs1x::FilterSysEx);
    EXPECT_EQ(lib.PerformanceCount(), 0) << "saving is no sighting";
    const cs1x::TBank saved = bank;
    // Clears the slots after the save, so the bank no longer holds what the file does when it is
    // opened.
    for (int p = 0; p < 3; ++p)
        cs1x::InitBankSlot(bank, p);

    files.ItemsOpened = [&](const std::string& from, std::span<const cs1x::CarriedItem> items) {
        recorder.Opened(from, items);
    };
    auto smf = files.OpenSmfFile(cs1x::FileKindAll, path);
    cs1x::FileItemLines lines;
    files.ListFileItems(*smf, cs1x::FileKindAll, lines);
    selectItems({0, 1, 2, cs1x::ItemUtility});
    files.LoadFileItems(*smf, cs1x::FileKindAll);
    EXPECT_EQ(lib.PerformanceCount(), 3);
    EXPECT_EQ(lib.UtilityCount(), 1);
    // Three performances from one file make a bank, where the single one of the incomplete receive
    // made none.
    EXPECT_EQ(lib.BankCount(), 1);
    for (std::size_t p = 0; p < 3; ++p) {
        const auto seen = lib.SightingsOf(idOf(saved[p]));
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].source, Source::File);
        EXPECT_EQ(seen[0].text, path);
        EXPECT_EQ(seen[0].slot, int(p));
    }
    EXPECT_FALSE(lib.LastOnSynthesizer(0)) << "a file says nothing of the synthesizer";
}

TEST_F(FileRecordingTest, UndoAfterASaveOverAFileGivesTheOldFileBackByteForByte) {
    start();
    // The hook gets the path while the old file is still in place, the last moment at which the
    // recorder can read its contents.
    cs1x::ReplacingFile::BeforeReplace = [&](const std::string& p) { recorder.FileReplacing(p); };
    const std::string path = file("over.syx");
    // The bytes go on after the closing 0xF7, so this is no plain dump. Getting them back takes a
    // raw copy; rebuilding the file from its items would not do.
    const std::vector<BYTE> old = {0xF0, 0x43, 0x00, 0x4B, 0x01, 0x02, 0xF7, 0x00, 0xFF};
    writeFile(path, old);
    selectItems({0});
    files.WriteItems(path, cs1x::FilterSysEx);
    ASSERT_NE(readFile(path), old);
    // A new file is no overwrite.
    files.WriteItems(file("new.syx"), cs1x::FilterMidi);

    // If the new file had been kept as an overwrite, it would be the last one and the question
    // would name new.syx.
    EXPECT_NE(recorder.UndoQuestion().find(path), std::string::npos) << recorder.UndoQuestion();
    auto result = recorder.UndoLast(engine, [] {});
    EXPECT_TRUE(result.done) << result.message;
    EXPECT_EQ(readFile(path), old);
    EXPECT_TRUE(recorder.UndoQuestion().empty());
    EXPECT_FALSE(recorder.UndoLast(engine, [] {}).done) << "the undo kept no overwrite";
}

TEST_F(RecordingTest, WithTheLibraryOffTransfersWorkAndNothingIsKept) {
    QTemporaryDir other;
    const QString blocked = other.filePath("library.db");
    // SQLite cannot open a folder as its database, which turns the library off without touching
    // any permissions.
    QDir().mkpath(blocked); // a folder where the file should be
    library::Library off(blocked.toStdString());
    ASSERT_FALSE(off.IsOpen());
    library::Recorder offRecorder(off);
    offRecorder.Attach(engine);
    start();
    receiveBank();
    cs1x::dataByte(bank[0].Common, 0) = 'Q';
    selectItems({0});
    ASSERT_TRUE(engine.SendItems(Engine::SelectionDialog::Skip));
    settle();
    EXPECT_TRUE(sameUserData(bank[0], memory().user[0]));
    EXPECT_FALSE(offRecorder.UndoLast(engine, [] {}).done);
}

} // namespace
