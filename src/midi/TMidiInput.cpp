#include "midi/TMidiInput.h"

#include "callbacks/MidiHandler.h"
#include "midi/EventRing.h"
#include "midi/MidiErrors.h"
#include "midi/SharedMemory.h"
#include "midi/TMidiEvent.h"
#include "midi/TMyMidiHdr.h"
#include "platform/Clock.h"
#include "platform/MidiTap.h"

#include <cstring>

namespace {
// The DeviceID that means no device is chosen; Open does nothing with it.
constexpr WORD kNoDevice = 30000;
}

TMidiInput::TMidiInput() {
    // The window's handler captures this, so the object must stay at one address while the window
    // lives.
    m_window = std::make_unique<platform::HiddenWindow>(
        [this](UINT message, WPARAM w, LPARAM l) { handleMessage(message, w, l); });
    // The count must be known before SetDeviceID, which checks the id against it. With fewer than
    // 30000 devices kNoDevice is out of range, so the call below just leaves no device chosen.
    NumDevs = static_cast<WORD>(midiInGetNumDevs());
    SetDeviceID(kNoDevice);
}

TMidiInput::~TMidiInput() {
    // An exception must not leave a destructor, and Close throws when the driver reports an error.
    try {
        if (Handle != 0)
            Close();
    } catch (...) {
        // The program ends; a device that will not close keeps its buffers.
        for (auto& b : m_buffers)
            static_cast<void>(b.release());
        m_buffers.clear();
    }
    if (Block)
        FreeShared(Block->Handle);
    Block = nullptr;
}

std::string TMidiInput::ErrorText(MMRESULT error) const {
    char text[MAXERRORLENGTH] = {};
    if (midiInGetErrorText(error, text, sizeof text) != MMSYSERR_NOERROR)
        return "Specified error number is out of range";
    return text;
}

void TMidiInput::SetDeviceID(int id) {
    if (!PortClosed)
        throw EMidiInputError("Change to DeviceID while device was open");
    ProductName.clear();
    // Set before the driver is asked, so an id out of range or a failing query leaves no device
    // chosen instead of the previous one. An id out of range is not reported by an exception.
    DeviceID = kNoDevice;
    if (id < 0 || id >= NumDevs)
        return;
    MIDIINCAPS caps{};
    LastError = midiInGetDevCaps(UINT(id), &caps, sizeof caps);
    if (LastError != MMSYSERR_NOERROR)
        throw EMidiInputError(ErrorText(LastError));
    DeviceID = static_cast<WORD>(id);
    ProductName = caps.szPname;
    DriverVersion = caps.vDriverVersion;
    ManufacturerID = caps.wMid;
    ProductID = caps.wPid;
}

void TMidiInput::DevicesChanged() {
    NumDevs = static_cast<WORD>(midiInGetNumDevs());
    if (ProductName.empty())
        return;
    DeviceID = kNoDevice;
    for (UINT id = 0; id < NumDevs; ++id) {
        MIDIINCAPS caps{};
        if (midiInGetDevCaps(id, &caps, sizeof caps) == MMSYSERR_NOERROR &&
            ProductName == caps.szPname) {
            DeviceID = static_cast<WORD>(id);
            return;
        }
    }
}

