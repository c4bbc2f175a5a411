// The rules of the CS1x set-up data on files built in memory: the set-up limit, the mode check
// and the move of dumps behind program changes, the device numbers, what is sent, what the
// dialog is shown, and what its OK removes and inserts.

#include "player/SetupData.h"
#include "cs1x/PerformanceData.h"
#include "platform/Error.h"
#include "smf/EventMask.h"
#include "smf/TSMF.h"
#include "smf/TTrack.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// A 9-byte Yamaha parameter change with device nibble 0.
Bytes parameter(BYTE model, BYTE high, BYTE mid, BYTE low, BYTE value) {
    // The address sits in bytes 4 to 6 and the value in byte 7, which is what the tests below
    // vary.
    return {0xF0, 0x43, 0x10, model, high, mid, low, value, 0xF7};
}
// One message for each mode the check tells apart. The last two differ in their value alone: 3
// selects performance mode, 0 does not.
const Bytes kGmOn{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
const Bytes kGsReset{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};
const Bytes kXgOn = parameter(0x4C, 0x00, 0x00, 0x7E, 0x00);
const Bytes kPerformanceMode = parameter(0x4B, 0x50, 0x00, 0x06, 0x03);
const Bytes kOtherMode = parameter(0x4B, 0x50, 0x00, 0x06, 0x00);

// A bulk dump of `count` data bytes to address 60 mm ll, device nibble 0.
Bytes dump(BYTE mid, BYTE low, std::size_t count) {
    // Nine bytes of header, the data, then two closing bytes, so 46 data bytes make a message of
    // 57. The byte ahead of F7 is a fixed 0 and is not worked out from the data. Byte 5 holds the
    // count, which must therefore stay small.
    Bytes m{0xF0, 0x43, 0x00, 0x4B, 0x00, BYTE(count), 0x60, mid, low};
    m.resize(9 + count, 0x20);
    m.push_back(0x00);
    m.push_back(0xF7);
    return m;
}
Bytes utilityDump(BYTE mode) {
    Bytes m{0xF0, 0x43, 0x00, 0x4B, 0x00, 24, 0x50, 0x00, 0x00};
    m.resize(9 + 24, 0);
    // Byte 15 is data byte 6 behind the 9-byte header, the same address 50 00 06 that the single
    // mode parameter writes.
    m[15] = mode;
    m.push_back(0x00);
    m.push_back(0xF7);
    return m;
}

// Gives an event in the form the tests write their literals in: SysEx with F0 and F7, and program
// change or channel pressure as two bytes. Meta events have no form here, so callers leave them
// out first.
Bytes bytesOf(const TTrackEvent& e) {
    if (e.Status >= 0xF0 && e.Status != 0xFF)
        return Bytes(e.DataPtr, e.DataPtr + e.Length);
    if (hasOneDataByte(e.Status))
        return {e.Status, e.Data1};
    return {e.Status, e.Data1, e.Data2};
}

// A song of two tracks named "song.mid": events go in by time into the track given.
class Song {
public:
    // Format 1 with 96 ticks per quarter. The file name is set because the error texts begin with
    // it.
    explicit Song(int tracks = 2) : smf(1, 96) {
        for (int i = 0; i < tracks; ++i)
            smf.AddTrack(std::make_unique<TTrack>());
        smf.SetFileName("song.mid");
    }
    // Returns the inserted event so that a test can follow it when its time or track changes.
    // SysEx of equal time keep the order of the calls. A short message needs at least two bytes;
    // an absent third one goes in as 0.
    PTrackEvent at(std::int32_t time, const Bytes& m, int track = 0) {
        TTrack& t = *smf.GetTrack(track);
        if (m[0] == 0xF0)
            return t.InsertSysEx(time, m.data(), std::uint32_t(m.size()), TiePlacement::AfterEqual);
        return t.InsertShortMsg(time, m[0], m[1], m.size() > 2 ? m[2] : 0);
    }
    // Every channel message and SysEx of the song in time order, with its time.
    std::vector<std::pair<std::int32_t, Bytes>> events() {
        // Searches through the song and not track by track, so events of both tracks come merged
        // by time.
        std::vector<std::pair<std::int32_t, Bytes>> all;
        for (PTrackEvent e = smf.FindFirst(emAll & ~emMeta, kAllChannels); e;
             e = smf.FindNext(emAll & ~emMeta, kAllChannels))
            all.emplace_back(e->Time, bytesOf(*e));
        return all;
    }
    // The same of one track, in its own order.
    std::vector<Bytes> track(int index) {
        // The end-of-track event closes the walk and is not part of the result.
        std::vector<Bytes> all;
        const TTrack& t = *smf.GetTrack(index);
        for (PTrackEvent e = t.Head(); e != t.EndOfTrack(); e = e->Next)
            if (e->Status != 0xFF)
                all.push_back(bytesOf(*e));
        return all;
    }
    TSMF smf;
};

// An empty result means that nothing was thrown. Exceptions of other types pass through and fail
// the test.
std::string errorOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const platform::Error& e) {
        return e.what();
    }
    return {};
}

