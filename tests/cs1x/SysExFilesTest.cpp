// The SysEx file functions without a window: the bytes of saved .syx and .mid files, listing
// and loading files through the transfer's counting and storing steps, reading blocks out of
// files for the bank compiler, the file type by name, and saving through a temporary file.

#include "cs1x/files/SysExFiles.h"
#include "cs1x/BulkDump.h"
#include "cs1x/DefaultImages.h"
#include "cs1x/DeviceNumber.h"
#include "cs1x/ECs1xError.h"
#include "cs1x/PerformanceData.h"
#include "cs1x/store/DumpStore.h"
#include "smf/EventMask.h"
#include "smf/TSMF.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<BYTE>;

// A file that cannot be opened gives an empty vector, so a missing file shows up as a size or
// content mismatch in the caller.
Bytes readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path& path, const Bytes& bytes) {
    // An existing file is cut to nothing first. The stream's destructor flushes and closes, so the
    // bytes can be read back as soon as this returns.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A complete bulk dump of `image` as block kind/layer/low/number.
template <std::size_t Size>
Bytes dump(cs1x::TBlockImage<Size> image, BYTE kind, int layer, BYTE low, int number) {
    // The image is a copy, so the header and checksum written here do not reach the caller's
    // block. The returned length, not the array size, says where the message ends.
    const WORD length = cs1x::BuildBulkDump(kind, layer, low, number, image, 0);
    return Bytes(image.begin(), image.begin() + length);
}

// The seven dumps of a performance as user performance p, or as the current one (p = 128).
Bytes performanceDumps(cs1x::TPerformanceImage image, int p) {
    // The block order below matters, since tests compare the result byte for byte with saved
    // files. The layers share LowCommon with the common block and differ from it by the layer
    // number alone.
    const BYTE kind = p == cs1x::ItemCurrent ? cs1x::AddressCurrent : cs1x::AddressUser;
    Bytes out;
    auto add = [&](const Bytes& b) { out.insert(out.end(), b.begin(), b.end()); };
    add(dump(image.Common, kind, 0, cs1x::LowCommon, p));
    add(dump(image.Effect, kind, 0, cs1x::LowEffect, p));
    add(dump(image.Controller, kind, 0, cs1x::LowController, p));
    for (int layer = 1; layer <= 4; ++layer)
        add(dump(image.layer(layer), kind, layer, cs1x::LowCommon, p));
    return out;
}

// A performance whose every data byte tells its slot and block apart from any other's.
cs1x::TPerformanceImage marked(int seed) {
    // Starting from zeros leaves the headers and any effect bytes beyond the user form at 0, which
    // the block copy test relies on.
    cs1x::TPerformanceImage image{};
    auto fill = [&](auto& block, std::size_t count, int salt) {
        // The mask keeps values within seven bits, as SysEx data must be. Seed 1 with salt 1
        // starts at 7 + 13 = 20. As 7 is odd, seeds 0 to 127 all give different values at the same
        // place.
        for (std::size_t i = 0; i < count; ++i)
            block[cs1x::BlockHeaderSize + i] = BYTE((seed * 7 + salt * 13 + int(i)) & 0x7F);
    };
    fill(image.Common, cs1x::CommonDataSize, 1);
    // Must follow the fill, as it overwrites the first eight data bytes with letters that can
    // appear in a label. They wrap after Z: seed 24 gives YZABCDEF.
    for (std::size_t i = 0; i < 8; ++i)
        image.Common[cs1x::BlockHeaderSize + i] = BYTE('A' + (seed + int(i)) % 26);
    image.Common[cs1x::BlockHeaderSize + cs1x::CommonCategory] = BYTE(seed % 23);
    fill(image.Effect, cs1x::UserEffectDataSize, 2);
    fill(image.Controller, cs1x::ControllerDataSize, 3);
    for (int layer = 1; layer <= 4; ++layer)
        fill(image.layer(layer), cs1x::LayerDataSize, 3 + layer);
    return image;
}

// The data bytes of a user performance as the synthesizer holds them.
bool sameUserData(const cs1x::TPerformanceImage& a, const cs1x::TPerformanceImage& b) {
    // Counting starts after the nine header bytes and stops before the checksum, so two blocks
    // with different addresses still compare equal. Effect data beyond the user form's size is not
    // looked at either.
    auto same = [](const auto& x, const auto& y, std::size_t count) {
        return std::equal(x.begin() + 9, x.begin() + 9 + long(count), y.begin() + 9);
    };
    bool layers = true;
    for (int l = 1; l <= 4; ++l)
        layers = layers && same(a.layer(l), b.layer(l), cs1x::LayerDataSize);
    return same(a.Common, b.Common, cs1x::CommonDataSize) &&
           same(a.Effect, b.Effect, cs1x::UserEffectDataSize) &&
           same(a.Controller, b.Controller, cs1x::ControllerDataSize) && layers;
}

// What a window would show and ask, answered by the test.
class ScriptedView : public cs1x::FileView {
public:
    std::optional<std::string> ChooseFileToSave(const FileChoice& choice) override {
        saveChoices.push_back(choice);
        return nextFile();
    }
    std::optional<std::string> ChooseFileToOpen(const FileChoice& choice) override {
        openChoices.push_back(choice);
        return nextFile();
    }
    bool ChooseItemsToSave() override { return chooseToSave; }
    // Records what was offered before answering. An unset chosenLines stands for a cancelled
    // dialog, which is also the state a test starts with.
    std::optional<std::vector<std::size_t>> ChooseFileItems(const cs1x::FileItemLines& lines,
                                                            bool several) override {
        listed = lines;
        severalAllowed = several;
        return chosenLines;
    }
    bool AskUpdate() override {
        ++updateQuestions;
        return update;
    }
    // Copies the selection at the moment of the call, because the engine's own array may change
    // afterwards. Without a sent pointer an empty selection is recorded.
    void SendSelected() override { sentSelection.push_back(sent ? *sent : Selection{}); }
    void ShowError(const std::string& message, int helpTopic) override {
        errors.push_back({message, helpTopic});
    }
    // Counts up and down, so a level of 0 at the end of a test means that each busy state was also
    // ended, failures included.
    void ShowBusy(bool busy) override { busyLevel += busy ? 1 : -1; }

    // Answers are used up from the front, one per dialog. An empty queue and a stored nullopt both
    // mean Cancel, so a dialog that a test did not foresee is cancelled rather than given an old
    // name.
    std::optional<std::string> nextFile() {
        if (files.empty())
            return std::nullopt;
        auto f = files.front();
        files.erase(files.begin());
        return f;
    }

    using Selection = std::array<bool, cs1x::ItemCount>;
    std::vector<std::optional<std::string>> files;
    std::vector<FileChoice> saveChoices, openChoices;
    bool chooseToSave = true;
    cs1x::FileItemLines listed;
    bool severalAllowed = false;
    std::optional<std::vector<std::size_t>> chosenLines;
    int updateQuestions = 0;
    bool update = false;
    const Selection* sent = nullptr;
    std::vector<Selection> sentSelection;
    std::vector<std::pair<std::string, int>> errors;
    int busyLevel = 0;
};

class SysExFilesTest : public testing::Test {
protected:
    SysExFilesTest() {
        // The engine gets pointers, not copies: a test that overwrites bank, current or utility
        // changes what the next save writes, and a load shows up in these members.
        engine.UserBank = &bank;
        engine.EditBuffer = &current;
        engine.UtilityImage = &utility;
        for (int p = 0; p < 128; ++p)
            bank[std::size_t(p)] = marked(p);
        current = marked(200);
        cs1x::InitUtility(utility);
        // Gives the data bytes 1, 6, 11 and so on in place of what InitUtility left. Tests that
        // load a utility call InitUtility again beforehand, so this pattern has to come back from
        // the file.
        for (std::size_t i = 0; i < cs1x::UtilityDataSize; ++i)
            utility[cs1x::BlockHeaderSize + i] = BYTE((i * 5 + 1) & 0x7F);
        view.sent = &engine.Selected;
        // The device number is global and goes into the dumps, so a value left by another test
        // would change the expected bytes.
        cs1x::DeviceNumber = 0;
        // Process id and test name keep test runs that go on side by side out of each other's
        // folder. The removal clears what an aborted run with the same id may have left.
        dir = fs::temp_directory_path() /
              ("lorimbel-syx-" + std::to_string(::getpid()) + "-" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~SysExFilesTest() override { fs::remove_all(dir); }

    // Replaces the whole selection instead of adding to it. Items 0 to 127 are user performances,
    // 128 is the current performance and 129 the utility.
    void select(std::initializer_list<int> items) {
        engine.Selected.fill(false);
        for (int i : items)
            engine.Selected[std::size_t(i)] = true;
    }
    // Saves the selected items without dialogs into `name` in the test folder.
    fs::path save(const std::string& name, std::initializer_list<int> items) {
        select(items);
        const fs::path path = dir / name;
        view.files = {path.string()};
        // The first argument makes it a Save As, so the name comes from the queue even if one is
        // remembered. The second skips the question about which items to save.
        EXPECT_TRUE(files.SaveItems(true, true, cs1x::FileKindAll));
        // The text after << is evaluated only when the check fails, so front() is never called on
        // an empty list.
        EXPECT_TRUE(view.errors.empty()) << view.errors.front().first;
        return path;
    }
    std::unique_ptr<TSMF> open(const fs::path& path, int kind = cs1x::FileKindAll) {
        // The caller owns the result and has to keep it while it uses events from the listed
        // lines.
        return files.OpenSmfFile(kind, path.string());
    }
    std::vector<std::string> lineTexts(TSMF& smf, int kind) {
        // Hands back just the texts, which stay valid after the file object is gone.
        cs1x::FileItemLines lines;
        files.ListFileItems(smf, kind, lines);
        std::vector<std::string> texts;
        for (const auto& line : lines)
            texts.push_back(line.text);
        return texts;
    }

    cs1x::DumpStore engine;
    ScriptedView view;
    cs1x::SysExFiles files{engine, view};
    cs1x::TBank bank{};
    cs1x::TPerformanceImage current{};
    cs1x::TUtilityImage utility{};
    fs::path dir;
};

// Saving ----------------------------------------------------------------------------------------

TEST_F(SysExFilesTest, RawFileHoldsTheSelectedDumpsInFileOrderByteForByte) {
    struct Row {
        std::initializer_list<int> items;
        std::size_t size;
    };
    // The last row names its items out of order to show that the file order does not depend on it.
    // Its size is 35 + 634 + 319 = 988 bytes.
    const Row rows[] = {
        {{129}, 35}, {{4}, 317}, {{128}, 319}, {{128, 2, 129, 0}, 35 + 2 * 317 + 319}};
    int n = 0;
    for (const Row& row : rows) {
        const fs::path path = save("file" + std::to_string(n++) + ".syx", row.items);
        const Bytes bytes = readFile(path);
        EXPECT_EQ(bytes.size(), row.size);
        // Utility, user performances upwards, current performance.
        Bytes expected;
        if (engine.Selected[129])
            expected = dump(utility, cs1x::AddressUtility, 0, 0, 0);
        for (int p = 0; p < 128; ++p)
            if (engine.Selected[std::size_t(p)]) {
                Bytes b = performanceDumps(bank[std::size_t(p)], p);
                expected.insert(expected.end(), b.begin(), b.end());
            }
        if (engine.Selected[128]) {
            Bytes b = performanceDumps(current, 128);
            expected.insert(expected.end(), b.begin(), b.end());
        }
        EXPECT_EQ(bytes, expected) << path;
    }
    EXPECT_EQ(view.busyLevel, 0);
}

TEST_F(SysExFilesTest, DumpsCarryTheDeviceNumber) {
    cs1x::DeviceNumber = 5;
    const Bytes bytes = readFile(save("device.syx", {129}));
    ASSERT_EQ(bytes.size(), 35u);
    EXPECT_EQ(bytes[2], 0x05);
    // The fixture resets this for its own tests. Other suites in the same program may not, so the
    // test puts it back itself.
    cs1x::DeviceNumber = 0;
}

// Expected delta of a dump after one of `length` bytes: Round(19 L / e^(speed / 34)) ms at
// 120 beats per minute and 120 ticks per quarter.
std::int32_t spacingTicks(std::size_t length, int speed) {
    // Rounds twice, first to whole milliseconds and then to ticks, at 0.24 ticks per millisecond.
    // For 35 bytes at speed 100, 665 / 18.94 gives 35 ms, then 8.4 and so 8 ticks; at speed 0 it
    // is 665 ms and 160 ticks.
    const double ms = std::nearbyint(19.0 * double(length) / std::exp(speed / 34.0));
    return std::int32_t(std::nearbyint(ms * 120.0 / 500000.0 * 1000.0));
}

TEST_F(SysExFilesTest, MidiFileHoldsTempoNameMarkersAndSpacedDumps) {
    for (int speed : {100, 0, 250, 251}) {
        files.MidiFileSpeed = std::int16_t(speed);
        const fs::path path = save("speed" + std::to_string(speed) + ".mid", {129, 3, 128});
        TSMF smf;
        smf.LoadFromFile(path.string());
        ASSERT_EQ(smf.TrackCount(), 1);
        EXPECT_EQ(smf.Format(), 0);
        EXPECT_EQ(smf.Division(), 120);
        std::vector<std::string> texts;
        std::vector<Bytes> dumps;
        std::vector<std::int32_t> times;
        for (const TTrackEvent* e = smf.GetTrack(0)->Head(); e; e = e->Next) {
            if (e->Status == 0xFF && (e->Data1 == 3 || e->Data1 == 6))
                texts.emplace_back(reinterpret_cast<const char*>(e->DataPtr), e->Length);
            if (e->Status == 0xF0) {
                dumps.emplace_back(e->DataPtr, e->DataPtr + e->Length);
                times.push_back(e->Time);
            }
            if (e->Status == 0xFF && e->Data1 == 0x51) {
                EXPECT_EQ(TSMF::TempoOf(*e), 500000u);
            }
        }
        const std::vector<std::string> expectedTexts = {
            "CS1x Sys Ex by Lorimbel", "Utility Data",
            "4: " + cs1x::PerformanceLabel(3, bank, current),
            "Current: " + cs1x::PerformanceLabel(128, bank, current)};
        EXPECT_EQ(texts, expectedTexts);
        ASSERT_EQ(dumps.size(), 15u);
        EXPECT_EQ(dumps[0], dump(utility, cs1x::AddressUtility, 0, 0, 0));
        std::int32_t time = 0;
        for (std::size_t i = 0; i < dumps.size(); ++i) {
            if (i > 0 && speed <= 250)
                time += spacingTicks(dumps[i - 1].size(), speed);
            EXPECT_EQ(times[i], time) << "speed " << speed << " dump " << i;
        }
        if (speed == 251) {
            EXPECT_EQ(times.back(), 0);
        } else if (speed <= 100) {
            EXPECT_GT(times[1], 0) << "the second dump follows the first's spacing";
        }
    }
}

TEST_F(SysExFilesTest, SaveAsksOnlyWhenNoNameIsRememberedOrForSaveAs) {
    select({129});
    view.files = {(dir / "first.SYX").string()};
    ASSERT_TRUE(files.SaveItems(false, true, cs1x::FileKindUtility));
    ASSERT_EQ(view.saveChoices.size(), 1u);
    EXPECT_EQ(view.saveChoices[0].title, "Save Utility");
    // Name, folder and filter are remembered per file kind, and slot 2 belongs to the utility. The
    // upper case extension still counts as the raw form, filter 1.
    EXPECT_EQ(files.FileName[2], (dir / "first.SYX").string());
    EXPECT_EQ(files.InitialDir[2], dir.string());
    EXPECT_EQ(files.FilterIndex[2], 1);
    // Save keeps the name.
    ASSERT_TRUE(files.SaveItems(false, true, cs1x::FileKindUtility));
    EXPECT_EQ(view.saveChoices.size(), 1u);
    // Save As asks again with what is remembered; a .midi name makes a MIDI file.
    view.files = {(dir / "second.midi").string()};
    ASSERT_TRUE(files.SaveItems(true, true, cs1x::FileKindUtility));
    ASSERT_EQ(view.saveChoices.size(), 2u);
    // The dialog is offered at most the first 79 characters of the remembered path. The cut here
    // keeps the test working when the temporary folder has a long name.
    EXPECT_EQ(view.saveChoices[1].fileName, (dir / "first.SYX").string().substr(0, 79));
    EXPECT_EQ(view.saveChoices[1].directory, dir.string());
    EXPECT_EQ(files.FilterIndex[2], 2);
    const Bytes midi = readFile(dir / "second.midi");
    ASSERT_GE(midi.size(), 4u);
    EXPECT_EQ(Bytes(midi.begin(), midi.begin() + 4), (Bytes{'M', 'T', 'h', 'd'}));
    // Cancelled dialogs write nothing and say nothing.
    view.files = {std::nullopt};
    EXPECT_FALSE(files.SaveItems(true, true, cs1x::FileKindUtility));
    // With the second argument false the user is asked for the items, and refusing ends the save
    // even though a file name is remembered.
    view.chooseToSave = false;
    EXPECT_FALSE(files.SaveItems(false, false, cs1x::FileKindUtility));
    select({});
    EXPECT_FALSE(files.SaveItems(false, true, cs1x::FileKindUtility));
    EXPECT_TRUE(view.errors.empty());
    // The other kinds keep their own names.
    EXPECT_TRUE(files.FileName[0].empty());
    EXPECT_TRUE(files.FileName[1].empty());
}

TEST_F(SysExFilesTest, AFailedSaveLeavesTheExistingFileAndNoTemporaryFile) {
    // A folder that does not exist: nothing can be created.
    select({129});
    view.files = {(dir / "missing" / "a.syx").string(), (dir / "missing" / "a.mid").string()};
    EXPECT_FALSE(files.SaveItems(true, true, cs1x::FileKindAll));
    EXPECT_FALSE(files.SaveItems(true, true, cs1x::FileKindAll));
    ASSERT_EQ(view.errors.size(), 2u);
    EXPECT_EQ(view.errors[0], (std::pair<std::string, int>{"Error creating File", 80}));
    EXPECT_EQ(view.errors[1],
              (std::pair<std::string, int>{"Error: Midi file could not be opened for saving", 80}));
    // A target that cannot be replaced (a folder of that name): it stays as it was.
    fs::create_directories(dir / "taken.syx");
    writeFile(dir / "taken.syx" / "inside", {1, 2, 3});
    view.files = {(dir / "taken.syx").string()};
    EXPECT_FALSE(files.SaveItems(true, true, cs1x::FileKindAll));
    ASSERT_EQ(view.errors.size(), 3u);
    EXPECT_EQ(view.errors[2].first, "Error writing File");
    EXPECT_EQ(readFile(dir / "taken.syx" / "inside"), (Bytes{1, 2, 3}));
    EXPECT_EQ(view.busyLevel, 0);
    // A save over an existing file replaces it whole and keeps its permissions.
    writeFile(dir / "old.syx", Bytes(500, 0x11));
    ::chmod((dir / "old.syx").c_str(), 0640);
    view.errors.clear();
    save("old.syx", {129});
    EXPECT_EQ(readFile(dir / "old.syx").size(), 35u);
    EXPECT_EQ(fs::status(dir / "old.syx").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // A link to a file stays a link; the file it leads to is replaced.
    fs::create_symlink(dir / "old.syx", dir / "link.syx");
    save("link.syx", {0});
    EXPECT_TRUE(fs::is_symlink(dir / "link.syx"));
    EXPECT_EQ(readFile(dir / "old.syx").size(), 317u);
    fs::remove(dir / "link.syx");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"old.syx", "taken.syx"}));
}

// Writes fail past `bytes` for the object's lifetime, as on a full disk (the signal such a
// write raises is ignored, so the write reports its failure instead).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_before);
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_before;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_signal);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_before{};
    void (*m_signal)(int) = nullptr;
};

