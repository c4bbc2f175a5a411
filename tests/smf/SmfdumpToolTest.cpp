// The smfdump tool: listing, summary, failure exit, rewriting.

#include "SmfTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sys/wait.h>

namespace {

// What one run left behind: exitCode is -1 when the command did not exit normally, and err holds
// just the first line of the error output, or nothing if there was none.
struct ToolRun {
    int exitCode;
    std::vector<std::string> out;
    std::string err;
};

// A file that cannot be opened gives an empty list, because the first getline already fails.
std::vector<std::string> linesOf(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The arguments go through the shell as they stand, so callers must quote paths themselves. Both
// output streams land in a temporary directory, which has to live until linesOf has read them.
ToolRun smfdump(const std::string& arguments) {
    smftest::TempDir dir;
    const std::string command = std::string(SMFDUMP_PATH) + " " + arguments + " >" +
                                dir.file("out") + " 2>" + dir.file("err");
    const int status = std::system(command.c_str());
    ToolRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, linesOf(dir.file("out")), {}};
    const auto err = linesOf(dir.file("err"));
    run.err = err.empty() ? "" : err.front();
    return run;
}

std::string data(const std::string& name) {
    return "'" + (smftest::dataDir() / name).string() + "'";
}

TEST(Smfdump, ListsEveryEventInMergedOrderAndSumsUp) {
    const ToolRun run = smfdump(data("MIDIOkFormat1.mid"));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Seventeen events, one per line, and the summary as the last line.
    ASSERT_EQ(run.out.size(), 18u);
    EXPECT_EQ(run.out[0], "0\t0\t0\tFF\t04 02 18 08\tmeta 58");
    EXPECT_EQ(run.out[3], "1\t0\t0\tC0\t05");
    EXPECT_EQ(run.out[8], "2\t96\t500\t91\t43 40");
    // The end of track has no data bytes, so two tabs stand side by side and the columns keep
    // their places.
    EXPECT_EQ(run.out[16], "3\t384\t2000\tFF\t\tmeta 2F");
    EXPECT_EQ(run.out[17], "format 1, division 96, tracks 4, events 17, length 384 ticks, 2000 ms");
}

TEST(Smfdump, ShowsTheTextOfTextEvents) {
    const ToolRun run = smfdump(data("MIDIOkFormat1-lyrics.mid"));
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out[0], "0\t0\t0\tFF\t48 65 6C 6C 6F 20 6B 61 72 61 6F 6B 65\tmeta 01 "
                          "\"Hello karaoke\"");
    EXPECT_EQ(run.out.back(),
              "format 1, division 96, tracks 1, events 21, length 479 ticks, 2495 ms");
}

TEST(Smfdump, SaysHowManyStrayMessagesWereSkipped) {
    smftest::TempDir dir;
    // A timing clock and a song position pointer between two notes of one track.
    smftest::writeFile(dir.file("stray.mid"),
                       smftest::midiFile(0, 96,
                                         {{0x00, 0x90, 0x3C, 0x40, 0x00, 0xF8, 0x60, 0xF2, 0x00,
                                           0x10, 0x00, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00}}));
    const ToolRun run = smfdump("'" + dir.file("stray.mid") + "'");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_EQ(run.out.size(), 5u);
    // The skipped messages still count for time: the song position pointer carries delta 0x60, so
    // the second note lands at tick 96. That note has no status byte of its own and takes 0x90
    // from the first note, across both skipped messages.
    EXPECT_EQ(run.out[1], "0\t96\t500\t90\t3C 00");
    EXPECT_EQ(run.out[3], "events skipped: 2 (system common and real-time messages, which a MIDI "
                          "file cannot carry)");
    EXPECT_EQ(run.out[4], "format 0, division 96, tracks 1, events 3, length 96 ticks, 500 ms");
}

TEST(Smfdump, FailsWithTheStatusText) {
    // Exit codes differ by stage: 1 when loading fails, with nothing on standard output, 2 when no
    // arguments are given, and 3 when the rewritten file cannot be saved.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"MIDIBadHeaderSMTPE.mid", "Error: SMPTE in this MidiFile is not supported"},
        {"MIDIBadHeaderFormat.mid", "Error: This is a Midifile type 3, which is not supported"},
        {"absent.mid", "Error: Midi-File could not be opened"},
    };
    for (const auto& [file, text] : rows) {
        const ToolRun run = smfdump(data(file));
        EXPECT_EQ(run.exitCode, 1) << file;
        EXPECT_EQ(run.err, text) << file;
        EXPECT_TRUE(run.out.empty()) << file;
    }
    EXPECT_EQ(smfdump("").exitCode, 2);
}

TEST(Smfdump, RewritesTheFileThroughTheLibrary) {
    smftest::TempDir dir;
    const std::string out = "'" + dir.file("re.mid") + "'";
    const ToolRun first = smfdump(data("Yubatake/Town.mid") + " --rewrite " + out);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const ToolRun second = smfdump(out);
    ASSERT_EQ(second.exitCode, 0) << second.err;
    // The listings are compared, not the file bytes, so the rewritten file may encode the same
    // events differently.
    EXPECT_EQ(second.out, first.out);
    EXPECT_EQ(smfdump(data("MIDIOkFormat0.mid") + " --rewrite /nonexistent/dir/x.mid").exitCode, 3);
}

TEST(Smfdump, ReadsRawSysExFiles) {
    smftest::TempDir dir;
    smftest::writeFile(dir.file("a.syx"), {0xF0, 0x43, 0x10, 0xF7, 0xF0, 0x7E, 0xF7});
    const ToolRun run = smfdump("--syx '" + dir.file("a.syx") + "'");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_EQ(run.out.size(), 4u);
    // Each message sits one tick after the last, and a tick lasts 500 ms, hence 500 and 1000 ms.
    EXPECT_EQ(run.out[0], "0\t1\t500\tF0\tF0 43 10 F7");
    EXPECT_EQ(run.out[1], "0\t2\t1000\tF0\tF0 7E F7");
}

} // namespace
