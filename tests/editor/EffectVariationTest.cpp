// The variation group without its widgets: type changes and refreshes on the edit buffer's
// effect block, the six sliders relabelled and rescaled from the table file the build makes,
// what is sent on scrolls, resets, the tempo table and presets.

#include "cs1x/params/EffectVariation.h"
#include "cs1x/params/EffectDisplay.h"

#include "cs1x/DefaultImages.h"
#include "cs1x/LoadConstantTables.h"

#include <gtest/gtest.h>

#include <memory>

using namespace editor;

namespace {

class BuiltTables : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_tables = std::make_unique<cs1x::TConstantTables>();
        std::int32_t code = 0;
        cs1x::LoadConstantTables(*s_tables, LORIMBEL_CONSTANT_DLL, code);
    }
    static void TearDownTestSuite() { s_tables.reset(); }
    static const cs1x::TConstantTables& tables() { return *s_tables; }

    // The six parameter values stored in the block (P1..P5, P10).
    static std::array<int, 6> stored(const cs1x::TEffectImage& effect) {
        std::array<int, 6> v{};
        for (std::size_t i = 0; i < v.size(); ++i)
            v[i] = twoByteValue(effect, variationParamAddress(VariationTags[i]));
        return v;
    }
    static void store(cs1x::TEffectImage& effect, BYTE msb, BYTE lsb,
                      const std::array<int, 6>& values) {
        applyChange(effect, {VariationTypeAddress, msb, lsb});
        for (std::size_t i = 0; i < values.size(); ++i)
            applyChange(effect, twoByteChange(variationParamAddress(VariationTags[i]), values[i]));
    }

    static std::unique_ptr<cs1x::TConstantTables> s_tables;
    cs1x::TEffectImage effect = cs1x::DefaultEffect;
    EffectVariation group{tables()};
};
std::unique_ptr<cs1x::TConstantTables> BuiltTables::s_tables;

constexpr std::array<int, 6> DelayLCRDefaults{3333, 1667, 5000, 5000, 74, 32};
constexpr std::array<int, 6> EchoDefaults{1700, 80, 1780, 80, 10, 40};
constexpr int DelayLCR = 9;
constexpr int Echo = 11;

} // namespace

// Every type of the box: labels, ranges, kinds and texts come from the type's parameter set;
// no enabled slider has an empty label or a range outside its record, every value of a list
// slider's range has a name, and the defaults land in the block and on the sliders.
TEST_F(BuiltTables, EveryVariationTypeShowsItsParameterSet) {
    const std::string blank(20, ' ');
    group.refresh(effect); // shows Delay L,C,R, so every type below differs from the last
    for (int type = 0; type < VariationTypeCount; ++type) {
        SCOPED_TRACE(VariationTypes[type].Name);
        group.typeChange(effect, type);
        ASSERT_EQ(group.selectedType(), type);
        EXPECT_EQ(group.LastVariType(), type);
        EXPECT_EQ(stored(effect), VariationTypes[type].Defaults);
        const int set = tables().VariationTypeMap[static_cast<std::size_t>(type)];
        for (const VariationSlider& s : group.sliders()) {
            SCOPED_TRACE("P" + std::to_string(s.Tag));
            const cs1x::TVariParam& record =
                tables().variParamSet(set)[static_cast<std::size_t>(s.Tag - 1)];
            EXPECT_EQ(s.Label, record.Name);
            EXPECT_EQ(s.Enabled, record.Name != blank);
            if (!s.Enabled) {
                EXPECT_EQ(s.Text, "");
                EXPECT_FALSE(s.TempoTable);
                EXPECT_FALSE(group.delayTable(s.Tag, 120));
                continue;
            }
            EXPECT_NE(s.Label.find_first_not_of(' '), std::string::npos);
            EXPECT_EQ(s.Min, record.Min);
            EXPECT_EQ(s.Max, record.Max);
            EXPECT_LE(s.Min, s.Max);
            EXPECT_EQ(s.Kind, record.Display);
            const bool computed = s.Kind >= DisplayDecimal && s.Kind <= DisplayPhase;
            const bool list = s.Kind >= FirstValueListKind && s.Kind <= LastValueListKind;
            EXPECT_TRUE(computed || list) << "kind " << s.Kind;
            const int value = VariationTypes[type].Defaults[variationParamSlot(s.Tag)];
            EXPECT_EQ(s.Position, value);
            EXPECT_EQ(s.Text, variationValueText(s.Kind, value, tables(), "."));
            EXPECT_EQ(s.TempoTable, s.Tag <= 4 && s.Kind == DisplayDelayTime);
            if (list) {
                const auto& names = tables().ValueLists[static_cast<std::size_t>(s.Kind)];
                for (int v = s.Min; v <= s.Max; ++v) {
                    ASSERT_LT(static_cast<std::size_t>(v), names.size()) << "value " << v;
                    EXPECT_EQ(group.valueText(s.Tag, v), names[static_cast<std::size_t>(v)]);
                    EXPECT_FALSE(names[static_cast<std::size_t>(v)].empty()) << "value " << v;
                }
            }
        }
    }
}

