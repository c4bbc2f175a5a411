// The randomizer's rules without a window: the settings text, the enabling of the boxes, the
// generator, the ranges every parameter is drawn from over many draws, the copy column of each
// group under both apply modes, the bank entries the XG boxes allow and the search for a
// program that names a voice.

#include "cs1x/banks/RandomizerRules.h"

#include "cs1x/DefaultImages.h"
#include "cs1x/LoadConstantTables.h"
#include "cs1x/params/EffectTypes.h"
#include "cs1x/params/EffectVariation.h"
#include "cs1x/params/PerformanceEditor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using banktools::ApplyMode;
using banktools::Box;
using banktools::RandomizerOptions;

// The initial boxes as the settings text has them: the layers, Main and its 14 groups ticked,
// Additional and its 8 groups unticked, then "leave untouched".
const std::string InitialText = "1111" + std::string(15, '1') + std::string(9, '0') + "1";

// The text has 29 characters: 4 layers, Main with 14 groups, Additional with 8 groups, which makes
// 28 boxes, and one last character for the apply mode.
TEST(RandomizerOptionsText, InitialBoxesAndTheirText) {
    EXPECT_EQ(banktools::OptionsText(RandomizerOptions::Initial()), InitialText);
    // Reading starts from options with no box ticked, so every tick in the result has to come out
    // of the text itself.
    EXPECT_EQ(banktools::OptionsFromText(InitialText, RandomizerOptions{}),
              RandomizerOptions::Initial());
}

// A text may be shorter or longer than 29 characters. A box without a character keeps its state,
// characters past the 29th are ignored, and the mode has a rule of its own when its character is
// absent.
TEST(RandomizerOptionsText, OnlyTheCharactersPresentAreApplied) {
    // Every box ticked and "set to current" before the text is applied.
    RandomizerOptions before;
    // With every box ticked, a box that a text doesn't reach shows up as "1", so keeping a box can
    // be told from clearing it.
    before.ticked.fill(true);
    // This mode is written as "0". A short row that ends in "1" therefore proves that the mode was
    // switched, not just kept.
    before.mode = ApplyMode::SetCurrent;
    struct Row {
        std::string text;
        std::string expected; // the text of the options afterwards
    };
    const std::string all = std::string(28, '1');
    // Traced for "0101": the first four boxes become 0, 1, 0, 1, the other 24 keep their ticks,
    // and the mode goes from "0" to "1" although the text has no character for it. In "abc" the
    // three letters untick three boxes. An "x" in the mode's place gives "0", since there too only
    // "1" counts.
    for (const Row& row : {
             Row{"", all + "0"},                                    // nothing changes
             Row{"0101", "0101" + std::string(24, '1') + "1"},      // short: leave untouched
             Row{"abc", "000" + std::string(25, '1') + "1"},        // only "1" ticks
             Row{std::string(28, '0'), std::string(28, '0') + "1"}, // 28: leave untouched
             Row{std::string(28, '0') + "0", std::string(28, '0') + "0"},
             Row{std::string(28, '0') + "1", std::string(28, '0') + "1"},
             Row{std::string(28, '0') + "x", std::string(28, '0') + "0"},
             Row{std::string(28, '0') + "1" + "0000", std::string(28, '0') + "1"},
         })
        EXPECT_EQ(banktools::OptionsText(banktools::OptionsFromText(row.text, before)),
                  row.expected)
            << '"' << row.text << '"';
}

// The position of a box in the text is its number in the enum, so reordering the enum would change
// the meaning of texts already written.
TEST(RandomizerOptionsText, EveryBoxHasItsOwnCharacter) {
    for (int b = 0; b < banktools::BoxCount; ++b) {
        RandomizerOptions options;
        options[Box(b)] = true;
        const std::string text = banktools::OptionsText(options);
        // find returns the first "1", so this also shows that no box with a lower number is ticked
        // in default options.
        EXPECT_EQ(text.find('1'), std::size_t(b)) << banktools::BoxNames[std::size_t(b)];
        // The text is read over the initial options, which have many ticks, so reading must clear
        // boxes as well as set them to get back the single tick.
        EXPECT_EQ(banktools::OptionsFromText(text, RandomizerOptions::Initial()), options);
    }
}

