// Loading the table file: every table it builds, the error-location code of every step, and
// the failures of a damaged file.

#include "SampleTables.h"

#include "cs1x/ECs1xError.h"
#include "cs1x/EInOutError.h"
#include "cs1x/LoadConstantTables.h"
#include "cs1x/TBinaryFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

using namespace cs1x;
using testsupport::sampleContent;
using testsupport::ScratchDir;

namespace {

using Bytes = std::vector<BYTE>;

// Opened as binary so that no byte is translated or skipped; offsets into the result must agree
// with those of the layout.
Bytes readAll(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Writes `bytes` with a length header that matches, so that only the contents are damaged.
void writeWithLength(const std::string& file, Bytes bytes) {
    // The header is the total size, itself included, in the first four bytes with the lowest
    // first: 1000 bytes give E8 03 00 00. The contents must therefore have at least four bytes.
    // They arrive by value, so the caller's copy keeps its own header.
    const auto n = static_cast<std::uint32_t>(bytes.size());
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<BYTE>(n >> (8 * i));
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

struct Loaded {
    std::unique_ptr<TConstantTables> tables = std::make_unique<TConstantTables>();
    std::int32_t code = 0;
};

// A failure passes through as an exception, so a returned result means that the load ran to its
// end and `code` is the last step reached.
Loaded load(const std::string& file) {
    Loaded l;
    LoadConstantTables(*l.tables, file, l.code);
    return l;
}

// Returns the message of an expected failure. An exception of a type other than E is not caught
// and fails the test, so the choice of E is part of what is checked. `code` belongs to the caller
// and can still be read after the throw.
template <typename E> std::string failureOf(const std::string& file, std::int32_t& code) {
    auto tables = std::make_unique<TConstantTables>();
    try {
        LoadConstantTables(*tables, file, code);
    } catch (const E& e) {
        return e.what();
    }
    return "(no failure)";
}

// Every test starts from its own valid file written from the sample content. A test then either
// changes `content` and writes the file again, or damages a copy of `bytes` at an offset taken
// from `layout`.
class ConstantTablesFile : public ::testing::Test {
protected:
    void SetUp() override {
        content = std::make_unique<ConstantTablesContent>(sampleContent());
        file = dir.file("constant.dll");
        layout = writeConstantTables(*content, file);
        bytes = readAll(file);
    }
    ScratchDir dir;
    std::unique_ptr<ConstantTablesContent> content;
    std::string file;
    ConstantTablesLayout layout;
    Bytes bytes;
};

} // namespace

TEST_F(ConstantTablesFile, BuildsEveryTable) {
    ASSERT_EQ(static_cast<long>(bytes.size()), layout.End);
    const Loaded l = load(file);
    const TConstantTables& t = *l.tables;
    EXPECT_EQ(l.code, 580) << "the last step assembled the bank-44 overlay";

    EXPECT_EQ(t.VariParamSets, content->VariParamSets);
    EXPECT_EQ(t.variParamSet(22)[15].Name, "set22 param16");
    // Lists 1 to 9 come from the file, where they are counted from 0. Lists 10 to 15 are compared
    // with fixed texts below, as the sample content has no part in them.
    for (int k = 1; k <= 9; ++k) {
        EXPECT_EQ(t.ValueLists[static_cast<std::size_t>(k)],
                  content->ValueNameLists[static_cast<std::size_t>(k - 1)]);
    }
    EXPECT_EQ(t.ValueLists[10], (std::vector<std::string>{"L", "R", "L&R"}));
    EXPECT_EQ(t.ValueLists[11],
              (std::vector<std::string>{"S-H", "L-H", "Rdm", "Rvs", "Plt", "Spr"}));
    EXPECT_EQ(t.ValueLists[12], (std::vector<std::string>{"TypeA", "TypeB"}));
    EXPECT_EQ(t.ValueLists[13], (std::vector<std::string>{"Mono", "Stereo"}));
    EXPECT_EQ(t.ValueLists[14],
              (std::vector<std::string>{"L<->R", "L->R", "L<-R", "Lturn", "Rturn", "L/R"}));
    EXPECT_EQ(t.ValueLists[15], (std::vector<std::string>{"Off", "Stack", "Combo", "Tube"}));

    for (int list = 0; list < VoiceListCount; ++list)
        EXPECT_EQ(t.VoiceLists[static_cast<std::size_t>(list)].size(), list == 12 ? 6u : 128u);
    EXPECT_EQ(t.VoiceLists[0][0], "001:v0.0");
    EXPECT_EQ(t.VoiceLists[12][5], "006:v12.5");
    EXPECT_EQ(t.VoiceLists[16][127], "128:v16.127");
    EXPECT_EQ(t.BaseVoiceList[9], "010:base9");

    EXPECT_EQ(t.ExtraBanks[0], (std::vector<ExtraBankVoice>{{"x1.0", 2}}));
    ASSERT_EQ(t.ExtraBanks[24].size(), 25u);
    // The sample program of voice i in bank b is 1 + (7 * i + b) % 127, which stays within 1 to
    // 127. Here 7 * 24 + 25 is 193, the remainder 66 and the program 67.
    EXPECT_EQ(t.ExtraBanks[24][24], (ExtraBankVoice{"x25.24", 1 + (7 * 24 + 25) % 127}));
    // In the sample, banks 1 to 25 hold as many voices as their number, together 325. The 29 of
    // bank 26 bring the sum to 354, and the later banks are empty.
    EXPECT_EQ(t.ExtraBanks[25].size(), 29u);
    EXPECT_TRUE(t.ExtraBanks[26].empty());
    EXPECT_EQ(t.GetExtraBankNr(3, 2), 1 + (14 + 3) % 127);

    ASSERT_EQ(t.ControllerNames.size(), 96u);
    EXPECT_EQ(t.ControllerNames[0], "000: cc0");
    EXPECT_EQ(t.ControllerNames[17], "017: --");
    EXPECT_EQ(t.ControllerNames[95], "095: cc95");

    for (int p = 0; p < PerformanceCount; ++p) {
        const TPerformanceImage& got = t.PresetBank[static_cast<std::size_t>(p)];
        const TPerformanceImage& want = content->PresetBank[static_cast<std::size_t>(p)];
        EXPECT_EQ(got.Common, want.Common);
        // Only the first 32 bytes of the effect array are compared, the length of a preset's
        // effect dump; the other blocks are compared whole.
        EXPECT_TRUE(std::equal(want.Effect.begin(), want.Effect.begin() + 32, got.Effect.begin()));
        EXPECT_EQ(got.Controller, want.Controller);
        EXPECT_EQ(got.Layer, want.Layer);
    }

    // The index is the variation type and the value its parameter set, counted from 1. Types can
    // share a set, as types 1 to 8 share set 1. The first and the last type both get set 22, which
    // has no named parameters in the built tables.
    const std::array<BYTE, 44> typeMap = {
        22, 1,  1,  1,  1,  1,  1,  1,  1,  3,  4,  5,  6,  7,  7,  8,  8,  9,  9,  9,  10, 10,
        10, 10, 10, 10, 10, 10, 11, 11, 11, 12, 13, 14, 15, 16, 16, 17, 17, 18, 19, 20, 21, 22};
    EXPECT_EQ(t.VariationTypeMap, typeMap);
    EXPECT_EQ(std::count(typeMap.begin(), typeMap.end(), 2), 0) << "set 2 describes no type";
}

TEST_F(ConstantTablesFile, CutsNamesToTheirTargets) {
    content->VariParamSets[0][0].Name = "a name of twenty-five ch";
    content->ValueNameLists[2][0] = "123456789";
    writeConstantTables(*content, file);
    const Loaded l = load(file);
    // The name has 24 characters and keeps 22, including the blank at the end: the cut does not
    // trim. A value name keeps 7. The table maker refuses both lengths, so this covers files
    // written in another way.
    EXPECT_EQ(l.tables->VariParamSets[0][0].Name, "a name of twenty-five ");
    EXPECT_EQ(l.tables->ValueLists[3][0], "1234567");
}

TEST_F(ConstantTablesFile, Bank44OverlayPlacesTheSfxVoicesAtTheirPrograms) {
    // Move the last 20 voices of bank 26 into bank 44.
    content->ExtraBankSizes[25] = 9;
    // The sizes must still add up to 354. Voices are dealt to the banks in file order, so nothing
    // has to move: bank 26 now ends after nine voices, and voices 334 to 353 fall to bank 44.
    content->ExtraBankSizes[43] = 20;
    // The 20 voices get programs 100 to 119; the last one is then given program 1 and a name of
    // its own.
    for (int i = 0; i < 20; ++i)
        content->ExtraBankPrograms[334 + static_cast<std::size_t>(i)] = static_cast<BYTE>(100 + i);
    content->ExtraBankPrograms[353] = 1;
    content->ExtraBankVoiceNames[353] = "Gunshot";
    writeConstantTables(*content, file);
    const Loaded l = load(file);
    const auto& overlay = l.tables->Bank44Overlay;
    ASSERT_EQ(overlay.size(), 128u);
    EXPECT_EQ(overlay[0], "001:Gunshot");
    EXPECT_EQ(overlay[1], "002: --");
    EXPECT_EQ(overlay[99], "100:x26.9");
    // Voice 18 of the new bank has program 118 and so index 117. Its name still tells where it
    // came from: 9 + 18 makes it x26.27.
    EXPECT_EQ(overlay[117], "118:x26.27");
    EXPECT_EQ(overlay[118], "119: --") << "its voice moved to program 1";
    EXPECT_EQ(overlay[127], "128: --");
}

TEST_F(ConstantTablesFile, AFileCutShortReportsTheStepItStoppedIn) {
    struct Step {
        int step;
        std::int32_t code;
    };
    // Steps 11 to 13 share one code. Step 17 is missing from the list because its code changes
    // with every string; the loop after this one covers it.
    const std::vector<Step> steps = {
        {1, 501},  {2, 502},  {3, 503},  {4, 504},  {5, 505},  {6, 506},  {7, 507},
        {8, 508},  {9, 509},  {10, 510}, {11, 550}, {12, 550}, {13, 550}, {14, 512},
        {15, 513}, {16, 560}, {18, 590}, {19, 517}, {20, 518}, {21, 519}, {22, 520}};
    for (const Step& s : steps) {
        // Cut two bytes into the step (inside its first item).
        const auto at =
            static_cast<std::size_t>(layout.StepStart[static_cast<std::size_t>(s.step)] + 2);
        // The shortened file gets a matching length header. Without it the length check would fail
        // first and the step would never be reached.
        writeWithLength(file, Bytes(bytes.begin(), bytes.begin() + static_cast<long>(at)));
        std::int32_t code = 0;
        EXPECT_EQ(failureOf<EInOutError>(file, code), "Could not read from " + file)
            << "step " << s.step;
        EXPECT_EQ(code, s.code) << "step " << s.step;
    }
    // In the extra banks the code tells the string: 6000 + i, i = 128 for the first voice.
    for (int k : {0, 1, 200, 353}) {
        const auto at =
            static_cast<std::size_t>(layout.ExtraVoiceStart[static_cast<std::size_t>(k)] + 1);
        writeWithLength(file, Bytes(bytes.begin(), bytes.begin() + static_cast<long>(at)));
        std::int32_t code = 0;
        EXPECT_EQ(failureOf<EInOutError>(file, code), "Could not read from " + file);
        // Voice 353, the last, gives 6000 + 128 + 353 = 6481.
        EXPECT_EQ(code, 6000 + 128 + k);
    }
}

TEST_F(ConstantTablesFile, AFailedLoadLeavesTheTablesAsTheyWere) {
    const Loaded good = load(file);
    // Ten bytes less at the end let most of the file be read before the load throws. Tables filled
    // directly while reading would by then be partly replaced, so the loader must hand over its
    // result only once it is complete.
    writeWithLength(file, Bytes(bytes.begin(), bytes.end() - 10));
    std::int32_t code = 0;
    EXPECT_THROW(LoadConstantTables(*good.tables, file, code), EInOutError);
    EXPECT_EQ(good.tables->BaseVoiceList.size(), 128u);
    EXPECT_EQ(good.tables->PresetBank[127].Layer[3], content->PresetBank[127].Layer[3]);
}

TEST_F(ConstantTablesFile, ExtraBankSizesBelow354Fail) {
    // One voice less in bank 5: the 354th voice finds no bank.
    Bytes damaged = bytes;
    // The sizes follow four bytes of array bounds, so bank 5 is at 4 + 4. The sum drops to 353,
    // and the voice with index 353 is left over: 128 + 353 is the 481 of the message, and the code
    // adds 6000.
    damaged[static_cast<std::size_t>(layout.StepStart[14] + 4 + 4)] = 4;
    writeWithLength(file, damaged);
    std::int32_t code = 0;
    EXPECT_EQ(failureOf<ECs1xError>(file, code), "Corrupt constant.dll (x:481)");
    EXPECT_EQ(code, 6481);

    // All sizes 0: the first voice already finds none.
    damaged = bytes;
    for (int b = 0; b < 44; ++b)
        damaged[static_cast<std::size_t>(layout.StepStart[14] + 4 + b)] = 0;
    writeWithLength(file, damaged);
    // With no room in any bank the first voice fails, and its number is 128 + 0.
    EXPECT_EQ(failureOf<ECs1xError>(file, code), "Corrupt constant.dll (x:128)");
}

TEST_F(ConstantTablesFile, ABankOfSizeZeroGetsNoVoice) {
    // Bank 1 loses its voice to bank 27 (which had none).
    Bytes damaged = bytes;
    damaged[static_cast<std::size_t>(layout.StepStart[14] + 4 + 0)] = 0;
    // The total stays 354, but every voice up to the end of bank 26 moves along by one. Bank 2 now
    // begins with x1.0, and the last voice, x26.28, is what remains for bank 27.
    damaged[static_cast<std::size_t>(layout.StepStart[14] + 4 + 26)] = 1;
    writeWithLength(file, damaged);
    const Loaded l = load(file);
    EXPECT_TRUE(l.tables->ExtraBanks[0].empty());
    EXPECT_EQ(l.tables->ExtraBanks[1][0].Name, "x1.0");
    ASSERT_EQ(l.tables->ExtraBanks[26].size(), 1u);
    EXPECT_EQ(l.tables->ExtraBanks[26][0].Name, "x26.28");
}

TEST_F(ConstantTablesFile, ByteArrayOfTheExtraBankSizes) {
    // Lo = 0, Hi = 44: 45 entries do not fit the 44 sizes.
    Bytes damaged = bytes;
    // This is the low byte of the upper bound, raised from 43 to 44. The bounds are checked
    // against the target, so the step fails with its own code 512 and not as a short read.
    damaged[static_cast<std::size_t>(layout.StepStart[14] + 2)] = 44;
    writeWithLength(file, damaged);
    std::int32_t code = 0;
    EXPECT_EQ(failureOf<EInOutError>(file, code), "ReadByteArray: Wrong Format.");
    EXPECT_EQ(code, 512);
}

TEST_F(ConstantTablesFile, AProgramNumberOfZeroIsRefusedNotPlacedBeforeTheList) {
    // The last voice belongs to bank 26, which holds 29; make bank 44 hold it with program 0.
    Bytes damaged = bytes;
    damaged[static_cast<std::size_t>(layout.StepStart[14] + 4 + 25)] = 28;
    damaged[static_cast<std::size_t>(layout.StepStart[14] + 4 + 43)] = 1;
    // The programs also follow four bytes of bounds, and 353 is the last voice, the one that bank
    // 44 has just received.
    damaged[static_cast<std::size_t>(layout.StepStart[15] + 4 + 353)] = 0;
    writeWithLength(file, damaged);
    std::int32_t code = 0;
    EXPECT_EQ(failureOf<ECs1xError>(file, code), "Wrong call to GetExtraBankNr (b:44 i:0 r:0)");
    // The file itself reads without complaint. The zero is noticed when the overlay is assembled,
    // where program 0 would mean index -1.
    EXPECT_EQ(code, 580);
}

TEST_F(ConstantTablesFile, LengthHeaderMustMatch) {
    Bytes damaged = bytes;
    // Flipping the lowest bit changes the stated length by one. The bytes are written directly
    // here, because writeWithLength would put the right length back.
    damaged[0] ^= 1;
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(damaged.data()),
               static_cast<std::streamsize>(damaged.size()));
    std::int32_t code = 0;
    EXPECT_EQ(failureOf<EInOutError>(file, code), "Length-check failed: corrupt " + file);
}

TEST(GetExtraBankNr, RefusesWhatIsNotThere) {
    auto t = std::make_unique<TConstantTables>();
    // The programs 127 and 128 lie on either side of the upper limit. Bank 1 has three voices and
    // the other banks none, which the cases below rely on.
    t->ExtraBanks[0] = {{"a", 5}, {"b", 127}, {"c", 128}};
    EXPECT_EQ(t->GetExtraBankNr(1, 1), 127);
    struct Case {
        int bank, index;
        const char* message;
    };
    // Banks count from 1 to 44 and indices from 0. The message ends with r only when the voice
    // exists but its program is out of range; for a bank or index that does not exist there is no
    // such number to report.
    for (const Case c : {Case{0, 0, "Wrong call to GetExtraBankNr (b:0 i:0)"},
                         Case{45, 3, "Wrong call to GetExtraBankNr (b:45 i:3)"},
                         Case{1, 3, "Wrong call to GetExtraBankNr (b:1 i:3)"},
                         Case{1, -1, "Wrong call to GetExtraBankNr (b:1 i:-1)"},
                         Case{2, 0, "Wrong call to GetExtraBankNr (b:2 i:0)"},
                         Case{1, 2, "Wrong call to GetExtraBankNr (b:1 i:2 r:128)"}}) {
        try {
            t->GetExtraBankNr(c.bank, c.index);
            // A call that returns is recorded as a failure without leaving the loop, so the
            // remaining cases still run.
            ADD_FAILURE() << c.message;
        } catch (const ECs1xError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(FindConstantTables, BesideTheProgramThenTheSharedData) {
    ScratchDir dir;
    const auto bin = dir.path() / "bin";
    const auto share = dir.path() / "share" / "lorimbel";
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(share);
    const std::vector<std::string> dirs = {bin.string(), share.string()};
    try {
        findConstantTables(dirs);
        FAIL();
    } catch (const ECs1xError& e) {
        EXPECT_STREQ(e.what(), "'constant.dll' not found.");
    }
    // A single letter is enough content: the search looks for the file's existence and leaves
    // judging it to the loader.
    std::ofstream(share / "constant.dll") << "x";
    EXPECT_EQ(findConstantTables(dirs), (share / "constant.dll").string());
    std::ofstream(bin / "constant.dll") << "x";
    // Both files exist now, so the order of the directories decides and the one beside the program
    // wins.
    EXPECT_EQ(findConstantTables(dirs), (bin / "constant.dll").string());

    const std::vector<std::string> where = constantTablesDirectories();
    ASSERT_EQ(where.size(), 2u);
    EXPECT_EQ(std::filesystem::path(where[0]),
              std::filesystem::read_symlink("/proc/self/exe").parent_path());
    // The shared directory is derived from the program's own place by text alone, so it need not
    // exist: /opt/x/bin gives /opt/x/share/lorimbel.
    EXPECT_EQ(std::filesystem::path(where[1]),
              (std::filesystem::path(where[0]) / ".." / "share" / "lorimbel").lexically_normal());
}
