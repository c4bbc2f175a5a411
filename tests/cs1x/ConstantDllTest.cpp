// The table file the build makes from data/constant, read with the program's own loader; and
// the table maker refusing malformed tables.

#include "SampleTables.h"

#include "cs1x/DumpClassifier.h"
#include "cs1x/LoadConstantTables.h"
#include "cs1x/PerformanceData.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numeric>
#include <sstream>

using namespace cs1x;

namespace {

// Loading happens once for the whole suite, and the tests read the one shared object through the
// const accessor t(), so no test can change what another one sees. A load that fails throws out of
// the suite's set-up, before a test body could dereference tables that were never filled.
class BuiltTables : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_tables = std::make_unique<TConstantTables>();
        // The loader wants a place to report its progress code. It is dropped here, because the
        // codes have their own tests in ConstantTablesTest.cpp.
        std::int32_t code = 0;
        LoadConstantTables(*s_tables, LORIMBEL_CONSTANT_DLL, code);
    }
    // Frees the tables at the end of the suite and not during the destruction of the program's
    // statics.
    static void TearDownTestSuite() { s_tables.reset(); }
    static std::unique_ptr<TConstantTables> s_tables;
    const TConstantTables& t() const { return *s_tables; }
};
std::unique_ptr<TConstantTables> BuiltTables::s_tables;

// `length` counts the whole message from F0 to F7. The sum starts at byte 4, so the four opening
// bytes stay out, and it stops before the F7, so the checksum is included. Size, address, data and
// checksum together must be a multiple of 128: if the other bytes add up to 300, the remainder is
// 44 and the checksum has to be 84, giving 384 = 3 * 128.
bool balances(const BYTE* m, std::size_t length) {
    const unsigned sum = std::accumulate(m + 4, m + length - 1, 0u);
    return (sum & 0x7F) == 0 && m[length - 1] == 0xF7;
}

} // namespace

TEST_F(BuiltTables, VoiceListsAndBanks) {
    // List 12 is the one short list, with 6 voices. The others are filled up to 128 entries, so a
    // program number can index them directly even where no voice is known.
    for (int l = 0; l < VoiceListCount; ++l)
        EXPECT_EQ(t().VoiceLists[static_cast<std::size_t>(l)].size(), l == 12 ? 6u : 128u);
    EXPECT_EQ(t().VoiceLists[0][0], "001:Dr umTrx1 A");
    EXPECT_EQ(t().VoiceLists[0][2], "003:Sq Kirmes A");
    EXPECT_EQ(t().VoiceLists[12][0], "001:Dr TechKt A");
    EXPECT_EQ(t().VoiceLists[12][5], "006:Dr 9o9Kit A");
    // Lists 13 to 16 have their full length but no names. The entry still carries its own number,
    // counted from 1, so index 0 reads "001: --".
    for (int l = 13; l <= 16; ++l)
        for (int i = 0; i < 128; ++i)
            EXPECT_EQ(t().VoiceLists[static_cast<std::size_t>(l)][static_cast<std::size_t>(i)],
                      threeDigits(i + 1) + ": --");
    // A voice the sources do not name reads as an empty slot.
    const auto& lsb1 = t().VoiceLists[1];
    EXPECT_EQ(std::count_if(lsb1.begin(), lsb1.end(),
                            [](const std::string& s) { return s.ends_with(": --"); }),
              17);

    EXPECT_EQ(t().BaseVoiceList[0], "001:GrandPno");
    EXPECT_EQ(t().BaseVoiceList[127], "128:Gunshot");

    // 354 is the total that the table maker insists on, see
    // RefusesVoiceBanksThatDoNotFillTheTableFile. Banks may trade voices among themselves, but the
    // sum must stay.
    const int total = std::accumulate(t().ExtraBankSizes.begin(), t().ExtraBankSizes.end(), 0);
    EXPECT_EQ(total, 354);
    EXPECT_EQ(t().ExtraBanks[0][0], (ExtraBankVoice{"GrndPnoK", 1})) << "XG001";
    EXPECT_EQ(t().ExtraBanks[3][0], (ExtraBankVoice{"SlowVln", 41})) << "XG008";
    // XG039 (bank 23) has no known voices: its two entries are empty slots.
    EXPECT_EQ(t().ExtraBanks[22], (std::vector<ExtraBankVoice>{{" --", 1}, {" --", 2}}));
    EXPECT_EQ(t().ExtraBanks[42].back(), (ExtraBankVoice{"AsianBel", 113})) << "XG101";
    EXPECT_EQ(t().ExtraBanks[43].size(), 42u) << "the SFX bank";
    // The overlay spreads the voices of bank 44 over 128 slots by program number. The voice of
    // program 116 therefore stands at index 115, and a program without a voice, such as 3, keeps a
    // placeholder.
    EXPECT_EQ(t().Bank44Overlay[0], "001:CuttngNz");
    EXPECT_EQ(t().Bank44Overlay[2], "003: --");
    EXPECT_EQ(t().Bank44Overlay[115], "116:FireWork");
    // GetExtraBankNr counts banks from 1 and voices from 0, hence the b - 1 for the array alone.
    // It throws for a program number outside 1 to 127, so this walk checks the program of each
    // extra voice in the built file.
    for (int b = 1; b <= ExtraBankCount; ++b)
        for (std::size_t i = 0; i < t().ExtraBanks[static_cast<std::size_t>(b - 1)].size(); ++i)
            EXPECT_NO_THROW(t().GetExtraBankNr(b, static_cast<int>(i)));
}