// Main, Additional and the layers can be used at any time. A group needs its part ticked, and the
// two XG boxes need both Main and Bank.
TEST(RandomizerEnabling, GroupsFollowTheirPartAndTheXGBoxesFollowBank) {
    struct Row {
        bool main, add, bank;
        Box box;
        bool enabled;
    };
    // The pairs of rows separate the conditions: IncludeXG is disabled with Main but no Bank,
    // IncludeFX with Bank but no Main, while Bank itself needs only Main.
    for (const Row& row : {
             Row{true, false, true, Box::Arp, true},
             Row{false, true, true, Box::Arp, false},
             Row{false, true, true, Box::Scene, false},
             Row{true, false, true, Box::LFO, true},
             Row{true, false, true, Box::IncludeXG, true},
             Row{true, false, false, Box::IncludeXG, false},
             Row{false, false, true, Box::IncludeFX, false},
             Row{true, false, false, Box::Bank, true},
             Row{true, false, true, Box::Pan, false},
             Row{false, true, false, Box::Pan, true},
             Row{false, true, false, Box::PEG, true},
             Row{false, false, false, Box::Main, true},
             Row{false, false, false, Box::Add, true},
             Row{false, false, false, Box::Layer3, true},
         }) {
        // In each row the box asked about is itself unticked, so the answer must come from the
        // boxes above it and not from its own tick.
        RandomizerOptions options;
        options[Box::Main] = row.main;
        options[Box::Add] = row.add;
        options[Box::Bank] = row.bank;
        EXPECT_EQ(banktools::BoxEnabled(options, row.box), row.enabled)
            << banktools::BoxNames[std::size_t(row.box)] << " main " << row.main << " add "
            << row.add << " bank " << row.bank;
    }
}

// Repeatable draws are what the other tests rely on, because they seed the generator with fixed
// numbers and then judge the results of many draws.
TEST(UniformRandomTest, ASeedRepeatsItsDrawsAndTheClockSeedsThroughItsSource) {
    banktools::UniformRandom a, b;
    a.seed(7);
    b.seed(7);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(a.rnd(0, 1000), b.rnd(0, 1000));
    std::uint64_t seed = 11;
    // The lambda captures seed by reference, so the later assignment of 12 reaches the generator
    // without setting the source again.
    a.SeedSource = [&] { return seed; };
    b.seed(11);
    a.seedFromClock();
    EXPECT_EQ(a.rnd(0, 1 << 30), b.rnd(0, 1 << 30));
    seed = 12;
    a.seedFromClock();
    // b goes back to 11 while a now runs from 12. If seedFromClock had kept the first seed instead
    // of asking its source again, both lists would be equal.
    b.seed(11);
    std::vector<int> fromA, fromB;
    // Eight draws are compared as a list because a single draw from 0 to 1000 may be the same by
    // chance even under different seeds.
    for (int i = 0; i < 8; ++i) {
        fromA.push_back(a.rnd(0, 1000));
        fromB.push_back(b.rnd(0, 1000));
    }
    EXPECT_NE(fromA, fromB) << "another seed, other draws";
}

TEST(UniformRandomTest, WholeNumbersInsideTheRangeBothEndsIncluded) {
    banktools::UniformRandom random;
    random.seed(1);
    std::set<int> seen;
    // With six possible values, 2000 draws make it practically impossible to miss one, so the set
    // can be compared exactly. The fixed seed makes the outcome the same on each run.
    for (int i = 0; i < 2000; ++i) {
        const int v = random.rnd(-2, 3);
        ASSERT_GE(v, -2);
        ASSERT_LE(v, 3);
        seen.insert(v);
        // next is half open: 0.0 may occur and 1.0 may not.
        const double r = random.next();
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);
    }
    EXPECT_EQ(seen, (std::set<int>{-2, -1, 0, 1, 2, 3}));
    // A range of one value is legal and yields that value; parameters with equal limits depend on
    // this.
    EXPECT_EQ(random.rnd(5, 5), 5);
    // Swapped limits are accepted and mean the same range, here 4 to 9.
    for (int i = 0; i < 50; ++i) {
        const int v = random.rnd(9, 4); // upside down
        ASSERT_GE(v, 4);
        ASSERT_LE(v, 9);
    }
}

