// Saving the player's song: a complete file takes the target's place (and the library is told
// before), a failed save leaves the old file as it was and no temporary file behind.

#include "PlayerTestSupport.h"

#include "cs1x/files/ReplacingFile.h"
#include "player/SongFile.h"
#include "smf/ESMF.h"
#include "smf/TSMF.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<char>;

Bytes contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

class SongFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::path(::testing::TempDir()) / "song-file";
        fs::remove_all(folder);
        fs::create_directories(folder);
        target = folder / "song.mid";
        writeFile(target, old);
        cs1x::ReplacingFile::BeforeReplace = [this](const std::string& p) { told.push_back(p); };
    }
    void TearDown() override { cs1x::ReplacingFile::BeforeReplace = nullptr; }
    std::size_t filesInFolder() const {
        return std::size_t(std::distance(fs::directory_iterator(folder), {}));
    }

    fs::path folder, target;
    const Bytes old{'o', 'l', 'd', ' ', 's', 'o', 'n', 'g'};
    std::vector<std::string> told;
};

TEST_F(SongFileTest, ACompleteSaveReplacesTheFileAndNamesTheSong) {
    auto song = player_test::makeDenseSong();
    player::SaveSongFile(*song, target.string());
    EXPECT_EQ(song->FileName(), "song.mid");
    EXPECT_EQ(told, std::vector<std::string>{target.string()});
    EXPECT_EQ(filesInFolder(), 1u);
    TSMF again;
    again.LoadFromFile(target.string());
    EXPECT_EQ(again.TrackCount(), song->TrackCount());
    EXPECT_EQ(again.GetLengthTicks(), song->GetLengthTicks());
}

// A file whose dropped stray message leaves two events further apart than a delta time can say
// reads with both times kept; it cannot be written again, and the file saved over stays.
TEST_F(SongFileTest, ASongTheFormatCannotHoldLeavesTheOldFile) {
    const Bytes damaged{
        'M',        'T',        'h',        'd',  0,          0,   0,   6, 0,          0,    0,
        1,          0,          96,         'M',  'T',        'r', 'k', 0, 0,          0,    15,
        char(0xFF), char(0xFF), char(0xFF), 0x7F, char(0xF8), // dropped
        char(0xFF), char(0xFF), char(0xFF), 0x7F, char(0x90), 60,  100, 0, char(0xFF), 0x2F, 0};
    const fs::path source = folder / "damaged.mid";
    writeFile(source, damaged);
    TSMF song;
    song.LoadFromFile(source.string());
    ASSERT_NE(song.GetTrack(0)->Head(), nullptr);
    EXPECT_EQ(song.GetTrack(0)->Head()->Time, 2 * 0x0FFFFFFF);

    try {
        player::SaveSongFile(song, target.string());
        FAIL() << "saved";
    } catch (const ESMF& e) {
        EXPECT_STREQ(e.what(), "Error: Unallowed attempt to access Time");
    }
    EXPECT_EQ(contents(target), old);
    EXPECT_TRUE(told.empty());
    EXPECT_EQ(song.FileName(), "song.mid");
    EXPECT_EQ(filesInFolder(), 2u); // the old file and the damaged one
}

TEST_F(SongFileTest, AFolderThatIsNotThereIsNamedAsTheSaveError) {
    auto song = player_test::makeDenseSong();
    try {
        player::SaveSongFile(*song, (folder / "missing" / "song.mid").string());
        FAIL() << "saved";
    } catch (const ESMF& e) {
        EXPECT_STREQ(e.what(), "Error: Midi file could not be opened for saving");
    }
}

} // namespace