TEST_F(BuiltTables, ControllerNames) {
    // Controller entries carry their number counted from 0, unlike the voice lists: index 74 reads
    // "074:". The 96 entries cover controllers 0 to 95, and one without a name keeps a
    // placeholder.
    ASSERT_EQ(t().ControllerNames.size(), 96u);
    EXPECT_EQ(t().ControllerNames[0], "000: Bank Select MSB");
    EXPECT_EQ(t().ControllerNames[3], "003: --");
    EXPECT_EQ(t().ControllerNames[74], "074: Brightness");
    EXPECT_EQ(t().ControllerNames[95], "095: Effects 5 Depth");
}

TEST_F(BuiltTables, PresetPerformances) {
    TBank bank{};
    TPerformanceImage current{};
    // PerformanceLabel takes a TBank, so the presets are copied into one slot by slot. `current`
    // stays zeroed, which means that the expected names can come from the bank alone. A name
    // shorter than eight characters is padded, as in "Kirmes  ".
    for (int p = 0; p < PerformanceCount; ++p)
        bank[static_cast<std::size_t>(p)] = t().PresetBank[static_cast<std::size_t>(p)];
    EXPECT_EQ(PerformanceLabel(0, bank, current), "Dr:DrumTrx1");
    EXPECT_EQ(PerformanceLabel(2, bank, current), "Sq:Kirmes  ");
    EXPECT_EQ(PerformanceLabel(127, bank, current), "Dr:Electric");

    // Layer L of preset p plays (63, L - 1, p) where that voice exists.
    struct Expect {
        int preset;
        std::array<bool, 4> on;
    };
    // The three presets stand for one, three and four sounding layers. Preset 2, for example, must
    // have its layer 3 on with voice (63, 2, 2) and its layer 4 off.
    for (const Expect e :
         {Expect{0, {true, false, false, false}}, Expect{2, {true, true, true, false}},
          Expect{111, {true, true, true, true}}}) {
        const TPerformanceImage& perf = t().PresetBank[static_cast<std::size_t>(e.preset)];
        for (int l = 1; l <= 4; ++l) {
            // layer() counts from 1 while the array `on` counts from 0, which is why the two are
            // indexed differently throughout this loop.
            const TLayerImage& layer = perf.layer(l);
            EXPECT_EQ(dataByte(layer, LayerSwitch), e.on[static_cast<std::size_t>(l - 1)] ? 1 : 0)
                << "preset " << e.preset << " layer " << l;
            // A layer that is switched off makes no promise about its voice bytes, so they are
            // compared for sounding layers alone.
            if (e.on[static_cast<std::size_t>(l - 1)]) {
                EXPECT_EQ(dataByte(layer, LayerVoiceMsb), 63);
                EXPECT_EQ(dataByte(layer, LayerVoiceLsb), l - 1);
                EXPECT_EQ(dataByte(layer, LayerProgram), e.preset);
            }
        }
    }
    // Every block is a complete user-performance dump of its number.
    for (int p = 0; p < PerformanceCount; ++p) {
        // The lengths are the data bytes plus 11: nine bytes up to the end of the address, the
        // checksum and the F7. Common has 46 data bytes and so 57 in all, the controller block 9
        // and 20, a layer 41 and 52.
        const TPerformanceImage& perf = t().PresetBank[static_cast<std::size_t>(p)];
        EXPECT_TRUE(balances(perf.Common.data(), 57));
        EXPECT_TRUE(balances(perf.Effect.data(), 32));
        EXPECT_TRUE(balances(perf.Controller.data(), 20));
        // Of the effect array the first 32 bytes form the preset's dump, so the classifier gets
        // just those. The checksum test above cannot tell whether a block sits under the right
        // number; the classifier reads that from the address. The last field is the layer, 0 for a
        // block that belongs to none.
        EXPECT_EQ(classifyBulkDump(std::span<const BYTE>(perf.Effect).first(32)),
                  (DumpBlock{p, BlockKind::Effect, 0}));
        for (int l = 1; l <= 4; ++l) {
            EXPECT_TRUE(balances(perf.layer(l).data(), 52));
            EXPECT_EQ(classifyBulkDump(perf.layer(l)), (DumpBlock{p, BlockKind::Layer, l}));
        }
    }
}