// The table file the build makes, loaded once.
class RandomizerRulesTest : public testing::Test {
protected:
    // The tables are loaded once for the suite and shared by its tests, so a test that needs other
    // contents works on its own copy.
    static void SetUpTestSuite() {
        s_tables = std::make_unique<cs1x::TConstantTables>();
        std::int32_t code = 0;
        cs1x::LoadConstantTables(*s_tables, LORIMBEL_CONSTANT_DLL, code);
    }
    static void TearDownTestSuite() { s_tables.reset(); }
    // Access is const so that no test can alter the shared tables for those that run after it.
    static const cs1x::TConstantTables& tables() { return *s_tables; }

    // GoogleTest builds a new fixture for each test, so each one starts from the same seed and its
    // draws don't depend on which tests ran before.
    void SetUp() override { random.seed(20261224); }

    // The default performance with every layer switched off.
    static cs1x::TPerformanceImage defaultPerformance() {
        cs1x::TPerformanceImage p;
        p.Common = cs1x::DefaultCommon;
        p.Effect = cs1x::DefaultEffect;
        p.Controller = cs1x::DefaultController;
        for (auto& layer : p.Layer)
            layer = cs1x::DefaultLayer;
        return p;
    }
    // Every data byte of a performance set to `value`.
    static cs1x::TPerformanceImage filled(BYTE value) {
        cs1x::TPerformanceImage p = defaultPerformance();
        // Not every address from 0 to 0x58 has a place in the image. CommonOffset returns nothing
        // for the gaps, and those are skipped.
        for (int a = 0; a < 0x59; ++a)
            if (auto offset = editor::CommonOffset(BYTE(a)))
                bytes(p)[*offset] = value;
        // Layers count from 1. Each address from 0 to 0x28 must have an offset, since the result
        // is dereferenced without a check.
        for (int l = 1; l <= 4; ++l)
            for (int a = 0; a <= 0x28; ++a)
                bytes(p)[*editor::LayerOffset(l, BYTE(a))] = value;
        return p;
    }
    // The offsets count bytes from the start of the whole image, so the structure is viewed as one
    // flat array.
    static BYTE* bytes(cs1x::TPerformanceImage& p) { return reinterpret_cast<BYTE*>(&p); }
    // The address must be one that CommonOffset knows; callers that walk over all addresses ask
    // for the offset first.
    static BYTE common(const cs1x::TPerformanceImage& p, int address) {
        return reinterpret_cast<const BYTE*>(&p)[*editor::CommonOffset(BYTE(address))];
    }
    static BYTE layer(const cs1x::TPerformanceImage& p, int l, int address) {
        return reinterpret_cast<const BYTE*>(&p)[*editor::LayerOffset(l, BYTE(address))];
    }
    // Two-byte values hold seven bits in each byte, the high part first: bytes 1 and 73 give 1 *
    // 128 + 73 = 201.
    static int twoByte(const cs1x::TPerformanceImage& p, int address) {
        return common(p, address) * 128 + common(p, address + 1);
    }
    static RandomizerOptions everything() {
        RandomizerOptions options;
        options.ticked.fill(true);
        return options;
    }

    static inline std::unique_ptr<cs1x::TConstantTables> s_tables;
    banktools::UniformRandom random;
};