TEST(SetupLimitTest, IsTheFirstNoteOnOfAnyTrackAndChannel) {
    // Note-offs and controllers do not set a limit, so the error stays until a note-on exists. Of
    // the two note-ons, the one at tick 30 wins although it is in the second track and on another
    // channel.
    Song song;
    EXPECT_EQ(errorOf([&] { player::SetupLimit(song.smf); }), "song.mid contains no notes !");
    song.at(5, {0x80, 60, 0});
    song.at(7, {0xB0, 7, 100});
    EXPECT_EQ(errorOf([&] { player::SetupLimit(song.smf); }), "song.mid contains no notes !");
    song.at(40, {0x95, 60, 1}, 0);
    song.at(30, {0x9F, 61, 0}, 1); // velocity 0 counts too
    EXPECT_EQ(player::SetupLimit(song.smf), 30);
}

// --- Mode check ---

struct ModeRow {
    // Becomes the last part of the test's name, so it must be unique and made of letters and
    // digits.
    const char* name;
    std::vector<Bytes> beforeNote; // at ticks 0, 1, 2, ...
    std::vector<Bytes> afterNote;
    // Empty where the file passes the check.
    const char* error;
};

class CheckFileModeTest : public ::testing::TestWithParam<ModeRow> {};

TEST_P(CheckFileModeTest, RaisesForFilesOfOtherModes) {
    // The messages under test go into track 1 and the note into track 0, so the check has to look
    // at the tracks together. Those of afterNote lie at tick 101, one past the limit of 100.
    const ModeRow& row = GetParam();
    Song song;
    std::int32_t t = 0;
    for (const Bytes& m : row.beforeNote)
        song.at(t++, m, 1);
    song.at(100, {0x90, 60, 100});
    for (const Bytes& m : row.afterNote)
        song.at(101, m, 1);
    EXPECT_EQ(errorOf([&] { player::CheckFileMode(song.smf, 100, 0); }), row.error);
}

