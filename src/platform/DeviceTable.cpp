#include "platform/DeviceTable.h"

#include "platform/Messages.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace platform {
namespace {

struct Table {
    std::vector<std::shared_ptr<MidiBackend>> backends;
    std::vector<internal::DeviceEntry> outputs;
    std::vector<internal::DeviceEntry> inputs;
};

Table& table() {
    static Table t;
    return t;
}

std::atomic<MMRESULT> g_failNextOpen{0};
std::atomic<HWND> g_portWatcher{0};

// `taken` starts empty on each call, so names are unique within one list, while an output and an
// input may share one. Positions follow the order in which backends were added.
void build(std::vector<internal::DeviceEntry>& list, bool outputs) {
    list.clear();
    std::vector<std::string> taken;
    for (const auto& backend : table().backends) {
        std::vector<std::string> names = outputs ? backend->outputNames() : backend->inputNames();
        for (std::size_t i = 0; i < names.size(); ++i) {
            std::string name = uniqueProductName(names[i], taken);
            taken.push_back(name);
            list.push_back({backend, i, name});
        }
    }
}

} // namespace

void refreshMidiDevices() {
    build(table().outputs, true);
    build(table().inputs, false);
}

void addMidiBackend(std::shared_ptr<MidiBackend> backend) {
    table().backends.push_back(std::move(backend));
    refreshMidiDevices();
}

// The pointer is only compared, never followed. The rebuild matters as much as the erase: the old
// entries still hold references to the backend, and the devices after it move down to lower
// positions.
void removeMidiBackend(const MidiBackend* backend) {
    auto& list = table().backends;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [backend](const auto& b) { return b.get() == backend; }),
               list.end());
    refreshMidiDevices();
}

std::string uniqueProductName(const std::string& name, const std::vector<std::string>& taken) {
    constexpr std::size_t limit = MAXPNAMELEN - 1;
    std::string base = name.substr(0, limit);
    auto isTaken = [&taken](const std::string& n) {
        return std::find(taken.begin(), taken.end(), n) != taken.end();
    };
    if (!isTaken(base))
        return base;
    for (int n = 2;; ++n) {
        std::string suffix = " #" + std::to_string(n);
        // The name is cut, not the suffix, so the number survives the length limit. With "Synth"
        // and "Synth #2" taken, a third "Synth" becomes "Synth #3".
        std::string candidate = name.substr(0, limit - suffix.size()) + suffix;
        if (!isTaken(candidate))
            return candidate;
    }
}

void watchMidiPorts(HWND window) noexcept { g_portWatcher.store(window); }

void announcePortChange(PortChange change) noexcept {
    if (const HWND window = g_portWatcher.load())
        PostMessage(window, MM_PORTS_CHANGED, change, 0);
}

void failNextOpen(MMRESULT error) noexcept { g_failNextOpen.store(error); }

// Counts the status byte itself: 0x90 gives 3, 0xC0 gives 2, 0xF8 gives 1. Zero means no fixed
// length: a data byte, or the start or end of a system exclusive message.
unsigned shortMessageLength(BYTE status) noexcept {
    if (status < 0x80)
        return 0;
    if (status < 0xC0 || (status >= 0xE0 && status < 0xF0))
        return 3;
    if (status < 0xE0)
        return 2;
    switch (status) {
    case 0xF1:
    case 0xF3:
        return 2;
    case 0xF2:
        return 3;
    case 0xF0:
    case 0xF7:
        return 0;
    default:
        return 1;
    }
}

namespace internal {

const std::vector<DeviceEntry>& outputDevices() { return table().outputs; }
const std::vector<DeviceEntry>& inputDevices() { return table().inputs; }

// Reading and clearing are one atomic step, so an injected error is handed out once.
MMRESULT takeInjectedOpenFailure() noexcept { return g_failNextOpen.exchange(0); }

void copyText(const std::string& text, char* buffer, std::size_t size) noexcept {
    if (!buffer || size == 0)
        return;
    // One byte is kept for the terminator: "Piano" into 4 bytes gives "Pia".
    std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

const char* errorText(MMRESULT error) noexcept {
    switch (error) {
    case MMSYSERR_NOERROR: return "The operation was successful.";
    case MMSYSERR_ERROR: return "The MIDI system reported an unspecified error.";
    case MMSYSERR_BADDEVICEID: return "The device number is out of range.";
    case MMSYSERR_NOTENABLED: return "The MIDI device is not enabled.";
    case MMSYSERR_ALLOCATED: return "The MIDI device is already in use by another program.";
    case MMSYSERR_INVALHANDLE: return "The MIDI device handle is not valid.";
    case MMSYSERR_NODRIVER: return "No MIDI driver is installed for this device.";
    case MMSYSERR_NOMEM: return "There is not enough memory for the MIDI device.";
    case MMSYSERR_NOTSUPPORTED: return "The MIDI device does not support this operation.";
    case MMSYSERR_BADERRNUM: return "The error number is out of range.";
    case MMSYSERR_INVALFLAG: return "An invalid flag was passed to the MIDI system.";
    case MMSYSERR_INVALPARAM: return "An invalid parameter was passed to the MIDI system.";
    case MIDIERR_UNPREPARED: return "The MIDI buffer was not prepared.";
    case MIDIERR_STILLPLAYING: return "MIDI data is still being played or recorded.";
    case MIDIERR_NOMAP: return "No MIDI map is set up.";
    case MIDIERR_NOTREADY: return "The MIDI device is busy; try again later.";
    case MIDIERR_NODEVICE: return "The MIDI device is no longer there (was it unplugged?).";
    case MIDIERR_INVALIDSETUP: return "The MIDI set-up is not valid.";
    default: return nullptr;
    }
}

} // namespace internal
} // namespace platform
