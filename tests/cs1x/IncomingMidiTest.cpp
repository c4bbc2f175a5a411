// Received SysEx and bank selects as the program takes them in: what lands in the utility
// image and the edit buffer, and what the screens are told to show.

#include "cs1x/IncomingMidi.h"
#include "cs1x/PerformanceData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;
using cs1x::IncomingSysEx;

// Holds the state that a received message can change, next to a copy of each part from before. The
// tests send raw messages through receive() and then check both where a value landed and that
// nothing else moved.
class IncomingSysExTest : public ::testing::Test {
protected:
    IncomingSysExTest() {
        cs1x::InitUtility(utility);
        cs1x::TBank bank{};
        cs1x::InitBankSlot(bank, 0);
        buffer = bank[0];
        utilityBefore = utility;
        bufferBefore = buffer;
    }

    // The message is kept in `last` because receiveSysEx may rewrite it in place, which the
    // arpeggiator test looks at. Device 0 is our own number and matches the 10 in the third byte
    // of most messages here.
    IncomingSysEx receive(Bytes message, BYTE device = 0) {
        last = std::move(message);
        return cs1x::receiveSysEx(last, {utility, buffer, device});
    }
    // Number of bytes of the edit buffer that differ from before.
    int bufferChanges() const {
        // Compares the raw bytes of all blocks together, so a write into the wrong block is
        // counted too. A byte overwritten with the value it already had does not count.
        const auto* a = reinterpret_cast<const BYTE*>(&buffer);
        const auto* b = reinterpret_cast<const BYTE*>(&bufferBefore);
        int n = 0;
        for (std::size_t i = 0; i < sizeof buffer; ++i)
            n += a[i] != b[i];
        return n;
    }
    bool utilityUnchanged() const { return utility == utilityBefore; }

    cs1x::TUtilityImage utility{}, utilityBefore{};
    cs1x::TPerformanceImage buffer{}, bufferBefore{};
    Bytes last;
};

TEST_F(IncomingSysExTest, SceneMessageForOurDeviceSetsBothScenes) {
    // After 4B come the three address bytes 50 00 17, then the value and F7. The address within
    // the block is what the caller gets back to refresh its display.
    const IncomingSysEx shown = receive({0xF0, 0x43, 0x10, 0x4B, 0x50, 0x00, 0x17, 0x03, 0xF7});
    EXPECT_EQ(cs1x::dataByte(utility, 0x17), 3);
    EXPECT_EQ(shown.utilityAddress, BYTE(0x17));
    EXPECT_EQ(bufferChanges(), 0);
}

TEST_F(IncomingSysExTest, AnotherDeviceNumberIsIgnoredUnlessTheSynthSaysAll) {
    // The synthesizer answers to device 1 only (its default is "All").
    cs1x::dataByte(utility, cs1x::UtilityDeviceNumber) = 0;
    utilityBefore = utility;
    const Bytes scenes{0xF0, 0x43, 0x11, 0x4B, 0x50, 0x00, 0x17, 0x03, 0xF7};
    // The third byte is 11, so the message is for nibble 1. Neither our device 0 nor the
    // synthesizer's stored 0 matches it.
    const IncomingSysEx ignored = receive(scenes);
    EXPECT_TRUE(utilityUnchanged());
    EXPECT_FALSE(ignored.utilityAddress);

    // Device 16 ("All") at the synthesizer: any nibble is taken.
    cs1x::dataByte(utility, cs1x::UtilityDeviceNumber) = cs1x::DeviceSettingAll;
    receive(scenes);
    EXPECT_EQ(cs1x::dataByte(utility, 0x17), 3);

    // Our own device number 1 takes nibble 1 under any setting.
    cs1x::dataByte(utility, cs1x::UtilityDeviceNumber) = 0;
    // Cleared first, since the 3 left by the previous message would let the check pass even if
    // this one were ignored.
    cs1x::dataByte(utility, 0x17) = 0;
    receive(scenes, 1);
    EXPECT_EQ(cs1x::dataByte(utility, 0x17), 3);
}

TEST_F(IncomingSysExTest, MasterVolumeUniversalAndXg) {
    // In the universal message the volume is the byte just before F7, here 0 and then 64h = 100. A
    // result of 0 is a volume and differs from no result at all, which the short message below
    // gives.
    EXPECT_EQ(receive({0xF0, 0x7F, 0x7F, 0x04, 0x01, 0x00, 0x00, 0xF7}).masterVolume, 0);
    EXPECT_EQ(receive({0xF0, 0x7F, 0x7F, 0x04, 0x01, 0x00, 0x64, 0xF7}).masterVolume, 100);
    EXPECT_EQ(receive({0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x04, 0x20, 0xF7}).masterVolume, 32);
    // Too short to carry the volume byte.
    EXPECT_FALSE(receive({0xF0, 0x7F, 0x7F, 0x04, 0x01, 0xF7}).masterVolume);
    // The master volume is only reported; neither the utility image nor the edit buffer has
    // changed.
    EXPECT_TRUE(utilityUnchanged());
    EXPECT_EQ(bufferChanges(), 0);
}

