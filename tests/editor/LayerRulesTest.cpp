// The Layer page's rules: slider tables and displays, note names, detune, the voice lists and
// what each action writes and sends.

#include "cs1x/params/LayerRules.h"
#include "cs1x/params/MixerRules.h"

#include "cs1x/DefaultImages.h"
#include "cs1x/LoadConstantTables.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;
using editor::LayerRules;

class LayerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        edit.LoadDefaults();
        edit.SendWhileScrollingRef = &SendWhileScrolling;
        edit.Send = [this](std::span<const BYTE> m) { sent.emplace_back(m.begin(), m.end()); };
    }

    // The layer number, 1 to 4, stands in the byte that is 0 for common data.
    static Bytes param(BYTE layer, BYTE low, BYTE value) {
        return {0xF0, 0x43, 0x10, 0x4B, 0x60, layer, low, value, 0xF7};
    }
    // Used where two neighbouring bytes have to change together, as with the detune.
    static Bytes param2(BYTE layer, BYTE low, BYTE v1, BYTE v2) {
        return {0xF0, 0x43, 0x10, 0x4B, 0x60, layer, low, v1, v2, 0xF7};
    }

    bool SendWhileScrolling = false;
    editor::PerformanceEditor edit;
    // Built from edit, so it has to be declared after it.
    LayerRules rules{edit};
    std::vector<Bytes> sent;
};

} // namespace

// Tags count from 1, so tag t is entry t - 1 here. The addresses do not rise with the tags, which
// is why each one is listed. Tags outside the table throw instead of reading beyond it.
TEST(LayerTables, SliderAddressesFollowTheirTags) {
    const BYTE hori[] = {0x04, 0x0C, 0x0B, 0x11, 0x12, 0x1C, 0x1B,
                         0x09, 0x08, 0x20, 0x22, 0x21, 0x1E};
    const BYTE vert[] = {0x13, 0x14, 0x1D, 0x15, 0x23, 0x24, 0x25,
                         0x26, 0x17, 0x18, 0x27, 0x28, 0x19, 0x1A};
    for (int tag = 1; tag <= 13; ++tag)
        EXPECT_EQ(editor::LayerHoriSliderOfTag(tag).address, hori[tag - 1]) << tag;
    for (int tag = 1; tag <= 14; ++tag)
        EXPECT_EQ(editor::LayerVertSliderOfTag(tag).address, vert[tag - 1]) << tag;
    EXPECT_THROW(editor::LayerHoriSliderOfTag(14), std::out_of_range);
    EXPECT_THROW(editor::LayerVertSliderOfTag(0), std::out_of_range);
}

// Covers the way from the stored byte to the text. A vertical slider stands at 127 minus its
// value, so the default 64 gives position 63, which shows as "+0".
TEST(LayerTables, DefaultsOfTheLayerImageShowAsTheirDefaultTexts) {
    editor::PerformanceEditor edit;
    edit.LoadDefaults();
    LayerRules rules(edit);
    const char* texts[] = {"+0", "G8", "C-2", "+0", "+0", "127", "1",
                           "+0", "64", "+0",  "+0", "+0", "+0"};
    for (int tag = 1; tag <= 13; ++tag)
        EXPECT_EQ(editor::LayerHoriText(tag, rules.HoriPosition(tag)), texts[tag - 1]) << tag;
    for (int tag = 1; tag <= 14; ++tag) {
        EXPECT_EQ(rules.VertPosition(tag), 63) << tag;
        EXPECT_EQ(editor::LayerVertText(rules.VertPosition(tag)), "+0") << tag;
    }
    // The detune is centred at 128, so the default reads as zero tenths.
    EXPECT_EQ(rules.DetunePosition(), 128);
    EXPECT_EQ(editor::DetuneText(128, "."), "0.0");
    EXPECT_EQ(rules.ShownLFOWave(), 3);
    EXPECT_EQ(rules.ShownLFOSync(), 2);
}

// The octave is note / 12 - 2 and the name comes from the remainder: 60 gives 5 - 2 = 3 and C, so
// C3; 127 gives 10 - 2 = 8 and remainder 7, so G8.
TEST(LayerTables, NoteNamesRunFromCMinus2ToG8) {
    const std::pair<int, const char*> rows[] = {{0, "C-2"}, {1, "C#-2"}, {23, "B-1"}, {24, "C0"},
                                                {48, "C2"}, {60, "C3"},  {127, "G8"}};
    for (auto [note, name] : rows)
        EXPECT_EQ(editor::NoteName(note), name) << note;
}