// For XG and performance mode the last message before the first note decides: XG on followed by
// performance mode passes, the other way round raises. A utility dump counts like the single mode
// parameter. GM and GS are refused outright, and GM ahead of XG is reported as GM.
INSTANTIATE_TEST_SUITE_P(
    Rows, CheckFileModeTest,
    ::testing::Values(
        ModeRow{"Nothing", {}, {}, ""},
        ModeRow{"Gm", {kGmOn}, {}, "song.mid is made for GM mode !"},
        ModeRow{"GmAfterTheFirstNote", {}, {kGmOn, kGsReset, kXgOn}, ""},
        ModeRow{"Gs", {kGsReset}, {}, "song.mid is made for GS mode !"},
        ModeRow{"GsWhateverByteOne",
                {Bytes{0xF0, 0x00, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7}},
                {},
                "song.mid is made for GS mode !"},
        ModeRow{"XgOn", {kXgOn}, {}, "song.mid is made for XG mode !"},
        ModeRow{"PerformanceModeThenXgOn",
                {kPerformanceMode, kXgOn},
                {},
                "song.mid is made for XG mode !"},
        ModeRow{"XgOnThenPerformanceMode", {kXgOn, kPerformanceMode}, {}, ""},
        ModeRow{"OtherMode", {kOtherMode}, {}, "song.mid is made for XG mode !"},
        ModeRow{"GmBeforeXg", {kGmOn, kXgOn}, {}, "song.mid is made for GM mode !"},
        ModeRow{"UtilityDumpInXgMode", {utilityDump(0x00)}, {}, "song.mid is made for XG mode !"},
        ModeRow{"UtilityDumpInPerformanceMode", {kXgOn, utilityDump(0x03)}, {}, ""},
        ModeRow{"OtherCs1xMessagesChangeNothing",
                {kXgOn, parameter(0x4B, 0x60, 0x00, 0x06, 0x00), dump(0, 0, 46)},
                {},
                "song.mid is made for XG mode !"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CheckFileModeTest, ADumpJustAheadOfAProgramChangeMovesBehindIt) {
    Song song;
    // The program change is at 14. The dump four ticks ahead of it moves to 15, one tick behind
    // the change; the one five ticks ahead stays at 9. The performance mode message at 12 is near
    // enough but is no dump, so it stays too.
    const PTrackEvent moved = song.at(10, dump(0, 0, 46), 1);
    const PTrackEvent early = song.at(9, dump(1, 0, 41), 0);
    const PTrackEvent shortOne = song.at(12, kPerformanceMode, 1);
    song.at(14, {0xC0, 5});
    song.at(200, {0x90, 60, 100});
    player::CheckFileMode(song.smf, 200, 0);
    EXPECT_EQ(moved->Time, 15);
    EXPECT_EQ(early->Time, 9);
    EXPECT_EQ(shortOne->Time, 12);
    // Moving an event changes the playing order, so the play list has to be marked for rebuilding.
    EXPECT_TRUE(song.smf.PlayListDirty());
    // Behind the program change in its own track.
    EXPECT_EQ(song.smf.TrackIndexOf(moved), 1);
}

TEST(CheckFileModeTest, OnlyProgramChangesOfTheReceiveChannelMoveDumps) {
    Song song;
    // The receive channel is 3. The change on that channel at 14 moves the dump from 10 to 15,
    // while the change on channel 0 at 20 leaves the dump beside it alone.
    const PTrackEvent atTen = song.at(10, dump(0, 0, 46), 1);
    song.at(14, {0xC3, 5});
    const PTrackEvent atTwenty = song.at(20, dump(0, 0x30, 23), 1);
    song.at(20, {0xC0, 5});
    song.at(200, {0x90, 60, 100});
    player::CheckFileMode(song.smf, 200, 3);
    EXPECT_EQ(atTen->Time, 15);
    EXPECT_EQ(atTwenty->Time, 20);
}

TEST(CheckFileModeTest, EachProgramChangeTakesOnlyTheDumpsSinceTheLastOne) {
    Song song;
    // The change at 12 moves the dump to 13. The one at 14 is near enough to move it again to 15,
    // which must not happen.
    const PTrackEvent dumped = song.at(10, dump(0, 0, 46), 1);
    song.at(12, {0xC0, 1});
    song.at(14, {0xC0, 2}); // the list was emptied by the first change
    song.at(200, {0x90, 60, 100});
    player::CheckFileMode(song.smf, 200, 0);
    EXPECT_EQ(dumped->Time, 13);
}

TEST(CheckFileModeTest, EventsAfterTheFirstNoteAreNotLookedAt) {
    Song song;
    // Dump and program change are close enough for a move, but both lie behind the limit of 50.
    const PTrackEvent late = song.at(60, dump(0, 0, 46), 1);
    song.at(62, {0xC0, 1});
    song.at(50, {0x90, 60, 100});
    player::CheckFileMode(song.smf, 50, 0);
    EXPECT_EQ(late->Time, 60);
}

// --- Device numbers ---

TEST(ReplaceDeviceNumbersTest, EveryYamahaSysExOverSixBytesOfTheWholeFile) {
    Song song;
    // The length limit is tested from both sides: six bytes stay, seven are changed. The Roland
    // message is long enough but has another maker's number in byte 1.
    const Bytes roland{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};
    const Bytes sixBytes{0xF0, 0x43, 0x10, 0x4C, 0x00, 0xF7};
    const Bytes sevenBytes{0xF0, 0x43, 0x21, 0x7F, 0x00, 0x01, 0xF7};
    const PTrackEvent cs1x = song.at(0, parameter(0x4B, 0x50, 0x00, 0x06, 0x03));
    const PTrackEvent xg = song.at(1, kXgOn, 1);
    const PTrackEvent other = song.at(2, sevenBytes);
    const PTrackEvent six = song.at(3, sixBytes);
    const PTrackEvent gs = song.at(4, roland);
    song.at(5, {0x90, 60, 100});
    const PTrackEvent late = song.at(5000, dump(2, 0, 41), 1);
    // Only the low half of byte 2 is replaced, the high half tells the kind of message and stays:
    // 0x10 becomes 0x1B, 0x21 becomes 0x2B, and the dump's 0x00 becomes 0x0B. The dump at tick
    // 5000 shows that the first note is no limit here.
    player::ReplaceDeviceNumbers(song.smf, 0x0B);
    EXPECT_EQ(cs1x->DataPtr[2], 0x1B);
    EXPECT_EQ(xg->DataPtr[2], 0x1B);
    EXPECT_EQ(other->DataPtr[2], 0x2B);
    EXPECT_EQ(late->DataPtr[2], 0x0B);
    EXPECT_EQ(bytesOf(*six), sixBytes);
    EXPECT_EQ(bytesOf(*gs), roland);
}

// --- Sending ---

TEST(SendSetupPartTest, SendsSysExAndChannelMessagesUpToTheFirstNote) {
    Song song;
    // Tick 4 holds the first note. Other messages at that same tick still go out, those at 5 and 6
    // do not. Notes and the meta event at tick 3 are left out wherever they stand.
    song.at(0, kPerformanceMode);
    song.at(0, {0xB3, 7, 100}, 1); // another channel goes out too
    song.at(1, {0xC0, 12});
    song.at(2, {0x80, 60, 0});
    song.at(2, {0xE0, 0, 64}, 1);
    song.smf.GetTrack(0)->InsertMeta(3, 1, reinterpret_cast<const BYTE*>("x"), 1);
    song.at(4, {0x90, 60, 100}, 1);
    song.at(4, {0xA0, 60, 10}, 1);
    song.at(4, {0xD0, 10});
    song.at(5, {0xB0, 7, 1});
    song.at(6, kXgOn);

    std::vector<std::string> calls;
    // Logs the receiver, the length and the byte ahead of F7, which is the value of a parameter
    // change: 9 and 3 for the performance mode message.
    auto sysex = [&](const char* who) {
        return [&calls, who](const BYTE* d, WORD n) {
            calls.push_back(std::string(who) + " " + std::to_string(n) + " " +
                            std::to_string(d[n - 2]));
        };
    };
    auto shortMsg = [&](const char* who) {
        return [&calls, who](BYTE s, BYTE a, BYTE b) {
            calls.push_back(std::string(who) + " " + std::to_string(s) + " " + std::to_string(a) +
                            " " + std::to_string(b));
        };
    };
    player::SetupSink sink{sysex("putLong"), sysex("handleSysEx"), shortMsg("putShort"),
                           shortMsg("handle")};
    player::SendSetupPart(song.smf, player::SetupLimit(song.smf), sink);
    // Each message goes to the port first and to the handler second, before the next one starts.
    // The order is by time across the tracks, and program change and channel pressure carry 0 as
    // their third byte.
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "putLong 9 3", "handleSysEx 9 3", "putShort 179 7 100", "handle 179 7 100",
                         "putShort 192 12 0", "handle 192 12 0", "putShort 224 0 64",
                         "handle 224 0 64", "putShort 208 10 0", "handle 208 10 0",
                         "putShort 160 60 10", "handle 160 60 10"}));
}