// The range each random address is drawn from.
struct Range {
    // Both limits belong to the range, so it has hi - lo + 1 values.
    int address, lo, hi;
};
// Equal limits, as for 0x08, mean that the address must always get that one value. Effect types
// and their parameters are absent because their limits depend on the type drawn; the test checks
// those apart.
const std::vector<Range> CommonRanges{
    {0x29, 0, 1},   {0x2A, 0, 127}, {0x2B, 0, 23},  {0x2C, 0, 9},   {0x2D, 1, 5},   {0x50, 0, 127},
    {0x51, 0, 127}, {0x52, 0, 127}, {0x53, 40, 88}, {0x57, 0, 1},   {0x58, 0, 127}, {0x28, 0, 16},
    {0x1C, 0, 3},   {0x1E, 0, 3},   {0x20, 0, 3},   {0x22, 0, 3},   {0x1D, 0, 29},  {0x1F, 0, 29},
    {0x21, 0, 29},  {0x23, 0, 29},  {0x24, 32, 96}, {0x25, 32, 96}, {0x26, 32, 96}, {0x27, 32, 96},
    {0x0A, 0, 127}, {0x0B, 0, 127}, {0x0C, 0, 127}, {0x0D, 0, 127}, {0x0E, 0, 127}, {0x0F, 0, 127},
    {0x10, 0, 127}, {0x11, 0, 127}, {0x12, 0, 127}, {0x13, 0, 127}, {0x14, 0, 127}, {0x15, 0, 127},
    {0x43, 0, 127}, {0x54, 0, 127}, {0x56, 0, 127}, {0x08, 0, 0},
};
// These hold for each of the four layers. Addresses 0x00 and 0x01 are left out because only
// certain pairs of them form a bank, which single ranges can't express.
const std::vector<Range> LayerRanges{
    {0x0E, 0, 127}, {0x0D, 0, 127}, {0x0F, 1, 1},   {0x10, 0, 2},   {0x1E, 1, 127}, {0x1F, 0, 3},
    {0x20, 33, 95}, {0x21, 0, 127}, {0x22, 49, 79}, {0x03, 1, 1},   {0x16, 1, 1},   {0x0A, 0, 127},
    {0x07, 1, 127}, {0x04, 40, 88}, {0x05, 0, 15},  {0x06, 0, 15},  {0x11, 0, 127}, {0x12, 0, 127},
    {0x13, 1, 127}, {0x14, 1, 127}, {0x15, 1, 127}, {0x1D, 1, 127}, {0x23, 1, 127}, {0x24, 1, 127},
    {0x25, 1, 127}, {0x26, 1, 127}, {0x17, 1, 127}, {0x18, 1, 127}, {0x19, 1, 127}, {0x1A, 1, 127},
    {0x27, 1, 127}, {0x28, 1, 127}, {0x02, 0, 127},
};

// As sets of pairs, the drawn types and the table of types can be compared without regard to order
// or repeats.
std::set<std::pair<int, int>> pairsOf(std::span<const editor::EffectType> types) {
    std::set<std::pair<int, int>> pairs;
    for (const editor::EffectType& t : types)
        pairs.insert({t.Msb, t.Lsb});
    return pairs;
}

