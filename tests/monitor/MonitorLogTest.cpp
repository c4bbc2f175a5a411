// The monitor's record: it keeps the newest messages up to its capacity, pause lets messages
// go, clear starts again, the filter picks kinds and directions, and the files hold what the
// filter lets through (a failed save leaves the old file).

#include "monitor/MonitorLog.h"
#include "cs1x/ECs1xError.h"
#include "cs1x/LoadConstantTables.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using monitor::MessageKind;
using monitor::MonitorCapture;
using monitor::MonitorFilter;
using monitor::MonitorLog;
using monitor::MonitorMessage;
using platform::MidiDirection;
using Bytes = std::vector<BYTE>;

MonitorMessage message(DWORD time, MidiDirection direction, Bytes bytes) {
    MonitorMessage m;
    m.Time = time;
    m.Direction = direction;
    // Taken before the move below, after which the vector's size can't be relied on. Being equal
    // to the kept size, it marks the message as complete.
    m.Length = bytes.size();
    m.Bytes = std::move(bytes);
    return m;
}

// Binary mode keeps the bytes as they are in the file, which the SysEx comparison needs. A file
// that can't be opened reads as an empty string, so it fails the comparison instead of throwing.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class MonitorLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process number keeps test programs running at the same time out of each other's
        // folder.
        dir = std::filesystem::temp_directory_path() /
              ("lorimbel-monitor-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        // Four messages of four kinds, two in each direction; the filter counts below depend on
        // this mix. The first one sets the origin at 5000, so the last is shown at 30 ms.
        log.Add(message(5000, MidiDirection::Out, {0x90, 60, 100}));
        log.Add(message(5010, MidiDirection::In, dumpRequest));
        log.Add(message(5020, MidiDirection::Out, {0xB0, 7, 90}));
        log.Add(message(5030, MidiDirection::In, parameter));
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    const Bytes dumpRequest{0xF0, 0x43, 0x20, 0x4B, 0x60, 0x00, 0x00, 0xF7};
    const Bytes parameter{0xF0, 0x43, 0x10, 0x4B, 0x60, 0x01, 0x07, 100, 0xF7};
    std::filesystem::path dir;
    MonitorLog log;
};

TEST_F(MonitorLogTest, TheRecordKeepsTheNewestUpToItsCapacityAndCountsAll) {
    MonitorLog small(3);
    // Messages 0 to 4 go into a record of three: 0 and 1 fall out, 2 to 4 stay. Even numbers go
    // out and odd ones come in, so the totals of 3 and 2 include the ones no longer kept.
    for (int i = 0; i < 5; ++i)
        small.Add(message(DWORD(100 + i), i % 2 ? MidiDirection::In : MidiDirection::Out,
                          {0xC0, BYTE(i)}));
    ASSERT_EQ(small.Messages().size(), 3u);
    EXPECT_EQ(small.Messages().front().Bytes[1], 2);
    EXPECT_EQ(small.Messages().back().Bytes[1], 4);
    EXPECT_EQ(small.TotalOut(), 3u);
    EXPECT_EQ(small.TotalIn(), 2u);
    EXPECT_EQ(small.Origin(), 100u) << "times count from the first message";
    // Serial numbers keep counting when old messages fall out, so a message keeps its number: the
    // first kept is 2, and serial 3 is at position 3 - 2 = 1. EndSerial is one past the newest.
    EXPECT_EQ(small.FirstSerial(), 2u);
    EXPECT_EQ(small.EndSerial(), 5u);
    EXPECT_EQ(small.BySerial(3).Bytes[1], 3);
    small.Clear();
    EXPECT_TRUE(small.Messages().empty());
    EXPECT_EQ(small.TotalOut() + small.TotalIn(), 0u);
    small.Add(message(900, MidiDirection::Out, {0xF8}));
    EXPECT_EQ(small.Origin(), 900u) << "and again from the first after a clear";
    EXPECT_EQ(MonitorLog().Capacity(), 50000u);
}