TEST_F(BuiltTables, VariationParameters) {
    // Sets are counted from 1 and the parameters within a set from 0. The fields are name,
    // minimum, maximum and display kind, so this parameter runs from 1 to 7150 and is shown by
    // kind 24.
    const TVariParam& lch = t().variParamSet(3)[0];
    EXPECT_EQ(lch, (TVariParam{"Lch Delay", 1, 7150, 24}));
    EXPECT_EQ(t().variParamSet(1)[0], (TVariParam{"Reverb Time", 0, 69, 4}));
    EXPECT_EQ(t().variParamSet(21)[2].Name, "Cutoff Freq Offset");
    // Twenty blanks are the mark of a parameter that does not exist. The next test skips
    // parameters by comparing with exactly this string, so a change of its length would have to be
    // made in both places.
    for (const TVariParam& p : t().variParamSet(22))
        EXPECT_EQ(p.Name, std::string(20, ' '));
    // The value is itself the index into the list. "Reverb Time" runs to 69 with display kind 4,
    // and entry 69 of list 4 is "30.0s".
    EXPECT_EQ(t().ValueLists[3][34], "1kHz");
    EXPECT_EQ(t().ValueLists[4][69], "30.0s");
    EXPECT_EQ(t().ValueLists[8].size(), 105u);
    // Seven characters is the limit at which the maker refuses a name and beyond which loading
    // cuts it. List 0 is left out, since display kinds that name a list start at 1.
    for (int k = 1; k <= 15; ++k)
        for (const std::string& name : t().ValueLists[static_cast<std::size_t>(k)])
            EXPECT_LE(name.size(), 7u);
}

