// The command line of cs1x-transfer, its choice of ports and its raw SysEx files.

#include "cs1x/transfer/TransferCommandLine.h"

#include "cs1x/DumpCheck.h"
#include "cs1x/PerformanceData.h"
#include "platform/Error.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using cs1x::TransferProgramOptions;
using Command = TransferProgramOptions::Command;

// A row without --speed, --device or --system expects the defaults 100, 1 and ALSA.
TEST(TransferCommandLineTest, ReadsEachCommandWithItsOptions) {
    struct Row {
        std::vector<std::string> args;
        Command command;
        std::string port, file;
        bool utility;
        int speed, device;
        platform::MidiSystem system;
    };
    using platform::MidiSystem;
    // The rows put options both before and after the command, and reach the accepted ends of the
    // ranges: speed 0 and 255, device 1 and 16.
    const std::vector<Row> rows = {
        {{"--list"}, Command::List, "", "", false, 100, 1, MidiSystem::Alsa},
        {{"--list", "--system", "jack"}, Command::List, "", "", false, 100, 1, MidiSystem::Jack},
        {{"receive", "CS1x", "bank.syx"},
         Command::Receive,
         "CS1x",
         "bank.syx",
         false,
         100,
         1,
         MidiSystem::Alsa},
        {{"receive", "CS1x", "b.syx", "--utility", "--device", "16"},
         Command::Receive,
         "CS1x",
         "b.syx",
         true,
         100,
         16,
         MidiSystem::Alsa},
        {{"--system", "jack", "send", "synth", "b.syx", "--speed", "0"},
         Command::Send,
         "synth",
         "b.syx",
         false,
         0,
         1,
         MidiSystem::Jack},
        {{"send", "synth", "b.syx", "--speed", "255", "--device", "1"},
         Command::Send,
         "synth",
         "b.syx",
         false,
         255,
         1,
         MidiSystem::Alsa},
        {{"receive", "x", "y", "--help"}, Command::Help, "", "", false, 100, 1, MidiSystem::Alsa},
    };
    for (const Row& row : rows) {
        // The argument count tells apart rows that start alike: the two plain receive rows read
        // "receive ... (3)" and "receive ... (6)".
        SCOPED_TRACE(row.args.front() + " ... (" + std::to_string(row.args.size()) + ")");
        TransferProgramOptions o = cs1x::parseTransferCommandLine(row.args);
        EXPECT_EQ(o.command, row.command);
        // Help wins over the command given with it, and what was parsed besides is left open: the
        // row passes "x" and "y" but lists an empty port and file.
        if (row.command == Command::Help)
            continue;
        EXPECT_EQ(o.port, row.port);
        EXPECT_EQ(o.file, row.file);
        EXPECT_EQ(o.utility, row.utility);
        EXPECT_EQ(o.speed, row.speed);
        EXPECT_EQ(o.device, row.device);
        EXPECT_EQ(o.system, row.system);
    }
}

TEST(TransferCommandLineTest, RefusesWhatItCannotDoSayingWhat) {
    struct Row {
        std::vector<std::string> args;
        std::string says;
    };
    // The refused numbers lie just outside the ranges, 0 and 17 for the device and -1 for the
    // speed. "2x" shows that digits followed by anything else are refused, not read as 2.
    const std::vector<Row> rows = {
        {{}, "nothing to do"},
        {{"fetch", "a", "b"}, "unknown command \"fetch\""},
        {{"receive", "CS1x"}, "receive needs a PORT and a FILE.syx"},
        {{"send", "a", "b", "c"}, "send needs a PORT and a FILE.syx"},
        {{"--list", "CS1x"}, "--list takes no port or file"},
        {{"receive", "a", "b", "--device", "0"}, "--device takes a number from 1 to 16"},
        {{"receive", "a", "b", "--device", "17"}, "--device takes a number from 1 to 16"},
        {{"receive", "a", "b", "--device", "2x"}, "--device takes a number from 1 to 16"},
        {{"send", "a", "b", "--speed", "-1"}, "--speed takes a number from 0 to 255"},
        {{"send", "a", "b", "--speed"}, "--speed needs a value"},
        {{"receive", "a", "b", "--speed", "5"}, "--speed belongs to send"},
        {{"send", "a", "b", "--utility"}, "--utility belongs to receive"},
        {{"--list", "--system", "oss"}, "--system is alsa or jack"},
        {{"--list", "--verbose"}, "unknown option --verbose"},
    };
    for (const Row& row : rows) {
        try {
            cs1x::parseTransferCommandLine(row.args);
            // Reached only if the parser did not throw. It is a non-fatal failure, so the
            // remaining rows still run.
            ADD_FAILURE() << "accepted: " << row.says;
        } catch (const platform::Error& e) {
            // Looks for a part of the message, so the program may add words around it without
            // breaking the test.
            EXPECT_NE(std::string(e.what()).find(row.says), std::string::npos) << e.what();
        }
    }
}

