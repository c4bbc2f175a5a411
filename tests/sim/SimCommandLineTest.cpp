// The command line of cs1x-sim, and the program's own answers to --help and bad arguments.

#include "sim/SimCommandLine.h"

#include "platform/Error.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>

using sim::parseSimCommandLine;

TEST(SimCommandLine, Defaults) {
    const auto o = parseSimCommandLine({});
    EXPECT_EQ(o.system, platform::MidiSystem::Alsa);
    EXPECT_EQ(o.client, "cs1x-sim");
    EXPECT_EQ(o.port, "Virtual CS1x");
    // The speed of a MIDI cable: 31250 bits per second, with 10 bits on the wire for each byte.
    EXPECT_EQ(o.sim.wireBytesPerSecond, 3125u);
    // Unset is not the same as device 1, which would be stored as 0.
    EXPECT_FALSE(o.sim.deviceSetting);
    EXPECT_FALSE(o.sim.faults.any());
    EXPECT_FALSE(o.help);
}

TEST(SimCommandLine, EveryOption) {
    const auto o = parseSimCommandLine(
        {"--system",  "jack", "--client",      "c",
         "--port",    "p",    "--device",      "7",
         "--latency", "25",   "--wire",        "unlimited",
         "--drop",    "0.25", "--wrong-block", "0.5",
         "--corrupt", "1",    "--delay",       "300:0.1",
         "--seed",    "42",   "--silence",     "3:layer2,current:effect,utility"});
    EXPECT_EQ(o.system, platform::MidiSystem::Jack);
    EXPECT_EQ(o.client, "c");
    EXPECT_EQ(o.port, "p");
    // Device numbers are typed from 1 and stored from 0, so 7 becomes 6. The words all and off
    // become 16 and 17, just above the highest number, 15.
    EXPECT_EQ(o.sim.deviceSetting, 6);
    EXPECT_EQ(o.sim.latencyMs, 25u);
    // A rate of 0 stands for no limit.
    EXPECT_EQ(o.sim.wireBytesPerSecond, 0u);
    EXPECT_EQ(parseSimCommandLine({"--wire", "31250"}).sim.wireBytesPerSecond, 31250u);
    EXPECT_DOUBLE_EQ(o.sim.faults.dropShare, 0.25);
    EXPECT_DOUBLE_EQ(o.sim.faults.wrongBlockShare, 0.5);
    EXPECT_DOUBLE_EQ(o.sim.faults.corruptShare, 1.0);
    EXPECT_EQ(o.sim.faults.delayMs, 300u);
    EXPECT_DOUBLE_EQ(o.sim.faults.delayShare, 0.1);
    EXPECT_EQ(o.sim.faults.seed, 42u);
    // User performances are typed from 1 and stored from 0, so 3:layer2 becomes item 2 with block
    // index 4, as layers begin at index 3. The edit buffer is item 128; utility is item 129 and
    // needs no block name.
    EXPECT_EQ(o.sim.faults.silentBlocks, (std::vector<sim::BlockRef>{{2, 4}, {128, 1}, {129, 0}}));
    EXPECT_EQ(parseSimCommandLine({"--device", "all"}).sim.deviceSetting, 16);
    EXPECT_EQ(parseSimCommandLine({"--device", "off"}).sim.deviceSetting, 17);
    // Without a share after the colon, the delay applies to every answer. The input rate below
    // treats its missing share the same way.
    EXPECT_EQ(parseSimCommandLine({"--delay", "80"}).sim.faults.delayShare, 1.0);
    const auto input = parseSimCommandLine({"--input-rate", "1000:0.5"}).sim.faults;
    EXPECT_EQ(input.inputBytesPerSecond, 1000u);
    EXPECT_DOUBLE_EQ(input.inputCorruptShare, 0.5);
    EXPECT_DOUBLE_EQ(parseSimCommandLine({"--input-rate", "800"}).sim.faults.inputCorruptShare,
                     1.0);
    EXPECT_TRUE(parseSimCommandLine({"--help"}).help);
}

TEST(SimCommandLine, WrongArgumentsSayWhatIsWrong) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // Where an option takes two parts, the message quotes only the part that is wrong: "0" from
    // 0:common and "2" from 900:2.
    for (const Case& c : std::vector<Case>{
             {{"--device", "17"}, "--device: \"17\" is not a number from 1 to 16"},
             {{"--device"}, "--device needs a value"},
             {{"--system", "oss"}, "--system: \"oss\" is not alsa or jack"},
             {{"--drop", "1.5"}, "--drop: \"1.5\" is not a share from 0 to 1"},
             {{"--latency", "-3"}, "--latency: \"-3\" is not a number from 0 to 60000"},
             {{"--frobnicate", "1"}, "unknown argument \"--frobnicate\""},
             {{"--silence", "3:layer5"},
              "--silence: \"3:layer5\" is not ITEM:BLOCK (ITEM 1..128, current or utility; "
              "BLOCK common, effect, controller or layer1..layer4)"},
             {{"--silence", "0:common"}, "--silence: \"0\" is not a number from 1 to 128"},
             {{"--input-rate", "0"}, "--input-rate: \"0\" is not a number from 1 to 10000000"},
             {{"--input-rate", "900:2"}, "--input-rate: \"2\" is not a share from 0 to 1"}}) {
        try {
            parseSimCommandLine(c.args);
            // Reached only if the parser accepted the arguments. An exception of another type is
            // not caught here, and the test framework reports it as a failure.
            ADD_FAILURE() << c.message;
        } catch (const platform::Error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

namespace {

// Runs cs1x-sim through the shell, adds what it prints on both output streams to output, and
// returns its exit code, or -1 if it did not exit by itself. The arguments are not quoted, so the
// shell splits them at spaces.
int run(const std::string& args, std::string& output) {
    FILE* pipe =
        ::popen((std::string("'") + CS1X_SIM_PROGRAM + "' " + args + " 2>&1").c_str(), "r");
    char buffer[256];
    // A line longer than 255 characters arrives in several parts, which are simply joined again.
    while (std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    const int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(SimProgram, HelpAndBadArguments) {
    std::string help;
    EXPECT_EQ(run("--help", help), 0);
    EXPECT_EQ(help, sim::simUsage());
    std::string bad;
    // Bad arguments end the program with code 2 and print the reason followed by the usage, while
    // --help prints the usage alone and ends with 0.
    EXPECT_EQ(run("--wire slow", bad), 2);
    EXPECT_EQ(bad, "cs1x-sim: --wire: \"slow\" is not midi, unlimited or a number of bytes per "
                   "second\n" +
                       sim::simUsage());
}
