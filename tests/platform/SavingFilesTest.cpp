// Saving a file through a temporary file beside it: two saves of one file never share their
// temporary file, a link that another user put in a folder anyone may write to is not written
// through, and on a full disk (a file-size limit in a child process) neither a save nor the
// settings file's save changes the file that was there, and the settings say where and why.

#include "platform/Error.h"
#include "platform/ProfileFile.h"
#include "platform/ReplacingFile.h"
#include "support/FullDisk.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;
using testing_support::onAFullDisk;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

bool save(platform::ReplacingFile& file, const std::string& text) {
    return file.created() && file.write(text.data(), text.size()) && file.replaceTarget();
}

class SavingFilesTest : public testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/lorimbel-saving-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        dir = name;
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    // The names in the folder besides those given.
    std::vector<std::string> others(std::initializer_list<const char*> known) const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            if (std::find(known.begin(), known.end(), name) == known.end())
                found.push_back(name);
        }
        return found;
    }

    fs::path dir;
};

TEST_F(SavingFilesTest, TwoSavesOfOneFileNeverShareTheirTemporaryFile) {
    const fs::path target = dir / "bank.syx";
    writeFile(target, "old");
    platform::ReplacingFile first(target.string());
    platform::ReplacingFile second(target.string());
    ASSERT_TRUE(first.created());
    ASSERT_TRUE(second.created());
    EXPECT_NE(first.path(), second.path());
    ASSERT_TRUE(first.write("first backup", 12));
    ASSERT_TRUE(second.write("second", 6));
    ASSERT_TRUE(first.write(", whole", 7));
    ASSERT_TRUE(second.replaceTarget());
    EXPECT_EQ(readFile(target), "second");
    ASSERT_TRUE(first.replaceTarget());
    EXPECT_EQ(readFile(target), "first backup, whole") << "each save is whole, never mixed";
    EXPECT_TRUE(others({"bank.syx"}).empty());
}

// A link is followed when the user may trust it: the user's own anywhere, anyone's in a folder
// that only its owner writes; another user's link in a sticky folder anyone writes (as /tmp)
// is replaced itself and never written through.
TEST_F(SavingFilesTest, OnlyALinkTheSystemWouldFollowIsSavedThrough) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only the superuser can make another user's link";
    const uid_t stranger = 65534;
    struct Row {
        const char* what;
        bool sticky;
        std::optional<uid_t> linkOwner; // nothing: the user's own
        bool followed;
    };
    const Row rows[] = {
        {"the user's own link in a shared folder", true, std::nullopt, true},
        {"another user's link in a shared folder", true, stranger, false},
        {"another user's link in the user's own folder", false, stranger, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const fs::path folder = dir / (row.sticky ? "shared" : "own");
        fs::create_directory(folder);
        ::chmod(folder.c_str(), row.sticky ? 01777 : 0755);
        const fs::path victim = dir / "victim.txt";
        writeFile(victim, "the user's own file");
        const fs::path link = folder / "bank.syx";
        fs::remove(link);
        fs::create_symlink(victim, link);
        if (row.linkOwner) {
            ASSERT_EQ(::lchown(link.c_str(), *row.linkOwner, *row.linkOwner), 0);
        }
        platform::ReplacingFile file(link.string());
        ASSERT_TRUE(save(file, "backup")) << std::strerror(file.error());
        if (row.followed) {
            EXPECT_EQ(readFile(victim), "backup");
            EXPECT_TRUE(fs::is_symlink(link)) << "a link stays a link";
        } else {
            EXPECT_EQ(readFile(victim), "the user's own file");
            EXPECT_FALSE(fs::is_symlink(link));
            EXPECT_EQ(readFile(link), "backup");
        }
    }
}

TEST_F(SavingFilesTest, OnAFullDiskTheFileStaysAsItWasAndTheSystemsErrorIsKept) {
    const fs::path target = dir / "bank.syx";
    writeFile(target, "old");
    const std::string said = onAFullDisk(100, [&] {
        platform::ReplacingFile file(target.string());
        if (!file.created())
            return std::string("not created");
        if (file.write(std::string(1000, 'x').data(), 1000))
            return std::string("written");
        return std::string(file.replaceTarget() ? "replaced" : "kept: ") +
               std::strerror(file.error());
    });
    EXPECT_EQ(said, std::string("kept: ") + std::strerror(EFBIG));
    EXPECT_EQ(readFile(target), "old");
    EXPECT_TRUE(others({"bank.syx"}).empty()) << "the temporary file went";
}

// The settings file on a full disk, through the temporary file and, where none can be made,
// in place: every byte reaches the file or it stays as it was, and the message says where the
// settings could not be written.
TEST_F(SavingFilesTest, SettingsThatDoNotFitTheDiskLeaveTheOldFileAndSayWhere) {
    const fs::path path = dir / "Lorimbel.ini";
    const std::string old = "[Last]\nCPTop=1\n";
    const std::string longer = "[Last]\nCPTop=2\nRandomizer=" + std::string(2000, 'r') + "\n";
    const std::string folder = dir.string();
    struct Row {
        const char* what;
        rlim_t limit;
        bool temporaryFile; // else in place
        std::string written;
        std::string said;
    };
    const Row rows[] = {
        {"room enough", 1 << 20, true, longer, "saved"},
        {"room enough, in place", 1 << 20, false, longer, "saved"},
        {"a full disk", 1000, true, old,
         "threw: Cannot write " + path.string() + ": the new file in the folder " + folder +
             " could not be written whole (File too large), so the file was left as it was."},
        {"a full disk, in place", 1000, false, old,
         "threw: Cannot write " + path.string() + ": no new file can be made in the folder " +
             folder +
             " (Permission denied), and the file itself cannot be written (File too large)."},
        {"a disk with no room at all", 0, true, old,
         "threw: Cannot write " + path.string() + ": the new file in the folder " + folder +
             " could not be written whole (File too large), so the file was left as it was."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        writeFile(path, old);
        const std::string said = onAFullDisk(row.limit, [&] {
            platform::ProfileFile ini(path.string());
            ini.load();
            ini.writeString("Last", "CPTop", "2");
            ini.writeString("Last", "Randomizer", std::string(2000, 'r'));
            platform::failProfileSaves({.temporaryFile = !row.temporaryFile});
            ini.save();
            return std::string("saved");
        });
        EXPECT_EQ(said, row.said);
        EXPECT_EQ(readFile(path), row.written);
        EXPECT_TRUE(others({"Lorimbel.ini"}).empty());
    }
}

} // namespace
