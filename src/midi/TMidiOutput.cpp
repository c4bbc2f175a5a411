#include "midi/TMidiOutput.h"

#include "callbacks/MidiHandler.h"
#include "midi/MidiErrors.h"
#include "midi/MidiRecorder.h"
#include "midi/SharedMemory.h"
#include "midi/TMyMidiHdr.h"

#include <cstring>

namespace {
constexpr short kNoDevice = 30000;
}

TMidiOutput::TMidiOutput() : ChannelRef(&m_ownChannel), DeviceNumberRef(&m_ownDeviceNumber) {
    m_window = std::make_unique<platform::HiddenWindow>(
        [this](UINT message, WPARAM w, LPARAM l) { handleMessage(message, w, l); });
    NumDevs = static_cast<WORD>(midiOutGetNumDevs());
    SetDeviceID(kNoDevice);
}

TMidiOutput::~TMidiOutput() {
    try {
        if (!PortClosed)
            Close();
    } catch (...) {
        // Nothing more can be done for a device that will not close while the program ends.
    }
    // Closing returned every buffer; their done messages die with the window. A device that
    // would not close may still read its buffers, so they are left to it.
    if (!PortClosed)
        for (auto& entry : m_playing)
            static_cast<void>(entry.second.release());
    m_playing.clear();
    freeBlock();
}

void TMidiOutput::freeBlock() noexcept {
    if (Block)
        FreeShared(Block->Handle);
    Block = nullptr;
}

std::string TMidiOutput::ErrorText(MMRESULT error) const {
    char text[MAXERRORLENGTH] = {};
    if (midiOutGetErrorText(error, text, sizeof text) != MMSYSERR_NOERROR)
        return "Specified error number is out of range";
    return text;
}

void TMidiOutput::SetDeviceID(int id) {
    if (!PortClosed)
        throw EmidioutputError("Change to DeviceID while device was open");
    if (id != -1 && (id < 0 || id >= NumDevs)) {
        DeviceID = kNoDevice;
        ProductName.clear();
        return;
    }
    DeviceID = static_cast<short>(id);
    MIDIOUTCAPS caps{};
    LastError = midiOutGetDevCaps(id == -1 ? MIDI_MAPPER : UINT(id), &caps, sizeof caps);
    if (LastError != MMSYSERR_NOERROR)
        throw EmidioutputError(ErrorText(LastError) + "\n\r" + "DeviceID: " + std::to_string(id));
    ProductName = caps.szPname;
    DriverVersion = caps.vDriverVersion;
    Technology = caps.wTechnology;
    Voices = caps.wVoices;
    Notes = caps.wNotes;
    ChannelMask = caps.wChannelMask;
    Support = caps.dwSupport;
}

void TMidiOutput::DevicesChanged() {
    NumDevs = static_cast<WORD>(midiOutGetNumDevs());
    if (ProductName.empty() || DeviceID == -1)
        return;
    DeviceID = kNoDevice;
    for (UINT id = 0; id < NumDevs; ++id) {
        MIDIOUTCAPS caps{};
        if (midiOutGetDevCaps(id, &caps, sizeof caps) == MMSYSERR_NOERROR &&
            ProductName == caps.szPname) {
            DeviceID = static_cast<short>(id);
            return;
        }
    }
}

bool TMidiOutput::Open() {
    if (DeviceID == kNoDevice || Handle != 0 || !PortClosed)
        return !PortClosed;
    try {
        if (!Block) {
            HGLOBAL handle = 0;
            Block = static_cast<CallbackBlock*>(AllocShared(kCallbackBlockSize, handle));
            if (!Block) {
                LastError = MMSYSERR_NOMEM;
                throw EmidioutputError(ErrorText(LastError));
            }
            Block->Handle = handle;
        }
        Block->Ring = nullptr;
        Block->Window = NotifyWindow();
        UINT id = DeviceID == -1 ? MIDI_MAPPER : UINT(DeviceID);
        LastError = midiOutOpen(&Handle, id, &MIDIHANDLER, reinterpret_cast<DWORD_PTR>(Block),
                                CALLBACK_FUNCTION);
        if (LastError != MMSYSERR_NOERROR && midiOutShortMsg(Handle, 0) == MMSYSERR_INVALHANDLE)
            throw EmidioutputError(ErrorText(LastError));
        PortClosed = false;
        m_wireRate = platform::outputWireBytesPerSecond(Handle);
    } catch (const EmidioutputError&) {
        freeBlock(); // LastError tells why
    } catch (...) {
        LastError = MMSYSERR_NOMEM; // only memory can fail here without a device's answer
        freeBlock();
    }
    return !PortClosed;
}

