// The MIDI device services over the device table and the drivers of the open devices.

#include "platform/DeviceTable.h"
#include "platform/InputDriver.h"
#include "platform/MidiTap.h"
#include "platform/OutputDriver.h"
#include "platform/mmsystem.h"

#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

using platform::internal::InputDriver;
using platform::internal::OutputDriver;

namespace {

constexpr std::size_t kMaxOpen = 64;

// The drivers of the open devices by handle (slot number + 1). Senders on other threads (the
// playback timer) look drivers up while the GUI thread opens and closes them. Each slot counts
// the callers inside a look-up; close takes the driver out of its slot and frees it only once
// no caller still uses it. A look-up costs one atomic increment and one decrement: no lock, no
// allocation, so real-time threads may send.
template <typename T> class OpenDrivers {
    // One open device: its driver and the callers using it.
    struct Slot {
        std::atomic<T*> driver{nullptr};
        std::atomic<int> users{0};
    };

public:
    OpenDrivers() = default;
    OpenDrivers(const OpenDrivers&) = delete;
    OpenDrivers& operator=(const OpenDrivers&) = delete;

    // A driver in use: the slot's driver, kept alive until this goes. Safe from any thread.
    class Ref {
    public:
        Ref(OpenDrivers& table, WORD handle) noexcept {
            if (handle == 0 || handle > kMaxOpen)
                return;
            m_slot = &table.m_slots[handle - 1];
            // Counted before the driver is read: a close that takes the driver out afterwards
            // sees this caller and waits for it (both orders are sequentially consistent).
            m_slot->users.fetch_add(1);
            m_driver = m_slot->driver.load();
        }
        ~Ref() {
            if (m_slot)
                m_slot->users.fetch_sub(1);
        }
        Ref(const Ref&) = delete;
        Ref& operator=(const Ref&) = delete;

        T* operator->() const noexcept { return m_driver; }
        explicit operator bool() const noexcept { return m_driver != nullptr; }

    private:
        Slot* m_slot = nullptr;
        T* m_driver = nullptr;
    };

    // A free slot, or -1. GUI thread.
    int freeSlot() const noexcept {
        for (std::size_t i = 0; i < kMaxOpen; ++i)
            if (!m_slots[i].driver.load())
                return static_cast<int>(i);
        return -1;
    }

    // Publishes a new driver in a free slot. GUI thread.
    void publish(int slot, std::unique_ptr<T> driver) noexcept {
        m_slots[slot].driver.store(driver.release());
    }

    // Takes the driver out of its slot and hands it over once no caller uses it any more;
    // nullptr when the handle names no driver. The callers inside a look-up never block, so
    // the wait is short. GUI thread; never from inside a Ref of the same table.
    std::unique_ptr<T> take(WORD handle) noexcept {
        if (handle == 0 || handle > kMaxOpen)
            return nullptr;
        Slot& slot = m_slots[handle - 1];
        std::unique_ptr<T> driver(slot.driver.exchange(nullptr));
        if (driver)
            while (slot.users.load() != 0)
                std::this_thread::yield();
        return driver;
    }

private:
    std::array<Slot, kMaxOpen> m_slots{};
};

OpenDrivers<OutputDriver> g_outputs;
OpenDrivers<InputDriver> g_inputs;
std::array<std::atomic<UINT>, kMaxOpen> g_inputIds{};

using OutputRef = OpenDrivers<OutputDriver>::Ref;
using InputRef = OpenDrivers<InputDriver>::Ref;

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
    int slot = g_outputs.freeSlot();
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
        g_outputs.publish(slot, std::move(driver));
        *handle = h;
        return MMSYSERR_NOERROR;
    } catch (...) {
        return MMSYSERR_NOMEM;
    }
}

MMRESULT midiOutClose(HMIDIOUT handle) noexcept {
    {
        OutputRef driver(g_outputs, handle);
        if (!driver)
            return MMSYSERR_INVALHANDLE;
        if (driver->buffersPending())
            return MIDIERR_STILLPLAYING;
    }
    // Freed here, after every sender that still held it has let go.
    return g_outputs.take(handle) ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
}

MMRESULT midiOutReset(HMIDIOUT handle) noexcept {
    OutputRef driver(g_outputs, handle);
    return driver ? driver->reset() : MMSYSERR_INVALHANDLE;
}

MMRESULT midiOutShortMsg(HMIDIOUT handle, DWORD message) noexcept {
    return platform::outputShortAt(handle, message, platform::liveNow());
}

MMRESULT platform::outputShortAt(HMIDIOUT handle, DWORD message, const MidiDue& due) noexcept {
    OutputRef driver(g_outputs, handle);
    const MMRESULT result = driver ? driver->shortMessage(message, due) : MMSYSERR_INVALHANDLE;
    if (result == MMSYSERR_NOERROR)
        platform::tapShort(platform::MidiDirection::Out, message);
    return result;
}