TEST(TransferCommandLineTest, APortIsTheNameOrThePartOfOneThatNamesOnlyIt) {
    // "CS1x MIDI 1" is also the beginning of "CS1x MIDI 10", so without precedence for the whole
    // name it would fit two ports and be refused.
    const std::vector<std::string> names = {"Midi Through Port-0", "CS1x MIDI 1", "CS1x MIDI 10",
                                            "synth-out:synth out"};
    EXPECT_EQ(cs1x::findPort(names, "CS1x MIDI 1"), 1u) << "the whole name wins";
    EXPECT_EQ(cs1x::findPort(names, "MIDI 10"), 2u);
    // The text occurs twice in this name, yet it is one port that fits, so the choice is clear.
    EXPECT_EQ(cs1x::findPort(names, "synth"), 3u);
    EXPECT_EQ(cs1x::findPort(names, "CS1x"), std::nullopt) << "two fit";
    EXPECT_EQ(cs1x::findPort(names, "Yamaha"), std::nullopt);
    // Empty text is part of any name and must not pick a port.
    EXPECT_EQ(cs1x::findPort(names, ""), std::nullopt);
}

TEST(TransferCommandLineTest, TheBankFileIsTheUtilityThenSevenIntactDumpsPerPerformance) {
    auto bank = std::make_unique<cs1x::TBank>();
    for (int p = 0; p < 128; ++p)
        cs1x::InitBankSlot(*bank, p);
    // Marks one data byte that the end of the test looks up in the file, which proves that layers
    // land in their own performance and place.
    cs1x::dataByte((*bank)[77].layer(3), 5) = 0x2A;
    cs1x::TUtilityImage utility{};
    cs1x::InitUtility(utility);
    for (bool withUtility : {true, false}) {
        std::vector<BYTE> file = cs1x::bankFile(*bank, utility, withUtility);
        // One performance takes 57 + 32 + 20 + 208 = 317 bytes, so the bank is 40,576 bytes, or
        // 40,611 with the utility in front.
        EXPECT_EQ(file.size(), (withUtility ? 35u : 0u) + 128u * (57 + 32 + 20 + 4 * 52));
        std::vector<std::vector<BYTE>> messages = cs1x::sysExMessages(file);
        ASSERT_EQ(messages.size(), 128u * 7 + (withUtility ? 1 : 0));
        std::size_t i = 0;
        if (withUtility) {
            // The increment steps over the utility, so the loop below starts at the first
            // performance in both cases.
            EXPECT_EQ(cs1x::intactBulkDump(messages[i++])->item, cs1x::ItemUtility);
        }
        for (int p = 0; p < 128; ++p)
            for (int index = 0; index < 7; ++index, ++i) {
                auto block = cs1x::intactBulkDump(messages[i]);
                // Fatal, because the next two lines dereference the block.
                ASSERT_TRUE(block) << "message " << i;
                EXPECT_EQ(block->item, p);
                EXPECT_EQ(block->index(), index);
            }
        // Layers count from 1 and follow three other blocks, so layer 3 is block 5 of its
        // performance: message 77 * 7 + 5 = 544, or 545 after a utility.
        const std::vector<BYTE>& layer3 = messages[(withUtility ? 1 : 0) + 77 * 7 + 5];
        // Data byte 5 of the image sits behind the block header in the message.
        EXPECT_EQ(layer3[cs1x::BlockHeaderSize + 5], 0x2A);
    }
}

TEST(TransferCommandLineTest, AFileThatIsNotWholeSysExMessagesIsRefused) {
    using Bytes = std::vector<BYTE>;
    // An empty file is no error here; it simply holds no messages.
    EXPECT_TRUE(cs1x::sysExMessages({}).empty());
    // F0 directly followed by F7 counts as a message of its own; whether the content is a dump is
    // for intactBulkDump to tell.
    EXPECT_EQ(cs1x::sysExMessages({0xF0, 0x43, 0xF7, 0xF0, 0xF7}).size(), 2u);
    // In order: a byte before the first F0, a message without its F7, an F0 inside an open
    // message, and a byte left over after the last F7.
    for (const Bytes& file : {Bytes{0x43, 0xF0, 0xF7}, Bytes{0xF0, 0x43, 0x10},
                              Bytes{0xF0, 0x43, 0xF0, 0x01, 0xF7}, Bytes{0xF0, 0xF7, 0x00}}) {
        EXPECT_THROW(cs1x::sysExMessages(file), platform::Error);
    }
}

} // namespace