TEST(SendSetupPartTest, AFailingPortEndsTheSendingAtThatMessage) {
    Song song;
    song.at(0, {0xB0, 7, 1});
    song.at(1, {0xB0, 7, 2});
    song.at(2, {0xB0, 7, 3});
    song.at(3, {0x90, 60, 100});
    int sent = 0;
    // Just putShort is filled in, so the sending has to cope with a sink whose other functions are
    // unset.
    player::SetupSink sink;
    sink.putShort = [&](BYTE, BYTE, BYTE value) {
        // The second message is refused: the first has been counted, and the third must not be
        // tried after the error.
        if (value == 2)
            throw platform::Error("refused");
        ++sent;
    };
    EXPECT_EQ(errorOf([&] { player::SendSetupPart(song.smf, 3, sink); }), "refused");
    EXPECT_EQ(sent, 1);
}

// --- What the dialog is shown ---

TEST(ScanSetupTest, KeepsTheLastOfEachKindOnTheReceiveChannel) {
    // The scan is for channel 2 with the first note at tick 10. The events placed between the
    // expected ones are near misses: another channel, an unknown bank, an address without a block,
    // or a time after the note.
    Song song;
    song.at(0, {0xB2, 32, 64});
    const PTrackEvent lsb = song.at(1, {0xB2, 32, 65});
    song.at(2, {0xB2, 32, 66}); // no performance bank
    const PTrackEvent program = song.at(3, {0xC2, 7});
    song.at(4, {0xC0, 9}); // another channel
    const PTrackEvent volume = song.at(4, {0xB2, 7, 90}, 1);
    const PTrackEvent reset = song.at(4, {0xB2, 121, 0}, 1);
    const PTrackEvent master = song.at(5, {0xF0, 0x7F, 0x7F, 0x04, 0x01, 0x00, 0x40, 0xF7});
    const PTrackEvent receive = song.at(5, parameter(0x4B, 0x50, 0x00, 0x00, 0x02));
    const PTrackEvent scene = song.at(5, parameter(0x4B, 0x50, 0x00, 0x17, 0x09));
    const PTrackEvent mode = song.at(6, kPerformanceMode);
    // Comes later than the performance mode message but has another value, so it must not take its
    // place in the scan.
    song.at(7, kOtherMode);
    // Address 00 00 7F, which is not the 00 00 7E of kXgOn.
    const PTrackEvent xgReset = song.at(7, parameter(0x4C, 0x00, 0x00, 0x7F, 0x00));
    const PTrackEvent common = song.at(8, dump(0, 0, 46));
    const PTrackEvent layer3 = song.at(8, dump(3, 0, 41), 1);
    song.at(9, dump(5, 0, 41));    // no layer 5
    song.at(9, dump(0, 0x10, 10)); // no block there
    song.at(10, {0x90, 60, 100});
    song.at(11, dump(0, 0x30, 23)); // after the first note

    const player::SetupScan scan = player::ScanSetup(song.smf, 10, 2);
    EXPECT_EQ(scan.bankSelectLsb, lsb);
    EXPECT_EQ(scan.programChange, program);
    EXPECT_EQ(scan.channelVolume, volume);
    EXPECT_EQ(scan.resetControllers, reset);
    EXPECT_EQ(scan.masterVolume, master);
    EXPECT_EQ(scan.receiveChannel, receive);
    EXPECT_EQ(scan.scene, scene);
    EXPECT_EQ(scan.performanceMode, mode);
    EXPECT_EQ(scan.xgReset, xgReset);
    // Blocks 0 to 2 are the three parts of the common data and 3 to 6 the layers 1 to 4, so layer
    // 3 is found at 5. A block without a dump stays null.
    EXPECT_EQ(scan.blocks[0], common);
    EXPECT_EQ(scan.blocks[1], nullptr);
    EXPECT_EQ(scan.blocks[5], layer3);

    // The second argument is the state of the preset button. It loses here to the bank select in
    // the file.
    const player::SetupChoice proposed = player::ProposedChoice(scan, true);
    EXPECT_TRUE(proposed.performanceMode && proposed.resetParameters &&
                proposed.selectPerformance && proposed.masterVolume && proposed.channelVolume &&
                proposed.resetControllers && proposed.receiveChannel && proposed.scene &&
                proposed.currentPerformance);
    EXPECT_FALSE(proposed.presetBank) << "bank select 65: the user bank";
    EXPECT_EQ(proposed.program, 7);
    EXPECT_EQ(proposed.sceneMode, 3) << "a scene value above 3 shows both";
    EXPECT_FALSE(proposed.currentFromEditor);
}

