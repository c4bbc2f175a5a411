// The monitor's decoder: a table of messages of every kind and the text and kind shown for
// each, with the controller names of the table file the build makes.

#include "monitor/MonitorDecoder.h"
#include "cs1x/LoadConstantTables.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using monitor::MessageKind;
using Bytes = std::vector<BYTE>;

// One message with both answers expected for it; the text and the kind come from separate
// functions and have to agree on what the message is.
struct Row {
    Bytes bytes;
    MessageKind kind;
    const char* text;
};

class MonitorDecoderTest : public ::testing::Test {
protected:
    // Loads the tables once for the whole suite, because the tests just read them. They are
    // released in TearDownTestSuite instead of living until the program exits.
    static void SetUpTestSuite() {
        s_tables = std::make_unique<cs1x::TConstantTables>();
        std::int32_t code = 0;
        cs1x::LoadConstantTables(*s_tables, LORIMBEL_CONSTANT_DLL, code);
    }
    static void TearDownTestSuite() { s_tables.reset(); }
    static inline std::unique_ptr<cs1x::TConstantTables> s_tables;
};

// Order of recognition matters in several rows. The panel's announcement has 0x4C in fourth place
// like the XG messages, yet counts as a bulk dump. A parameter request (0x30) shares the kind of
// parameter changes, while a dump request (0x20) has a kind of its own.
TEST_F(MonitorDecoderTest, EveryKindOfMessageDecodesToItsText) {
    // Channels and device numbers are shown from 1, so 0x8F is channel 16 and 0x13 is device 4.
    // Note 60 is C3: 60 / 12 - 2 = 3. Pitch bend joins two 7-bit halves, low one first, and
    // subtracts 8192: 127 and 127 give 16383 - 8192 = +8191. Signed CS1x values are centred on 64,
    // so 0x4A is 74 - 64 = +10. Master Tune is put together from four 4-bit parts: 0, 4, 0, 0 is
    // 0x400, or 1024.
    const std::vector<Row> rows = {
        // Channel messages: note names as the editor shows them, controllers by the table.
        {{0x90, 60, 100}, MessageKind::Note, "Note On ch 1 C3 (60) vel 100"},
        {{0x8F, 0, 64}, MessageKind::Note, "Note Off ch 16 C-2 (0) vel 64"},
        {{0xA2, 127, 5}, MessageKind::BendPressure, "Key Pressure ch 3 G8 (127) 5"},
        {{0xB0, 7, 100}, MessageKind::Controller, "Control Change ch 1 7 Channel Volume MSB = 100"},
        {{0xB1, 3, 9}, MessageKind::Controller, "Control Change ch 2 3 -- = 9"},
        {{0xB0, 123, 0}, MessageKind::Controller, "Control Change ch 1 123 All Notes Off = 0"},
        {{0xC4, 5}, MessageKind::Program, "Program Change ch 5 5"},
        {{0xD0, 64}, MessageKind::BendPressure, "Channel Pressure ch 1 64"},
        {{0xE0, 0, 64}, MessageKind::BendPressure, "Pitch Bend ch 1 0"},
        {{0xE0, 0, 0}, MessageKind::BendPressure, "Pitch Bend ch 1 -8192"},
        {{0xE0, 127, 127}, MessageKind::BendPressure, "Pitch Bend ch 1 +8191"},
        // System messages.
        {{0xF8}, MessageKind::System, "Timing Clock"},
        {{0xFA}, MessageKind::System, "Start"},
        {{0xF2, 1, 1}, MessageKind::System, "Song Position 129"},
        // CS1x parameter changes: the editor's page, name and shown value.
        {{0xF0, 0x43, 0x10, 0x4B, 0x60, 0x02, 0x11, 0x4A, 0xF7},
         MessageKind::Cs1xParameter,
         "CS1x Parameter dev 1 Layer 2: Filter Cut Off = +10"},
        {{0xF0, 0x43, 0x10, 0x4B, 0x60, 0x01, 0x0C, 60, 0xF7},
         MessageKind::Cs1xParameter,
         "CS1x Parameter dev 1 Layer 1: Note Limit High = C3"},
        {{0xF0, 0x43, 0x13, 0x4B, 0x60, 0x04, 0x0A, 1, 0xF7},
         MessageKind::Cs1xParameter,
         "CS1x Parameter dev 4 Layer 4: Panorama = L63"},
        {{0xF0, 0x43, 0x10, 0x4B, 0x60, 0x03, 0x13, 0x40, 0xF7},
         MessageKind::Cs1xParameter,
         "CS1x Parameter dev 1 Layer 3: Amplitude EG Attack Time = +0"},
        {{0xF0, 0x43, 0x10, 0x4B, 0x60, 0x00, 0x2B, 1, 0xF7},
         MessageKind::Cs1xParameter,
         "CS1x Parameter dev 1 Common: Arpeggiator Type = UpOct2"},
        {{0xF0, 0x43, 0x10, 0x4B, 0x60, 0x00, 0x53, 0x4C, 0xF7},
         MessageKind::Cs1xParameter,
         "CS1x Parameter dev 1 Common: Pitch / Porta Pitch Range = +12"},
        {{0xF0, 0x43, 0x10, 0x4B, 0x60, 0x00, 0x08, 1, 0xF7},
         MessageKind::Cs1xParameter,
         "CS1x Parameter dev 1 Common: Category = Pf"},
        {{0xF0, 0x43, 0x10, 0x4B, 0x60, 0x00, 0x09, 100, 0xF7},
         MessageKind::Cs1xParameter,
         "CS1x Parameter dev 1 Mixer: Performance Volume = 100"},
        {{0xF0, 0x43, 0x10, 0x4B, 0x60, 0x00, 0x0B, 90, 0xF7},
         MessageKind::Cs1xParameter,
         "CS1x Parameter dev 1 Knobs: Scene 1 Knob 2 = 90"},
        {{0xF0, 0x43, 0x10, 0x4B, 0x60, 0x00, 0x30, 1, 1, 0xF7},
         MessageKind::Cs1xParameter,
         "CS1x Parameter dev 1 Common: Effects Reverb Type = Rev Hall2"},
        {{0xF0, 0x43, 0x10, 0x4B, 0x60, 0x00, 0x29, 0, 120, 0xF7},
         MessageKind::Cs1xParameter,
         "CS1x Parameter dev 1 Common: Arpeggiator Tempo = 120"},
        {{0xF0, 0x43, 0x10, 0x4B, 0x60, 0x00, 0x2E, 5, 0xF7},
         MessageKind::Cs1xParameter,
         "CS1x Parameter dev 1 60 00 2E = 05"},
        {{0xF0, 0x43, 0x10, 0x4B, 0x50, 0x00, 0x06, 3, 0xF7},
         MessageKind::Cs1xParameter,
         "CS1x Parameter dev 1 Utility 06 = 03"},
        {{0xF0, 0x43, 0x30, 0x4B, 0x60, 0x00, 0x00, 0xF7},
         MessageKind::Cs1xParameter,
         "CS1x Parameter Request dev 1 60 00 00"},
        // Bulk dumps by item and block, dump requests.
        {{0xF0, 0x43, 0x00, 0x4B, 0x00, 0x29, 0x72, 0x04, 0x00, 0, 0xF7},
         MessageKind::Cs1xBulkDump,
         "CS1x Bulk Dump dev 1 PFM Nr.5 Layer 2, 41 data bytes"},
        {{0xF0, 0x43, 0x00, 0x4B, 0x00, 0x2E, 0x60, 0x00, 0x00, 0, 0xF7},
         MessageKind::Cs1xBulkDump,
         "CS1x Bulk Dump dev 1 Current Common, 46 data bytes"},
        {{0xF0, 0x43, 0x00, 0x4B, 0x00, 0x18, 0x50, 0x00, 0x00, 0, 0xF7},
         MessageKind::Cs1xBulkDump,
         "CS1x Bulk Dump dev 1 Utility, 24 data bytes"},
        {{0xF0, 0x43, 0x20, 0x4B, 0x70, 0x7F, 0x30, 0xF7},
         MessageKind::Cs1xDumpRequest,
         "CS1x Dump Request dev 1 PFM Nr.128 Effect"},
        {{0xF0, 0x43, 0x20, 0x4B, 0x60, 0x00, 0x50, 0xF7},
         MessageKind::Cs1xDumpRequest,
         "CS1x Dump Request dev 1 Current Controller"},
        {{0xF0, 0x43, 0x00, 0x4C, 0x08, 0x04, 0x04, 0x00, 0xF7},
         MessageKind::Cs1xBulkDump,
         "CS1x Bulk Dump announced by the panel"},
        // XG and universal messages.
        {{0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0xF7},
         MessageKind::Xg,
         "XG Master Tune dev 1 = 1024"},
        {{0xF0, 0x43, 0x30, 0x4C, 0x00, 0x00, 0x00, 0xF7},
         MessageKind::Xg,
         "XG Master Tune Request dev 1"},
        {{0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7},
         MessageKind::Xg,
         "XG System On dev 1"},
        {{0xF0, 0x7F, 0x7F, 0x04, 0x01, 0x00, 0x64, 0xF7},
         MessageKind::Universal,
         "Universal Master Volume = 100"},
        {{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}, MessageKind::Universal, "GM System On"},
        {{0xF0, 0x41, 0x10, 0x42, 0x12, 0xF7}, MessageKind::OtherSysEx, "SysEx, 6 bytes"},
        {{0x12, 0x34, 0xF7}, MessageKind::OtherSysEx, "SysEx continued, 3 bytes"},
    };
    // Dump rows are shortened: the number of data bytes in the text comes from the header, 0x29
    // giving 41, not from the bytes present. An address without a known name, such as 60 00 2E,
    // falls back to hex. A message that doesn't begin with 0xF0 but holds data bytes is described
    // as the continuation of a SysEx.
    for (const Row& row : rows) {
        // The row's bytes are printed in hex on a mismatch, since the table gives the rows no
        // names.
        EXPECT_EQ(monitor::DescribeMessage(row.bytes, s_tables.get()), row.text)
            << monitor::HexText(row.bytes);
        // Several message types share one kind: key pressure, channel pressure and pitch bend are
        // all BendPressure. A new row must use the group's kind, not one of its own.
        EXPECT_EQ(monitor::KindOf(row.bytes), row.kind) << monitor::HexText(row.bytes);
    }
}