// Returns whether the port is open, so a second call on an open port gives true. Failures inside
// do not reach the caller as exceptions: they are undone, and the result is false with the reason
// in LastError.
bool TMidiInput::Open() {
    if (DeviceID == kNoDevice || !PortClosed)
        return !PortClosed;
    // Leaves no device open behind a port that counts as closed.
    auto abandonOpen = [this]() noexcept {
        // The order matters: the reset makes the driver give back the buffers, only then can they
        // be unprepared and freed, and the shared memory goes last because the callback may use it
        // until the device is closed.
        if (Handle != 0) {
            midiInReset(Handle);
            freeBuffers();
            midiInClose(Handle);
            Handle = 0;
        }
        m_buffers.clear();
        freeShared();
    };
    try {
        // Close frees the ring but keeps the block, so reopening makes a new ring and usually
        // finds the block still there.
        if (!Ring) {
            Ring = CreateEventRing(Capacity);
            if (!Ring) {
                LastError = MMSYSERR_NOMEM;
                throw EMidiInputError(ErrorText(LastError));
            }
        }
        if (!Block) {
            HGLOBAL handle = 0;
            Block = static_cast<CallbackBlock*>(AllocShared(kCallbackBlockSize, handle));
            if (!Block) {
                LastError = MMSYSERR_NOMEM;
                throw EMidiInputError(ErrorText(LastError));
            }
            Block->Handle = handle;
        }
        // The block is filled in before midiInOpen, because the callback receives its address and
        // may run as soon as the device is open.
        Block->Ring = Ring;
        Block->Window = NotifyWindow();
        Block->IgnoreShort = IgnoreShort ? 1 : 0;
        LastError = midiInOpen(&Handle, DeviceID, &MIDIHANDLER, reinterpret_cast<DWORD_PTR>(Block),
                               CALLBACK_FUNCTION);
        UINT id = 0;
        if (LastError != MMSYSERR_NOERROR && midiInGetID(Handle, &id) == MMSYSERR_INVALHANDLE)
            throw EMidiInputError(ErrorText(LastError));
        createBuffers();
        for (auto& buffer : m_buffers) {
            LastError = midiInAddBuffer(Handle, buffer->Header, sizeof(MIDIHDR));
            if (LastError == MMSYSERR_INVALHANDLE || LastError == MIDIERR_UNPREPARED)
                throw EMidiInputError(ErrorText(LastError));
        }
        // Set last, so until every buffer is queued the window handler and ReadEvent treat the
        // port as closed.
        PortClosed = false;
    } catch (const EMidiInputError&) {
        abandonOpen(); // LastError tells why
    } catch (...) {
        LastError = MMSYSERR_NOMEM; // a buffer that could not be made
        abandonOpen();
    }
    return !PortClosed;
}

void TMidiInput::createBuffers() {
    // A count or size of 0 means no buffers, and without buffers the driver has nowhere to put
    // SysEx data; short messages do not need them.
    if (SysExBufferCount == 0 || SysExBufferSize == 0 || Handle == 0)
        return;
    m_buffers.reserve(SysExBufferCount);
    for (WORD i = 0; i < SysExBufferCount; ++i) {
        auto buffer = std::make_unique<TMyMidiHdr>(SysExBufferSize);
        // Leads from the driver's header back to the object that owns it.
        buffer->Header->dwUser = reinterpret_cast<DWORD_PTR>(buffer.get());
        LastError = midiInPrepareHeader(Handle, buffer->Header, sizeof(MIDIHDR));
        if (LastError == MMSYSERR_INVALHANDLE || LastError == MMSYSERR_NOMEM)
            throw EMidiInputError(ErrorText(LastError));
        // A buffer joins the list only after it was prepared. One whose preparation throws is
        // freed as the function unwinds, and freeBuffers never sees it.
        m_buffers.push_back(std::move(buffer));
    }
}

// Unprepares and frees every buffer; the device has given them all back (reset).
void TMidiInput::freeBuffers() noexcept {
    for (auto& buffer : m_buffers)
        midiInUnprepareHeader(Handle, buffer->Header, sizeof(MIDIHDR));
    m_buffers.clear();
}

// Clearing both pointers makes the next Open allocate again. The device must be closed by now, as
// its callback works on this memory.
void TMidiInput::freeShared() noexcept {
    DestroyEventRing(Ring);
    Ring = nullptr;
    if (Block)
        FreeShared(Block->Handle);
    Block = nullptr;
}

void TMidiInput::Close() {
    if (PortClosed)
        return;
    // Set before the device is touched, so messages that reach the window during closing are
    // ignored.
    PortClosed = true;
    // The reset makes the driver return every queued buffer; unpreparing one it still holds would
    // fail with MIDIERR_STILLPLAYING.
    LastError = midiInReset(Handle);
    if (LastError != MMSYSERR_NOERROR)
        throw EMidiInputError(ErrorText(LastError));
    if (!m_buffers.empty() && Handle != 0) {
        for (auto& buffer : m_buffers) {
            LastError = midiInUnprepareHeader(Handle, buffer->Header, sizeof(MIDIHDR));
            if (LastError == MMSYSERR_INVALHANDLE || LastError == MIDIERR_STILLPLAYING)
                throw EMidiInputError(ErrorText(LastError));
        }
    }
    m_buffers.clear();
    LastError = midiInClose(Handle);
    if (LastError != MMSYSERR_NOERROR)
        throw EMidiInputError(ErrorText(LastError));
    Handle = 0;
    // The ring goes only after midiInClose succeeded, when the callback can no longer write to it.
    // Events not yet read are lost with it.
    DestroyEventRing(Ring);
    Ring = nullptr;
    // The block stays for the next Open and must not keep pointing at the freed ring.
    if (Block)
        Block->Ring = nullptr;
}

