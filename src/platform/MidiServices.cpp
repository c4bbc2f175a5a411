// The MIDI device services over the device table and the drivers of the open devices.

#include "platform/DeviceTable.h"
#include "platform/InputDriver.h"
#include "platform/OutputDriver.h"
#include "platform/mmsystem.h"

#include <array>
#include <atomic>
#include <cstring>
#include <memory>

using platform::internal::InputDriver;
using platform::internal::OutputDriver;

namespace {

constexpr std::size_t kMaxOpen = 64;

// Handles are slot numbers + 1. Senders on other threads (the playback timer) look drivers up
// while the GUI thread opens and closes them, hence the atomics.
std::array<std::atomic<OutputDriver*>, kMaxOpen> g_outputs{};
std::array<std::atomic<InputDriver*>, kMaxOpen> g_inputs{};
std::array<UINT, kMaxOpen> g_inputIds{};

template <typename T>
T* lookup(std::array<std::atomic<T*>, kMaxOpen>& table, WORD handle) noexcept {
    if (handle == 0 || handle > kMaxOpen)
        return nullptr;
    return table[handle - 1].load(std::memory_order_acquire);
}

template <typename T>
int freeSlot(std::array<std::atomic<T*>, kMaxOpen>& table) noexcept {
    for (std::size_t i = 0; i < kMaxOpen; ++i)
        if (!table[i].load())
            return static_cast<int>(i);
    return -1;
}

MMRESULT errorTextInto(MMRESULT error, char* text, UINT size) noexcept {
    const char* t = platform::internal::errorText(error);
    if (!t)
        return MMSYSERR_BADERRNUM;
    if (!text || size == 0)
        return MMSYSERR_INVALPARAM;
    platform::internal::copyText(t, text, size);
    return MMSYSERR_NOERROR;
}

MMRESULT prepare(MIDIHDR* header, UINT size) noexcept {
    if (!header || size != sizeof(MIDIHDR) || !header->lpData)
        return MMSYSERR_INVALPARAM;
    std::atomic_ref<DWORD> flags(header->dwFlags);
    flags.store(flags.load() | MHDR_PREPARED);
    return MMSYSERR_NOERROR;
}

MMRESULT unprepare(MIDIHDR* header, UINT size) noexcept {
    if (!header || size != sizeof(MIDIHDR))
        return MMSYSERR_INVALPARAM;
    std::atomic_ref<DWORD> flags(header->dwFlags);
    if (flags.load() & MHDR_INQUEUE)
        return MIDIERR_STILLPLAYING;
    flags.store(flags.load() & ~MHDR_PREPARED);
    return MMSYSERR_NOERROR;
}

} // namespace

// ---- output ----

UINT midiOutGetNumDevs() noexcept {
    return static_cast<UINT>(platform::internal::outputDevices().size());
}

MMRESULT midiOutGetDevCaps(UINT deviceId, MIDIOUTCAPS* caps, UINT size) noexcept {
    const auto& devices = platform::internal::outputDevices();
    if (!caps || size < sizeof(MIDIOUTCAPS))
        return MMSYSERR_INVALPARAM;
    std::memset(caps, 0, sizeof *caps);
    std::string name;
    if (deviceId == MIDI_MAPPER) {
        if (devices.empty())
            return MMSYSERR_NODRIVER;
        name = "MIDI Mapper";
    } else if (deviceId < devices.size()) {
        name = devices[deviceId].name;
    } else {
        return MMSYSERR_BADDEVICEID;
    }
    platform::internal::copyText(name, caps->szPname, sizeof caps->szPname);
    caps->vDriverVersion = 0x0100;
    caps->wTechnology = MOD_MIDIPORT;
    caps->wChannelMask = 0xFFFF;
    return MMSYSERR_NOERROR;
}