// Each draw is checked against the limits at once, and what was seen is collected. Only after the
// loop is it checked that every allowed value turned up, so the test catches both a range that is
// too wide and one that is too narrow.
TEST_F(RandomizerRulesTest, OverTenThousandDrawsEveryAddressStaysInsideItsRangeAndCoversIt) {
    banktools::RandomizerRules rules(tables(), random);
    const RandomizerOptions options = everything();
    cs1x::TPerformanceImage p = defaultPerformance();
    std::map<int, std::set<int>> commonSeen;
    std::map<std::pair<int, int>, std::set<int>> layerSeen;
    std::set<int> tempos;
    std::set<std::pair<int, int>> reverbs, choruses, variations, banks;
    std::set<int> drumPrograms;
    for (int draw = 0; draw < 10000; ++draw) {
        // The same image is both target and current performance, and it carries over from draw to
        // draw.
        rules.RandomizeTarget(options, p, p, false);
        for (const Range& r : CommonRanges) {
            const int v = common(p, r.address);
            ASSERT_GE(v, r.lo) << std::hex << "common " << r.address;
            ASSERT_LE(v, r.hi) << std::hex << "common " << r.address;
            commonSeen[r.address].insert(v);
        }
        for (int l = 1; l <= 4; ++l)
            for (const Range& r : LayerRanges) {
                const int v = layer(p, l, r.address);
                ASSERT_GE(v, r.lo) << std::hex << "layer " << l << " address " << r.address;
                ASSERT_LE(v, r.hi) << std::hex << "layer " << l << " address " << r.address;
                layerSeen[{l, r.address}].insert(v);
            }
        // The byte ranges alone would also let 0 and 202 to 255 through. A tempo of 127 or less
        // has high byte 0, and 128 to 201 has high byte 1 with a low byte of 0 to 73, so the
        // limits are tested on the joined value.
        const int tempo = twoByte(p, 0x29);
        ASSERT_GE(tempo, 1);
        ASSERT_LE(tempo, 201);
        tempos.insert(tempo);
        reverbs.insert({common(p, 0x30), common(p, 0x31)});
        choruses.insert({common(p, 0x32), common(p, 0x33)});
        // The parameters' limits depend on the effect type, so the two type bytes are first turned
        // back into an index for looking up the records.
        const int v = editor::variationTypeIndex(common(p, 0x34), common(p, 0x35));
        ASSERT_GE(v, 1) << "never No Effect";
        variations.insert({common(p, 0x34), common(p, 0x35)});
        for (int tag : editor::VariationTags) {
            const cs1x::TVariParam& record = editor::variationRecord(tables(), v, tag);
            const int value = twoByte(p, editor::variationParamAddress(tag));
            // An unused parameter must be written as 0. Because the image is reused, a value left
            // from the previous type would be found here.
            if (editor::isEmptyParameter(record)) {
                ASSERT_EQ(value, 0) << "type " << v << " P" << tag;
            } else {
                ASSERT_GE(value, record.Min) << "type " << v << " P" << tag;
                ASSERT_LE(value, record.Max) << "type " << v << " P" << tag;
            }
        }
        for (int l = 1; l <= 4; ++l) {
            banks.insert({layer(p, l, 0x00), layer(p, l, 0x01)});
            // Programs of bank 63/12 are collected apart, because after all draws only 0 to 5 may
            // have appeared in it.
            if (layer(p, l, 0x00) == 63 && layer(p, l, 0x01) == 12)
                drumPrograms.insert(layer(p, l, 0x02));
        }
        ASSERT_EQ(std::string(reinterpret_cast<const char*>(&p.Common[9]), 8), "Random  ");
    }
    // All values seen are already known to lie inside the range, so the right count proves full
    // coverage. For 0x53, 40 to 88 needs 49 different values.
    for (const Range& r : CommonRanges)
        EXPECT_EQ(int(commonSeen[r.address].size()), r.hi - r.lo + 1)
            << std::hex << "common " << r.address << " is not covered";
    for (int l = 1; l <= 4; ++l)
        for (const Range& r : LayerRanges)
            EXPECT_EQ(int(layerSeen[{l, r.address}].size()), r.hi - r.lo + 1)
                << std::hex << "layer " << l << " address " << r.address << " is not covered";
    EXPECT_EQ(tempos.size(), 201u);
    EXPECT_EQ(reverbs, pairsOf(editor::ReverbTypes));
    EXPECT_EQ(choruses, pairsOf(editor::ChorusTypes));
    std::set<std::pair<int, int>> allVariations;
    // Counting starts at 1 because entry 0 is No Effect, which the randomizer must not choose.
    for (std::size_t v = 1; v < editor::VariationTypes.size(); ++v)
        allVariations.insert({editor::VariationTypes[v].Msb, editor::VariationTypes[v].Lsb});
    EXPECT_EQ(variations, allVariations);
    // The preset banks PRE 0..12 and 123..126, XG000 and the SFX bank.
    std::set<std::pair<int, int>> allowed;
    for (int lsb = 0; lsb <= 12; ++lsb)
        allowed.insert({63, lsb});
    for (int lsb = 123; lsb <= 126; ++lsb)
        allowed.insert({63, lsb});
    allowed.insert({0, 0});
    allowed.insert({64, 0});
    // The set holds 13 + 4 + 2 = 19 banks. Comparing for equality demands that each one was drawn
    // and no other.
    EXPECT_EQ(banks, allowed);
    EXPECT_EQ(drumPrograms, (std::set<int>{0, 1, 2, 3, 4, 5}));
}