TEST(ScanSetupTest, WithoutBankSelectTheControlPanelsBankIsMeant) {
    // A program change without a bank select leaves the bank open, so the proposal takes it from
    // the second argument.
    Song song;
    song.at(0, {0xC0, 3});
    song.at(1, {0x90, 60, 100});
    const player::SetupScan scan = player::ScanSetup(song.smf, 1, 0);
    EXPECT_TRUE(player::ProposedChoice(scan, true).presetBank);
    EXPECT_FALSE(player::ProposedChoice(scan, false).presetBank);
    EXPECT_EQ(player::ProposedChoice(scan, false).program, 3);
}

TEST(ScanSetupTest, AnEmptySetUpPartProposesNothing) {
    Song song;
    song.at(0, {0x90, 60, 100});
    const player::SetupChoice proposed =
        player::ProposedChoice(player::ScanSetup(song.smf, 0, 0), false);
    EXPECT_FALSE(proposed.performanceMode || proposed.selectPerformance || proposed.scene ||
                 proposed.currentPerformance || proposed.masterVolume);
    // True although the argument is false: without a program change the button is not asked.
    EXPECT_TRUE(proposed.presetBank);
    EXPECT_EQ(proposed.program, 0);
    EXPECT_EQ(proposed.sceneMode, 0);
    // With no dump in the file, the editor is the one place the performance can come from.
    EXPECT_TRUE(proposed.currentFromEditor);
}