MMRESULT midiOutOpen(HMIDIOUT* handle, UINT deviceId, MidiCallback callback, DWORD_PTR instance,
                     DWORD flags) noexcept {
    if (!handle)
        return MMSYSERR_INVALPARAM;
    *handle = 0;
    if (flags != 0 && flags != CALLBACK_FUNCTION)
        return MMSYSERR_INVALFLAG;
    if (MMRESULT injected = platform::internal::takeInjectedOpenFailure())
        return injected;
    const auto& devices = platform::internal::outputDevices();
    if (deviceId == MIDI_MAPPER)
        deviceId = 0;
    if (deviceId >= devices.size())
        return MMSYSERR_BADDEVICEID;
    int slot = freeSlot(g_outputs);
    if (slot < 0)
        return MMSYSERR_NOMEM;
    MMRESULT error = MMSYSERR_NOERROR;
    try {
        const auto& entry = devices[deviceId];
        auto device = entry.backend->openOutput(entry.index, error);
        if (!device)
            return error ? error : MMSYSERR_ERROR;
        WORD h = static_cast<WORD>(slot + 1);
        auto driver = std::make_unique<OutputDriver>(std::move(device), h,
                                                     flags ? callback : nullptr, instance);
        g_outputs[slot].store(driver.release(), std::memory_order_release);
        *handle = h;
        return MMSYSERR_NOERROR;
    } catch (...) {
        return MMSYSERR_NOMEM;
    }
}

MMRESULT midiOutClose(HMIDIOUT handle) noexcept {
    OutputDriver* driver = lookup(g_outputs, handle);
    if (!driver)
        return MMSYSERR_INVALHANDLE;
    if (driver->buffersPending())
        return MIDIERR_STILLPLAYING;
    g_outputs[handle - 1].store(nullptr, std::memory_order_release);
    std::unique_ptr<OutputDriver> owned(driver);
    return MMSYSERR_NOERROR;
}

MMRESULT midiOutReset(HMIDIOUT handle) noexcept {
    OutputDriver* driver = lookup(g_outputs, handle);
    return driver ? driver->reset() : MMSYSERR_INVALHANDLE;
}

MMRESULT midiOutShortMsg(HMIDIOUT handle, DWORD message) noexcept {
    OutputDriver* driver = lookup(g_outputs, handle);
    return driver ? driver->shortMessage(message) : MMSYSERR_INVALHANDLE;
}

MMRESULT midiOutPrepareHeader(HMIDIOUT handle, MIDIHDR* header, UINT size) noexcept {
    return lookup(g_outputs, handle) ? prepare(header, size) : MMSYSERR_INVALHANDLE;
}

MMRESULT midiOutUnprepareHeader(HMIDIOUT handle, MIDIHDR* header, UINT size) noexcept {
    return lookup(g_outputs, handle) ? unprepare(header, size) : MMSYSERR_INVALHANDLE;
}

MMRESULT midiOutLongMsg(HMIDIOUT handle, MIDIHDR* header, UINT size) noexcept {
    OutputDriver* driver = lookup(g_outputs, handle);
    if (!driver)
        return MMSYSERR_INVALHANDLE;
    if (!header || size != sizeof(MIDIHDR))
        return MMSYSERR_INVALPARAM;
    return driver->longMessage(header);
}

bool platform::outputPlayedAll(HMIDIOUT handle) noexcept {
    OutputDriver* driver = lookup(g_outputs, handle);
    return !driver || driver->playedAll();
}

MMRESULT midiOutGetErrorText(MMRESULT error, char* text, UINT size) noexcept {
    return errorTextInto(error, text, size);
}

// ---- input ----

UINT midiInGetNumDevs() noexcept {
    return static_cast<UINT>(platform::internal::inputDevices().size());
}

MMRESULT midiInGetDevCaps(UINT deviceId, MIDIINCAPS* caps, UINT size) noexcept {
    const auto& devices = platform::internal::inputDevices();
    if (!caps || size < sizeof(MIDIINCAPS))
        return MMSYSERR_INVALPARAM;
    if (deviceId >= devices.size())
        return MMSYSERR_BADDEVICEID;
    std::memset(caps, 0, sizeof *caps);
    platform::internal::copyText(devices[deviceId].name, caps->szPname, sizeof caps->szPname);
    caps->vDriverVersion = 0x0100;
    return MMSYSERR_NOERROR;
}

