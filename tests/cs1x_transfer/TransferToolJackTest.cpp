// cs1x-transfer against the cs1x-sim program on JACK ports (dummy driver): a backup of the bank
// and the utility (never written through a link planted beside the file), a file sent back and
// read back byte for byte, and the failures a script must see in the exit code.

#include "../sim/SimProcess.h"

#include "cs1x/DumpCheck.h"
#include "cs1x/PerformanceData.h"
#include "cs1x/transfer/TransferCommandLine.h"
#include "sim/FactoryBanks.h"
#include "sim/SynthMemory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

// POSIX leaves this declaration to the program. The tool is started with this environment, so it
// sees the same JACK settings as the test.
extern char** environ;

namespace {

using Bytes = std::vector<BYTE>;
namespace fs = std::filesystem;

struct ToolRun {
    // Stays -1 when the program could not be started or was ended by a signal, so it matches none
    // of the codes that the tests expect.
    int exitCode = -1;
    std::string errors; // what it wrote to stderr
};

// A file that cannot be opened gives an empty vector rather than an error, so a missing file shows
// up in the size checks of the tests.
Bytes readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path& path, const Bytes& bytes) {
    // Closed at the end of the function, so the bytes are written out before a tool run opens the
    // file.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class TransferToolJackTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string skip = testsupport::jackUnavailableReason();
        // Leaves SetUp and skips the test body, but TearDown still runs, with `dir` empty.
        if (!skip.empty())
            GTEST_SKIP() << skip;
        // The process number keeps test processes that run at the same time from sharing a JACK
        // client name.
        client = "cs1x-tool-" + std::to_string(::getpid());
        sim = std::make_unique<testsupport::SimProcess>(std::vector<std::string>{
            "--system", "jack", "--client", client, "--port", "synth", "--device", "1"});
        // The tool looks for the ports as soon as it starts, so they must exist before the first
        // run.
        ASSERT_TRUE(sim->waitUntilListening(10000)) << sim->output();
        // mkdtemp writes the final name over the X characters, so this has to be an array of its
        // own and not a pointer to a literal.
        char name[] = "/tmp/cs1x-transfer-test-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        dir = name;
    }
    void TearDown() override {
        // Empty if SetUp was skipped or failed before the directory was made.
        if (!dir.empty())
            fs::remove_all(dir);
    }

    // Runs cs1x-transfer with `args` and waits for it.
    ToolRun run(std::vector<std::string> args) {
        const fs::path errors = dir / "stderr.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Sends the child's stderr to the file and empties it first, so each run reads its own
        // messages and none of the run before.
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        // The program's own name is argv[0]. It must go in before the pointers below are taken,
        // because inserting moves the strings.
        args.insert(args.begin(), CS1X_TRANSFER_PROGRAM);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        // posix_spawn finds the end of the arguments by this null pointer.
        argv.push_back(nullptr);
        pid_t pid = -1;
        ToolRun result;
        // Returns 0 on success and otherwise an error number, in which case there is no child to
        // wait for.
        if (::posix_spawn(&pid, CS1X_TRANSFER_PROGRAM, &actions, nullptr, argv.data(), environ) ==
            0) {
            int status = 0;
            ::waitpid(pid, &status, 0);
            // The exit status has a meaning only if the program ended by itself, not by a signal.
            result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        Bytes text = readFile(errors);
        result.errors.assign(text.begin(), text.end());
        return result;
    }

    std::string client;
    std::unique_ptr<testsupport::SimProcess> sim;
    fs::path dir;
};

// The data bytes of a dump's block as the file holds them.
bool sameData(const Bytes& message, const BYTE* image, std::size_t size) {
    // Skips the header and the last two bytes, the checksum and the F7, as the factory image need
    // not hold them as sent. The size is compared first, so a short message never reaches the
    // iterator arithmetic.
    return message.size() == size && std::equal(message.begin() + cs1x::BlockHeaderSize,
                                                message.end() - 2, image + cs1x::BlockHeaderSize);
}