// The text is the position minus 128, in tenths. At 127 the whole part is 0, so the minus sign has
// to be written separately to get "-0,1". Positive values carry no plus sign.
TEST(LayerTables, DetuneShowsTenthsWithTheSystemsSeparator) {
    EXPECT_EQ(editor::DetuneText(0, "."), "-12.8");
    EXPECT_EQ(editor::DetuneText(255, "."), "12.7");
    EXPECT_EQ(editor::DetuneText(127, ","), "-0,1");
    EXPECT_EQ(editor::DetuneText(138, ","), "1,0");
}

// The argument is the slider's position, which runs opposite to the value, so the offset is 63
// minus the position: 0 gives +63 and 127 gives -64.
TEST(LayerTables, VerticalBoxesShowTheStoredValueAsAnOffset) {
    EXPECT_EQ(editor::LayerVertText(0), "+63");
    EXPECT_EQ(editor::LayerVertText(126), "-63");
    EXPECT_EQ(editor::LayerVertText(127), "-64");
}

// Entries 0 to 16 are the presets with MSB 63, 17 to 60 the XG banks and 61 is SFX. The entry
// number is not the bank number: entry 13 is PRE 123, and entry 21 is XG008 with LSB 8.
TEST(BankList, HasItsSixtyTwoEntriesWithTheirBytes) {
    const auto& banks = editor::BankEntries();
    EXPECT_EQ(banks[0].name, "PRE 0");
    EXPECT_EQ(banks[12].name, "PRE 12");
    EXPECT_EQ(banks[13].name, "PRE 123");
    EXPECT_EQ(banks[13].lsb, 123);
    EXPECT_EQ(banks[16].name, "PRE 126");
    EXPECT_EQ(banks[17].name, "XG000");
    EXPECT_EQ(banks[21].name, "XG008");
    EXPECT_EQ(banks[21].msb, 0);
    EXPECT_EQ(banks[21].lsb, 8);
    EXPECT_EQ(banks[60].name, "XG101");
    EXPECT_EQ(banks[61].name, "SFX");
    EXPECT_EQ(banks[61].msb, 64);
    for (int e = 0; e < 17; ++e)
        EXPECT_EQ(banks[std::size_t(e)].msb, 63) << e;
}