TEST_F(SysExFilesTest, AFullDiskLeavesTheExistingFileAsItWas) {
    for (const char* name : {"full.syx", "full.mid"}) {
        const Bytes old(300, 0x22);
        writeFile(dir / name, old);
        select({0, 1, 2, 3, 4, 5, 6, 7});
        view.files = {(dir / name).string()};
        bool saved = true;
        {
            FileSizeLimit limit(1000);
            saved = files.SaveItems(true, true, cs1x::FileKindAll);
        }
        EXPECT_FALSE(saved) << name;
        EXPECT_EQ(readFile(dir / name), old) << name;
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1)
            << "no temporary file is left";
        fs::remove(dir / name);
    }
    ASSERT_EQ(view.errors.size(), 2u);
    EXPECT_EQ(view.errors[0], (std::pair<std::string, int>{"Error writing File", 80}));
    EXPECT_EQ(view.errors[1], (std::pair<std::string, int>{"Error: Insufficient disk space", 80}));
    EXPECT_EQ(view.busyLevel, 0);
}

// Listing and loading ---------------------------------------------------------------------------

TEST_F(SysExFilesTest, FileTypeFollowsTheExtension) {
    // Only a dot in the last part of the path counts: /x.y/a.mid is a MIDI file, while
    // dir.mid/file has no extension and falls under 3, like unknown ones.
    const std::pair<const char*, int> rows[] = {
        {"a.syx", 1}, {"a.SYX", 1},       {"/x.y/a.mid", 2}, {"a.MID", 2},       {"song.midi", 2},
        {"a.txt", 3}, {"noextension", 3}, {"a.mi", 3},       {"dir.mid/file", 3}};
    for (const auto& [name, index] : rows)
        EXPECT_EQ(cs1x::FilterIndexOfName(name), index) << name;
}