// The editor's variation types (index, default P1..P5 and P10) against the parameter sets
// their type map gives: every default of a parameter the type has lies in its range, and a
// display kind that names a list names one with an entry for every value of that range.
TEST_F(BuiltTables, VariationTypeDefaultsFitTheirParameterSets) {
    struct Type {
        int index;
        std::array<int, 6> defaults; // P1..P5, P10
    };
    // One row per variation type, in the order of the type index. In the map that
    // ConstantTablesTest.cpp expects, type 9 uses set 3, whose first parameter runs from 1 to
    // 7150, so its P1 default of 3333 fits.
    const std::vector<Type> types = {{0, {0, 0, 0, 0, 0, 0}},
                                     {1, {18, 10, 8, 13, 49, 40}},
                                     {2, {25, 10, 28, 6, 46, 40}},
                                     {3, {5, 10, 16, 4, 49, 40}},
                                     {4, {12, 10, 5, 4, 38, 40}},
                                     {5, {9, 10, 47, 5, 36, 40}},
                                     {6, {19, 10, 16, 7, 54, 40}},
                                     {7, {11, 10, 16, 7, 51, 40}},
                                     {8, {25, 10, 6, 8, 49, 40}},
                                     {9, {3333, 1667, 5000, 5000, 74, 32}},
                                     {10, {2500, 3750, 3752, 3750, 87, 32}},
                                     {11, {1700, 80, 1780, 80, 10, 40}},
                                     {12, {1700, 1750, 111, 1, 10, 32}},
                                     {13, {0, 19, 5, 16, 64, 32}},
                                     {14, {2, 7, 10, 16, 64, 32}},
                                     {15, {0, 15, 6, 2, 64, 32}},
                                     {16, {1, 19, 8, 3, 64, 32}},
                                     {17, {63, 97, 0, 48, 0, 64}},
                                     {18, {55, 105, 0, 50, 0, 64}},
                                     {19, {43, 110, 14, 53, 0, 64}},
                                     {20, {6, 54, 77, 106, 0, 64}},
                                     {21, {8, 63, 64, 30, 0, 64}},
                                     {22, {4, 44, 64, 110, 0, 64}},
                                     {23, {9, 32, 69, 104, 0, 64}},
                                     {24, {12, 32, 64, 0, 0, 127}},
                                     {25, {28, 18, 90, 2, 0, 84}},
                                     {26, {4, 63, 44, 2, 0, 127}},
                                     {27, {8, 29, 64, 0, 0, 127}},
                                     {28, {14, 14, 104, 2, 0, 96}},
                                     {29, {32, 17, 26, 2, 0, 96}},
                                     {30, {4, 109, 109, 2, 0, 127}},
                                     {31, {12, 25, 16, 0, 0, 127}},
                                     {32, {81, 35, 0, 0, 0, 127}},
                                     {33, {83, 56, 0, 0, 0, 127}},
                                     {34, {76, 80, 32, 5, 0, 127}},
                                     {35, {8, 111, 74, 104, 0, 64}},
                                     {36, {8, 111, 74, 108, 0, 64}},
                                     {37, {40, 20, 72, 53, 48, 127}},
                                     {38, {29, 24, 68, 45, 55, 127}},
                                     {39, {39, 1, 48, 55, 0, 127}},
                                     {40, {70, 34, 60, 10, 70, 127}},
                                     {41, {28, 70, 46, 70, 0, 127}},
                                     {42, {70, 56, 39, 25, 0, 127}},
                                     {43, {0, 0, 0, 0, 0, 0}}};
    // Parameter numbers that belong to the six columns of `defaults`, position by position. The
    // last column is P10 and not P6, so it is looked up at index 9 of the set.
    const std::array<int, 6> records = {1, 2, 3, 4, 5, 10};
    const std::string blank(20, ' ');
    for (const Type& type : types) {
        const int set = t().VariationTypeMap[static_cast<std::size_t>(type.index)];
        for (std::size_t r = 0; r < records.size(); ++r) {
            const TVariParam& p = t().variParamSet(set)[static_cast<std::size_t>(records[r] - 1)];
            // The number given for a parameter that the type does not have is a mere filler, and
            // the range of a blank record says nothing about it.
            if (p.Name == blank)
                continue;
            EXPECT_GE(type.defaults[r], p.Min) << "type " << type.index << " P" << records[r];
            EXPECT_LE(type.defaults[r], p.Max) << "type " << type.index << " P" << records[r];
            // Kinds 1 to 15 name a value list; a higher kind such as 24 has none to check. The
            // size must exceed the maximum because the maximum is an index too: a range up to 69
            // needs 70 entries.
            if (p.Display >= 1 && p.Display <= 15) {
                EXPECT_GT(static_cast<int>(t().ValueLists[p.Display].size()), p.Max)
                    << "type " << type.index << " P" << records[r];
            }
        }
    }
}