TEST_F(RandomizerRulesTest, TheXGBoxesChooseTheBanksALayerCanGet) {
    banktools::RandomizerRules rules(tables(), random);
    struct Row {
        bool xg, fx;
        std::set<int> entries;
    };
    // Entries 0 to 16 are the 17 preset banks and stay available whatever the XG boxes say.
    std::set<int> presets;
    for (int e = 0; e <= 16; ++e)
        presets.insert(e);
    auto with = [&](std::initializer_list<int> more) {
        std::set<int> s = presets;
        s.insert(more);
        return s;
    };
    // Entry 17 comes in with IncludeXG and entry 61 with IncludeFX, each independently of the
    // other.
    for (const Row& row : {Row{false, false, presets}, Row{true, false, with({17})},
                           Row{false, true, with({61})}, Row{true, true, with({17, 61})}}) {
        RandomizerOptions options = everything();
        options[Box::IncludeXG] = row.xg;
        options[Box::IncludeFX] = row.fx;
        std::set<int> seen;
        // 3000 draws face at most 19 entries, so an allowed entry that never appears points to the
        // choice and not to chance.
        for (int i = 0; i < 3000; ++i)
            seen.insert(rules.DrawBankEntry(options));
        EXPECT_EQ(seen, row.entries) << "XG " << row.xg << " FX " << row.fx;
    }
}

TEST_F(RandomizerRulesTest, AProgramIsDrawnAgainUntilItNamesAVoiceAtMost1001Times) {
    // The voice lists are changed below, so the test takes a copy and leaves the shared tables
    // alone.
    cs1x::TConstantTables t = tables();
    // Bank entry 3 with one voice only, at program 41; entry 13 and the SFX bank all empty.
    for (int c = 0; c < 128; ++c) {
        // A label ending in "--" marks a slot without a voice. Labels count from 1 and programs
        // from 0, so program 0 reads "001: --".
        t.VoiceLists[3][std::size_t(c)] = cs1x::threeDigits(c + 1) + ": --";
        t.VoiceLists[13][std::size_t(c)] = cs1x::threeDigits(c + 1) + ": --";
        t.Bank44Overlay[std::size_t(c)] = cs1x::threeDigits(c + 1) + ": --";
    }
    t.VoiceLists[3][40] = "041:Voice";
    banktools::RandomizerRules rules(t, random);
    int events = 0;
    rules.ProcessEvents = [&] { ++events; };
    // One slot in 128 takes about 128 draws on average, and a search could in rare cases reach the
    // limit without finding it. The fixed seed keeps that from changing between runs.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(rules.DrawProgram(3), 40);
    EXPECT_GT(events, 20) << "events run after each draw";
    // With no voice to find, the search must still end. It stops after 1001 rounds and gives back
    // a program that is in range though it names no voice.
    for (int entry : {13, 61}) {
        events = 0;
        const int program = rules.DrawProgram(entry);
        EXPECT_EQ(events, 1001) << entry;
        EXPECT_GE(program, 0);
        EXPECT_LE(program, 127);
    }
    // The banks without empty slots take any program at once.
    for (int entry : {0, 4, 8, 17}) {
        // No event at all means that the search loop isn't entered for these banks, so the event
        // callback belongs to the repeated draws only.
        events = 0;
        rules.DrawProgram(entry);
        EXPECT_EQ(events, 0) << entry;
    }
}

TEST_F(RandomizerRulesTest, AParameterWithoutDescriptionGetsZero) {
    cs1x::TConstantTables t = tables();
    // In every set: P1 a fixed 7, P5 and P10 blank.
    for (cs1x::TVariParamSet& set : t.VariParamSets) {
        // Minimum and maximum are both 7, so a drawn value can only be 7. That shows P1 is still
        // drawn while the blank parameters are not.
        set[0] = {"Fixed               ", 7, 7, 0};
        // Only the name is blanked and the limits stay as loaded, so the 0 expected below must
        // follow from the blank name.
        set[4].Name = std::string(20, ' ');
        set[9].Name = std::string(20, ' ');
    }
    banktools::RandomizerRules rules(t, random);
    RandomizerOptions options = RandomizerOptions::Initial();
    for (int i = 0; i < 200; ++i) {
        // A parameter that was skipped instead of zeroed would read 0x55 * 128 + 0x55 = 10965.
        cs1x::TPerformanceImage p = filled(0x55);
        rules.RandomizeTarget(options, p, p, false);
        ASSERT_EQ(twoByte(p, 0x36), 7);
        ASSERT_EQ(twoByte(p, 0x3E), 0) << "P5";
        ASSERT_EQ(twoByte(p, 0x40), 0) << "P10";
    }
}