TEST_F(BuiltTables, FromDelayLCRToEchoWritesTheDefaultsAndSendsOnlyTheType) {
    store(effect, 5, 0, DelayLCRDefaults);
    group.refresh(effect);
    ASSERT_EQ(group.selectedType(), DelayLCR);

    const CommonChange2 sent = group.pick(effect, Echo);
    EXPECT_EQ(sent, (CommonChange2{0x34, 7, 0}));
    EXPECT_EQ(effectByte(effect, 0x34), 7);
    EXPECT_EQ(effectByte(effect, 0x35), 0);
    EXPECT_EQ(stored(effect), EchoDefaults);
    for (std::size_t i = 0; i < EchoDefaults.size(); ++i)
        EXPECT_EQ(group.sliders()[i].Position, EchoDefaults[i]) << "P" << VariationTags[i];
    EXPECT_EQ(group.slider(1).Text, "170.0 ms");
    EXPECT_EQ(group.LastVariType(), Echo);
}

TEST_F(BuiltTables, RefreshShowsTheStoredTypeWithoutLoadingDefaults) {
    group.typeChange(effect, Echo); // the box showed another type before
    const std::array<int, 6> mine{100, 200, 300, 400, 50, 60};
    store(effect, 5, 0, mine);
    const cs1x::TEffectImage before = effect;

    group.refresh(effect);
    EXPECT_EQ(group.selectedType(), DelayLCR);
    EXPECT_EQ(group.LastVariType(), DelayLCR);
    EXPECT_EQ(effect, before);
    for (std::size_t i = 0; i < mine.size(); ++i)
        EXPECT_EQ(group.sliders()[i].Position, mine[i]);
    EXPECT_EQ(group.slider(1).Label, "Lch Delay");
    EXPECT_EQ(group.slider(1).Text, "10.0 ms");
}

TEST_F(BuiltTables, AnUnknownStoredTypeShowsThruAndKeepsTheBytes) {
    store(effect, 5, 3, DelayLCRDefaults);
    const cs1x::TEffectImage before = effect;
    group.refresh(effect);
    EXPECT_EQ(group.selectedType(), ThruVariationType);
    EXPECT_EQ(effect, before);
    for (const VariationSlider& s : group.sliders()) {
        EXPECT_FALSE(s.Enabled);
        EXPECT_EQ(s.Text, "");
    }
}

TEST_F(BuiltTables, PickingTheShownTypeAgainKeepsTheEditedValues) {
    group.pick(effect, DelayLCR);
    ASSERT_TRUE(group.scroll(effect, 1, 1234, ScrollEnd::Ends, false));
    group.pick(effect, DelayLCR);
    EXPECT_EQ(twoByteValue(effect, 0x36), 1234);
    EXPECT_EQ(group.slider(1).Position, 1234);
}

