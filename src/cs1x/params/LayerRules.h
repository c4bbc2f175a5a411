#pragma once
// The Layer page's data side: its sliders by Tag with their addresses, ranges, displays and
// defaults, note names, the detune slider, the LFO and voice lists, and what each user action on
// the page writes and sends. No widgets: the window shows these values and reports the user's
// actions here.

#include "cs1x/TConstantTables.h"
#include "cs1x/params/PerformanceEditor.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace editor {

// How a layer slider's value box shows its position.
enum class LayerDisplay { Plain, SignedOffset, NoteName };

// One horizontal slider of the Layer page and its value box, found by their Tag (1..13).
struct LayerHoriSlider {
    int Tag;
    const char* slider;
    const char* box;
    const char* label;
    BYTE address;
    int min, max;
    LayerDisplay display;
};
extern const std::array<LayerHoriSlider, 13> LayerHoriSliders;
// Throws std::out_of_range for a Tag outside 1..13.
const LayerHoriSlider& LayerHoriSliderOfTag(int tag);

// One envelope slider (Tag 1..14). Top is the highest value: the stored value is 127 - position.
struct LayerVertSlider {
    int Tag;
    const char* slider;
    const char* box;
    const char* label;
    const char* hint; // empty: none
    BYTE address;
    int maxPosition; // 126: values 1..127; 127: values 0..127
};
extern const std::array<LayerVertSlider, 14> LayerVertSliders;
// Throws std::out_of_range for a Tag outside 1..14.
const LayerVertSlider& LayerVertSliderOfTag(int tag);

constexpr int LayerLargeStep = 10;
constexpr int NoteHighTag = 2;
constexpr int NoteLowTag = 3;
constexpr BYTE DetuneAddress = 0x05;
constexpr int DetuneMax = 255;
constexpr BYTE VoiceMsbAddress = 0x00;
constexpr BYTE VoiceLsbAddress = 0x01;
constexpr BYTE ProgramAddress = 0x02;
constexpr BYTE MonoAddress = 0x03;
constexpr BYTE LFOSyncAddress = 0x10;
constexpr BYTE LFOWaveAddress = 0x1F;

// "C-2" for 0, "C3" for 60, "G8" for 127.
std::string NoteName(int note);
// The text of a horizontal slider's box for `position`.
std::string LayerHoriText(int tag, int position);
// The text of a vertical slider's box: the stored value 127 - position as a signed offset.
std::string LayerVertText(int position);
// The detune box: (position - 128) / 10 with one decimal and `decimalPoint`, "-12.8" .. "12.7".
std::string DetuneText(int position, const std::string& decimalPoint);

extern const std::array<const char*, 4> LFOWaveNames;
extern const std::array<const char*, 3> LFOSyncNames;

// An entry of the bank list and the MSB and LSB it selects.
struct BankEntry {
    std::string name;
    BYTE msb;
    BYTE lsb;
};
constexpr int BankEntryCount = 62;
constexpr int FirstXGEntry = 17;
constexpr int SFXEntry = 61;
const std::array<BankEntry, BankEntryCount>& BankEntries();
// The entry shown for a stored MSB and LSB. For an XG LSB that names no entry the nearest XG
// entry below it is shown.
int BankEntryOf(BYTE msb, BYTE lsb);

// The program list of bank entry `entry` with the highest entry that may be chosen.
struct ProgramList {
    std::vector<std::string> lines;
    int highest = 127;
};
// Throws std::out_of_range for an entry outside 0..61.
ProgramList ProgramListOf(const cs1x::TConstantTables& tables, int entry);

// The parameters of the current layer as the page shows them and the page's user actions.
// Each action writes the edit buffer and sends through the editor's SetLayer/SetLayer2.
class LayerRules {
public:
    explicit LayerRules(PerformanceEditor& editor) : m_editor(editor) {}

    // Slider positions from the stored values of CurrentLayer, limited to the sliders' ranges.
    int HoriPosition(int tag) const;
    int VertPosition(int tag) const;
    int DetunePosition() const;
    int ShownLFOWave() const;
    int ShownLFOSync() const;
    bool MuteShownDown() const;
    bool MonoShownDown() const;
    bool SoloShownDown() const;
    int ShownBankEntry() const;
    int StoredProgram() const;

    // The note limits cannot cross: a high limit below the low one is raised to it and a low
    // limit above the high one lowered to it.
    static int LimitNoteHigh(int position, int lowPosition);
    static int LimitNoteLow(int position, int highPosition);

    // A user scroll step; sent by the sending rule. Returns the position the slider shows
    // (the note limits may move it).
    int HoriScroll(int tag, int position, int otherLimitPosition, bool endOfScroll);
    void VertScroll(int tag, int position, bool endOfScroll);
    // Double-click on a box: the layer default is sent at once; returns the slider position.
    int HoriReset(int tag);
    int VertReset(int tag);
    void DetuneScroll(int position, bool endOfScroll);
    int DetuneReset();

    void MuteClick();
    void MonoClick();
    void LFOWavePick(int entry);
    void LFOSyncPick(int entry);
    // Bank entry picked: MSB and LSB, then `programEntry` of the rebuilt list.
    void BankPick(int entry, int programEntry);
    void ProgramPick(int entry);

    // The Edit menu: copy the whole block of CurrentLayer; paste or reset everything after the
    // voice (block bytes 12..51). Paste and reset only write: the caller sends the buffer.
    void CopyLayer();
    void PasteLayer();
    void ResetLayer();

private:
    BYTE value(BYTE address) const;
    PerformanceEditor& m_editor;
};

} // namespace editor