TEST_F(MonitorLogTest, WhilePausedDrainedMessagesAreLetGoAndCounted) {
    MonitorCapture capture(64);
    MonitorLog paused;
    paused.SetPaused(true);
    capture.TapShort(MidiDirection::Out, 0x90);
    capture.TapShort(MidiDirection::Out, 0x80);
    // Drain empties the capture even while paused and returns how many it took. Otherwise the old
    // messages would turn up in the record after the pause.
    EXPECT_EQ(paused.Drain(capture), 2u);
    EXPECT_TRUE(paused.Messages().empty());
    EXPECT_EQ(paused.Skipped(), 2u);
    paused.SetPaused(false);
    capture.TapShort(MidiDirection::In, 0xFA);
    EXPECT_EQ(paused.Drain(capture), 1u);
    ASSERT_EQ(paused.Messages().size(), 1u);
    EXPECT_EQ(paused.Messages()[0].Bytes, Bytes{0xFA});
}

TEST_F(MonitorLogTest, TheFilterPicksByKindAndDirection) {
    struct Row {
        bool out, in;
        std::vector<MessageKind> off;
        // Expected number of the four fixture messages let through. With both CS1x kinds off, the
        // note and the controller remain: 2.
        std::size_t passing;
    };
    const Row rows[] = {
        {true, true, {}, 4},
        {true, false, {}, 2},
        {false, true, {}, 2},
        {true, true, {MessageKind::Note}, 3},
        {true, true, {MessageKind::Cs1xParameter, MessageKind::Cs1xDumpRequest}, 2},
        {false, true, {MessageKind::Cs1xParameter}, 1},
        {false, false, {}, 0},
    };
    for (const Row& row : rows) {
        // A new filter for each row, so kinds switched off by one row don't carry over. Its kinds
        // start switched on, as the first row expects all 4 to pass.
        MonitorFilter filter;
        filter.Out = row.out;
        filter.In = row.in;
        for (MessageKind kind : row.off)
            filter.Kinds[std::size_t(kind)] = false;
        std::size_t passing = 0;
        for (const MonitorMessage& m : log.Messages())
            passing += filter.Passes(m);
        EXPECT_EQ(passing, row.passing) << row.out << row.in << row.off.size();
    }
}

TEST_F(MonitorLogTest, SavedFilesHoldTheRawSysExOrTheLinesTheFilterLetsThrough) {
    MonitorFilter all;
    log.SaveSysEx((dir / "all.syx").string(), all);
    // The file is the two messages back to back, 8 + 9 = 17 bytes with nothing between them. The
    // note and the controller stay out although the filter lets them pass.
    Bytes both = dumpRequest;
    both.insert(both.end(), parameter.begin(), parameter.end());
    EXPECT_EQ(readFile(dir / "all.syx"), std::string(both.begin(), both.end()))
        << "only SysEx goes into a .syx file";

    MonitorFilter inOnly;
    inOnly.Out = false;
    // Leaves one of the two incoming messages. Its time is 5030 - 5000 = 30 ms, and its name and
    // value appear even though no tables are passed.
    inOnly.Kinds[std::size_t(MessageKind::Cs1xDumpRequest)] = false;
    log.SaveText((dir / "in.txt").string(), inOnly, nullptr);
    EXPECT_EQ(readFile(dir / "in.txt"),
              "00:00.030  In   CS1x Parameter dev 1 Layer 1: Volume = 100    "
              "F0 43 10 4B 60 01 07 64 F7\n");
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        left.push_back(entry.path().filename().string());
    // A directory is listed in no particular order, so the names are sorted before comparing.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"all.syx", "in.txt"})) << "no temporary file left";
}