namespace {

// The status stays -1 when the program could not be started or did not end by exiting, so it
// cannot be mistaken for the 0 or 1 that the tests expect.
struct RunResult {
    int status = -1;
    std::string output;
};

RunResult runMkconstant(const std::string& tables, const std::string& out) {
    // The command goes through a shell, so the paths are quoted to survive spaces. Error output is
    // joined to standard output because the pipe carries only the latter.
    const std::string command = std::string("'") + MKCONSTANT_PROGRAM + "' --tables '" + tables +
                                "' --out '" + out + "' 2>&1";
    RunResult r;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return r;
    char buffer[512];
    // A line longer than the buffer arrives in several pieces, and appending them restores it.
    // Reading goes on to the end of the output before pclose waits for the program, which could
    // otherwise block on a full pipe.
    while (std::fgets(buffer, sizeof buffer, pipe))
        r.output += buffer;
    const int status = ::pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Replaces line `line` (1-based) of `file` by `text`, or removes it when text is empty.
void editLine(const std::filesystem::path& file, int line, const std::string& text) {
    // The whole file is collected in memory and the input closed before the same file is truncated
    // for writing. Line endings are written anew, so the last line ends in a newline whether or
    // not it did before.
    std::ifstream in(file);
    std::stringstream out;
    std::string l;
    for (int n = 1; std::getline(in, l); ++n) {
        if (n != line)
            out << l << '\n';
        else if (!text.empty())
            out << text << '\n';
    }
    in.close();
    std::ofstream(file, std::ios::trunc) << out.str();
}

// Finds the first line that begins with `start` and returns its number counted from 1, or 0 if
// there is none. The callers end `start` with a tab, so that "3" does not also match a line for
// 30.
int lineOf(const std::filesystem::path& file, const std::string& start) {
    std::ifstream in(file);
    std::string l;
    for (int n = 1; std::getline(in, l); ++n)
        if (l.starts_with(start))
            return n;
    return 0;
}

} // namespace

TEST(Mkconstant, RefusesAMalformedTableNamingFileAndLine) {
    struct Case {
        const char* file;
        const char* lineStart; // the line to damage
        const char* replacement;
        const char* message; // after "file:line: "
    };
    // In each case one rule is broken and the rest of the table stays valid. For a duplicate, the
    // line of voice 2 in list 0 is renumbered to 1, which collides with the voice 1 already there.
    const std::vector<Case> cases = {
        {"preset_performances.tsv", "3\t", "3\tXx\tKirmes", "\"Xx\" is no category"},
        {"preset_performances.tsv", "4\t", "4\tSq\tClassic\textra", "4 fields, expected 3"},
        {"variation_params.tsv", "1\t1\t", "1\t1\tReverb Time\t0\tsixty\t4\tHALLROOM",
         "max \"sixty\" is not a number"},
        {"variation_params.tsv", "1\t2\t", "1\t2\tA name longer than twenty-two\t0\t1\t20\tX",
         "the name \"A name longer than twenty-two\" is longer than 22 characters"},
        {"value_names.tsv", "1\t1\t", "1\t1\t12345678",
         "the value name \"12345678\" is longer than 7 characters"},
        {"performance_voices.tsv", "0\t2\t", "0\t1\tSq Again", "voice 1 of list 0 is given twice"},
        {"xg_voices.tsv", "0\t0\t1\t", "0\t2\t1\tGrandPno", "bank 0/2 is not in extra_banks.tsv"},
        {"controllers.tsv", "7\t", "7\tMain\tVolume", "3 fields, expected 2"},
    };
    for (const Case& c : cases) {
        // A fresh copy for every case keeps the damage of one from showing up in the next, and
        // leaves no output file behind that would upset the last check.
        testsupport::ScratchDir dir;
        const auto tables = dir.path() / "tables";
        std::filesystem::copy(LORIMBEL_CONSTANT_TABLES_DIR, tables);
        const auto file = tables / c.file;
        const int line = lineOf(file, c.lineStart);
        // With a line number of 0 editLine would change nothing, and the maker's success would
        // then look like a missing check.
        ASSERT_GT(line, 0) << c.file;
        editLine(file, line, c.replacement);
        const std::string out = dir.file("constant.dll");
        const RunResult r = runMkconstant(tables.string(), out);
        EXPECT_EQ(r.status, 1) << c.file;
        // The output is compared as a whole, so a second message or any other chatter fails the
        // test as well.
        EXPECT_EQ(r.output, "mkconstant: " + file.string() + ":" + std::to_string(line) + ": " +
                                c.message + "\n");
        EXPECT_FALSE(std::filesystem::exists(out)) << "no table file from a malformed table";
    }
}

TEST(Mkconstant, RefusesVoiceBanksThatDoNotFillTheTableFile) {
    testsupport::ScratchDir dir;
    const auto tables = dir.path() / "tables";
    std::filesystem::copy(LORIMBEL_CONSTANT_TABLES_DIR, tables);
    // The empty text removes the line, which leaves 353 voices. Every remaining line is well
    // formed, so the message names the file but no line.
    editLine(tables / "xg_voices.tsv", lineOf(tables / "xg_voices.tsv", "0\t39\t2\t"), "");
    const RunResult r = runMkconstant(tables.string(), dir.file("constant.dll"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output,
              "mkconstant: " + (tables / "xg_voices.tsv").string() +
                  ": the extra banks hold 353 voices; the table file holds exactly 354\n");
}

// The output may depend on nothing but the tables. A timestamp, a path or an unordered container
// in the maker would show up here as a difference.
TEST(Mkconstant, BuildsTheSameFileAgain) {
    testsupport::ScratchDir dir;
    const RunResult r = runMkconstant(LORIMBEL_CONSTANT_TABLES_DIR, dir.file("constant.dll"));
    ASSERT_EQ(r.status, 0) << r.output;
    std::ifstream a(dir.file("constant.dll"), std::ios::binary),
        b(LORIMBEL_CONSTANT_DLL, std::ios::binary);
    const std::string made((std::istreambuf_iterator<char>(a)), {});
    const std::string built((std::istreambuf_iterator<char>(b)), {});
    EXPECT_EQ(made, built);
}