TEST_F(BuiltTables, ScrollStepsSendAtTheEndOrEveryStepWhileScrolling) {
    group.pick(effect, DelayLCR);
    // Mid-drag without SendWhileScrolling: the box follows, nothing is sent or stored.
    EXPECT_FALSE(group.scroll(effect, 3, 4000, ScrollEnd::Continues, false));
    EXPECT_EQ(group.slider(3).Text, "400.0 ms");
    EXPECT_EQ(twoByteValue(effect, 0x3A), 5000);
    // The end of the action sends 5000 = 39 x 128 + 8 to 0x3A..0x3B.
    const auto end = group.scroll(effect, 3, 5000, ScrollEnd::Ends, false);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->message(),
              (std::array<BYTE, 10>{0xF0, 0x43, 0x10, 0x4B, 0x60, 0x00, 0x3A, 39, 8, 0xF7}));
    // With SendWhileScrolling every step goes out.
    const auto step = group.scroll(effect, 10, 90, ScrollEnd::Continues, true);
    ASSERT_TRUE(step);
    EXPECT_EQ(*step, (CommonChange2{0x40, 0, 90}));
    EXPECT_EQ(twoByteValue(effect, 0x40), 90);
    // A step past the end of the range sends the end.
    const auto past = group.scroll(effect, 1, 9000, ScrollEnd::Ends, false);
    ASSERT_TRUE(past);
    EXPECT_EQ(*past, twoByteChange(0x36, 7150));
}

TEST_F(BuiltTables, DisabledSlidersSendNothing) {
    // "Rotary Sp." has no P3.
    group.pick(effect, 32);
    ASSERT_FALSE(group.slider(3).Enabled);
    const cs1x::TEffectImage before = effect;
    EXPECT_FALSE(group.scroll(effect, 3, 10, ScrollEnd::Ends, true));
    EXPECT_FALSE(group.resetParam(effect, 3));
    EXPECT_EQ(group.valueText(3, 10), "");
    EXPECT_EQ(effect, before);
}

TEST_F(BuiltTables, DoubleClickSendsTheTypesDefault) {
    group.pick(effect, DelayLCR);
    ASSERT_TRUE(group.scroll(effect, 2, 10, ScrollEnd::Ends, false));
    const auto reset = group.resetParam(effect, 2);
    ASSERT_TRUE(reset);
    EXPECT_EQ(*reset, (CommonChange2{0x38, 13, 3})); // 1667
    EXPECT_EQ(group.slider(2).Position, 1667);
    EXPECT_EQ(group.slider(2).Text, "166.7 ms");
}

TEST_F(BuiltTables, BackspaceSendsTheDefaultTypeAndRefreshes) {
    group.pick(effect, Echo);
    const CommonChange2 sent = group.resetType(effect);
    EXPECT_EQ(sent, (CommonChange2{0x34, 5, 0}));
    EXPECT_EQ(group.selectedType(), DelayLCR);
    // A refresh loads no defaults: Echo's values stay, shown on Delay L,C,R's sliders.
    EXPECT_EQ(stored(effect), EchoDefaults);
    EXPECT_EQ(group.slider(2).Position, 80);
    EXPECT_EQ(group.slider(2).Label, "Rch Delay");
}

TEST_F(BuiltTables, TempoTableOfADelaySlider) {
    group.pick(effect, DelayLCR);
    ASSERT_TRUE(group.scroll(effect, 1, 100, ScrollEnd::Ends, false));
    const auto table = group.delayTable(1, 120);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->Items[2].Caption, "1/4: 500.0 ms");
    EXPECT_TRUE(table->Items[2].Enabled);

    const auto chosen = group.chooseDelay(effect, 1, 4, 120);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, (CommonChange2{0x36, 39, 8}));
    EXPECT_EQ(group.slider(1).Position, 5000);
    EXPECT_EQ(twoByteValue(effect, 0x36), 5000);
    // Feedback level and Dry/Wet are no delay times.
    EXPECT_FALSE(group.delayTable(5, 120));
    EXPECT_FALSE(group.delayTable(10, 120));
    EXPECT_FALSE(group.chooseDelay(effect, 5, 4, 120));
}

TEST_F(BuiltTables, ADelayOutsideTheRangeDoesNothing) {
    group.pick(effect, Echo); // delays up to 355.0 ms
    const cs1x::TEffectImage before = effect;
    const auto table = group.delayTable(1, 40);
    ASSERT_TRUE(table);
    EXPECT_FALSE(table->Items[0].Enabled);
    EXPECT_FALSE(group.chooseDelay(effect, 1, 2, 40));
    EXPECT_EQ(effect, before);
    EXPECT_EQ(group.slider(1).Position, 1700);
}