TEST_F(IncomingSysExTest, XgMasterTuneFromItsThreeNibbles) {
    // Four data bytes follow the address and the last three are nibbles, highest first: 4, 0, 0
    // make 400h = 1024, and 7, F, F make 7FFh = 2047. F, F, F would be 4095 and is held at 2047.
    EXPECT_EQ(receive({0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0xF7})
                  .masterTune,
              1024);
    EXPECT_EQ(receive({0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x00, 0x00, 0x07, 0x0F, 0x0F, 0xF7})
                  .masterTune,
              2047);
    // Beyond the tune's range it stops at the end; bytes that are no nibbles are no tune.
    EXPECT_EQ(receive({0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x00, 0x00, 0x0F, 0x0F, 0x0F, 0xF7})
                  .masterTune,
              2047);
    EXPECT_FALSE(receive({0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x00, 0x00, 0x04, 0x10, 0x00, 0xF7})
                     .masterTune);
    // The 11-byte form has no third nibble.
    EXPECT_FALSE(
        receive({0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0xF7}).masterTune);
}

TEST_F(IncomingSysExTest, SystemParameters) {
    struct Row {
        // `stored` differs from `value` where the synthesizer's setting does not follow the byte
        // sent: address 06 ends up as 03 for both 01 and 7F.
        BYTE address, value, stored;
    };
    for (const Row& row : {Row{0x0A, 0x05, 0x05}, Row{0x12, 0x20, 0x20}, Row{0x06, 0x01, 0x03},
                           Row{0x06, 0x7F, 0x03}, Row{0x00, 0x0F, 0x0F}}) {
        const IncomingSysEx shown =
            receive({0xF0, 0x43, 0x10, 0x4B, 0x50, 0x00, row.address, row.value, 0xF7});
        EXPECT_EQ(cs1x::dataByte(utility, row.address), row.stored) << int(row.address);
        EXPECT_EQ(shown.utilityAddress, row.address);
    }
    // Past the utility block: 16h is its last stored byte, 18h..2Ch are ignored.
    utilityBefore = utility;
    EXPECT_FALSE(receive({0xF0, 0x43, 0x10, 0x4B, 0x50, 0x00, 0x18, 0x05, 0xF7}).utilityAddress);
    EXPECT_TRUE(utilityUnchanged());
    EXPECT_EQ(bufferChanges(), 0);
}

TEST_F(IncomingSysExTest, ArpeggiatorSwitchAtItsSystemAddressGoesToThePerformance) {
    const IncomingSysEx shown = receive({0xF0, 0x43, 0x10, 0x4B, 0x50, 0x00, 0x2D, 0x02, 0xF7});
    EXPECT_TRUE(utilityUnchanged());
    EXPECT_EQ(cs1x::dataByte(buffer.Common, 0x2D), 0x02);
    EXPECT_EQ(bufferChanges(), 1);
    ASSERT_TRUE(shown.parameter);
    // The first number is the layer, with 0 for the common part, and the second is the address as
    // the screens know it.
    EXPECT_EQ(*shown.parameter, (IncomingSysEx::Parameter{0, 0x2D}));
    EXPECT_TRUE(shown.arpeggiatorSwitch);
    // The message itself now carries 60 in place of 50, so whatever handles it next sees an
    // ordinary edit-buffer parameter.
    EXPECT_EQ(last, (Bytes{0xF0, 0x43, 0x10, 0x4B, 0x60, 0x00, 0x2D, 0x02, 0xF7}));
}