TEST_F(SysExFilesTest, SavedFilesListTheirItemsInBothForms) {
    for (const char* name : {"all.syx", "all.mid"}) {
        // The items are given out of order, yet the list shows the utility, then the user
        // performances upwards, then the current one. Slots are shown from 1 with three digits, so
        // item 41 becomes 042.
        const fs::path path = save(name, {129, 0, 41, 128});
        auto smf = open(path);
        ASSERT_TRUE(smf);
        const std::vector<std::string> all = {
            "Utility (System-Dump)", "001: " + cs1x::PerformanceLabel(0, bank, current),
            "042: " + cs1x::PerformanceLabel(41, bank, current),
            "Current: " + cs1x::PerformanceLabel(128, bank, current)};
        EXPECT_EQ(lineTexts(*smf, 1), all) << name;
        EXPECT_EQ(lineTexts(*smf, 2), (std::vector<std::string>{all[3]})) << name;
        EXPECT_EQ(lineTexts(*smf, 3), (std::vector<std::string>{all[0]})) << name;
        EXPECT_EQ(lineTexts(*smf, 4), (std::vector<std::string>{all[1], all[2], all[3]})) << name;
    }
}

TEST_F(SysExFilesTest, ARepeatedCommonBlockIsListedOnce) {
    Bytes bytes = performanceDumps(bank[6], 6);
    Bytes again = performanceDumps(bank[6], 6);
    // 57 bytes are exactly the common block: 9 header bytes, 46 data bytes, the checksum and F7.
    // If every common block made a line, this file would list performance 7 twice.
    bytes.insert(bytes.end(), again.begin(), again.begin() + 57);
    writeFile(dir / "twice.syx", bytes);
    auto smf = open(dir / "twice.syx");
    EXPECT_EQ(lineTexts(*smf, 1),
              (std::vector<std::string>{"007: " + cs1x::PerformanceLabel(6, bank, current)}));
}