TEST_F(BuiltTables, SavedSettingsOfDelayLCR) {
    store(effect, 5, 0, DelayLCRDefaults);
    group.refresh(effect);
    EXPECT_EQ(encodePreset(group.settings()), "00090D05068313881388004A0020");
}

TEST_F(BuiltTables, ChoosingAPresetPicksItsTypeAndSendsEveryEnabledSlider) {
    group.pick(effect, Echo);
    const auto changes = group.applyPreset(
        effect, decodePreset(encodePreset({DelayLCR, {100, 200, 300, 8000, 50, 60}})));
    const std::vector<CommonChange2> expected{
        {0x34, 5, 0},  {0x36, 0, 100}, {0x38, 1, 72}, {0x3A, 2, 44}, twoByteChange(0x3C, 7150),
        {0x3E, 0, 50}, {0x40, 0, 60}};
    EXPECT_EQ(changes, expected);
    EXPECT_EQ(stored(effect), (std::array<int, 6>{100, 200, 300, 7150, 50, 60}));
    EXPECT_EQ(group.selectedType(), DelayLCR);

    // A type without P3 (Rotary Sp.) sends only its other sliders.
    const auto rotary = group.applyPreset(effect, {32, {10, 20, 30, 40, 50, 60}});
    ASSERT_FALSE(rotary.empty());
    EXPECT_EQ(rotary.front(), (CommonChange2{0x34, 69, 0}));
    for (const CommonChange2& c : rotary)
        EXPECT_NE(c.Address, 0x3A);
    // A type the box does not have applies nothing.
    const cs1x::TEffectImage before = effect;
    EXPECT_TRUE(group.applyPreset(effect, {44, {1, 2, 3, 4, 5, 6}}).empty());
    EXPECT_TRUE(group.applyPreset(effect, {0xFFFF, {1, 2, 3, 4, 5, 6}}).empty());
    EXPECT_EQ(effect, before);
}

TEST_F(BuiltTables, AStoredValueOutsideTheRangeIsShownAsStored) {
    store(effect, 5, 0, {9000, 1667, 5000, 5000, 74, 32});
    group.refresh(effect);
    EXPECT_EQ(group.slider(1).Position, 7150);
    EXPECT_EQ(group.slider(1).Text, "900.0 ms");
    EXPECT_EQ(twoByteValue(effect, 0x36), 9000);
}

// A hand-made parameter set: P3 a delay time without a name, limits given high to low, and
// a blank-only name that is not 20 characters long.
TEST(VariationRecords, BlankNamesDisableAndLimitsInEitherOrder) {
    cs1x::TConstantTables t;
    for (auto& set : t.VariParamSets)
        for (auto& p : set)
            p = {std::string(20, ' '), 0, 0, 0};
    t.VariationTypeMap.fill(1);
    auto& set1 = t.VariParamSets[0];
    set1[0] = {"Lch Delay", 7150, 1, 24};
    set1[1] = {"Level", 0, 127, 21};
    set1[2] = {std::string(20, ' '), 1, 7150, 24};
    set1[3] = {"", 1, 7150, 24};
    set1[4] = {"   ", 0, 127, 20};
    set1[9] = {"Mode", 0, 1, 13};
    t.ValueLists[13] = {"Mono", "Stereo"};

    cs1x::TEffectImage effect = cs1x::DefaultEffect;
    EffectVariation group(t, ",");
    group.pick(effect, DelayLCR);
    EXPECT_TRUE(group.slider(1).Enabled);
    EXPECT_EQ(group.slider(1).Min, 1);
    EXPECT_EQ(group.slider(1).Max, 7150);
    EXPECT_EQ(group.slider(1).Text, "333,3 ms");
    EXPECT_TRUE(group.slider(1).TempoTable);
    for (int tag : {3, 4, 5}) {
        EXPECT_FALSE(group.slider(tag).Enabled) << "P" << tag;
        EXPECT_EQ(group.slider(tag).Text, "") << "P" << tag;
        EXPECT_FALSE(group.delayTable(tag, 120)) << "P" << tag;
    }
    EXPECT_EQ(group.slider(3).Label, std::string(20, ' '));
    EXPECT_EQ(group.slider(10).Text, "32"); // 32 has no name in a two-entry list
    EXPECT_EQ(group.valueText(10, 1), "Stereo");
    EXPECT_EQ(group.slider(10).Position, 1);
}