// --- What OK writes ---

cs1x::TPerformanceImage editorPerformance() {
    cs1x::TBank bank{};
    cs1x::InitBankSlot(bank, 0);
    cs1x::TPerformanceImage current = bank[0];
    // The image keeps each block with its 9-byte header, so index 9 is the first data byte. The
    // mark lets a test recognise the editor's data in the song.
    current.Common[9] = 'E';
    return current;
}

// Ticks all the boxes except the current performance, which each test sets for itself. The bank,
// program and scene differ from the defaults, so a value that is not carried over shows up.
player::SetupChoice everything() {
    player::SetupChoice c;
    c.performanceMode = c.resetParameters = c.selectPerformance = c.masterVolume = true;
    c.channelVolume = c.resetControllers = c.receiveChannel = c.scene = true;
    c.presetBank = false;
    c.program = 11;
    c.sceneMode = 2;
    return c;
}

// The messages of everything() on receive channel 2 with device number 5.
const std::vector<Bytes> kEverything{
    {0xF0, 0x43, 0x15, 0x4B, 0x50, 0x00, 0x06, 0x01, 0xF7},
    {0xF0, 0x43, 0x15, 0x4C, 0x00, 0x00, 0x7F, 0x00, 0xF7},
    {0xF0, 0x43, 0x15, 0x4B, 0x50, 0x00, 0x06, 0x03, 0xF7},
    {0xF0, 0x43, 0x15, 0x4B, 0x50, 0x00, 0x00, 0x02, 0xF7},
    {0xB2, 0x00, 0x3F},
    {0xB2, 0x20, 0x41},
    {0xC2, 11},
    {0xF0, 0x7F, 0x7F, 0x04, 0x01, 0x00, 0x7F, 0xF7},
    {0xB2, 0x07, 0x7F},
    {0xB2, 0x79, 0x00},
    {0xF0, 0x43, 0x15, 0x4B, 0x50, 0x00, 0x17, 0x02, 0xF7},
};

TEST(SetupMessagesTest, InTheDialogsOrder) {
    EXPECT_EQ(player::SetupMessages(everything(), 2, 5), kEverything);
    // A choice without the parameter reset drops just the 00 00 7F message; the mode is still set
    // to 1 and then to 3. The preset bank is 0x40 where the user bank is 0x41, and channel 15
    // gives the status bytes BF and CF.
    player::SetupChoice preset;
    preset.selectPerformance = true;
    preset.performanceMode = true; // without the reset
    EXPECT_EQ(player::SetupMessages(preset, 15, 0),
              (std::vector<Bytes>{{0xF0, 0x43, 0x10, 0x4B, 0x50, 0x00, 0x06, 0x01, 0xF7},
                                  {0xF0, 0x43, 0x10, 0x4B, 0x50, 0x00, 0x06, 0x03, 0xF7},
                                  {0xBF, 0x00, 0x3F},
                                  {0xBF, 0x20, 0x40},
                                  {0xCF, 0}}));
}

// A file with a full set-up part on receive channel 2 and things that are no set-up.
struct SetUpSong : Song {
    // The set-up is spread over both tracks, with the first note at tick 10. Mixed in are messages
    // that resemble set-up but must survive a rewrite.
    SetUpSong() {
        at(0, {0xB2, 0, 63});
        at(0, {0xB2, 32, 64});
        at(1, {0xC2, 4});
        at(1, {0xC5, 4}, 1); // another channel
        at(1, {0xB5, 7, 4}, 1);
        at(2, {0xF0, 0x7F, 0x7F, 0x04, 0x01, 0x00, 0x40, 0xF7}, 1);
        at(2, parameter(0x4B, 0x50, 0x00, 0x00, 0x02), 1);
        at(2, parameter(0x4B, 0x50, 0x00, 0x17, 0x01), 1);
        at(3, kPerformanceMode, 1);
        at(3, parameter(0x4C, 0x00, 0x00, 0x7F, 0x00), 1);
        at(3, parameter(0x4B, 0x60, 0x00, 0x00, 'A'), 1); // a name character stays
        // The earlier of two equal common dumps at tick 4. The scan keeps the later one, so this
        // pointer stands for the one to be dropped.
        fileCommon = at(4, dump(0, 0, 46), 1);
        at(4, dump(0, 0, 46), 1);
        fileLayer = at(5, dump(2, 0, 41), 1);
        at(6, {0xB2, 7, 100});
        at(6, {0xB2, 121, 0});
        at(6, {0xB2, 1, 0}); // modulation stays
        at(10, {0x90, 60, 100});
        at(11, {0xC2, 9}); // after the first note
    }
    PTrackEvent fileCommon = nullptr;
    PTrackEvent fileLayer = nullptr;
};