TEST_F(IncomingSysExTest, CommonParametersInTheirThreeBlocks) {
    struct Row {
        Bytes message;
        const BYTE* first;
        BYTE value;
        const BYTE* second; // the second byte of a two-byte parameter, or nullptr
        BYTE value2;
    };
    // The common addresses run through three blocks: those from 30h belong to the effect block and
    // those from 50h to the controller block. Address 46h is thus effect byte 16h, and 53h is
    // controller byte 03. The pointers into `buffer` stay valid because the loop assigns to it in
    // place.
    const Row rows[] = {
        {{0xF0, 0x43, 0x10, 0x4B, 0x60, 0x00, 0x09, 0x50, 0xF7},
         &cs1x::dataByte(buffer.Common, 0x09),
         0x50,
         nullptr,
         0},
        {{0xF0, 0x43, 0x10, 0x4B, 0x60, 0x00, 0x29, 0x01, 0x49, 0xF7},
         &cs1x::dataByte(buffer.Common, 0x29),
         0x01,
         &cs1x::dataByte(buffer.Common, 0x2A),
         0x49},
        {{0xF0, 0x43, 0x10, 0x4B, 0x60, 0x00, 0x32, 0x41, 0x02, 0xF7},
         &cs1x::dataByte(buffer.Effect, 0x02),
         0x41,
         &cs1x::dataByte(buffer.Effect, 0x03),
         0x02},
        {{0xF0, 0x43, 0x10, 0x4B, 0x60, 0x00, 0x46, 0x11, 0xF7},
         &cs1x::dataByte(buffer.Effect, 0x16),
         0x11,
         nullptr,
         0},
        {{0xF0, 0x43, 0x10, 0x4B, 0x60, 0x00, 0x53, 0x44, 0xF7},
         &cs1x::dataByte(buffer.Controller, 0x03),
         0x44,
         nullptr,
         0},
        {{0xF0, 0x43, 0x10, 0x4B, 0x60, 0x00, 0x58, 0x7F, 0xF7},
         &cs1x::dataByte(buffer.Controller, 0x08),
         0x7F,
         nullptr,
         0},
    };
    for (const Row& row : rows) {
        buffer = bufferBefore;
        const IncomingSysEx shown = receive(row.message);
        EXPECT_EQ(*row.first, row.value) << int(row.message[6]);
        if (row.second) {
            EXPECT_EQ(*row.second, row.value2) << int(row.message[6]);
        }
        // An upper bound and not an exact count, since a value that happens to equal the old one
        // changes nothing.
        EXPECT_LE(bufferChanges(), row.second ? 2 : 1);
        ASSERT_TRUE(shown.parameter);
        // The address is reported as it was received, not as the offset within its block: 32h and
        // not 02.
        EXPECT_EQ(*shown.parameter, (IncomingSysEx::Parameter{0, row.message[6]}));
        EXPECT_EQ(shown.refreshCode, 0);
    }
    EXPECT_TRUE(utilityUnchanged());
}

TEST_F(IncomingSysExTest, AddressesOutsideTheTablesAndBadValuesChangeNothing) {
    // The buffer is not reset between the messages, because none of them may touch it. A layer has
    // 41 data bytes, 00 to 28h, so 29h is the first address past its end.
    for (const Bytes& message : {
             Bytes{0xF0, 0x43, 0x10, 0x4B, 0x60, 0x00, 0x2E, 0x01, 0xF7}, // no such address
             Bytes{0xF0, 0x43, 0x10, 0x4B, 0x60, 0x00, 0x4A, 0x01, 0xF7},
             Bytes{0xF0, 0x43, 0x10, 0x4B, 0x60, 0x00, 0x59, 0x01, 0xF7},
             Bytes{0xF0, 0x43, 0x10, 0x4B, 0x60, 0x01, 0x29, 0x01, 0xF7}, // past a layer
             Bytes{0xF0, 0x43, 0x10, 0x4B, 0x60, 0x05, 0x00, 0x01, 0xF7}, // no layer 5
             Bytes{0xF0, 0x43, 0x10, 0x4B, 0x60, 0x00, 0x09, 0xF7},       // too short
             Bytes{0xF0, 0x43, 0x10, 0x4B, 0x60, 0x00, 0x09, 0x80, 0xF7}, // value no data
             Bytes{0xF0, 0x44, 0x10, 0x4B, 0x60, 0x00, 0x09, 0x01, 0xF7}, // another maker
             Bytes{0xF0, 0x43, 0x20, 0x4B, 0x60, 0x00, 0x09, 0x00, 0xF7}, // a request
             Bytes{0xF0, 0x43, 0x10, 0x4B, 0x70, 0x00, 0x09, 0x01, 0xF7}, // a user memory
         }) {
        const IncomingSysEx shown = receive(message);
        EXPECT_EQ(bufferChanges(), 0) << ::testing::PrintToString(message);
        EXPECT_FALSE(shown.parameter);
    }
    EXPECT_TRUE(utilityUnchanged());
}