TEST_F(SysExFilesTest, AFileWithoutItemsOfTheKindSaysSo) {
    writeFile(dir / "user.syx", performanceDumps(bank[1], 1));
    writeFile(dir / "utility.syx", dump(utility, cs1x::AddressUtility, 0, 0, 0));
    Bytes damaged = performanceDumps(current, 128);
    damaged[57 - 2] ^= 1; // the common block's checksum
    writeFile(dir / "damaged.syx", damaged);
    writeFile(dir / "noise.syx", {0xF0, 0x43, 0x10, 0x4C, 0, 0, 0x7E, 0, 0xF7, 1, 2});
    // Every block's checksum wrong; one dump cut short.
    Bytes allDamaged = performanceDumps(bank[3], 3);
    for (std::size_t end = 0; end < allDamaged.size(); ++end)
        if (allDamaged[end] == 0xF7)
            allDamaged[end - 1] ^= 1;
    writeFile(dir / "allDamaged.syx", allDamaged);
    Bytes cut = dump(utility, cs1x::AddressUtility, 0, 0, 0);
    cut.erase(cut.end() - 3, cut.end() - 1);
    writeFile(dir / "cut.syx", cut);
    struct Row {
        const char* file;
        int kind;
        const char* message;
    };
    const Row rows[] = {
        {"user.syx", 2, "The file contains no Current Performance."},
        {"user.syx", 3, "The file contains no Utility."},
        {"utility.syx", 4, "The file contains no Performance."},
        {"utility.syx", 2, "The file contains no Current Performance."},
        {"noise.syx", 1, "The file contains no valid data."},
        // Dumps skipped as damaged are counted.
        {"damaged.syx", 2,
         "The file contains no Current Performance.\n1 dump was skipped as damaged (wrong "
         "checksum or length)."},
        {"allDamaged.syx", 1,
         "The file contains no valid data.\n7 dumps were skipped as damaged (wrong checksum or "
         "length)."},
        {"cut.syx", 3,
         "The file contains no Utility.\n1 dump was skipped as damaged (wrong checksum or "
         "length)."},
    };
    for (const Row& row : rows) {
        auto smf = open(dir / row.file);
        cs1x::FileItemLines lines{{"old", nullptr}};
        try {
            files.ListFileItems(*smf, row.kind, lines);
            ADD_FAILURE() << row.file << " kind " << row.kind << " listed " << lines.size();
        } catch (const cs1x::ECs1xError& e) {
            EXPECT_STREQ(e.what(), row.message) << row.file << " kind " << row.kind;
        }
        EXPECT_TRUE(lines.empty());
    }
}

