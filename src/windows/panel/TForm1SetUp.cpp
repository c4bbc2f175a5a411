// The CS1x set-up data of the player's MIDI files: checked and sent after every load, and shown
// and rewritten by "&Set Init-params". The rules are player::SetupData; here they meet the
// output port, the panel and the dialog.

#include "windows/panel/TForm1.h"

#include "core/Core.h"

#include "cs1x/LoadConstantTables.h"
#include "cs1x/PerformanceData.h"
#include "midi/TMidiOutput.h"
#include "platform/Error.h"
#include "platform/ui/Dialogs.h"
#include "player/PlayerTexts.h"
#include "player/SetupData.h"
#include "smf/TSMF.h"
#include "smf/TTrackEvent.h"
#include "windows/ProgramObjects.h"
#include "windows/player/TPlayer.h"
#include "windows/player/TSetSMFInit.h"

#include <QToolButton>

#include <span>

namespace {

// The label of the common block a dump carries (its data from byte 9).
std::string dumpLabel(const TTrackEvent& dump) {
    const std::size_t length = dump.Length > cs1x::BlockHeaderSize ? dump.Length : 0;
    if (length == 0)
        return cs1x::BlockLabel({});
    return cs1x::BlockLabel(std::span<const BYTE>(dump.DataPtr + cs1x::BlockHeaderSize,
                                                  length - cs1x::BlockHeaderSize));
}

} // namespace

void TForm1::CheckFileMode(TSMF& file, std::int32_t limit) {
    player::CheckFileMode(file, limit, UtilityData(cs1x::UtilityReceiveChannel) & 0x0F);
}

void TForm1::PlayerFileLoaded(TSMF& file) {
    const std::int32_t limit = player::SetupLimit(file);
    CheckFileMode(file, limit);
    if (ReplaceDevNum)
        player::ReplaceDeviceNumbers(file, DeviceNumber);
    // The bytes go out as stored; the windows follow them as they follow received MIDI.
    player::SetupSink sink;
    sink.putLong = [](const BYTE* data, WORD length) {
        if (MidiOutPort)
            MidiOutPort->PutLong(data, length);
    };
    sink.handleSysEx = [this](const BYTE* data, WORD length) { HandleSysEx(data, length); };
    sink.putShort = [](BYTE status, BYTE data1, BYTE data2) {
        if (MidiOutPort)
            MidiOutPort->PutShort(status, data1, data2);
    };
    sink.handleChannelMessage = [this](BYTE status, BYTE data1, BYTE data2) {
        HandleChannelMessage(status, data1, data2);
    };
    player::SendSetupPart(file, limit, sink);
}

void TForm1::SetInitParams() {
    TSMF* file = Player ? Player->Control().SMF() : nullptr;
    if (!file)
        throw platform::Error("No file opened !");
    if (!SetSMFInit)
        return;
    cs1x::TPerformanceImage& current = core::Core::current().EditBuffer();
    const std::int32_t limit = player::SetupLimit(*file);
    const BYTE rc = UtilityData(cs1x::UtilityReceiveChannel) & 0x0F;
    const player::SetupScan scan = player::ScanSetup(*file, limit, rc);

    std::vector<std::string> userLines;
    for (int p = 0; p < cs1x::PerformanceCount; ++p)
        userLines.push_back(player::IntToStrZ(p + 1, 3) + " " +
                            cs1x::PerformanceLabel(p, UserBank, current));
    SetSMFInit->FillPerformanceLists(userLines, [](int p) {
        const cs1x::TCommonImage& common =
            cs1x::ConstantTables.PresetBank.at(std::size_t(p)).Common;
        return player::IntToStrZ(p + 1, 3) + " " +
               cs1x::BlockLabel(std::span<const BYTE>(common).subspan(cs1x::BlockHeaderSize,
                                                                      cs1x::CommonDataSize));
    });
    const TTrackEvent* fileCommon = scan.blocks[std::size_t(player::SetupBlock::Common)];
    SetSMFInit->ShowChoice(player::ProposedChoice(scan, BPreset->isChecked()),
                           fileCommon ? dumpLabel(*fileCommon) : std::string(),
                           cs1x::PerformanceLabel(cs1x::ItemCurrent, UserBank, current), rc);
    if (platform::ui::runModal(*SetSMFInit) != QDialog::Accepted)
        return;
    player::RewriteSetup(*file, limit, rc, DeviceNumber, scan, SetSMFInit->Choice(), current);
    PlayerFileLoaded(*file);
}