void TMidiInput::Start() {
    if (PortClosed)
        return;
    // Taken before the device starts, so no event can arrive ahead of StartTime.
    StartTime = timeGetTime();
    LastError = midiInStart(Handle);
    if (LastError == MMSYSERR_INVALHANDLE)
        throw EMidiInputError(ErrorText(LastError));
}

// The port stays open with its ring, so events already received can still be read and Start can
// follow again.
void TMidiInput::Stop() {
    if (PortClosed)
        return;
    LastError = midiInStop(Handle);
    if (LastError != MMSYSERR_NOERROR)
        throw EMidiInputError(ErrorText(LastError));
}

// A snapshot: the callback may add events right after the count is read.
WORD TMidiInput::EventCount() const noexcept {
    if (PortClosed || !Ring)
        return 0;
    return Ring->Count.load(std::memory_order_acquire);
}

// Returns nullptr when the port is closed or nothing is waiting. A SysEx item also lends out a
// driver buffer, which is copied here and queued again for the next message.
std::unique_ptr<TMidiEvent> TMidiInput::ReadEvent() {
    EventItem item{};
    if (PortClosed || !Ring || !PeekEvent(Ring, item))
        return nullptr;
    auto event = std::make_unique<TMidiEvent>();
    event->EventTime = item.EventTime;
    // The item leaves the ring whatever happens below, so a failing buffer cannot block input.
    struct RemoveOnExit {
        EventRing* ring;
        ~RemoveOnExit() { RemoveEvent(ring); }
    } remove{Ring};
    if (MIDIHDR* header = item.SysExHeader) {
        event->Status = 0xF0;
        // SysExLength is a WORD, so a longer message is cut: 70000 recorded bytes become 65535
        // instead of wrapping to 4464.
        event->SysExLength = static_cast<WORD>(std::min<DWORD>(header->dwBytesRecorded, 0xFFFF));
        if (event->SysExLength > 0) {
            event->SysExData = std::make_unique<BYTE[]>(event->SysExLength);
            std::memcpy(event->SysExData.get(), header->lpData, event->SysExLength);
        }
        // The buffer goes back only after the copy above, since the driver may overwrite it once
        // it is queued. This is done for an empty message too; otherwise each one would leave a
        // buffer less for SysEx.
        LastError = midiInPrepareHeader(Handle, header, sizeof(MIDIHDR));
        if (LastError == MMSYSERR_INVALHANDLE || LastError == MMSYSERR_NOMEM)
            throw EMidiInputError(ErrorText(LastError));
        LastError = midiInAddBuffer(Handle, header, sizeof(MIDIHDR));
        if (LastError == MMSYSERR_INVALHANDLE || LastError == MIDIERR_UNPREPARED)
            throw EMidiInputError(ErrorText(LastError));
    } else {
        // The status is in the lowest byte: 0x00403C90 gives Status 90h, Data1 3Ch and Data2 40h.
        event->Status = BYTE(item.ShortMessage);
        event->Data1 = BYTE(item.ShortMessage >> 8);
        event->Data2 = BYTE(item.ShortMessage >> 16);
    }
    // The MIDI monitor sees each event as the port hands it out.
    if (event->Status == 0xF0)
        platform::tapLong(platform::MidiDirection::In, event->SysExData.get(), event->SysExLength);
    else
        platform::tapShort(platform::MidiDirection::In, item.ShortMessage);
    return event;
}

void TMidiInput::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_MIDI_INPUT) {
        // A handler may read several events at one notification, so later notifications can find
        // the ring empty; they are dropped here.
        if (OnMidiInput && !PortClosed && EventCount() > 0) {
            LastWParam = static_cast<WORD>(wParam);
            LastLParam = static_cast<DWORD>(lParam);
            OnMidiInput(this);
        }
    } else if (message == WM_RING_OVERFLOW) {
        if (OnOverflow && !PortClosed)
            OnOverflow(this);
    }
}
