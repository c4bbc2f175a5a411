/*
 * Turns list picks, resets and clicks on Local into a byte stored in the utility image and a
 * parameter change handed to Send. These edits meet in SetUtilityParam, which patches two bytes of
 * a message kept in the object, so PrepareMessages has to run first; the constructor sees to that.
 * The master tune goes another way: it is sent but not stored in the image.
 */
#include "cs1x/UtilityEditor.h"

#include "cs1x/DefaultImages.h"
#include "cs1x/Messages.h"
#include "cs1x/TenthsText.h"

#include <algorithm>
#include <stdexcept>

namespace cs1x {

namespace {

constexpr BYTE LastUtilityAddress = 0x17;
// Message byte of the address low and of the value in the utility parameter change.
constexpr std::size_t ParameterAddressByte = 6;
constexpr std::size_t ParameterValueByte = 7;

} // namespace

BYTE UtilityListAddress(int tag) {
    // Entry 0 of the table is a filler, so Tag 0 is refused like one above 14.
    if (tag < 1 || tag > UtilityListCount)
        throw std::out_of_range("no utility list has Tag " + std::to_string(tag));
    return UtilityListAddresses[std::size_t(tag)];
}

BYTE DefaultUtilityValue(BYTE address) {
    return address <= LastUtilityAddress ? dataByte(DefaultUtility, address) : BYTE(0);
}

std::string MasterTuneText(int position, const std::string& decimalSeparator) {
    return formatTenths(position - MasterTuneCentre, decimalSeparator, 2);
}

std::string TransposeText(int position) {
    const int semitones = position - 64;
    return (semitones >= 0 ? "+" : "") + std::to_string(semitones) + " semitones";
}

std::string VelocityFixText(int value) {
    return value == 0 ? std::string("off") : std::to_string(value);
}

const std::array<const char*, 6> VelocityCurveNames{"Normal", "Soft 1", "Soft 2",
                                                    "Easy",   "Wide",   "Hard"};

std::vector<std::string> ChannelLines() {
    std::vector<std::string> lines;
    for (int channel = 1; channel <= 16; ++channel)
        lines.push_back(std::to_string(channel));
    return lines;
}

std::vector<std::string> DeviceNumberLines() {
    std::vector<std::string> lines = ChannelLines();
    lines.emplace_back("All");
    lines.emplace_back("Off");
    return lines;
}

// Just the address of m_ownImage is taken here; the defaults are copied into it afterwards.
UtilityEditor::UtilityEditor() : UtilityImage(&m_ownImage), m_ownImage(DefaultUtility) {
    PrepareMessages();
}

void UtilityEditor::PrepareMessages() {
    ParameterChangeMessage = parameterChange(AddressUtility, 0x00, 0x00, 0x00);
    MasterTuneMessage = xgMasterTune(MasterTuneCentre);
}

void UtilityEditor::send(std::span<const BYTE> message) {
    if (Send)
        Send(message);
}

void UtilityEditor::SetUtilityParam(BYTE address, BYTE value) {
    if (address > LastUtilityAddress || !UtilityImage)
        return;
    // The image is updated even when Send is empty, so the window still shows the edit.
    dataByte(*UtilityImage, address) = value;
    ParameterChangeMessage[ParameterAddressByte] = address;
    ParameterChangeMessage[ParameterValueByte] = value;
    send(ParameterChangeMessage);
}

BYTE UtilityEditor::UtilityValue(BYTE address) const {
    if (address > LastUtilityAddress || !UtilityImage)
        return 0;
    return dataByte(*UtilityImage, address);
}

int UtilityEditor::ListIndex(int tag, int lineCount) const {
    if (lineCount <= 0)
        return -1;
    return std::clamp(int(UtilityValue(UtilityListAddress(tag))), 0, lineCount - 1);
}

void UtilityEditor::ListChange(int tag, int index) {
    // A negative index means that no line is picked; the line index itself is the value stored, so
    // "Off" in the device list gives 17.
    if (index >= 0)
        SetUtilityParam(UtilityListAddress(tag), BYTE(index));
}

int UtilityEditor::ListReset(int tag, int lineCount) {
    const BYTE address = UtilityListAddress(tag);
    SetUtilityParam(address, DefaultUtilityValue(address));
    return ListIndex(tag, lineCount);
}

void UtilityEditor::SendMasterTune(int position) {
    const std::array<BYTE, 12> tune = xgMasterTune(position);
    // Only the three nibbles change: the rest of the kept message stays as prepared.
    std::copy(tune.begin() + 8, tune.begin() + 11, MasterTuneMessage.begin() + 8);
    send(MasterTuneMessage);
}

bool UtilityEditor::LocalOn() const {
    // A stored value above 1 counts as on, so the next toggle stores 0.
    return std::min<int>(UtilityValue(UtilityLocal), 1) == 1;
}

bool UtilityEditor::ToggleLocal() {
    const BYTE on = LocalOn() ? 0 : 1;
    SetUtilityParam(UtilityLocal, on);
    return on == 1;
}

} // namespace cs1x