// Bytes without an entry of their own still have to show one. An unlisted preset falls back to PRE
// 0, an unlisted XG bank to the listed one below it (44 shows XG043), and MSB 64 shows SFX
// whatever the LSB is. MSB 5 is treated like XG.
TEST(BankList, StoredBytesShowTheirEntry) {
    struct Row {
        BYTE msb, lsb;
        const char* shown;
    };
    const Row rows[] = {
        {0, 8, "XG008"},      {63, 50, "PRE 0"}, {63, 12, "PRE 12"}, {63, 123, "PRE 123"},
        {63, 126, "PRE 126"}, {64, 9, "SFX"},    {0, 101, "XG101"},  {5, 127, "XG101"},
        {0, 2, "XG001"},      {0, 0, "XG000"},   {0, 44, "XG043"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(editor::BankEntries()[std::size_t(editor::BankEntryOf(row.msb, row.lsb))].name,
                  row.shown)
            << int(row.msb) << "/" << int(row.lsb);
}

// The constant tables are loaded once for the whole suite and shared by its tests, which only read
// them through the const accessor. They are released when the suite ends.
class ProgramLists : public ::testing::Test {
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

// highest is the last program that can be chosen, counted from 0, so the six voices of PRE 12 give
// 5 and a full list gives 127.
TEST_F(ProgramLists, PresetBanksUseTheirVoiceListsAndPre12HasSixVoices) {
    for (int e = 0; e < 17; ++e) {
        const editor::ProgramList list = editor::ProgramListOf(tables(), e);
        EXPECT_EQ(list.lines, tables().VoiceLists[std::size_t(e)]) << e;
        EXPECT_EQ(list.highest, e == 12 ? 5 : 127) << e;
    }
}

// Entry e is extra bank e - 17, so entry 18 is bank 1, held at index 0 of ExtraBanks. A bank
// replaces only the lines of its own voices and marks them with an asterisk; the other lines stay
// as in the base list.
TEST_F(ProgramLists, ExtraBanksMarkTheirOwnVoicesOverTheBaseList) {
    EXPECT_EQ(editor::ProgramListOf(tables(), 17).lines, tables().BaseVoiceList);
    for (int e = 18; e <= 60; ++e) {
        const int bank = e - 17;
        const editor::ProgramList list = editor::ProgramListOf(tables(), e);
        ASSERT_EQ(list.lines.size(), 128u);
        EXPECT_EQ(list.highest, 127);
        // Remembers which lines the bank replaced, so that the second loop can check the rest
        // against the base list.
        std::vector<bool> own(128, false);
        const auto& voices = tables().ExtraBanks[std::size_t(bank - 1)];
        ASSERT_FALSE(voices.empty()) << e;
        for (std::size_t i = 0; i < voices.size(); ++i) {
            // The program number counts from 1 and the lines from 0, hence p - 1 below.
            const int p = tables().GetExtraBankNr(bank, int(i));
            own[std::size_t(p - 1)] = true;
            EXPECT_EQ(list.lines[std::size_t(p - 1)],
                      cs1x::threeDigits(p) + ":" + voices[i].Name + "*");
        }
        for (std::size_t line = 0; line < 128; ++line) {
            if (!own[line]) {
                EXPECT_EQ(list.lines[line], tables().BaseVoiceList[line]) << e << " " << line;
            }
        }
    }
    const editor::ProgramList sfx = editor::ProgramListOf(tables(), 61);
    // The last entry, 61, has a complete list of its own; 62 is past the end and throws.
    EXPECT_EQ(sfx.lines, tables().Bank44Overlay);
    EXPECT_THROW(editor::ProgramListOf(tables(), 62), std::out_of_range);
}

// With AllLayers on, one step goes to layers 1 to 4 in turn, each in its own message with the same
// value.
TEST_F(LayerFixture, AllLayersSendsOneMessagePerLayerInOrder) {
    edit.AllLayers = true;
    rules.HoriScroll(4, 80, 0, true);
    EXPECT_EQ(sent, (std::vector<Bytes>{param(1, 0x11, 80), param(2, 0x11, 80), param(3, 0x11, 80),
                                        param(4, 0x11, 80)}));
}

// The last argument marks the end of the scroll. Position 27 of a vertical slider goes out as 127
// - 27 = 100, while a horizontal slider sends its position as it is.
TEST_F(LayerFixture, ScrollStepsSendAtTheEndOrEveryStepWithSendWhileScrolling) {
    edit.CurrentLayer = 2;
    rules.VertScroll(1, 27, false);
    EXPECT_TRUE(sent.empty());
    rules.VertScroll(1, 27, true);
    EXPECT_EQ(sent, (std::vector<Bytes>{param(2, 0x13, 100)}));
    SendWhileScrolling = true;
    sent.clear();
    rules.HoriScroll(1, 70, 0, false);
    EXPECT_EQ(sent, (std::vector<Bytes>{param(2, 0x04, 70)}));
}

// The third argument is the position of the other limit, and the result is where the slider has to
// stand. High 30 against low 40 becomes 40, and low 90 against high 60 becomes 60. The limit comes
// from the argument: the second call reaches 60 although 40 was stored as the high note before.
TEST_F(LayerFixture, NoteLimitsCannotCross) {
    edit.CurrentLayer = 1;
    EXPECT_EQ(rules.HoriScroll(editor::NoteHighTag, 30, 40, true), 40);
    EXPECT_EQ(rules.HoriScroll(editor::NoteLowTag, 90, 60, true), 60);
    EXPECT_EQ(rules.HoriScroll(editor::NoteLowTag, 20, 60, true), 20);
    EXPECT_EQ(sent,
              (std::vector<Bytes>{param(1, 0x0C, 40), param(1, 0x0B, 60), param(1, 0x0B, 20)}));
}

// The position is split into two halves of four bits sent in one message: 255 gives 15 and 15, and
// the default 128 gives 8 and 0. Sent separately, the halves could form a wrong detune in between.
TEST_F(LayerFixture, DetuneSendsBothHalvesAndResetsToTheDefault) {
    edit.CurrentLayer = 3;
    rules.DetuneScroll(0, true);
    rules.DetuneScroll(255, true);
    EXPECT_EQ(rules.DetunePosition(), 255);
    EXPECT_EQ(rules.DetuneReset(), 128);
    EXPECT_EQ(sent, (std::vector<Bytes>{param2(3, 0x05, 0, 0), param2(3, 0x05, 15, 15),
                                        param2(3, 0x05, 8, 0)}));
}

// The result is a slider position while the message carries the value. For a horizontal slider
// both are 127; for a vertical one position 63 goes with value 64.
TEST_F(LayerFixture, BoxDoubleClicksSendTheLayerDefaults) {
    edit.CurrentLayer = 4;
    EXPECT_EQ(rules.HoriReset(2), 127);
    EXPECT_EQ(rules.VertReset(3), 63);
    EXPECT_EQ(sent, (std::vector<Bytes>{param(4, 0x0C, 127), param(4, 0x1D, 64)}));
}

// The mute click sends one message for layer 2, the mono click four. The mute message fills index
// 0, so sent[layer] is the mono message of that layer, with the value that layer 2 now holds.
TEST_F(LayerFixture, MuteAndMonoToggleAndFollowAllLayers) {
    edit.CurrentLayer = 2;
    const bool wasMuted = rules.MuteShownDown();
    rules.MuteClick();
    EXPECT_NE(rules.MuteShownDown(), wasMuted);
    edit.AllLayers = true;
    rules.MonoClick();
    ASSERT_EQ(sent.size(), 5u);
    const BYTE mono = edit.LayerValue(2, editor::MonoAddress);
    for (BYTE layer = 1; layer <= 4; ++layer)
        EXPECT_EQ(sent[layer], param(layer, 0x03, mono));
}

// The bank's two bytes and the program go out as three messages in address order. Reading the
// stored 0 and 8 back leads to entry 21 again.
TEST_F(LayerFixture, PickingABankSendsItsBytesAndTheProgram) {
    edit.CurrentLayer = 1;
    rules.BankPick(21, 5);
    EXPECT_EQ(sent, (std::vector<Bytes>{param(1, 0x00, 0), param(1, 0x01, 8), param(1, 0x02, 5)}));
    EXPECT_EQ(rules.ShownBankEntry(), 21);
}

// The result is the layer whose solo ended, or 0 if none was on. The soloed layer's volume goes
// out first, then the zeros for the others. AllLayers is on to show that the solo still addresses
// each layer by itself and leaves the selection unchanged.
TEST_F(LayerFixture, SoloOfTheLayerPageSilencesTheOthersAndRestoresThem) {
    // The mixer's volume sliders (position = 127 - volume) hold volumes 101..104.
    const editor::mixer::VolumePositions positions{26, 25, 24, 23};
    edit.CurrentLayer = 2;
    edit.AllLayers = true;
    EXPECT_EQ(editor::mixer::LayerSoloClick(edit, positions), 0);
    EXPECT_EQ(edit.SoloLayer, 2);
    EXPECT_TRUE(rules.SoloShownDown());
    EXPECT_EQ(sent, (std::vector<Bytes>{param(2, 0x07, 102), param(1, 0x07, 0), param(3, 0x07, 0),
                                        param(4, 0x07, 0)}));
    EXPECT_EQ(edit.CurrentLayer, 2);
    EXPECT_TRUE(edit.AllLayers);
    sent.clear();
    edit.CurrentLayer = 4;
    EXPECT_EQ(editor::mixer::LayerSoloClick(edit, positions), 2)
        << "layer 2's mixer button goes up";
    // Layer 4 was silenced by the solo of layer 2, so it gets its volume of 127 - 23 = 104 back
    // before anything else.
    EXPECT_EQ(sent.front(), param(4, 0x07, 104));
    sent.clear();
    EXPECT_EQ(editor::mixer::LayerSoloClick(edit, positions), 4);
    EXPECT_EQ(edit.SoloLayer, 0);
    // Layer 4 already has its volume, so only the three silenced layers are sent again.
    EXPECT_EQ(sent,
              (std::vector<Bytes>{param(1, 0x07, 101), param(2, 0x07, 102), param(3, 0x07, 103)}));
}

// Layers 1 and 3 get different voices, so the test can tell them apart after the paste. Bank entry
// 0 with program 9 is stored as 63, 0 and 9, and these three bytes have to survive while the 90 at
// 0x11 is taken over.
TEST_F(LayerFixture, PasteAndResetKeepTheVoice) {
    edit.CurrentLayer = 1;
    rules.BankPick(21, 5);
    rules.HoriScroll(4, 90, 0, true);
    rules.CopyLayer();
    EXPECT_TRUE(edit.ClipboardValid);
    edit.CurrentLayer = 3;
    rules.BankPick(0, 9);
    rules.PasteLayer();
    EXPECT_EQ(edit.LayerValue(3, 0x00), 63);
    EXPECT_EQ(edit.LayerValue(3, 0x01), 0);
    EXPECT_EQ(edit.LayerValue(3, 0x02), 9);
    EXPECT_EQ(edit.LayerValue(3, 0x11), 90);
    EXPECT_EQ(edit.EditBuffer.layer(3)[51], edit.EditBuffer.layer(1)[51]);
    rules.ResetLayer();
    // Compared with the default image itself, so the test follows if the defaults change; the
    // program 9 below shows that the reset spares the voice too.
    EXPECT_EQ(edit.LayerValue(3, 0x11), cs1x::dataByte(cs1x::DefaultLayer, 0x11));
    EXPECT_EQ(edit.LayerValue(3, 0x02), 9);
}