TEST_F(SysExFilesTest, LoadingStoresOnlyTheChosenItemsAndOffersToSendThem) {
    const fs::path path = save("load.syx", {129, 5, 9, 128});
    const cs1x::TBank saved = bank;
    const cs1x::TPerformanceImage savedCurrent = current;
    const cs1x::TUtilityImage savedUtility = utility;
    // Every target is overwritten after the save, so a match with the saved copies can only come
    // from the file.
    for (auto& slot : bank)
        slot = marked(77);
    current = marked(78);
    cs1x::InitUtility(utility);
    const cs1x::TUtilityImage freshUtility = utility;
    int utilityChanges = 0;
    engine.UtilityChanged = [&] { ++utilityChanges; };

    auto smf = open(path);
    // Must come after save(), which left all four items selected. Loading goes by the engine's
    // selection, so this is what keeps item 5 and the utility untouched.
    select({9, 128});
    view.update = true;
    files.LoadFileItems(*smf, cs1x::FileKindAll);
    EXPECT_TRUE(sameUserData(bank[9], saved[9]));
    EXPECT_TRUE(sameUserData(bank[5], marked(77))) << "not chosen";
    // Compared as whole blocks, since sameUserData stops at the user form's effect size and would
    // miss the rest of the current performance's effect block.
    EXPECT_TRUE(
        std::equal(current.Common.begin(), current.Common.end(), savedCurrent.Common.begin()));
    EXPECT_TRUE(
        std::equal(current.Effect.begin(), current.Effect.end(), savedCurrent.Effect.begin()));
    EXPECT_EQ(utility, freshUtility) << "not chosen";
    EXPECT_EQ(utilityChanges, 0);
    // Yes sends what was stored.
    ASSERT_EQ(view.sentSelection.size(), 1u);
    ScriptedView::Selection expected{};
    expected[9] = expected[128] = true;
    EXPECT_EQ(view.sentSelection[0], expected);

    // The same open file is loaded a second time with another selection, so the first load must
    // not have used up its events.
    select({129});
    view.update = false;
    files.LoadFileItems(*smf, cs1x::FileKindUtility);
    EXPECT_EQ(utility, savedUtility);
    EXPECT_EQ(utilityChanges, 1);
    EXPECT_EQ(view.sentSelection.size(), 1u) << "No sends nothing";
    EXPECT_EQ(view.updateQuestions, 2);
}

