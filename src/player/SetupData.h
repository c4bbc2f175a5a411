#pragma once
// The CS1x set-up data of a MIDI file: the messages ahead of the first note that switch the
// synthesizer to performance mode, select a performance, reset volumes and controllers, set the
// performance receive channel and the scene mode, and dump the current performance. Here are
// the rules that check, adapt, send, find, remove and insert them; the dialog that shows them
// and the main window that calls them only show and ask.
//
// T, the set-up limit, is the time of the first note-on; the set-up part is every event at or
// before T. The set-up walk meets its SysEx events and the control and program changes of the
// synthesizer's receive channel rc. GUI thread.

#include "cs1x/TPerformanceImage.h"
#include "platform/Types.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class TSMF;
struct TTrackEvent;

namespace player {

// The time of the first note-on (any channel, any velocity). Throws platform::Error
// FileName + " contains no notes !" when there is none.
std::int32_t SetupLimit(TSMF& smf);

// Raises FileName + " is made for GM mode !", " is made for GS mode !" or " is made for XG
// mode !" (platform::Error) for a file whose set-up part switches to one of those modes; the
// last mode message before the first note decides between performance and XG mode. On the way
// a dump or other SysEx longer than 10 bytes that lies at most 4 ticks ahead of a program change
// of channel rc (or at its tick) is moved one tick behind it.
void CheckFileMode(TSMF& smf, std::int32_t limit, BYTE rc);

// Puts device number n (0..15) into every SysEx of the whole file that is longer than 6 bytes
// and whose byte 1 is 43h (a Yamaha message), in the event data itself.
void ReplaceDeviceNumbers(TSMF& smf, BYTE n);

// Where the set-up part goes: the output port, then the windows that follow it.
struct SetupSink {
    std::function<void(const BYTE* data, WORD length)> putLong;
    std::function<void(const BYTE* data, WORD length)> handleSysEx;
    std::function<void(BYTE status, BYTE data1, BYTE data2)> putShort;
    std::function<void(BYTE status, BYTE data1, BYTE data2)> handleChannelMessage;
};
// Sends the set-up part in time order: SysEx (status F0) as stored, and the channel messages
// A0..EF of every channel; note-offs, note-ons and meta events are skipped. A failure of the
// sink ends the sending at that message.
void SendSetupPart(TSMF& smf, std::int32_t limit, const SetupSink& sink);

// The seven current-performance blocks in their order: common, effect, controller, layers 1..4.
enum class SetupBlock { Common, Effect, Controller, Layer1, Layer2, Layer3, Layer4 };
inline constexpr std::size_t kSetupBlocks = 7;

// Which block a SysEx event dumps into the current performance; -1 for any other event.
int CurrentBlockOf(const TTrackEvent& event);

// The set-up messages of a file, the last event of each kind (nullptr when none was found).
struct SetupScan {
    const TTrackEvent* bankSelectLsb = nullptr; // controller 32 with value 64 or 65
    const TTrackEvent* channelVolume = nullptr;
    const TTrackEvent* resetControllers = nullptr;
    const TTrackEvent* programChange = nullptr;
    const TTrackEvent* masterVolume = nullptr;
    const TTrackEvent* receiveChannel = nullptr;
    const TTrackEvent* scene = nullptr;
    const TTrackEvent* performanceMode = nullptr;
    const TTrackEvent* xgReset = nullptr;
    // The last dump of each current-performance block.
    std::array<const TTrackEvent*, kSetupBlocks> blocks{};
};
SetupScan ScanSetup(TSMF& smf, std::int32_t limit, BYTE rc);

// What the set-up dialog asks for.
struct SetupChoice {
    bool performanceMode = false;
    bool resetParameters = false; // only with performanceMode
    bool selectPerformance = false;
    bool presetBank = true; // else the user bank
    int program = 0;        // 0..127
    bool masterVolume = false;
    bool channelVolume = false;
    bool resetControllers = false;
    bool receiveChannel = false;
    bool scene = false;
    int sceneMode = 0; // 0 off, 1, 2, 3 both
    bool currentPerformance = false;
    bool currentFromEditor = true; // else the file's own current performance is kept
};

// What the dialog proposes for a scanned file: each message kind found is ticked; the bank of
// a found program change is the preset bank when the bank select found says 64, or, without a
// bank select, when `presetButtonDown` (the control panel shows the preset bank); the scene
// mode is the found one, "both" for any value above 3; the file's own current performance is
// kept when it holds a common-block dump.
SetupChoice ProposedChoice(const SetupScan& scan, bool presetButtonDown);

// The set-up messages of a choice in the order they go into the file (without the dumps of
// the current performance); c = rc, n = device number.
std::vector<std::vector<BYTE>> SetupMessages(const SetupChoice& choice, BYTE rc, BYTE n);

// Rewrites the set-up part as the choice says: removes every set-up message the dialog deals
// with (the file's last dump of each block stays when its current performance is kept), inserts
// the chosen messages into track 0 at tick 0 after the events left there, and the current
// performance `editBuffer` as seven bulk dumps at the times of the file's dumps of those blocks
// (tick 0 for a block the file has none of). `scan` is ScanSetup of the same file and limit.
void RewriteSetup(TSMF& smf, std::int32_t limit, BYTE rc, BYTE n, const SetupScan& scan,
                  const SetupChoice& choice, const cs1x::TPerformanceImage& editBuffer);

} // namespace player
