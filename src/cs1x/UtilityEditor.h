#pragma once
// The utility window's data side: which utility address each control edits, how the controls
// show their values, and what a user action stores in the utility image and sends. No widgets:
// the window TUtility shows these values and reports the user's actions here.

#include "cs1x/TPerformanceImage.h"

#include <array>
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace cs1x {

// The lists of the window by their Tag (1..14) and the utility address each one edits:
// velocity curve, transmit and receive channel, device number, the controller numbers of
// knobs 1..6, modulation wheel, foot controller, foot volume and foot switch.
constexpr int UtilityListCount = 14;
constexpr std::array<BYTE, UtilityListCount + 1> UtilityListAddresses{
    0x00, 0x08, 0x0A, 0x00, 0x04, 0x0F, 0x10, 0x11, 0x12, 0x13, 0x14, 0x0C, 0x0D, 0x0E, 0x15};
// The address of list `tag`; throws std::out_of_range for a Tag outside 1..14.
BYTE UtilityListAddress(int tag);

// Utility addresses of the window's scroll bars and its Local button.
constexpr BYTE UtilityTranspose = 0x07;
constexpr BYTE UtilityVelocityFix = 0x09;
constexpr BYTE UtilityLocal = 0x0B;

// The transpose bar's range: -36..+36 semitones around 64.
constexpr int TransposeMin = 28;
constexpr int TransposeMax = 100;
constexpr int VelocityFixMax = 127;
// The master tune bar: 0..2047, 1024 = no detune.
constexpr int MasterTuneMax = 2047;
constexpr int MasterTuneCentre = 1024;

// The value of utility address `address` in DefaultUtility.
BYTE DefaultUtilityValue(BYTE address);

// (position - 1024) / 10 with one decimal, at least 2 characters: "0.0" at 1024, "-102.4" at
// 0, "102.3" at 2047.
std::string MasterTuneText(int position, const std::string& decimalSeparator);
// position - 64 with "+" from 0 on, then " semitones": "-36 semitones" .. "+0 semitones".
std::string TransposeText(int position);
// "off" for 0, else the number.
std::string VelocityFixText(int value);

// The lines of the lists.
extern const std::array<const char*, 6> VelocityCurveNames;
// "1".."16": the channel lists.
std::vector<std::string> ChannelLines();
// "1".."16", "All", "Off": the synthesizer's device-number setting.
std::vector<std::string> DeviceNumberLines();

class UtilityEditor {
public:
    UtilityEditor();
    virtual ~UtilityEditor() = default;
    UtilityEditor(const UtilityEditor&) = delete;
    UtilityEditor& operator=(const UtilityEditor&) = delete;

    // Makes the two messages the window sends ready (start-up): the utility parameter change
    // F0 43 1n 4B 50 00 aa vv F7 and the XG master tune F0 43 1n 4C 00 00 00 00 t1 t2 t3 F7,
    // the latter at no detune.
    void PrepareMessages();

    // Utility data[address] := value, and the parameter change 50 00 address value is sent.
    // An address above 17h is ignored.
    void SetUtilityParam(BYTE address, BYTE value);
    // The stored value of utility address `address` (0 above 17h).
    BYTE UtilityValue(BYTE address) const;

    // What list `tag` shows for the image: the value at its address, limited to
    // 0..lineCount - 1 (-1 for a list without lines).
    int ListIndex(int tag, int lineCount) const;
    // A user pick of line `index` in list `tag`: stored and sent.
    void ListChange(int tag, int index);
    // Enter in list `tag`: the default value of its address is stored and sent; returns the
    // line the list then shows.
    int ListReset(int tag, int lineCount);

    // The master tune at `position` (0..2047) is sent as the XG master tune.
    void SendMasterTune(int position);

    // Whether the Local button shows down: local control (limited to 0..1) is 1.
    bool LocalOn() const;
    // A click on Local: local control becomes 1 - (its old value limited to 0..1) and is sent;
    // returns the new state.
    bool ToggleLocal();

    // Where the edits go: the main window's utility image, or the window's own until it is
    // pointed there.
    TUtilityImage* UtilityImage = nullptr;
    std::array<BYTE, 9> ParameterChangeMessage{};
    std::array<BYTE, 12> MasterTuneMessage{};

    // Where the messages go (sent with the device number put in). Empty: nothing is sent.
    std::function<void(std::span<const BYTE>)> Send;

private:
    void send(std::span<const BYTE> message);

    TUtilityImage m_ownImage{};
};

} // namespace cs1x
