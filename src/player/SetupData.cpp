#include "player/SetupData.h"

#include "cs1x/BulkDump.h"
#include "cs1x/SysExConstants.h"
#include "platform/Error.h"
#include "smf/EventMask.h"
#include "smf/TSMF.h"
#include "smf/TTrack.h"

#include <algorithm>
#include <initializer_list>
#include <span>
#include <utility>

namespace player {
namespace {

constexpr std::uint16_t kSetupMask = emSysEx | emControlChange | emProgramChange;

bool isSysEx(const TTrackEvent& e) {
    return e.Status == 0xF0 && e.DataPtr && e.Length > 0;
}

// Bytes from..from + n - 1 of the event's data are `bytes`.
bool bytesAre(const TTrackEvent& e, std::size_t from, std::initializer_list<BYTE> bytes) {
    if (!e.DataPtr || e.Length < from + bytes.size())
        return false;
    std::size_t k = from;
    for (BYTE b : bytes)
        if (e.DataPtr[k++] != b)
            return false;
    return true;
}

BYTE byteAt(const TTrackEvent& e, std::size_t k) {
    return e.DataPtr && k < e.Length ? e.DataPtr[k] : 0;
}

// F0 43 1n ... of 9 bytes: a one-value parameter change of a Yamaha instrument.
bool isShortParameterChange(const TTrackEvent& e) {
    return isSysEx(e) && e.Length == 9 && byteAt(e, 1) == cs1x::YamahaId &&
           (byteAt(e, 2) & 0xF0) == cs1x::ParameterChangeStatus;
}

// F0 7F 7F 04 01 ll mm F7.
bool isUniversalMasterVolume(const TTrackEvent& e) {
    return isSysEx(e) && e.Length == 8 && bytesAre(e, 1, {0x7F, 0x7F, 0x04, 0x01});
}

bool isControlChange(const TTrackEvent& e) {
    return (e.Status & 0xF0) == 0xB0;
}

bool isProgramChange(const TTrackEvent& e) {
    return (e.Status & 0xF0) == 0xC0;
}

[[noreturn]] void fail(const TSMF& smf, const char* text) {
    throw platform::Error(smf.FileName() + text);
}

// The events of the set-up walk, with the track each lies in.
template <typename Visit> void setupWalk(TSMF& smf, std::int32_t limit, BYTE rc, Visit&& visit) {
    for (PTrackEvent e = smf.FindFirst(kSetupMask, rc); e && e->Time <= limit;
         e = smf.FindNext(kSetupMask, rc))
        visit(*e, smf.lastFoundTrack());
}

// The set-up messages the dialog deals with; the file's kept dumps are not among them.
bool isRemoved(const TTrackEvent& e, const SetupScan& scan, bool keepFileDumps) {
    if (isControlChange(e))
        return e.Data1 == 0 || e.Data1 == 7 || e.Data1 == 32 || e.Data1 == 121;
    if (isProgramChange(e))
        return true;
    if (isUniversalMasterVolume(e))
        return true;
    if (isShortParameterChange(e))
        return bytesAre(e, 3, {0x4B, 0x50, 0x00, 0x00}) ||
               bytesAre(e, 3, {0x4B, 0x50, 0x00, 0x17}) ||
               bytesAre(e, 3, {0x4B, 0x50, 0x00, 0x06}) || bytesAre(e, 3, {0x4C, 0x00, 0x00, 0x7F});
    const int block = CurrentBlockOf(e);
    if (block < 0)
        return false;
    return !(keepFileDumps && scan.blocks[std::size_t(block)] == &e);
}

} // namespace

std::int32_t SetupLimit(TSMF& smf) {
    const PTrackEvent note = smf.FindFirst(emNoteOn, kAllChannels);
    if (!note)
        fail(smf, " contains no notes !");
    return note->Time;
}

void CheckFileMode(TSMF& smf, std::int32_t limit, BYTE rc) {
    std::vector<std::pair<PTrackEvent, int>> listed;
    bool xg = false;
    for (PTrackEvent e = smf.FindFirst(kSetupMask, rc); e && e->Time <= limit;
         e = smf.FindNext(kSetupMask, rc)) {
        if (e->Status == 0xF0) {
            listed.emplace_back(e, smf.lastFoundTrack());
            const std::uint32_t length = e->Length;
            if (length == 6 && bytesAre(*e, 1, {0x7E, 0x7F, 0x09, 0x01}))
                fail(smf, " is made for GM mode !");
            if (length > 8 && byteAt(*e, 1) == cs1x::YamahaId &&
                byteAt(*e, 3) == cs1x::Cs1xModelId) {
                // The utility bulk dump (35 bytes) carries the mode as utility parameter 06 in
                // byte 15; the parameter change 50 00 06 in byte 7.
                if (length == cs1x::UtilityImageSize && bytesAre(*e, 6, {0x50, 0x00, 0x00}))
                    xg = byteAt(*e, 15) != 0x03;
                else if (length == 9 && bytesAre(*e, 4, {0x50, 0x00, 0x06}))
                    xg = byteAt(*e, 7) != 0x03;
            } else if (length == 9 && byteAt(*e, 1) == cs1x::YamahaId &&
                       bytesAre(*e, 3, {0x4C, 0x00, 0x00, 0x7E, 0x00})) {
                xg = true;
            } else if (length == 11 && bytesAre(*e, 3, {0x42, 0x12, 0x40, 0x00, 0x7F, 0x00})) {
                fail(smf, " is made for GS mode !");
            }
        } else if (isProgramChange(*e) && !listed.empty()) {
            // A dump just ahead of a program change would be overwritten by the performance
            // the change selects: it goes one tick behind it.
            for (auto [s, track] : listed) {
                if (std::int64_t{e->Time} - s->Time < 5 && s->Length > 10) {
                    if (TTrack* held = smf.GetTrack(track)) {
                        held->MoveEvent(s, e->Time + 1, TiePlacement::AfterEqual);
                        smf.SetPlayListDirty();
                    }
                }
            }
            listed.clear();
        }
    }
    if (xg)
        fail(smf, " is made for XG mode !");
}

void ReplaceDeviceNumbers(TSMF& smf, BYTE n) {
    for (PTrackEvent e = smf.FindFirst(emSysEx, kAllChannels); e;
         e = smf.FindNext(emSysEx, kAllChannels))
        if (e->Length > 6 && e->DataPtr && e->DataPtr[1] == cs1x::YamahaId)
            e->DataPtr[2] = static_cast<BYTE>((e->DataPtr[2] & 0xF0) | (n & 0x0F));
}

void SendSetupPart(TSMF& smf, std::int32_t limit, const SetupSink& sink) {
    for (PTrackEvent e = smf.FindFirst(emAll, kAllChannels); e && e->Time <= limit;
         e = smf.FindNext(emAll, kAllChannels)) {
        if (isSysEx(*e)) {
            // One output message carries at most 65535 bytes; a longer one cannot be sent.
            if (e->Length > 0xFFFF)
                continue;
            const auto length = static_cast<WORD>(e->Length);
            if (sink.putLong)
                sink.putLong(e->DataPtr, length);
            if (sink.handleSysEx)
                sink.handleSysEx(e->DataPtr, length);
        } else if (e->Status >= 0xA0 && e->Status <= 0xEF) {
            if (sink.putShort)
                sink.putShort(e->Status, e->Data1, e->Data2);
            if (sink.handleChannelMessage)
                sink.handleChannelMessage(e->Status, e->Data1, e->Data2);
        }
    }
}

int CurrentBlockOf(const TTrackEvent& e) {
    if (!isSysEx(e) || e.Length < 9 || byteAt(e, 1) != cs1x::YamahaId ||
        (byteAt(e, 2) & 0xF0) != cs1x::BulkDumpStatus || byteAt(e, 3) != cs1x::Cs1xModelId ||
        byteAt(e, 6) != cs1x::AddressCurrent)
        return -1;
    const BYTE layer = byteAt(e, 7), low = byteAt(e, 8);
    if (layer == 0) {
        if (low == cs1x::LowCommon)
            return int(SetupBlock::Common);
        if (low == cs1x::LowEffect)
            return int(SetupBlock::Effect);
        if (low == cs1x::LowController)
            return int(SetupBlock::Controller);
        return -1;
    }
    if (layer <= cs1x::LayerCount && low == 0)
        return int(SetupBlock::Controller) + layer;
    return -1;
}

SetupScan ScanSetup(TSMF& smf, std::int32_t limit, BYTE rc) {
    SetupScan scan;
    setupWalk(smf, limit, rc, [&](const TTrackEvent& e, int) {
        if (isControlChange(e)) {
            if (e.Data1 == 32 && (e.Data2 == 64 || e.Data2 == 65))
                scan.bankSelectLsb = &e;
            else if (e.Data1 == 7)
                scan.channelVolume = &e;
            else if (e.Data1 == 121)
                scan.resetControllers = &e;
            return;
        }
        if (isProgramChange(e)) {
            scan.programChange = &e;
            return;
        }
        if (!isSysEx(e) || e.Length < 8)
            return;
        if (isUniversalMasterVolume(e)) {
            scan.masterVolume = &e;
        } else if (isShortParameterChange(e)) {
            if (bytesAre(e, 3, {0x4C, 0x00, 0x00, 0x7F}))
                (byteAt(e, 7) != 0 ? scan.masterVolume : scan.xgReset) = &e;
            else if (bytesAre(e, 3, {0x4B, 0x50, 0x00, 0x00}))
                scan.receiveChannel = &e;
            else if (bytesAre(e, 3, {0x4B, 0x50, 0x00, 0x17}))
                scan.scene = &e;
            else if (bytesAre(e, 3, {0x4B, 0x50, 0x00, 0x06, 0x03}))
                scan.performanceMode = &e;
        }
        if (const int block = CurrentBlockOf(e); block >= 0)
            scan.blocks[std::size_t(block)] = &e;
    });
    return scan;
}

SetupChoice ProposedChoice(const SetupScan& scan, bool presetButtonDown) {
    SetupChoice choice;
    choice.performanceMode = scan.performanceMode != nullptr;
    choice.resetParameters = scan.xgReset != nullptr;
    choice.selectPerformance = scan.programChange != nullptr;
    choice.masterVolume = scan.masterVolume != nullptr;
    choice.channelVolume = scan.channelVolume != nullptr;
    choice.resetControllers = scan.resetControllers != nullptr;
    choice.receiveChannel = scan.receiveChannel != nullptr;
    choice.scene = scan.scene != nullptr;
    choice.currentPerformance = scan.blocks[std::size_t(SetupBlock::Common)] != nullptr;
    choice.currentFromEditor = !choice.currentPerformance;
    if (scan.programChange) {
        choice.presetBank = scan.bankSelectLsb ? scan.bankSelectLsb->Data2 == 64 : presetButtonDown;
        choice.program = scan.programChange->Data1 & 0x7F;
    }
    if (scan.scene)
        choice.sceneMode = std::min<int>(byteAt(*scan.scene, 7), 3);
    return choice;
}

std::vector<std::vector<BYTE>> SetupMessages(const SetupChoice& choice, BYTE rc, BYTE n) {
    const BYTE c = rc & 0x0F;
    const BYTE device = static_cast<BYTE>(cs1x::ParameterChangeStatus | (n & 0x0F));
    auto system = [device](BYTE low, BYTE value) {
        return std::vector<BYTE>{
            0xF0, cs1x::YamahaId, device, cs1x::Cs1xModelId, cs1x::AddressUtility, 0x00,
            low,  value,          0xF7};
    };
    std::vector<std::vector<BYTE>> messages;
    if (choice.performanceMode) {
        messages.push_back(system(0x06, 0x01));
        if (choice.resetParameters)
            messages.push_back(
                {0xF0, cs1x::YamahaId, device, cs1x::XgModelId, 0x00, 0x00, 0x7F, 0x00, 0xF7});
        messages.push_back(system(0x06, 0x03));
    }
    if (choice.receiveChannel)
        messages.push_back(system(0x00, c));
    if (choice.selectPerformance) {
        messages.push_back({BYTE(0xB0 | c), 0x00, 0x3F});
        messages.push_back({BYTE(0xB0 | c), 0x20, BYTE(choice.presetBank ? 0x40 : 0x41)});
        messages.push_back({BYTE(0xC0 | c), BYTE(std::clamp(choice.program, 0, 127))});
    }
    if (choice.masterVolume)
        messages.push_back({0xF0, 0x7F, 0x7F, 0x04, 0x01, 0x00, 0x7F, 0xF7});
    if (choice.channelVolume)
        messages.push_back({BYTE(0xB0 | c), 0x07, 0x7F});
    if (choice.resetControllers)
        messages.push_back({BYTE(0xB0 | c), 0x79, 0x00});
    if (choice.scene)
        messages.push_back(system(0x17, BYTE(std::clamp(choice.sceneMode, 0, 3))));
    return messages;
}

void RewriteSetup(TSMF& smf, std::int32_t limit, BYTE rc, BYTE n, const SetupScan& scan,
                  const SetupChoice& choice, const cs1x::TPerformanceImage& editBuffer) {
    TTrack* first = smf.GetTrack(0);
    if (!first)
        return;
    if (smf.IsPlaying()) // the timer thread reads the tracks
        smf.StopAndWait();
    const bool keepFileDumps = choice.currentPerformance && !choice.currentFromEditor;

    // Taken out once the walk has gone past them.
    std::vector<std::pair<PTrackEvent, int>> removed;
    setupWalk(smf, limit, rc, [&](TTrackEvent& e, int track) {
        if (isRemoved(e, scan, keepFileDumps))
            removed.emplace_back(&e, track);
    });
    for (auto [e, track] : removed)
        if (TTrack* held = smf.GetTrack(track))
            held->UnlinkEvent(e);

    for (const std::vector<BYTE>& m : SetupMessages(choice, rc, n)) {
        if (m[0] >= 0xF0)
            first->InsertSysEx(0, m.data(), std::uint32_t(m.size()), TiePlacement::AfterEqual);
        else
            first->InsertShortMsg(0, m[0], m[1], m.size() > 2 ? m[2] : 0);
    }

    if (keepFileDumps) {
        // The file's own current performance comes after the messages that switch the mode
        // and select a performance, as it did before: kept dumps at tick 0 of track 0 go
        // behind the messages just inserted there, in their order.
        std::vector<PTrackEvent> behind;
        for (PTrackEvent e = first->Head(); e && e->Time == 0 && e != first->EndOfTrack();
             e = e->Next)
            if (const int block = CurrentBlockOf(*e);
                block >= 0 && scan.blocks[std::size_t(block)] == e)
                behind.push_back(e);
        for (PTrackEvent e : behind)
            first->MoveEvent(e, 0, TiePlacement::AfterEqual);
    }

    if (choice.currentPerformance && choice.currentFromEditor) {
        struct Block {
            int layer;
            BYTE low;
            std::span<const BYTE> image;
        };
        const std::array<Block, kSetupBlocks> blocks{{
            {0, cs1x::LowCommon, editBuffer.Common},
            {0, cs1x::LowEffect, editBuffer.Effect},
            {0, cs1x::LowController, editBuffer.Controller},
            {1, 0x00, editBuffer.layer(1)},
            {2, 0x00, editBuffer.layer(2)},
            {3, 0x00, editBuffer.layer(3)},
            {4, 0x00, editBuffer.layer(4)},
        }};
        for (std::size_t b = 0; b < kSetupBlocks; ++b) {
            std::vector<BYTE> image(blocks[b].image.begin(), blocks[b].image.end());
            const WORD length = cs1x::BuildBulkDump(cs1x::AddressCurrent, blocks[b].layer,
                                                    blocks[b].low, 0, image, n);
            const std::int32_t time = scan.blocks[b] ? scan.blocks[b]->Time : 0;
            if (length > 0)
                first->InsertSysEx(time, image.data(), length, TiePlacement::AfterEqual);
        }
    }
    smf.SetPlayListDirty();
}

} // namespace player
