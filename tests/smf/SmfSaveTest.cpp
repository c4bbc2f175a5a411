// TSMF.SaveToFile: the exact bytes written, running status, chunk layout per format, write
// failures.

#include "SmfTestSupport.h"

#include "smf/ESMF.h"
#include "smf/TSMF.h"

#include <gtest/gtest.h>

using smftest::Bytes;
using smftest::concat;

namespace {

std::string saveFailure(TSMF& smf, const std::string& path) {
    try {
        smf.SaveToFile(path);
    } catch (const ESMF& failure) {
        return failure.what();
    }
    return "";
}

// A small song built through the track operations, and the bytes it must be written as.
TEST(Save, WritesTheExactBytesOfASmallFormat0File) {
    TSMF smf(0, 96);
    auto track = std::make_unique<TTrack>();
    track->AddTrackName(0, "Hi");
    track->AddTempo(0, 120);
    track->AddShortMsg(0, 0xC0, 5, 0);
    track->AddShortMsg(0, 0x90, 60, 100);
    track->AddShortMsg(96, 0x90, 60, 0);
    const Bytes gm = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    track->AddSysEx(0, gm.data(), 6);
    track->AddShortMsg(0, 0x90, 62, 100);
    track->AddShortMsg(96, 0xD0, 0x40, 0x77); // one data byte: 0x77 is not written
    track->AddShortMsg(0, 0x80, 62, 0);
    ASSERT_TRUE(smf.AddTrack(std::move(track)));

    const Bytes events = {
        0x00, 0xFF, 0x03, 0x02, 'H',  'i',              // track name
        0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,       // tempo 500,000
        0x00, 0xC0, 0x05,                               // program change: one data byte
        0x00, 0x90, 0x3C, 0x64,                         // status after a meta event
        0x60, 0x3C, 0x00,                               // running status
        0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7, // SysEx: length without its F0
        0x00, 0x90, 0x3E, 0x64,                         // status again after SysEx
        0x60, 0xD0, 0x40,                               // channel pressure: one data byte
        0x00, 0x80, 0x3E, 0x00,                         // note off
        0x00, 0xFF, 0x2F, 0x00,                         // end of track
    };
    const Bytes expected = smftest::midiFile(0, 96, {events});

    smftest::TempDir dir;
    smf.SaveToFile(dir.file("tiny.mid"));
    EXPECT_EQ(smftest::readFile(dir.file("tiny.mid")), expected);
    EXPECT_EQ(smf.FileName(), "tiny.mid");

    TSMF again;
    again.LoadFromFile(dir.file("tiny.mid"));
    EXPECT_EQ(again.Format(), 0);
    EXPECT_EQ(again.Division(), 96);
    EXPECT_EQ(smftest::fileEvents(again), smftest::fileEvents(smf));
}

TEST(Save, Format1WritesOneChunkPerTrackEachWithItsEnd) {
    TSMF smf(0, 480);
    auto first = std::make_unique<TTrack>();
    first->AddTempo(0, 100);
    auto second = std::make_unique<TTrack>();
    second->AddShortMsg(480, 0x91, 64, 90);
    smf.AddTrack(std::move(first));
    EXPECT_EQ(smf.Format(), 0);
    smf.AddTrack(std::move(second));
    EXPECT_EQ(smf.Format(), 1) << "a second track makes the file format 1";

    smftest::TempDir dir;
    smf.SaveToFile(dir.file("two.mid"));
    const Bytes expected =
        smftest::midiFile(1, 480,
                          {{0x00, 0xFF, 0x51, 0x03, 0x09, 0x27, 0xC0, 0x00, 0xFF, 0x2F, 0x00},
                           {0x83, 0x60, 0x91, 0x40, 0x5A, 0x00, 0xFF, 0x2F, 0x00}});
    EXPECT_EQ(smftest::readFile(dir.file("two.mid")), expected);
}

// Format 0 with several tracks (a file that holds several chunks although it says format 0)
// is written as one chunk with one end of track after the last event, so nothing is cut off
// when it is read again.
TEST(Save, Format0WithSeveralTracksMergesThemWithOneEndOfTrack) {
    TSMF smf;
    smftest::loadBytes(smf,
                       concat({smftest::header(0, 2, 96),
                               smftest::track({0x00, 0x90, 0x3C, 0x40, 0x10, 0xFF, 0x2F, 0x00}),
                               smftest::track({0x20, 0x91, 0x3E, 0x40, 0x00, 0xFF, 0x2F, 0x00})}));
    ASSERT_EQ(smf.TrackCount(), 2);
    ASSERT_EQ(smf.Format(), 0);
    smftest::TempDir dir;
    smf.SaveToFile(dir.file("merged.mid"));
    EXPECT_EQ(
        smftest::readFile(dir.file("merged.mid")),
        smftest::midiFile(
            0, 96, {{0x00, 0x90, 0x3C, 0x40, 0x20, 0x91, 0x3E, 0x40, 0x00, 0xFF, 0x2F, 0x00}}));
    TSMF again;
    again.LoadFromFile(dir.file("merged.mid"));
    ASSERT_EQ(again.TrackCount(), 1);
    EXPECT_EQ(smftest::mergedEvents(again, 0xFFFF, 16).size(), 3u);
}

TEST(Save, Format2KeepsItsTracksApart) {
    TSMF smf;
    smf.LoadFromFile((smftest::dataDir() / "MIDIOkFormat2.mid").string());
    ASSERT_EQ(smf.TrackCount(), 9);
    smftest::TempDir dir;
    smf.SaveToFile(dir.file("f2.mid"));
    TSMF again;
    again.LoadFromFile(dir.file("f2.mid"));
    EXPECT_EQ(again.Format(), 2);
    EXPECT_EQ(smftest::fileEvents(again), smftest::fileEvents(smf));
}

TEST(Save, LeavesOutNonEventsAndKeepsDataBytesTo7Bits) {
    TSMF smf(0, 96);
    auto track = std::make_unique<TTrack>();
    track->AddShortMsg(0, 0x3C, 1, 2); // no status byte: not a MIDI event
    track->AddShortMsg(0, 0x90, 0xBC, 0xC0);
    smf.AddTrack(std::move(track));
    smftest::TempDir dir;
    smf.SaveToFile(dir.file("seven.mid"));
    EXPECT_EQ(smftest::readFile(dir.file("seven.mid")),
              smftest::midiFile(0, 96, {{0x00, 0x90, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00}}));
}

TEST(Save, AnEmptyObjectWritesAReadableFile) {
    TSMF smf;
    smftest::TempDir dir;
    smf.SaveToFile(dir.file("empty.mid"));
    EXPECT_EQ(smftest::readFile(dir.file("empty.mid")),
              smftest::midiFile(0, 1, {{0x00, 0xFF, 0x2F, 0x00}}));
}

TEST(Save, RefusesAGapADeltaTimeCannotHold) {
    TSMF smf(0, 96);
    auto track = std::make_unique<TTrack>();
    track->InsertShortMsg(0x10000000, 0x90, 60, 1);
    smf.AddTrack(std::move(track));
    smftest::TempDir dir;
    EXPECT_EQ(saveFailure(smf, dir.file("far.mid")), "Error: Unallowed attempt to access Time");
}

TEST(Save, ReportsFilesThatCannotBeWritten) {
    TSMF smf(0, 96);
    smf.AddTrack(std::make_unique<TTrack>());
    smftest::TempDir dir;
    EXPECT_EQ(saveFailure(smf, dir.file("no/such/folder.mid")),
              "Error: Midi file could not be opened for saving");
    EXPECT_EQ(saveFailure(smf, dir.path().string()),
              "Error: Midi file could not be opened for saving");
    EXPECT_EQ(saveFailure(smf, "/dev/full"), "Error: Insufficient disk space");
}

// A track whose end-of-track event comes 960 ticks after its last note is written back with that
// silence, in both formats, and the song's length follows it.
TEST(Save, TheSilenceBeforeTheEndOfTrackIsWrittenBack) {
    const Bytes notes = {0x00, 0x90, 0x3C, 0x40, 0x60, 0x80, 0x3C, 0x00};
    const Bytes endLate = {0x87, 0x40, 0xFF, 0x2F, 0x00};
    const Bytes endNow = {0x00, 0xFF, 0x2F, 0x00};
    for (std::uint16_t format : {0, 1}) {
        SCOPED_TRACE(format);
        const Bytes file = format == 0
                               ? smftest::midiFile(0, 480, {concat({notes, endLate})})
                               : smftest::midiFile(1, 480,
                                                   {concat({notes, endLate}),
                                                    concat({{0x10, 0x91, 0x40, 0x40}, endNow})});
        TSMF smf;
        smftest::loadBytes(smf, file);
        EXPECT_EQ(smf.GetTrack(0)->EndOfTrack()->Time, 96 + 960);
        EXPECT_EQ(smf.GetLengthTicks(), 96 + 960);

        smftest::TempDir dir;
        smf.SaveToFile(dir.file("once.mid"));
        EXPECT_EQ(smftest::readFile(dir.file("once.mid")), file) << "written as read";
        TSMF again;
        again.LoadFromFile(dir.file("once.mid"));
        EXPECT_EQ(smftest::fileEvents(again), smftest::fileEvents(smf));
        EXPECT_EQ(again.GetLengthTicks(), 96 + 960);
        // 1056 ticks at 120 beats per minute and 480 ticks per quarter note.
        EXPECT_EQ(again.LengthMs(), 1100);
    }
}

} // namespace