TEST_F(TransferToolJackTest, BacksUpTheBankAndSendsAFileBackThatReadsBackTheSame) {
    const fs::path backup = dir / "backup.syx";
    // A link planted where a partial file of a fixed name would go is not written through.
    const fs::path victim = dir / "victim.txt";
    writeFile(victim, Bytes{'k', 'e', 'e', 'p'});
    fs::create_symlink(victim, dir / "backup.syx.part");
    ToolRun received = run({"receive", client, backup, "--utility", "--system", "jack"});
    ASSERT_EQ(received.exitCode, 0) << received.errors;
    EXPECT_EQ(readFile(victim), (Bytes{'k', 'e', 'e', 'p'})) << "written through the link";
    EXPECT_FALSE(fs::is_symlink(backup));
    EXPECT_TRUE(fs::is_symlink(dir / "backup.syx.part")) << "the planted link is left alone";
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_TRUE(entry.path().filename().string().find(".backup.syx.") != 0)
            << "a partial file was left: " << entry.path();
    EXPECT_NE(received.errors.find("Receiving PFM Nr.128"), std::string::npos) << "progress";
    Bytes file = readFile(backup);
    ASSERT_EQ(file.size(), 35u + 128u * (57 + 32 + 20 + 4 * 52));
    std::vector<Bytes> messages = cs1x::sysExMessages(file);
    ASSERT_EQ(messages.size(), 1u + 128u * 7);
    EXPECT_EQ(cs1x::intactBulkDump(messages[0])->item, cs1x::ItemUtility);
    for (int p = 0; p < 128; ++p) {
        const BYTE* factory = sim::FactoryUserBankImages[std::size_t(p)].data();
        const Bytes& common = messages[1 + std::size_t(p) * 7];
        const Bytes& layer4 = messages[1 + std::size_t(p) * 7 + 6];
        EXPECT_TRUE(sameData(common, factory, cs1x::CommonImageSize)) << "performance " << p;
        EXPECT_TRUE(sameData(layer4, factory + 319 - cs1x::LayerImageSize, cs1x::LayerImageSize))
            << "performance " << p;
    }

    // The preset bank as a file of its own goes to the synthesizer and comes back unchanged.
    auto presets = std::make_unique<cs1x::TBank>();
    for (std::size_t p = 0; p < 128; ++p)
        std::memcpy(&(*presets)[p], sim::PresetBankImages[p].data(), sizeof(*presets)[p]);
    cs1x::TUtilityImage utility{};
    const Bytes sent = cs1x::bankFile(*presets, utility, false);
    writeFile(dir / "presets.syx", sent);
    ToolRun send = run({"send", client, dir / "presets.syx", "--speed", "231", "--system", "jack"});
    ASSERT_EQ(send.exitCode, 0) << send.errors;
    ToolRun back = run({"receive", client, dir / "back.syx", "--system", "jack"});
    ASSERT_EQ(back.exitCode, 0) << back.errors;
    EXPECT_EQ(readFile(dir / "back.syx"), sent);
}

TEST_F(TransferToolJackTest, FailuresEndWithExitCodeOneAndSayWhy) {
    struct Row {
        const char* what;
        std::vector<std::string> args;
        std::string says;
    };
    // Starts a message but has no F7, so it fails when the file is split into messages.
    writeFile(dir / "broken.syx", Bytes{0xF0, 0x43, 0x00, 0x4B, 0x01});
    // A complete SysEx message that splits without error; it differs from a CS1x dump right at the
    // maker's byte, 0x41 instead of 0x43.
    writeFile(dir / "foreign.syx", Bytes{0xF0, 0x41, 0x10, 0x42, 0x12, 0xF7});
    cs1x::TBank bank{};
    for (int p = 0; p < 128; ++p)
        cs1x::InitBankSlot(bank, p);
    cs1x::TUtilityImage utility{};
    Bytes part = cs1x::bankFile(bank, utility, false);
    // 109 bytes end exactly between two messages, so the three that remain are intact and the
    // refusal can come only from the missing layers.
    part.resize(57 + 32 + 20); // the first performance without its layers
    writeFile(dir / "part.syx", part);
    // The simulator was started with device number 1, so asking for 9 gets no answer although the
    // port exists.
    const std::vector<Row> rows = {
        {"no such port",
         {"receive", "no-such-synth", dir / "x.syx", "--system", "jack"},
         "no single MIDI input is named \"no-such-synth\""},
        {"a synthesizer on another device number",
         {"receive", client, dir / "x.syx", "--system", "jack", "--device", "9"},
         "no CS1x answers with device number 9"},
        {"a file that is not SysEx",
         {"send", client, dir / "broken.syx", "--system", "jack"},
         "is not complete"},
        {"a file of another synthesizer",
         {"send", client, dir / "foreign.syx", "--system", "jack"},
         "message 1 is not an intact CS1x bulk dump"},
        {"half a performance",
         {"send", client, dir / "part.syx", "--system", "jack"},
         "holds only part of user performance 1"},
        {"a file that is not there",
         {"send", client, dir / "none.syx", "--system", "jack"},
         "cannot open"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ToolRun r = run(row.args);
        EXPECT_EQ(r.exitCode, 1) << r.errors;
        EXPECT_NE(r.errors.find(row.says), std::string::npos) << r.errors;
    }
    // Both failing receive rows name this file, so it must be absent after either of them.
    EXPECT_FALSE(fs::exists(dir / "x.syx")) << "no file from a failed receive";
    // A command line that cannot be parsed has its own code, which lets a script tell wrong usage
    // from a transfer that failed with 1.
    EXPECT_EQ(run({"fetch"}).exitCode, 2) << "a wrong command line";
}

} // namespace