// What each group draws and what it copies when unticked.
struct GroupRow {
    Box box;
    // Addresses in the common part, which exist once in a performance.
    std::vector<int> commonCopy;
    // Addresses inside a layer; they apply to each chosen layer.
    std::vector<int> layerCopy;
};
std::vector<int> span(int first, int last) {
    std::vector<int> v;
    for (int a = first; a <= last; ++a)
        v.push_back(a);
    return v;
}
// No address appears in two rows, so the bytes of an unticked group can't be overwritten by a
// ticked one. IncludeXG and IncludeFX have no row because they only steer the choice of the bank.
// Rev and Cho cover both a common type and a byte in each layer.
const std::vector<GroupRow> Groups{
    {Box::Arp, span(0x29, 0x2D), {}},
    {Box::MW, span(0x50, 0x52), {}},
    {Box::Pitch, {0x53}, {}},
    {Box::Porta, {0x57, 0x58}, {}},
    {Box::Rev, {0x30, 0x31}, {0x0E}},
    {Box::Cho, {0x32, 0x33}, {0x0D}},
    {Box::Vari, span(0x34, 0x41), {}},
    {Box::Ass1, {0x28}, {}},
    {Box::Ass2, span(0x1C, 0x27), {}},
    {Box::Scene, span(0x0A, 0x15), {}},
    {Box::Bank, {}, {0x00, 0x01, 0x02}},
    {Box::LFO, {}, {0x10, 0x1E, 0x1F, 0x20, 0x21, 0x22}},
    {Box::FC, {0x43, 0x54, 0x56}, {}},
    {Box::Pan, {}, {0x0A}},
    {Box::Vol, {}, {0x07}},
    {Box::Tune, {}, {0x04, 0x05, 0x06}},
    {Box::Filter, {}, {0x11, 0x12}},
    {Box::AEG, {}, {0x13, 0x14, 0x15, 0x1D}},
    {Box::FEG, {}, span(0x23, 0x26)},
    {Box::PEG, {}, {0x17, 0x18, 0x19, 0x1A, 0x27, 0x28}},
};

TEST_F(RandomizerRulesTest, AnUntickedGroupOfABankSlotTakesTheCurrentValuesOnlyToSetThem) {
    banktools::RandomizerRules rules(tables(), random);
    // Current holds 0x33 and the slot 0x77, so the value found afterwards tells whether a byte was
    // copied or left alone.
    const cs1x::TPerformanceImage current = filled(0x33);
    for (const GroupRow& row : Groups) {
        for (ApplyMode mode : {ApplyMode::SetCurrent, ApplyMode::Leave}) {
            RandomizerOptions options = everything();
            // Layer 3 is unticked as well, which shows that the copy also respects the choice of
            // layers.
            options[Box::Layer3] = false;
            options[row.box] = false;
            options.mode = mode;
            const char* name = banktools::BoxNames[std::size_t(row.box)];
            // Into a bank slot; and into the current performance, where no copy is made.
            for (bool bankSlot : {true, false}) {
                cs1x::TPerformanceImage slot = filled(0x77);
                rules.RandomizeTarget(options, slot, current, bankSlot);
                // Of the four combinations of mode and target only one copies: a bank slot under
                // SetCurrent. The other three leave the 0x77.
                const BYTE expected = bankSlot && mode == ApplyMode::SetCurrent ? 0x33 : 0x77;
                for (int a : row.commonCopy)
                    EXPECT_EQ(common(slot, a), expected)
                        << name << std::hex << " common " << a << " slot " << bankSlot;
                for (int l = 1; l <= 4; ++l)
                    for (int a : row.layerCopy)
                        EXPECT_EQ(layer(slot, l, a), l == 3 ? 0x77 : expected)
                            << name << std::hex << " layer " << l << " address " << a << " slot "
                            << bankSlot;
            }
        }
    }
}