// The tables are optional: a null pointer drops the controller's name, and the number and value
// remain.
TEST_F(MonitorDecoderTest, WithoutTheTablesAControllerShowsItsNumber) {
    EXPECT_EQ(monitor::DescribeMessage(Bytes{0xB0, 7, 100}, nullptr),
              "Control Change ch 1 7 = 100");
}

TEST_F(MonitorDecoderTest, ALineHasTheTimeSinceTheOriginTheDirectionAndACutNote) {
    monitor::MonitorMessage message;
    // Times are in milliseconds, and the origin is subtracted before formatting: 61234 ms is 1
    // minute, 1 second and 234 ms. An origin other than 0 makes a forgotten subtraction visible.
    message.Time = 1000 + 61234;
    message.Direction = platform::MidiDirection::In;
    message.Bytes = {0xF0, 0x41};
    // Length is the size the message had when it passed, Bytes what was kept of it. 300 against 2
    // marks it as cut, which adds the note in brackets; the description itself counts the kept
    // bytes.
    message.Length = 300;
    EXPECT_EQ(monitor::MessageLine(message, 1000, nullptr),
              "01:01.234  In   SysEx, 2 bytes (first 2 of 300 bytes kept)");
    message.Direction = platform::MidiDirection::Out;
    message.Bytes = {0xFC};
    // Length has to be set along with Bytes: left at 300, this one-byte message would also be
    // shown as cut. The direction is padded to the same width as above, so the descriptions line
    // up.
    message.Length = 1;
    EXPECT_EQ(monitor::MessageLine(message, 1000, nullptr), "01:01.234  Out  Stop");
}

} // namespace