MMRESULT midiInOpen(HMIDIIN* handle, UINT deviceId, MidiCallback callback, DWORD_PTR instance,
                    DWORD flags) noexcept {
    if (!handle)
        return MMSYSERR_INVALPARAM;
    *handle = 0;
    if (flags != 0 && flags != CALLBACK_FUNCTION)
        return MMSYSERR_INVALFLAG;
    if (MMRESULT injected = platform::internal::takeInjectedOpenFailure())
        return injected;
    const auto& devices = platform::internal::inputDevices();
    if (deviceId >= devices.size())
        return MMSYSERR_BADDEVICEID;
    int slot = freeSlot(g_inputs);
    if (slot < 0)
        return MMSYSERR_NOMEM;
    try {
        WORD h = static_cast<WORD>(slot + 1);
        auto driver = std::make_unique<InputDriver>(h, flags ? callback : nullptr, instance);
        MMRESULT error = MMSYSERR_NOERROR;
        const auto& entry = devices[deviceId];
        auto device = entry.backend->openInput(entry.index, *driver, error);
        if (!device)
            return error ? error : MMSYSERR_ERROR;
        driver->attach(std::move(device));
        driver->notifyFromDeviceThread(MIM_OPEN);
        g_inputIds[slot] = deviceId;
        g_inputs[slot].store(driver.release(), std::memory_order_release);
        *handle = h;
        return MMSYSERR_NOERROR;
    } catch (...) {
        return MMSYSERR_NOMEM;
    }
}

MMRESULT midiInClose(HMIDIIN handle) noexcept {
    InputDriver* driver = lookup(g_inputs, handle);
    if (!driver)
        return MMSYSERR_INVALHANDLE;
    if (driver->buffersQueued())
        return MIDIERR_STILLPLAYING;
    driver->stop();
    driver->detach();
    driver->notifyFromDeviceThread(MIM_CLOSE);
    g_inputs[handle - 1].store(nullptr, std::memory_order_release);
    std::unique_ptr<InputDriver> owned(driver);
    return MMSYSERR_NOERROR;
}

MMRESULT midiInGetID(HMIDIIN handle, UINT* deviceId) noexcept {
    if (!lookup(g_inputs, handle))
        return MMSYSERR_INVALHANDLE;
    if (!deviceId)
        return MMSYSERR_INVALPARAM;
    *deviceId = g_inputIds[handle - 1];
    return MMSYSERR_NOERROR;
}

MMRESULT midiInPrepareHeader(HMIDIIN handle, MIDIHDR* header, UINT size) noexcept {
    return lookup(g_inputs, handle) ? prepare(header, size) : MMSYSERR_INVALHANDLE;
}

MMRESULT midiInUnprepareHeader(HMIDIIN handle, MIDIHDR* header, UINT size) noexcept {
    return lookup(g_inputs, handle) ? unprepare(header, size) : MMSYSERR_INVALHANDLE;
}

MMRESULT midiInAddBuffer(HMIDIIN handle, MIDIHDR* header, UINT size) noexcept {
    InputDriver* driver = lookup(g_inputs, handle);
    if (!driver)
        return MMSYSERR_INVALHANDLE;
    if (!header || size != sizeof(MIDIHDR))
        return MMSYSERR_INVALPARAM;
    return driver->addBuffer(header);
}

MMRESULT midiInStart(HMIDIIN handle) noexcept {
    InputDriver* driver = lookup(g_inputs, handle);
    return driver ? driver->start() : MMSYSERR_INVALHANDLE;
}

MMRESULT midiInStop(HMIDIIN handle) noexcept {
    InputDriver* driver = lookup(g_inputs, handle);
    return driver ? driver->stop() : MMSYSERR_INVALHANDLE;
}

MMRESULT midiInReset(HMIDIIN handle) noexcept {
    InputDriver* driver = lookup(g_inputs, handle);
    return driver ? driver->reset() : MMSYSERR_INVALHANDLE;
}

MMRESULT midiInGetErrorText(MMRESULT error, char* text, UINT size) noexcept {
    return errorTextInto(error, text, size);
}