// What is left once the set-up is gone: the other channel's messages, the name character,
// modulation, the note, and the program change behind it.
const std::vector<std::pair<std::int32_t, Bytes>> kNoSetUp{
    {1, {0xC5, 4}},    {1, {0xB5, 7, 4}},     {3, parameter(0x4B, 0x60, 0x00, 0x00, 'A')},
    {6, {0xB2, 1, 0}}, {10, {0x90, 60, 100}}, {11, {0xC2, 9}},
};

TEST(RewriteSetupTest, OkWithEveryBoxUncheckedRemovesEverySetUpMessage) {
    SetUpSong song;
    // The scan holds pointers to events of the song, so it has to be taken before the rewrite and
    // belongs to this state of the song.
    const player::SetupScan scan = player::ScanSetup(song.smf, 10, 2);
    player::RewriteSetup(song.smf, 10, 2, 0, scan, player::SetupChoice{}, editorPerformance());
    EXPECT_EQ(song.events(), kNoSetUp);
    EXPECT_TRUE(song.smf.PlayListDirty());
}

TEST(RewriteSetupTest, KeepingTheFilesPerformanceKeepsItsLastDumpOfEachBlock) {
    SetUpSong song;
    const player::SetupScan scan = player::ScanSetup(song.smf, 10, 2);
    player::SetupChoice choice;
    choice.currentPerformance = true;
    choice.currentFromEditor = false;
    player::RewriteSetup(song.smf, 10, 2, 0, scan, choice, editorPerformance());
    // The dumps keep their times. They belong behind the three events at ticks 1, 1 and 3, hence
    // positions 3 and 4.
    auto expected = kNoSetUp;
    expected.insert(expected.begin() + 3, {4, bytesOf(*song.fileCommon)});
    expected.insert(expected.begin() + 4, {5, bytesOf(*song.fileLayer)});
    EXPECT_EQ(song.events(), expected);
    // Compared by event and not by bytes, as the two common dumps have equal contents.
    EXPECT_NE(song.smf.TrackIndexOf(scan.blocks[0]), -1) << "the last common dump";
    EXPECT_EQ(song.smf.TrackIndexOf(song.fileCommon), -1) << "an earlier one goes";
}

TEST(RewriteSetupTest, InsertsIntoTrackZeroAtTickZeroAfterItsEvents) {
    Song song;
    // With the limit at 0, old events and new set-up share one tick, so the order within track 0
    // is what is tested.
    song.at(0, {0x90, 60, 100}); // the first note at tick 0
    song.at(0, {0xB2, 1, 5});
    song.at(0, {0xB4, 7, 5}, 1);
    const player::SetupScan scan = player::ScanSetup(song.smf, 0, 2);
    player::SetupChoice choice = everything();
    choice.currentPerformance = true; // no dump in the file: the editor's
    // The dumps are expected from the editor, which rests on this default of SetupChoice.
    ASSERT_TRUE(choice.currentFromEditor);
    const cs1x::TPerformanceImage current = editorPerformance();
    player::RewriteSetup(song.smf, 0, 2, 5, scan, choice, current);

    std::vector<Bytes> expected{{0x90, 60, 100}, {0xB2, 1, 5}};
    expected.insert(expected.end(), kEverything.begin(), kEverything.end());
    const std::vector<Bytes> track = song.track(0);
    // Two old events, eleven messages and seven dumps make 20.
    ASSERT_EQ(track.size(), expected.size() + 7);
    EXPECT_EQ(std::vector<Bytes>(track.begin(), track.begin() + long(expected.size())), expected);
    // The seven blocks of the current performance, as bulk dumps with device number 5.
    const std::vector<std::array<BYTE, 4>> addresses{
        {0x60, 0, 0x00, 46}, {0x60, 0, 0x30, 23}, {0x60, 0, 0x50, 9}, {0x60, 1, 0x00, 41},
        {0x60, 2, 0x00, 41}, {0x60, 3, 0x00, 41}, {0x60, 4, 0x00, 41}};
    for (std::size_t b = 0; b < 7; ++b) {
        const Bytes& d = track[expected.size() + b];
        SCOPED_TRACE(b);
        // Nine header bytes and two closing ones around the data: 46 gives 57.
        ASSERT_EQ(d.size(), addresses[b][3] + 11u);
        EXPECT_EQ(Bytes(d.begin(), d.begin() + 4), (Bytes{0xF0, 0x43, 0x05, 0x4B}));
        // Bytes 5 to 8 are the data count and the three address bytes, reordered here because the
        // table lists the count last.
        EXPECT_EQ(Bytes(d.begin() + 5, d.begin() + 9),
                  (Bytes{addresses[b][3], addresses[b][0], addresses[b][1], addresses[b][2]}));
        EXPECT_EQ(d.back(), 0xF7);
    }
    // The mark set by editorPerformance, so the data comes from the editor.
    EXPECT_EQ(track[expected.size()][9], 'E');
    // The second track is untouched: the controller is on channel 4, not on the receive channel.
    EXPECT_EQ(song.track(1), (std::vector<Bytes>{{0xB4, 7, 5}}));
}