TEST_F(MonitorLogTest, AProgramsOwnLineIsAmongTheMessagesPassesEveryFilterAndIsNotCounted) {
    log.AddNote(5040, "The MIDI port \"Synth\" went away");
    log.Add(message(5050, MidiDirection::Out, parameter));
    EXPECT_EQ(log.TotalOut(), 3u) << "a line is not a message";
    EXPECT_EQ(log.TotalIn(), 2u);
    ASSERT_EQ(log.Messages().size(), 6u);
    EXPECT_EQ(monitor::MessageLine(log.Messages()[4], log.Origin(), nullptr),
              "00:00.040  ---  The MIDI port \"Synth\" went away");
    // Neither direction nor any kind filters it out; a .syx file leaves it out, a text file
    // holds it as it shows.
    MonitorFilter none;
    none.Out = none.In = false;
    none.Kinds.fill(false);
    EXPECT_TRUE(none.Passes(log.Messages()[4]));
    EXPECT_FALSE(none.Passes(log.Messages()[5]));
    log.SaveText((dir / "line.txt").string(), none, nullptr);
    EXPECT_EQ(readFile(dir / "line.txt"), "00:00.040  ---  The MIDI port \"Synth\" went away\n");
    log.SaveSysEx((dir / "line.syx").string(), none);
    EXPECT_EQ(readFile(dir / "line.syx"), "");
}

TEST_F(MonitorLogTest, AVariationParameterIsNamedAsTheTypeLastSetShowsIt) {
    cs1x::TConstantTables tables;
    std::int32_t code = 0;
    cs1x::LoadConstantTables(tables, LORIMBEL_CONSTANT_DLL, code);
    // P1 = 3333 before any type was seen, after the type Delay L,C,R, and after an effect
    // block that sets Rev Hall1.
    const Bytes p1{0xF0, 0x43, 0x10, 0x4B, 0x60, 0x00, 0x36, 26, 5, 0xF7};
    Bytes effect{0xF0, 0x43, 0x00, 0x4B, 0x00, 0x17, 0x60, 0x00, 0x30};
    for (int i = 0; i < 23; ++i)
        effect.push_back(0);
    // Nine header bytes come before the data, which starts at address 0x30. Offset 4 is therefore
    // 0x34, the same address the third message's type change uses, so a dump sets the type just as
    // a single change does.
    effect[9 + 4] = 1; // variation type MSB: Rev Hall1 is 1, 0
    effect.push_back(0);
    effect.push_back(0xF7);
    MonitorLog record;
    record.Add(message(1, MidiDirection::Out, p1));
    record.Add(
        message(2, MidiDirection::Out, {0xF0, 0x43, 0x10, 0x4B, 0x60, 0x00, 0x34, 5, 0, 0xF7}));
    record.Add(message(3, MidiDirection::Out, p1));
    record.Add(message(4, MidiDirection::In, effect));
    record.Add(
        message(5, MidiDirection::In, {0xF0, 0x43, 0x10, 0x4B, 0x60, 0x00, 0x36, 0, 18, 0xF7}));
    // Each message carries the type that was in force when it was added. That is why the third is
    // still shown as a delay although a dump changed the type afterwards; looking up the latest
    // type when showing it would rename old lines.
    const auto& m = record.Messages();
    EXPECT_EQ(monitor::DescribeMessage(m[0].Bytes, &tables, m[0].VariationType),
              "CS1x Parameter dev 1 Common: Effects Variation P1 = 3333");
    EXPECT_EQ(monitor::DescribeMessage(m[2].Bytes, &tables, m[2].VariationType),
              "CS1x Parameter dev 1 Common: Effects Delay L,C,R Lch Delay = 333.3 ms");
    EXPECT_EQ(monitor::DescribeMessage(m[4].Bytes, &tables, m[4].VariationType),
              "CS1x Parameter dev 1 Common: Effects Rev Hall1 Reverb Time = 2.1s");
    EXPECT_EQ(monitor::DescribeMessage(m[2].Bytes, nullptr, m[2].VariationType),
              "CS1x Parameter dev 1 Common: Effects Variation P1 = 3333")
        << "without the tables the number only";
}

TEST_F(MonitorLogTest, ASaveIntoAFolderThatIsNotThereFailsWithTheProgramsText) {
    try {
        // The folder is not created by the save. Another type of exception would not match the
        // catch below and would fail the test by itself.
        log.SaveText((dir / "missing" / "x.txt").string(), MonitorFilter{}, nullptr);
        FAIL() << "no exception";
    } catch (const cs1x::ECs1xError& e) {
        EXPECT_STREQ(e.what(), "Error creating File");
    }
}

} // namespace