TEST_F(SysExFilesTest, EditorOpenTakesTheCurrentPerformanceAndSendsOnlyIt) {
    const fs::path path = save("current.mid", {0, 128});
    const cs1x::TPerformanceImage savedCurrent = current;
    current = marked(90);
    view.files = {path.string()};
    view.chosenLines = std::vector<std::size_t>{0};
    view.update = true;
    ASSERT_TRUE(files.OpenItems(cs1x::FileKindPerformance));
    EXPECT_FALSE(view.severalAllowed);
    ASSERT_EQ(view.listed.size(), 1u);
    EXPECT_EQ(view.listed[0].text, "Current: " + cs1x::PerformanceLabel(128, bank, savedCurrent));
    EXPECT_TRUE(sameUserData(current, savedCurrent));
    ASSERT_EQ(view.openChoices.size(), 1u);
    EXPECT_EQ(view.openChoices[0].title, "Open Performance");
    EXPECT_EQ(files.FilterIndex[1], 2);
    ScriptedView::Selection expected{};
    // save() had left item 0 selected as well. Finding 128 alone shows that opening makes its own
    // selection before sending.
    expected[128] = true;
    ASSERT_EQ(view.sentSelection.size(), 1u);
    EXPECT_EQ(view.sentSelection[0], expected);
}

TEST_F(SysExFilesTest, OpenAllOfASysExFileLoadsTheUtilityAndSelectsTheLowestPerformance) {
    const fs::path path = save("everything.syx", {129, 3, 70});
    const cs1x::TBank saved = bank;
    const cs1x::TUtilityImage savedUtility = utility;
    cs1x::InitUtility(utility);
    bank[3] = bank[70] = marked(1);
    int selected = -1, refreshes = 0;
    files.SelectPerformance = [&](int p) { selected = p; };
    files.RefreshControlPanel = [&] { ++refreshes; };

    view.files = {path.string()};
    // The indices count lines in the list, not items: 0 is the utility, 1 performance 4 and 2
    // performance 71.
    view.chosenLines = std::vector<std::size_t>{0, 2}; // the utility and performance 71
    ASSERT_TRUE(files.OpenItems(cs1x::FileKindAll));
    EXPECT_TRUE(view.severalAllowed);
    EXPECT_EQ(view.openChoices[0].title, "Open All");
    EXPECT_EQ(utility, savedUtility);
    EXPECT_TRUE(sameUserData(bank[70], saved[70]));
    EXPECT_TRUE(sameUserData(bank[3], marked(1))) << "not chosen";
    EXPECT_EQ(selected, 70);
    // When a performance was loaded, selecting it is enough, and the panel is not refreshed
    // separately.
    EXPECT_EQ(refreshes, 0);

    // Only the utility: the panel is refreshed.
    view.files = {path.string()};
    view.chosenLines = std::vector<std::size_t>{0};
    selected = -1;
    ASSERT_TRUE(files.OpenItems(cs1x::FileKindAll));
    EXPECT_EQ(selected, -1);
    EXPECT_EQ(refreshes, 1);
    // Cancelled selection and a file with nothing to list load nothing.
    view.files = {path.string()};
    // Cancelling the list returns false without an error, so the empty file below accounts for the
    // first recorded one.
    view.chosenLines.reset();
    EXPECT_FALSE(files.OpenItems(cs1x::FileKindAll));
    writeFile(dir / "empty.syx", {});
    view.files = {(dir / "empty.syx").string()};
    EXPECT_FALSE(files.OpenItems(cs1x::FileKindAll));
    ASSERT_EQ(view.errors.size(), 1u);
    EXPECT_EQ(view.errors[0],
              (std::pair<std::string, int>{"The file contains no valid data.", 41}));
    // A file that cannot be read: its own text at help topic 80.
    view.files = {(dir / "gone.mid").string()};
    EXPECT_FALSE(files.OpenItems(cs1x::FileKindAll));
    ASSERT_EQ(view.errors.size(), 2u);
    EXPECT_EQ(view.errors[1],
              (std::pair<std::string, int>{"Error: Midi-File could not be opened", 80}));
}