TEST_F(IncomingSysExTest, TwoByteParameterInANineByteMessageKeepsItsSecondByte) {
    const BYTE second = cs1x::dataByte(buffer.Common, 0x2A);
    // Address 29h takes two bytes, but here F7 stands where the second would be. The first is
    // stored and the second must survive.
    receive({0xF0, 0x43, 0x10, 0x4B, 0x60, 0x00, 0x29, 0x01, 0xF7});
    EXPECT_EQ(cs1x::dataByte(buffer.Common, 0x29), 0x01);
    EXPECT_EQ(cs1x::dataByte(buffer.Common, 0x2A), second) << "the closing F7 is no value";
}

TEST_F(IncomingSysExTest, LayerParameters) {
    // The sixth byte selects the layer, 1 to 4, and the seventh the address within it.
    IncomingSysEx shown = receive({0xF0, 0x43, 0x10, 0x4B, 0x60, 0x03, 0x07, 0x22, 0xF7});
    EXPECT_EQ(cs1x::dataByte(buffer.layer(3), 0x07), 0x22);
    EXPECT_EQ(*shown.parameter, (IncomingSysEx::Parameter{3, 0x07}));
    // 05 carries the detune in two bytes.
    shown = receive({0xF0, 0x43, 0x10, 0x4B, 0x60, 0x04, 0x05, 0x09, 0x03, 0xF7});
    EXPECT_EQ(cs1x::dataByte(buffer.layer(4), 0x05), 0x09);
    EXPECT_EQ(cs1x::dataByte(buffer.layer(4), 0x06), 0x03);
    shown = receive({0xF0, 0x43, 0x10, 0x4B, 0x60, 0x01, 0x28, 0x10, 0xF7});
    EXPECT_EQ(cs1x::dataByte(buffer.layer(1), 0x28), 0x10);
    // One, two and one bytes from the three messages, none of them undone in between. Four changes
    // in all show that no other layer was written.
    EXPECT_EQ(bufferChanges(), 4);
}

// A dump of `count` data bytes at 60 mm ll, its data 1, 2, 3, ..., checksum and F7.
Bytes dump(BYTE mm, BYTE ll, int count) {
    // Nine bytes precede the data: the start, the size in bytes 4 and 5 and the address in bytes 6
    // to 8. With checksum and F7 the message has count + 11 bytes.
    Bytes m{0xF0, 0x43, 0x00, 0x4B, 0x00, BYTE(count), 0x60, mm, ll};
    for (int i = 0; i < count; ++i)
        m.push_back(BYTE((i + 1) & 0x7F));
    // A fixed number and not a computed checksum. The dumps below are taken in with it, so
    // receiving does not depend on the sum.
    m.push_back(0x55);
    m.push_back(0xF7);
    return m;
}

TEST_F(IncomingSysExTest, DumpsReplaceTheirBlockWithHeaderAndChecksumButNoF7) {
    struct Row {
        Bytes message;
        BYTE* image;
        std::size_t size;
        // The code tells the screens which block to refresh: 1 common, 2 effect, 3 controller, and
        // 3 plus the layer number for a layer, which makes 7 for layer 4.
        int code;
    };
    const Row rows[] = {
        {dump(0, 0x00, 46), buffer.Common.data(), buffer.Common.size(), 1},
        {dump(0, 0x30, 23), buffer.Effect.data(), buffer.Effect.size(), 2},
        {dump(0, 0x50, 9), buffer.Controller.data(), buffer.Controller.size(), 3},
        {dump(1, 0x00, 41), buffer.layer(1).data(), buffer.layer(1).size(), 4},
        {dump(4, 0x00, 41), buffer.layer(4).data(), buffer.layer(4).size(), 7},
    };
    for (const Row& row : rows) {
        buffer = bufferBefore;
        const BYTE lastByte = row.image[row.size - 1];
        const IncomingSysEx shown = receive(row.message);
        EXPECT_EQ(shown.refreshCode, row.code);
        // For the common block this compares 56 of its 57 bytes, header and checksum included.
        EXPECT_EQ(std::memcmp(row.image, row.message.data(), row.size - 1), 0) << row.code;
        EXPECT_EQ(row.image[row.size - 1], lastByte) << "the image's own F7 stays";
    }
    EXPECT_TRUE(utilityUnchanged());
}