MMRESULT midiOutPrepareHeader(HMIDIOUT handle, MIDIHDR* header, UINT size) noexcept {
    return OutputRef(g_outputs, handle) ? prepare(header, size) : MMSYSERR_INVALHANDLE;
}

MMRESULT midiOutUnprepareHeader(HMIDIOUT handle, MIDIHDR* header, UINT size) noexcept {
    return OutputRef(g_outputs, handle) ? unprepare(header, size) : MMSYSERR_INVALHANDLE;
}

MMRESULT midiOutLongMsg(HMIDIOUT handle, MIDIHDR* header, UINT size) noexcept {
    return platform::outputLongAt(handle, header, size, platform::liveNow());
}

MMRESULT platform::outputLongAt(HMIDIOUT handle, MIDIHDR* header, UINT size,
                                const MidiDue& due) noexcept {
    OutputRef driver(g_outputs, handle);
    if (!driver)
        return MMSYSERR_INVALHANDLE;
    if (!header || size != sizeof(MIDIHDR))
        return MMSYSERR_INVALPARAM;
    const MMRESULT result = driver->longMessage(header, due);
    if (result == MMSYSERR_NOERROR)
        platform::tapLong(platform::MidiDirection::Out,
                          reinterpret_cast<const BYTE*>(header->lpData), header->dwBufferLength);
    return result;
}

bool platform::outputPlayedAll(HMIDIOUT handle) noexcept {
    OutputRef driver(g_outputs, handle);
    return !driver || driver->playedAll();
}

unsigned platform::outputWireBytesPerSecond(HMIDIOUT handle) noexcept {
    OutputRef driver(g_outputs, handle);
    return driver ? driver->wireBytesPerSecond() : 0;
}

bool platform::outputConnected(HMIDIOUT handle) noexcept {
    OutputRef driver(g_outputs, handle);
    return driver && driver->connected();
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
    int slot = g_inputs.freeSlot();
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
        g_inputIds[slot].store(deviceId);
        g_inputs.publish(slot, std::move(driver));
        *handle = h;
        return MMSYSERR_NOERROR;
    } catch (...) {
        return MMSYSERR_NOMEM;
    }
}

MMRESULT midiInClose(HMIDIIN handle) noexcept {
    {
        InputRef driver(g_inputs, handle);
        if (!driver)
            return MMSYSERR_INVALHANDLE;
        if (driver->buffersQueued())
            return MIDIERR_STILLPLAYING;
    }
    // Out of the table first, so that no caller reaches a driver that is closing.
    std::unique_ptr<InputDriver> driver = g_inputs.take(handle);
    if (!driver)
        return MMSYSERR_INVALHANDLE;
    driver->stop();
    driver->detach();
    driver->notifyFromDeviceThread(MIM_CLOSE);
    return MMSYSERR_NOERROR;
}

MMRESULT midiInGetID(HMIDIIN handle, UINT* deviceId) noexcept {
    if (!InputRef(g_inputs, handle))
        return MMSYSERR_INVALHANDLE;
    if (!deviceId)
        return MMSYSERR_INVALPARAM;
    *deviceId = g_inputIds[handle - 1].load();
    return MMSYSERR_NOERROR;
}

MMRESULT midiInPrepareHeader(HMIDIIN handle, MIDIHDR* header, UINT size) noexcept {
    return InputRef(g_inputs, handle) ? prepare(header, size) : MMSYSERR_INVALHANDLE;
}

MMRESULT midiInUnprepareHeader(HMIDIIN handle, MIDIHDR* header, UINT size) noexcept {
    return InputRef(g_inputs, handle) ? unprepare(header, size) : MMSYSERR_INVALHANDLE;
}

MMRESULT midiInAddBuffer(HMIDIIN handle, MIDIHDR* header, UINT size) noexcept {
    InputRef driver(g_inputs, handle);
    if (!driver)
        return MMSYSERR_INVALHANDLE;
    if (!header || size != sizeof(MIDIHDR))
        return MMSYSERR_INVALPARAM;
    return driver->addBuffer(header);
}

MMRESULT midiInStart(HMIDIIN handle) noexcept {
    InputRef driver(g_inputs, handle);
    return driver ? driver->start() : MMSYSERR_INVALHANDLE;
}

MMRESULT midiInStop(HMIDIIN handle) noexcept {
    InputRef driver(g_inputs, handle);
    return driver ? driver->stop() : MMSYSERR_INVALHANDLE;
}

MMRESULT midiInReset(HMIDIIN handle) noexcept {
    InputRef driver(g_inputs, handle);
    return driver ? driver->reset() : MMSYSERR_INVALHANDLE;
}

bool platform::inputConnected(HMIDIIN handle) noexcept {
    InputRef driver(g_inputs, handle);
    return driver && driver->connected();
}

MMRESULT midiInGetErrorText(MMRESULT error, char* text, UINT size) noexcept {
    return errorTextInto(error, text, size);
}