TEST_F(SysExFilesTest, UtilityOpenNeedsNoSelection) {
    const fs::path path = save("utility.mid", {129, 2});
    const cs1x::TUtilityImage savedUtility = utility;
    cs1x::InitUtility(utility);
    view.files = {path.string()};
    // chosenLines is unset here and would cancel a selection dialog, so success alone already
    // shows that none was opened. The performance in the file is passed over.
    ASSERT_TRUE(files.OpenItems(cs1x::FileKindUtility));
    EXPECT_TRUE(view.listed.empty()) << "no dialog";
    EXPECT_EQ(utility, savedUtility);
    EXPECT_EQ(view.openChoices[0].title, "Open Utility");
}

// Blocks for the bank compiler -----------------------------------------------------------------

TEST_F(SysExFilesTest, EventsTellTheirItemAndBlockKind) {
    struct Row {
        Bytes bytes;
        int item;
        int kind;
    };
    // Builds just a header and F7. The count byte says 46 but no data or checksum follows, so the
    // rows test recognition by address alone.
    auto header = [](BYTE device, BYTE high, BYTE mid, BYTE low) {
        return Bytes{0xF0, 0x43, device, 0x4B, 0x00, 0x2E, high, mid, low, 0x00, 0xF7};
    };
    // User dumps carry the layer in the high address byte and the slot in the middle one: 72 7F is
    // layer 2 of item 127, kind 5. Dumps of the current performance have 60 and the layer in the
    // middle byte. Several rows with item -1 still report kind 1, so a kind means something only
    // once the item is known to be valid.
    const Row rows[] = {
        {header(0x00, 0x70, 5, 0x00), 5, 1},
        {header(0x03, 0x72, 127, 0x00), 127, 5},
        {header(0x00, 0x70, 9, 0x30), 9, 2},
        {header(0x00, 0x70, 9, 0x50), 9, 3},
        {header(0x00, 0x60, 0, 0x00), 128, 1},
        {header(0x00, 0x60, 4, 0x00), 128, 7},
        {header(0x00, 0x60, 0, 0x30), 128, 2},
        {header(0x00, 0x50, 0, 0x00), 129, 8},
        {header(0x10, 0x70, 5, 0x00), -1, 1},
        {header(0x00, 0x40, 0, 0x00), -1, 1},
        {header(0x00, 0x70, 0x80, 0x00), -1, 1},
        {Bytes{0xF0, 0x43, 0x00, 0x4B, 0x00, 0x2E, 0x70, 0x01}, -1, 0},
    };
    for (const Row& row : rows) {
        TTrack track;
        PTrackEvent e = track.AddSysEx(0, row.bytes.data(), std::uint32_t(row.bytes.size()));
        // Every row has at least eight bytes, even the truncated one, so byte 6 can be printed for
        // all of them.
        EXPECT_EQ(cs1x::ItemOfEvent(e), row.item) << int(row.bytes[6]);
        EXPECT_EQ(cs1x::BlockKindOfEvent(e), row.kind) << int(row.bytes[6]);
    }
    EXPECT_EQ(cs1x::ItemOfEvent(nullptr), -1);
}

