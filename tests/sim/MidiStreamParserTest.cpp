// Cutting the byte stream from the program's wire into messages.

#include "sim/MidiStreamParser.h"

#include <gtest/gtest.h>

#include <vector>

using sim::MidiStreamParser;
using Bytes = std::vector<BYTE>;

namespace {

// Feeds the stream in pieces and copies each message out as it is reported. The caller supplies
// the parser so that it can read the drop count afterwards. A piece size of 0 would never reach
// the end of the stream.
std::vector<Bytes> parse(const Bytes& stream, std::size_t pieceSize, MidiStreamParser& p) {
    std::vector<Bytes> out;
    for (std::size_t at = 0; at < stream.size(); at += pieceSize) {
        const std::size_t n = std::min(pieceSize, stream.size() - at);
        p.feed(std::span<const BYTE>(stream.data() + at, n),
               [&](std::span<const BYTE> m) { out.emplace_back(m.begin(), m.end()); });
    }
    return out;
}

} // namespace

// The messages are listed in the order they are reported. Only SysEx messages that were begun and
// not finished count as dropped.
struct StreamCase {
    const char* what;
    Bytes stream;
    std::vector<Bytes> messages;
    std::size_t dropped;
};

class ParserTest : public ::testing::TestWithParam<StreamCase> {};

TEST_P(ParserTest, SameMessagesWhateverThePieces) {
    const StreamCase c = GetParam();
    // Single bytes split every message, three bytes split them at changing places, and 1000 is
    // more than any of the streams holds, so each goes in whole.
    for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{1000}}) {
        MidiStreamParser p;
        EXPECT_EQ(parse(c.stream, piece, p), c.messages) << c.what << ", pieces of " << piece;
        EXPECT_EQ(p.dropped(), c.dropped) << c.what;
    }
}

// Under running status 32, 65 takes over the status 0xB0 of the message before. Real-time bytes
// come out at once, ahead of the SysEx they interrupt, and are missing from it. After F2 with its
// two data bytes, 5 and 6 have no status to belong to and vanish without being counted.
INSTANTIATE_TEST_SUITE_P(
    Streams, ParserTest,
    ::testing::Values(
        StreamCase{"sysex and notes",
                   {0xF0, 0x43, 0x20, 0x4B, 0x60, 0x00, 0x00, 0xF7, 0x90, 60, 100},
                   {{0xF0, 0x43, 0x20, 0x4B, 0x60, 0x00, 0x00, 0xF7}, {0x90, 60, 100}},
                   0},
        StreamCase{"running status and program change",
                   {0xB0, 0, 63, 32, 65, 0xC0, 5},
                   {{0xB0, 0, 63}, {0xB0, 32, 65}, {0xC0, 5}},
                   0},
        StreamCase{"real time inside a sysex",
                   {0xF0, 0x43, 0xF8, 0x10, 0xFE, 0xF7},
                   {{0xF8}, {0xFE}, {0xF0, 0x43, 0x10, 0xF7}},
                   0},
        StreamCase{"a sysex cut short by a status byte is dropped",
                   {0xF0, 0x43, 0x10, 0x4B, 0x90, 64, 1, 0xF0, 0x01, 0xF7},
                   {{0x90, 64, 1}, {0xF0, 0x01, 0xF7}},
                   1},
        StreamCase{"a sysex cut short by another F0",
                   {0xF0, 0x43, 0xF0, 0x43, 0xF7},
                   {{0xF0, 0x43, 0xF7}},
                   1},
        StreamCase{
            "stray data and a lone F7 are ignored", {0x12, 0x34, 0xF7, 0xC1, 9}, {{0xC1, 9}}, 0},
        StreamCase{"system common ends running status",
                   {0x90, 1, 2, 0xF2, 3, 4, 5, 6},
                   {{0x90, 1, 2}, {0xF2, 3, 4}},
                   0}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(Parser, ASysExTooLongForTheBufferIsDroppedAndTheNextOneTaken) {
    Bytes stream{0xF0};
    stream.insert(stream.end(), MidiStreamParser::Capacity + 10, 0x11);
    stream.push_back(0xF7);
    const Bytes next{0xF0, 0x43, 0x20, 0x4B, 0x50, 0x00, 0x00, 0xF7};
    stream.insert(stream.end(), next.begin(), next.end());
    MidiStreamParser p;
    // The long message is fed in many pieces but counts as one drop, and its F7 must not swallow
    // the message behind it.
    EXPECT_EQ(parse(stream, 100, p), std::vector<Bytes>{next});
    EXPECT_EQ(p.dropped(), 1u);

    // The longest message that fits is taken whole.
    Bytes longest{0xF0};
    // F0 and F7 take up two places, so Capacity - 2 data bytes fill the buffer exactly.
    longest.insert(longest.end(), MidiStreamParser::Capacity - 2, 0x22);
    longest.push_back(0xF7);
    MidiStreamParser q;
    EXPECT_EQ(parse(longest, 7, q), std::vector<Bytes>{longest});
}