void TMidiOutput::Close() {
    if (PortClosed) {
        Handle = 0;
        return;
    }
    // Like the buffers the reset returns, changes still waiting never go out.
    m_pending.clear();
    LastError = midiOutReset(Handle);
    if (LastError == MMSYSERR_NOERROR)
        LastError = midiOutClose(Handle);
    if (LastError != MMSYSERR_NOERROR)
        throw EmidioutputError(ErrorText(LastError));
    Handle = 0;
    PortClosed = true;
    m_wireRate = 0;
}

bool TMidiOutput::AllPlayed() const noexcept {
    return m_pending.empty() && m_playing.empty() &&
           (Handle == 0 || platform::outputPlayedAll(Handle));
}

void TMidiOutput::PutShort(BYTE status, BYTE data1, BYTE data2) {
    if (Handle != 0) {
        sendAllHeld(); // messages leave in the order they were sent
        DWORD packed = DWORD(status) | DWORD(data1) << 8 | DWORD(data2) << 16;
        LastError = midiOutShortMsg(Handle, packed);
        if (LastError == MMSYSERR_INVALHANDLE || LastError == MIDIERR_NOTREADY)
            throw EmidioutputError(ErrorText(LastError));
    }
    if (Recorder && Recorder->IsRecording())
        Recorder->RecordShort(status, data1, data2);
}

void TMidiOutput::PutChannelShort(BYTE status, BYTE data1, BYTE data2) {
    PutShort(BYTE((status & 0xF0) | (*ChannelRef & 0x0F)), data1, data2);
}

void TMidiOutput::PutLong(const BYTE* message, WORD length) {
    sendLong(message, length, DeviceByte::Keep, Edit::Plain);
}

void TMidiOutput::PutDeviceLong(const BYTE* message, WORD length) {
    sendLong(message, length, DeviceByte::Replace, Edit::Plain);
}

void TMidiOutput::PutLiveLong(const BYTE* message, WORD length) {
    sendLong(message, length, DeviceByte::Keep, Edit::Live);
}

void TMidiOutput::PutLiveDeviceLong(const BYTE* message, WORD length) {
    sendLong(message, length, DeviceByte::Replace, Edit::Live);
}

void TMidiOutput::sendLong(const BYTE* message, WORD length, DeviceByte device, Edit edit) {
    if (Handle == 0 || length == 0)
        return;
    if (edit == Edit::Live && CoalesceParameterChanges && m_wireRate > 0 &&
        PendingParameterChanges::keyLength(message, length) > 0) {
        PendingParameterChanges::Message change;
        std::memcpy(change.bytes.data(), message, length);
        if (device == DeviceByte::Replace)
            change.bytes[2] = BYTE((change.bytes[2] & 0xF0) | (*DeviceNumberRef & 0x0F));
        holdChange(change.bytes.data(), length);
        return;
    }
    sendAllHeld();
    deliverLong(message, length, device);
}

// A change waits only behind a buffer that the device has not played yet: its done report is
// what sends the next waiting change.
bool TMidiOutput::wireBehind() const noexcept {
    return !m_playing.empty() && !platform::outputPlayedAll(Handle);
}

