// The comparison of the edit buffer with a stored performance: each test edit lists exactly the
// parameters it changed, by page and name, with both values as the editor shows them.

#include "cs1x/params/PerformanceCompare.h"

#include "cs1x/LoadConstantTables.h"
#include "cs1x/params/EffectTypes.h"
#include "cs1x/params/PerformanceEditor.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using editor::ParameterDifference;

} // namespace

namespace editor {
// Stands in the type's own namespace because GoogleTest finds PrintTo by argument-dependent
// lookup. With it a failed comparison prints rows such as "Common / Pitch Range: -24 | +2" instead
// of raw bytes.
void PrintTo(const ParameterDifference& d, std::ostream* os) {
    *os << d.page << " / " << d.name << ": " << d.edited << " | " << d.stored;
}
} // namespace editor

namespace {

// GoogleTest calls the static set-up once for this suite and once more for the suite derived from
// it, so the tables are loaded per suite and not per test. Tests share them, which is why tables()
// gives out a const reference.
class CompareTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_tables = std::make_unique<cs1x::TConstantTables>();
        std::int32_t code = 0;
        cs1x::LoadConstantTables(*s_tables, LORIMBEL_CONSTANT_DLL, code);
    }
    static void TearDownTestSuite() { s_tables.reset(); }
    static const cs1x::TConstantTables& tables() { return *s_tables; }
    static inline std::unique_ptr<cs1x::TConstantTables> s_tables;
};

// The edit runs on the default performance. Whole vectors are compared, so the expected rows must
// stand in the order in which CompareParameters lists them, and a surplus or missing row fails the
// test too.
struct EditRow {
    const char* name;
    std::function<void(editor::PerformanceEditor&)> edit;
    std::vector<ParameterDifference> expected;
};

class CompareEdits : public CompareTest, public ::testing::WithParamInterface<EditRow> {};

TEST_P(CompareEdits, ListsExactlyTheParametersTheEditChanged) {
    editor::PerformanceEditor e;
    e.Send = nullptr;
    e.LoadDefaults();
    // The copy has to be taken before the edit runs; it plays the stored performance, so its
    // values become the right-hand texts of the expected rows.
    const cs1x::TPerformanceImage stored = e.EditBuffer;
    GetParam().edit(e);
    EXPECT_EQ(editor::CompareParameters(e.EditBuffer, stored, tables()), GetParam().expected);
}

// Most expected texts are the value minus 64 with a sign: slider 6 at 80 gives 80 - 64 = "+16",
// and slider 7 at 40 gives "-24" against its default 66, "+2".
INSTANTIATE_TEST_SUITE_P(
    Edits, CompareEdits,
    ::testing::Values(EditRow{"Nothing", [](auto&) {}, {}},
                      EditRow{"ModWheelCutOff",
                              [](auto& e) { e.CommonSliderScroll(6, 80, true); },
                              {{"Common", "Mod. Wheel Cut Off", "+16", "+0"}}},
                      EditRow{"Name",
                              [](auto& e) { e.SendName("Bells"); },
                              {{"Common", "Name", "Bells", "InitPerf"}}},
                      EditRow{"ArpTempoAndHold",
                              [](auto& e) {
                                  // The position counts down from 240 bpm: 240 - 60 = 180.
                                  e.SendArpTempoPosition(60);
                                  // The arpeggiator must be on before Hold is clicked, since
                                  // HoldClick does nothing while it is off. The two clicks change
                                  // one byte, hence one row with "Hold" against "Off".
                                  e.ArpClick();
                                  e.HoldClick();
                              },
                              {{"Common", "Arpeggiator", "Hold", "Off"},
                               {"Common", "Arpeggiator Tempo", "180", "140"}}},
                      EditRow{"PitchRange",
                              [](auto& e) { e.CommonSliderScroll(7, 40, true); },
                              {{"Common", "Pitch Range", "-24", "+2"}}},
                      EditRow{"LayerResonance",
                              [](auto& e) {
                                  // SetLayer writes to the current layer, so the layer is chosen
                                  // first; 100 - 64 gives "+36" on the page of layer 2.
                                  e.CurrentLayer = 2;
                                  e.SetLayer(0x12, 100);
                              },
                              {{"Layer 2", "Filter Resonance", "+36", "+0"}}},
                      EditRow{"VolumeOfAllLayers",
                              [](auto& e) {
                                  e.AllLayers = true;
                                  e.SetLayer(0x07, 90);
                              },
                              {{"Mixer", "Layer 1 Volume", "90", "100"},
                               {"Mixer", "Layer 2 Volume", "90", "100"},
                               {"Mixer", "Layer 3 Volume", "90", "100"},
                               {"Mixer", "Layer 4 Volume", "90", "100"}}},
                      EditRow{"SceneKnob",
                              [](auto& e) {
                                  // StoreKnob needs an edited set; the mode picks scene 1. Knob
                                  // values are shown without a plus sign: 100 - 64 = "36".
                                  e.KnobEditMode = 1;
                                  e.StoreKnob(3, 100);
                              },
                              {{"Knobs", "Scene 1 Knob 3", "36", "0"}}},
                      EditRow{"NoteLimitAndEnvelope",
                              [](auto& e) {
                                  e.CurrentLayer = 4;
                                  // Note 60 is shown as C3, so the default "G8", 67 semitones
                                  // higher, is note 127.
                                  e.SetLayer(0x0C, 60);
                                  e.SetLayer(0x13, 27);
                              },
                              {{"Layer 4", "Note Limit High", "C3", "G8"},
                               {"Layer 4", "Amplitude EG Attack Time", "-37", "+0"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Every parameter is listed once: no two share a page and a name.
TEST_F(CompareTest, EveryParameterHasItsOwnPageAndName) {
    editor::PerformanceEditor e;
    e.LoadDefaults();
    // The pair is the key: a page or a name alone may occur more than once. The insertion reports
    // false for a pair already in the set.
    std::set<std::pair<std::string, std::string>> seen;
    for (const editor::ShownParameter& p : editor::ShownParameters(e.EditBuffer, tables()))
        EXPECT_TRUE(seen.insert({p.page, p.name}).second) << p.page << " / " << p.name;
}

TEST_F(CompareTest, AChangedVariationParameterIsNamedByTheType) {
    editor::PerformanceEditor e;
    e.Send = nullptr;
    e.LoadDefaults();
    const cs1x::TPerformanceImage stored = e.EditBuffer;
    // The value 300 is shown in tenths of a millisecond, "30.0 ms". The name comes from the
    // variation type, which stays the default one here, and the two addresses written count as one
    // parameter.
    const editor::CommonChange2 p1 = editor::twoByteChange(editor::variationParamAddress(1), 300);
    e.SetCommon2(p1.Address, p1.Value1, p1.Value2);
    const auto differences = editor::CompareParameters(e.EditBuffer, stored, tables());
    ASSERT_EQ(differences.size(), 1u);
    EXPECT_EQ(differences[0].page, "Common");
    EXPECT_EQ(differences[0].name, "Variation P1 Lch Delay");
    EXPECT_EQ(differences[0].edited, "30.0 ms");
}

} // namespace