TEST_F(SysExFilesTest, GetAdrSMFFindsTheItemsBlocksAndFallsBackToTheDefaults) {
    // Performance 3 whole, then performance 8 with only its common block, then the current one.
    Bytes bytes = performanceDumps(bank[3], 3);
    Bytes common8 = performanceDumps(bank[8], 8);
    bytes.insert(bytes.end(), common8.begin(), common8.begin() + 57);
    Bytes currentDumps = performanceDumps(current, 128);
    bytes.insert(bytes.end(), currentDumps.begin(), currentDumps.end());
    writeFile(dir / "mixed.syx", bytes);
    for (const char* form : {"syx", "mid"}) {
        std::unique_ptr<TSMF> smf = open(dir / "mixed.syx");
        if (std::string(form) == "mid") {
            // The raw file is written out as MIDI and opened again, so both forms hold the same
            // messages and must give the same results.
            smf->SaveToFile((dir / "mixed.mid").string());
            smf = open(dir / "mixed.mid");
        }
        cs1x::FileItemLines lines;
        files.ListFileItems(*smf, cs1x::FileKindBankCompiler, lines);
        ASSERT_EQ(lines.size(), 3u);
        cs1x::TPerformanceImage copy{};
        // Kinds 1 to 3 are common, effect and controller, and 4 to 7 are layers 1 to 4, hence kind
        // - 3.
        for (int kind = 1; kind <= 7; ++kind) {
            std::span<BYTE> target = kind == 1   ? std::span<BYTE>(copy.Common)
                                     : kind == 2 ? std::span<BYTE>(copy.Effect)
                                     : kind == 3 ? std::span<BYTE>(copy.Controller)
                                                 : std::span<BYTE>(copy.layer(kind - 3));
            cs1x::CopyBlockFromSMF(lines[0].event, kind, target);
        }
        EXPECT_TRUE(sameUserData(copy, bank[3])) << form;
        EXPECT_EQ(copy.layer(4)[7], 3) << "the header comes along: address mid is the number";
        // Index 30 is where the checksum would land. It is still 0, so the copy ends with the data
        // and leaves out checksum and F7.
        EXPECT_EQ(copy.Effect[9 + 21], 0) << "21 data bytes, nothing after them";

        // Performance 8 lacks layer 3: the default layer; its common block is its own.
        std::span<const BYTE> layer3 = cs1x::GetAdrSMF(lines[1].event, 6);
        EXPECT_TRUE(std::equal(layer3.begin(), layer3.end(), cs1x::DefaultLayer.begin(),
                               cs1x::DefaultLayer.end()));
        std::span<const BYTE> common = cs1x::GetAdrSMF(lines[1].event, 1);
        // Unlike the copy, the span covers the complete message of 57 bytes with checksum and F7.
        EXPECT_EQ(Bytes(common.begin(), common.end()),
                  Bytes(common8.begin(), common8.begin() + 57));
        // The current performance's effect block comes with 21 data bytes into a user image.
        cs1x::TEffectImage effect{};
        effect.fill(0x55);
        cs1x::CopyBlockFromSMF(lines[2].event, 2, effect);
        // The effect block starts at 57, right after the common block. Header and 21 data bytes
        // make 30, and the 55 behind them proves that nothing was written further on.
        EXPECT_TRUE(std::equal(effect.begin(), effect.begin() + 30, currentDumps.begin() + 57));
        EXPECT_EQ(effect[30], 0x55);
        // A performance has no utility block, so asking for kind 8 gives the default one.
        std::span<const BYTE> utilityBlock = cs1x::GetAdrSMF(lines[0].event, 8);
        EXPECT_TRUE(std::equal(utilityBlock.begin(), utilityBlock.end(),
                               cs1x::DefaultUtility.begin(), cs1x::DefaultUtility.end()));
    }
    // Valid kinds run from 1 to 8. The event is null, so the expected error has to come from the
    // kind.
    for (int wrong : {0, 9, -1}) {
        try {
            cs1x::GetAdrSMF(nullptr, wrong);
            ADD_FAILURE() << wrong;
        } catch (const cs1x::ECs1xError& e) {
            EXPECT_STREQ(e.what(), "WrongCall to GetAdrSMF");
        }
    }
}

// Another program reads the files ----------------------------------------------------------------

std::string quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The SysEx messages mido reads from a .syx or a .mid file, one hex line each (F0 .. F7).
std::vector<std::string> midoMessages(const fs::path& path) {
    // Error output is merged into the result, so a failing script shows its message in the
    // comparison instead of an empty list.
    const std::string command = quoted(LORIMBEL_MIDO_PYTHON) + " " +
                                quoted(LORIMBEL_MIDO_SYSEX_SCRIPT) + " " + quoted(path.string()) +
                                " 2>&1";
    std::vector<std::string> lines;
    // unique_ptr does not call its deleter on null, so a failed popen is not passed to pclose and
    // the function returns an empty list.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    char buffer[4096];
    std::string line;
    while (pipe && std::fgets(buffer, sizeof buffer, pipe.get())) {
        line += buffer;
        // fgets returns at most 4095 characters, so a longer line arrives in pieces that are
        // joined until the newline comes. A last line without a newline is dropped.
        if (line.back() != '\n')
            continue;
        line.pop_back();
        lines.push_back(line);
        line.clear();
    }
    return lines;
}

std::string hex(const Bytes& bytes, std::size_t from, std::size_t count) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string s;
    for (std::size_t i = from; i < from + count; ++i) {
        // High half first, in upper case and without spaces, so 4B 00 becomes 4B00. The range must
        // lie within bytes, as it is not checked.
        s += digits[bytes[i] >> 4];
        s += digits[bytes[i] & 15];
    }
    return s;
}

TEST_F(SysExFilesTest, MidoReadsTheSameMessagesFromBothForms) {
    // The import is tried first, so a machine without the module skips the test instead of failing
    // it.
    if (std::system((quoted(LORIMBEL_MIDO_PYTHON) + " -c 'import mido' >/dev/null 2>&1").c_str()) !=
        0)
        GTEST_SKIP() << "python3-mido is not installed (scripts/setup.sh installs it)";
    const fs::path syx = save("mido.syx", {129, 0, 127, 128});
    const fs::path mid = save("mido.mid", {129, 0, 127, 128});
    // The messages as the raw file holds them.
    const Bytes raw = readFile(syx);
    std::vector<std::string> expected;
    for (std::size_t start = 0; start < raw.size();) {
        // Byte 5 is the data count. Nine header bytes, the checksum and F7 add 11, so the
        // utility's 24 data bytes give 35 and the next message starts there.
        const std::size_t length = raw[start + 5] + 11u;
        expected.push_back(hex(raw, start, length));
        start += length;
    }
    // One utility message and seven for each of three performances, 22 in all. This checks the
    // splitting before its result is used as the reference.
    ASSERT_EQ(expected.size(), 1u + 3 * 7);
    EXPECT_EQ(midoMessages(syx), expected);
    EXPECT_EQ(midoMessages(mid), expected);
}

} // namespace