TEST(RewriteSetupTest, TheEditorsDumpsTakeTheTimesOfTheFilesDumps) {
    SetUpSong song;
    const player::SetupScan scan = player::ScanSetup(song.smf, 10, 2);
    player::SetupChoice choice;
    choice.currentPerformance = true;
    choice.currentFromEditor = true;
    player::RewriteSetup(song.smf, 10, 2, 0, scan, choice, editorPerformance());
    // Length picks out the dumps: the other messages here have at most nine bytes, and the
    // shortest block with nine data bytes makes 20.
    std::vector<std::int32_t> times;
    for (const auto& [time, bytes] : song.events())
        if (bytes.size() > 11)
            times.push_back(time);
    // Common at 4, layer 2 at 5; the other blocks at 0.
    EXPECT_EQ(times, (std::vector<std::int32_t>{0, 0, 0, 0, 0, 4, 5}));
}

// Runs the dialog's OK with what it proposes, as a user who confirms it.
void confirmProposal(Song& song, BYTE rc, bool presetButtonDown) {
    // Limit, scan and proposal are worked out afresh on each call, since a rewrite replaces events
    // that an earlier scan pointed to.
    const std::int32_t limit = player::SetupLimit(song.smf);
    const player::SetupScan scan = player::ScanSetup(song.smf, limit, rc);
    player::RewriteSetup(song.smf, limit, rc, 0, scan,
                         player::ProposedChoice(scan, presetButtonDown), editorPerformance());
}

TEST(RewriteSetupTest, ConfirmingTheProposalAgainChangesNothing) {
    // Without the performance, the proposal must not add dumps; with it, the dumps now in the file
    // must be proposed and kept.
    for (bool withPerformance : {false, true}) {
        SCOPED_TRACE(withPerformance ? "with the current performance" : "without");
        Song song;
        song.at(0, {0x90, 60, 100}, 1);
        song.at(0, {0xB0, 1, 1});
        player::SetupChoice choice = everything();
        choice.currentPerformance = withPerformance;
        const player::SetupScan scan = player::ScanSetup(song.smf, 0, 2);
        player::RewriteSetup(song.smf, 0, 2, 0, scan, choice, editorPerformance());
        // The events with their times after one rewrite are the yardstick. Both states of the
        // preset button must give the same, because the file now has a bank select that decides.
        const auto once = song.events();
        confirmProposal(song, 2, true);
        EXPECT_EQ(song.events(), once);
        confirmProposal(song, 2, false);
        EXPECT_EQ(song.events(), once);
    }
}

TEST(RewriteSetupTest, TheProposalOfAForeignFileIsKeptByConfirmingIt) {
    SetUpSong song;
    // The first confirmation may still rearrange a file set up elsewhere, so the comparison starts
    // from its result and asks that a second one change nothing.
    confirmProposal(song, 2, true);
    const auto once = song.events();
    confirmProposal(song, 2, true);
    EXPECT_EQ(song.events(), once);
    const player::SetupChoice proposed =
        player::ProposedChoice(player::ScanSetup(song.smf, 10, 2), false);
    // The file's bank select 64 decides for the preset bank although the button is passed as
    // false. Program 4 and scene 1 have also come through both rewrites.
    EXPECT_TRUE(proposed.presetBank);
    EXPECT_EQ(proposed.program, 4);
    EXPECT_EQ(proposed.sceneMode, 1);
}

} // namespace