void TMidiOutput::holdChange(const BYTE* message, std::size_t length) {
    // An idle wire with changes waiting means their turn came before the done report was
    // handled; the oldest goes now, so nothing is merged that the wire could have carried.
    // Without a buffer in play no done report comes at all (the device refused the last one
    // without an error to raise): then they all go.
    if (!m_pending.empty() && m_playing.empty())
        sendAllHeld();
    else if (!m_pending.empty() && platform::outputPlayedAll(Handle))
        sendFirstHeld();
    if (m_pending.empty() && !wireBehind()) {
        deliverLong(message, WORD(length), DeviceByte::Keep);
        return;
    }
    if (!m_pending.hold(message, length)) {
        sendFirstHeld(); // the table is full of other settings
        m_pending.hold(message, length);
    }
}

void TMidiOutput::sendFirstHeld() {
    const PendingParameterChanges::Message change = m_pending.front();
    m_pending.popFront();
    deliverLong(change.bytes.data(), WORD(change.length), DeviceByte::Keep);
}

void TMidiOutput::sendAllHeld() {
    while (!m_pending.empty())
        sendFirstHeld();
}

// Called when a buffer has played: the oldest waiting change takes its place, and more only if
// none of them reached the device.
void TMidiOutput::sendHeldAfterDone() noexcept {
    try {
        if (!m_pending.empty())
            sendFirstHeld();
        while (!m_pending.empty() && m_playing.empty())
            sendFirstHeld();
    } catch (...) {
        // The device refused the change; the ones behind it cannot go out either.
        m_pending.clear();
    }
}

void TMidiOutput::deliverLong(const BYTE* message, WORD length, DeviceByte device) {
    // The buffer belongs to the device until it reports it played; the done message frees it.
    auto buffer = std::make_unique<TMyMidiHdr>(length);
    std::memcpy(buffer->Data, message, length);
    if (device == DeviceByte::Replace && length > 2)
        buffer->Data[2] = BYTE((buffer->Data[2] & 0xF0) | (*DeviceNumberRef & 0x0F));
    if (Recorder && Recorder->IsRecording())
        Recorder->RecordSysEx(buffer->Data, length);
    buffer->Header->dwUser = reinterpret_cast<DWORD_PTR>(buffer.get());
    LastError = midiOutPrepareHeader(Handle, buffer->Header, sizeof(MIDIHDR));
    if (LastError != MMSYSERR_NOERROR)
        throw EmidioutputError(ErrorText(LastError));
    LastError = midiOutLongMsg(Handle, buffer->Header, sizeof(MIDIHDR));
    if (LastError == MMSYSERR_NOERROR) {
        const MIDIHDR* key = buffer->Header;
        m_playing.emplace(key, std::move(buffer));
        return;
    }
    midiOutUnprepareHeader(Handle, buffer->Header, sizeof(MIDIHDR));
    if (LastError == MMSYSERR_INVALHANDLE || LastError == MIDIERR_UNPREPARED ||
        LastError == MIDIERR_NOTREADY)
        throw EmidioutputError(ErrorText(LastError));
}

std::string TMidiOutput::LostMessagesText(std::size_t lost) {
    return "The MIDI device is no longer there (was it unplugged?). " + std::to_string(lost) +
           (lost == 1 ? " message" : " messages") + " waiting for it could not be sent.";
}

void TMidiOutput::handleMessage(UINT message, WPARAM, LPARAM lParam) {
    if (message == WM_MIDI_OUTPUT_LOST) {
        const auto lost = static_cast<std::size_t>(lParam);
        LostMessages += lost;
        if (LastError == MMSYSERR_NOERROR)
            LastError = MIDIERR_NODEVICE;
        try {
            if (OnMessagesLost)
                OnMessagesLost(this, lost);
        } catch (...) {
            // Whoever tells the user could not; the count stays in LostMessages.
        }
        return;
    }
    if (message != WM_MIDI_OUTPUT_DONE)
        return;
    auto* header = reinterpret_cast<MIDIHDR*>(lParam);
    midiOutUnprepareHeader(Handle, header, sizeof(MIDIHDR));
    if (!header || header->dwUser == 0)
        return;
    auto found = m_playing.find(header);
    if (found == m_playing.end() ||
        header->dwUser != reinterpret_cast<DWORD_PTR>(found->second.get()))
        return;
    m_playing.erase(found);
    sendHeldAfterDone();
    if (OnDone)
        OnDone(this);
}
