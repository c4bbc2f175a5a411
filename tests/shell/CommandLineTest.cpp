// The program's command line: what each form of it does, and the texts it prints.

#include "shell/CommandLine.h"
#include "core/VersionStamp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Action = shell::CommandLine::Action;

// One row of the table: the arguments after the program name, and what parsing them must give. The
// table test feeds each row to parseCommandLine(), and two separate tests look closer at the help
// and version texts. Rows without a file to open can leave out the last member.
struct LineCase {
    std::vector<const char*> args;
    // True stands for the first reading, before the toolkit has taken its options, when unknown
    // ones are tolerated. False stands for the second, when they are errors: a lone --ini gives
    // Run in the first and Error in the second.
    bool toolkitOptionsLeft;
    Action action;
    const char* iniFile;
    // Only the beginning of the text, so an empty string accepts whatever text comes back.
    const char* textStart;
    const char* file = "";
};

class CommandLineCases : public testing::TestWithParam<LineCase> {};

TEST_P(CommandLineCases, ReadsAsTheUserMeantIt) {
    const LineCase& c = GetParam();
    // The first entry is the program's own path, as in argv, and the row's arguments follow it.
    QStringList arguments{"/usr/bin/lorimbel"};
    for (const char* a : c.args)
        arguments << a;
    const shell::CommandLine line = shell::parseCommandLine(arguments, c.toolkitOptionsLeft);
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.iniFile.toStdString(), c.iniFile);
    // Cuts the text to the length of the expected start before comparing, so a row can give the
    // first line of a long help text and leave the rest open.
    EXPECT_EQ(line.text.left(int(std::string(c.textStart).size())).toStdString(), c.textStart);
    EXPECT_EQ(line.file.toStdString(), c.file);
}

// GoogleTest numbers the rows by position, so a row put in the middle changes the names of those
// after it. Help, version and error rows expect an empty iniFile, even the one that passes --ini x
// along with -v.
INSTANTIATE_TEST_SUITE_P(
    Forms, CommandLineCases,
    testing::Values(
        LineCase{{}, false, Action::Run, "", ""},
        LineCase{{"--ini", "/tmp/a.ini"}, false, Action::Run, "/tmp/a.ini", ""},
        LineCase{{"--ini=rel/b.ini"}, false, Action::Run, "rel/b.ini", ""},
        LineCase{{"--help"}, false, Action::Help, "", "Usage: lorimbel [options] [FILE]\n"},
        LineCase{{"-h"}, false, Action::Help, "", "Usage: lorimbel [options] [FILE]\n"},
        LineCase{
            {"--version"}, false, Action::Version, "", "Lorimbel V1.22a (build date 04/09/97)\n"},
        LineCase{{"-v", "--ini", "x"}, false, Action::Version, "", "Lorimbel V1.22a"},
        // Before the toolkit took its options: --help and --version are found among them,
        // and what is unknown waits for the second reading.
        LineCase{{"-platform", "offscreen", "--help"}, true, Action::Help, "", "Usage: lorimbel"},
        LineCase{{"-platform", "offscreen", "--version"}, true, Action::Version, "", "Lorimbel V1"},
        LineCase{{"-platform", "offscreen"}, true, Action::Run, "", ""},
        LineCase{{"--ini"}, true, Action::Run, "", ""},
        // After it: anything left that is not ours is a wrong command line.
        LineCase{{"--bogus"},
                 false,
                 Action::Error,
                 "",
                 "lorimbel: Unknown option 'bogus'.\nTry 'lorimbel --help' for the options.\n"},
        LineCase{
            {"--ini"},
            false,
            Action::Error,
            "",
            "lorimbel: Missing value after '--ini'.\nTry 'lorimbel --help' for the options.\n"},
        LineCase{{"--ini="},
                 false,
                 Action::Error,
                 "",
                 "lorimbel: --ini needs the name of a settings file.\n"},
        // One file to open, with or without options; a second one is not taken.
        LineCase{{"song.mid"}, false, Action::Run, "", "", "song.mid"},
        LineCase{
            {"--ini", "a.ini", "/tmp/bank.syx"}, false, Action::Run, "a.ini", "", "/tmp/bank.syx"},
        LineCase{{"a.mid", "b.mid"},
                 false,
                 Action::Error,
                 "",
                 "lorimbel: Unexpected argument 'b.mid'.\n"}));

TEST(CommandLineTest, HelpNamesEveryOptionAndWhereTheSettingsAre) {
    const QString help = shell::parseCommandLine({"lorimbel", "--help"}).text;
    for (const char* part : {"--help", "--version", "--ini <FILE>", "LORIMBEL_INI", "[FILE]",
                             "$XDG_CONFIG_HOME/Lorimbel/Lorimbel.ini"})
        EXPECT_TRUE(help.contains(part)) << part << " missing in:\n" << help.toStdString();
    // The help has to show the real program name, so this placeholder may not reach the user.
    EXPECT_FALSE(help.contains("<executable_name>"));
}

TEST(CommandLineTest, VersionCarriesTheAboutBoxStampAndTheCommit) {
    const std::string commit = core::buildCommit();
    ASSERT_FALSE(commit.empty());
    EXPECT_EQ(shell::versionText().toStdString(), std::string("Lorimbel ") + core::StampVersion +
                                                      " (build date " + core::StampDate +
                                                      ")\ncommit " + commit + "\n");
}

} // namespace