TEST_F(RandomizerRulesTest, ATickedGroupChangesOnlyItsOwnParametersOfTheChosenLayers) {
    banktools::RandomizerRules rules(tables(), random);
    for (const GroupRow& row : Groups) {
        // The enum lists Main's groups before Add and the others after it, so the comparison finds
        // the part a group belongs to. A new group has to be placed on the right side.
        const bool main = int(row.box) < int(Box::Add);
        RandomizerOptions options;
        options[main ? Box::Main : Box::Add] = true;
        options[row.box] = true;
        options[Box::Layer2] = true;
        options[Box::Layer4] = true;
        std::set<int> commonChanged, layerChanged;
        // Over a few draws everything the group may change changes at least once.
        for (int i = 0; i < 30; ++i) {
            // Each draw starts again from 0x7F, which several ranges include. A draw may then
            // equal the old value and look like no change, which is why changes are gathered over
            // 30 draws.
            const cs1x::TPerformanceImage before = filled(0x7F);
            cs1x::TPerformanceImage p = before;
            // The target counts as a bank slot and current holds 0x01, so a copy made for any
            // unticked group would show as an unexpected change. The mode is the one default
            // options have.
            rules.RandomizeTarget(options, p, filled(0x01), true);
            // The offset is tested first because common dereferences it.
            for (int a = 0; a < 0x59; ++a)
                if (editor::CommonOffset(BYTE(a)) && common(p, a) != common(before, a))
                    commonChanged.insert(a);
            for (int l = 1; l <= 4; ++l)
                for (int a = 0; a <= 0x28; ++a)
                    if (layer(p, l, a) != layer(before, l, a)) {
                        EXPECT_TRUE(l == 2 || l == 4)
                            << banktools::BoxNames[std::size_t(row.box)] << " layer " << l;
                        layerChanged.insert(a);
                    }
        }
        std::set<int> commonExpected(row.commonCopy.begin(), row.commonCopy.end());
        std::set<int> layerExpected(row.layerCopy.begin(), row.layerCopy.end());
        if (row.box == Box::Vari)
            layerExpected.insert(0x0F); // the variation send switched on
        if (main) {
            // The name, the category and the layers' poly and on.
            for (int a = 0; a <= 0x08; ++a)
                commonExpected.insert(a);
            // Both bytes are set to 1, which differs from the 0x7F they start with.
            layerExpected.insert({0x03, 0x16});
        }
        if (row.box == Box::Vari)
            // A parameter that its types never use stays 0 for every type.
            for (int a : {0x36, 0x38, 0x3A, 0x3C, 0x3E, 0x40})
                if (!commonChanged.count(a))
                    commonExpected.erase(a);
        EXPECT_EQ(layerChanged, layerExpected) << banktools::BoxNames[std::size_t(row.box)];
        // The two loops compare in both directions, so that a failure names the single address:
        // first nothing may change that isn't expected, then everything expected must have
        // changed.
        for (int a : commonChanged)
            EXPECT_TRUE(commonExpected.count(a))
                << banktools::BoxNames[std::size_t(row.box)] << std::hex << " changed " << a;
        for (int a : commonExpected)
            EXPECT_TRUE(commonChanged.count(a))
                << banktools::BoxNames[std::size_t(row.box)] << std::hex << " kept " << a;
    }
}

// Ticked groups and layers have no effect while Main and Additional are both unticked, neither by
// drawing nor by copying.
TEST_F(RandomizerRulesTest, WithoutItsPartNoGroupRunsAndNothingChanges) {
    banktools::RandomizerRules rules(tables(), random);
    RandomizerOptions options = everything();
    options[Box::Main] = false;
    options[Box::Add] = false;
    // SetCurrent with a bank slot is the combination that would copy unticked groups, so the 0x44
    // of the current performance would show if a copy were made.
    options.mode = ApplyMode::SetCurrent;
    cs1x::TPerformanceImage p = filled(0x22);
    const cs1x::TPerformanceImage before = p;
    rules.RandomizeTarget(options, p, filled(0x44), true);
    // The whole image is compared, so the name and bytes without an address must be unchanged too.
    EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0);
}

} // namespace