TEST_F(IncomingSysExTest, ALongDumpIsCutAtItsBlockAndAShortOneLeavesNoF7) {
    // 60 data bytes for the 41 of a layer: only the layer's image changes.
    const cs1x::TPerformanceImage before = buffer;
    receive(dump(2, 0x00, 60));
    // The message has 71 bytes and the layer's image 52. The first 51 are copied, and the last
    // place keeps the F7 of the image, although a data byte of the dump would have fallen there.
    EXPECT_EQ(std::memcmp(buffer.layer(2).data(), last.data(), 51), 0);
    EXPECT_EQ(buffer.layer(2)[51], before.layer(2)[51]);
    EXPECT_EQ(buffer.layer(3), before.layer(3));
    EXPECT_EQ(buffer.layer(1), before.layer(1));

    // A common dump of 5 data bytes: header, data and checksum land, the F7 does not.
    buffer = before;
    receive(dump(0, 0x00, 5));
    // Five data bytes make a message of 16, of which 15 land. Byte 15 still holds what the image
    // had there, so a short dump does not put an end mark into the middle of the block.
    EXPECT_EQ(std::memcmp(buffer.Common.data(), last.data(), 15), 0);
    EXPECT_EQ(buffer.Common[15], before.Common[15]);
    EXPECT_EQ(buffer.Effect, before.Effect);
    EXPECT_EQ(buffer.layer(1), before.layer(1));

    // A user memory's dump or another address is no edit-buffer dump.
    buffer = before;
    Bytes user = dump(0, 0x00, 46);
    user[6] = 0x70;
    EXPECT_EQ(receive(user).refreshCode, 0);
    // A dump is accepted only at the start of a block, and 20h lies inside the common one.
    EXPECT_EQ(receive(dump(0, 0x20, 10)).refreshCode, 0);
    EXPECT_EQ(receive(dump(2, 0x01, 41)).refreshCode, 0) << "a layer block starts at 00";
    EXPECT_EQ(bufferChanges(), 0);
}

TEST(BankSelectMemoryTest, ProgramChangeTakesTheLastBankSelect) {
    struct Row {
        // -1 means that this half of the bank select is not sent at all.
        int msb, lsb;
        cs1x::ReceivedBank bank;
    };
    for (const Row& row :
         {Row{63, 64, cs1x::ReceivedBank::Preset}, Row{63, 65, cs1x::ReceivedBank::User},
          Row{63, 66, cs1x::ReceivedBank::Unchanged}, Row{0, 65, cs1x::ReceivedBank::Unchanged},
          Row{-1, -1, cs1x::ReceivedBank::Unchanged}}) {
        // 128 lies outside the 0 to 127 of a MIDI data byte, so it can mark a half that has not
        // been received. The start with 0 and 128 must count as no bank select, which the last row
        // checks.
        BYTE msb = 0, lsb = 128;
        if (row.msb >= 0) {
            // Controller 0 carries the upper half of a bank select and controller 32 the lower.
            // The result tells the caller whether the controller was one of the two.
            EXPECT_TRUE(cs1x::rememberBankSelect(msb, lsb, 0, BYTE(row.msb)));
        }
        if (row.lsb >= 0) {
            EXPECT_TRUE(cs1x::rememberBankSelect(msb, lsb, 32, BYTE(row.lsb)));
        }
        EXPECT_EQ(cs1x::bankOfProgramChange(msb, lsb), row.bank) << row.msb << " " << row.lsb;
        // Asking for the bank uses it up: both halves go back to 128, whether or not they named a
        // known bank.
        EXPECT_EQ(msb, 128);
        EXPECT_EQ(lsb, 128);
    }
    BYTE msb = 63, lsb = 65;
    // Controller 74 is no bank select, so its value 32 must not replace either of the remembered
    // halves.
    EXPECT_FALSE(cs1x::rememberBankSelect(msb, lsb, 74, 32));
    EXPECT_EQ(msb, 63);
    EXPECT_EQ(lsb, 65);
    // A second program change has no bank select left.
    cs1x::bankOfProgramChange(msb, lsb);
    EXPECT_EQ(cs1x::bankOfProgramChange(msb, lsb), cs1x::ReceivedBank::Unchanged);
}

TEST(BulkDumpTriggerTest, WordAndLongParametersOfTheAnnouncement) {
    EXPECT_TRUE(cs1x::isBulkDumpTrigger(0x084C, 0xF7000404));
    // The two long values differ in bits 16 to 23 alone. The word, the top byte F7 and the lower
    // half 0404 must all match, and the refusals below change them one at a time.
    EXPECT_TRUE(cs1x::isBulkDumpTrigger(0x084C, 0xF77F0404)) << "byte 7 may be anything";
    EXPECT_FALSE(cs1x::isBulkDumpTrigger(0x084B, 0xF7000404));
    EXPECT_FALSE(cs1x::isBulkDumpTrigger(0x084C, 0xF7000405));
    EXPECT_FALSE(cs1x::isBulkDumpTrigger(0x084C, 0x00000404));
    EXPECT_FALSE(cs1x::isBulkDumpTrigger(0, 0));
}

} // namespace
