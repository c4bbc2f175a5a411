#pragma once
// The one MIDI output port: opens a device of the MIDI services, sends short messages and SysEx
// (each SysEx copied into a buffer of its own that is freed when the device reports it played),
// and fills in the synthesizer's channel or device number on request. Live edits (parameter
// changes made while a slider is dragged) that come faster than a paced wire carries them wait
// in the port, one per setting, so a newer value replaces one that has not left yet.

#include "callbacks/SharedBlocks.h"
#include "midi/PendingParameterChanges.h"
#include "platform/Messages.h"
#include "platform/mmsystem.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

class MidiRecorder;
class TMyMidiHdr;

class TMidiOutput {
public:
    TMidiOutput();
    virtual ~TMidiOutput();
    TMidiOutput(const TMidiOutput&) = delete;
    TMidiOutput& operator=(const TMidiOutput&) = delete;

    // Chooses the device: -1 the mapper, 0..NumDevs-1 a device, anything else none (30000).
    // Throws EmidioutputError while the port is open or when the device cannot be asked.
    void SetDeviceID(int id);
    // As TMidiInput::DevicesChanged.
    void DevicesChanged();
    // True when the port is open; never throws (LastError tells why an open failed).
    bool Open();
    void Close();

    void PutShort(BYTE status, BYTE data1, BYTE data2);
    // Status's channel replaced by the byte at ChannelRef.
    void PutChannelShort(BYTE status, BYTE data1, BYTE data2);
    void PutLong(const BYTE* message, WORD length);
    // Byte 2's low four bits replaced by the byte at DeviceNumberRef.
    void PutDeviceLong(const BYTE* message, WORD length);
    // A live edit: sent as PutLong / PutDeviceLong, except that while a paced wire is behind,
    // a parameter change waits in the port and a newer live value for the same setting
    // replaces it. Everything else keeps its order with it.
    void PutLiveLong(const BYTE* message, WORD length);
    void PutLiveDeviceLong(const BYTE* message, WORD length);
    std::string ErrorText(MMRESULT error) const;
    // True when everything sent has played: every SysEx buffer reported done and the device's
    // wire carried the last byte (a receive that follows a send waits for it). The done
    // reports arrive through the message loop.
    bool AllPlayed() const noexcept;

    HWND NotifyWindow() const noexcept { return m_window->handle(); }
    // The parameter changes waiting for the wire.
    const PendingParameterChanges& Pending() const noexcept { return m_pending; }

    short DeviceID = 30000;
    HMIDIOUT Handle = 0;
    bool PortClosed = true;
    CallbackBlock* Block = nullptr; // the CallbackBlock; nullptr until the first Open
    MMRESULT LastError = 0;
    WORD DriverVersion = 0;
    std::string ProductName;
    WORD Technology = 0, Voices = 0, Notes = 0, ChannelMask = 0;
    DWORD Support = 0;
    WORD NumDevs = 0;
    std::function<void(TMidiOutput*)> OnDone;
    // The device went away with messages queued for it that could not be delivered: called on
    // the GUI thread with how many were lost (LastError is then MIDIERR_NODEVICE or the
    // device's own error). Nothing else loses a message. Whoever shows it: LostMessagesText.
    std::function<void(TMidiOutput*, std::size_t lost)> OnMessagesLost;
    // Messages lost since the port was created (see OnMessagesLost).
    std::size_t LostMessages = 0;
    // What the program tells the user when messages were lost.
    static std::string LostMessagesText(std::size_t lost);
    const BYTE* ChannelRef;
    const BYTE* DeviceNumberRef;
    // The MIDI file recorder, told of everything sent while it records; not owned.
    MidiRecorder* Recorder = nullptr;
    // Live edits are merged while the wire is behind (off: they go out as PutLong would send
    // them). As long as the wire keeps up every message goes out as sent either way.
    bool CoalesceParameterChanges = true;

private:
    enum class DeviceByte { Keep, Replace };
    enum class Edit { Plain, Live };
    void sendLong(const BYTE* message, WORD length, DeviceByte device, Edit edit);
    void deliverLong(const BYTE* message, WORD length, DeviceByte device);
    void holdChange(const BYTE* message, std::size_t length);
    bool wireBehind() const noexcept;
    void sendFirstHeld();
    void sendAllHeld();
    void sendHeldAfterDone() noexcept;
    void handleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void freeBlock() noexcept;

    BYTE m_ownChannel = 0;
    BYTE m_ownDeviceNumber = 0;
    std::unique_ptr<platform::HiddenWindow> m_window;
    // Buffers handed to the device and not yet reported played, by header.
    std::unordered_map<const MIDIHDR*, std::unique_ptr<TMyMidiHdr>> m_playing;
    // Bytes per second of the open device's wire; 0 when it is not paced (nothing is held).
    unsigned m_wireRate = 0;
    PendingParameterChanges m_pending;
};
