#pragma once
// The one MIDI input port: opens a device, keeps 920 SysEx buffers of 400 bytes queued with it,
// and hands the events the callback put into the ring to its handler in the GUI thread.

#include "callbacks/SharedBlocks.h"
#include "platform/Messages.h"
#include "platform/mmsystem.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TMidiEvent;
class TMyMidiHdr;

class TMidiInput {
public:
    TMidiInput();
    virtual ~TMidiInput();
    TMidiInput(const TMidiInput&) = delete;
    TMidiInput& operator=(const TMidiInput&) = delete;

    // Chooses the device 0..NumDevs-1, anything else none (30000). Throws EMidiInputError
    // while open or when the device cannot be asked.
    void SetDeviceID(int id);
    // The device lists were read again (a device came or went): NumDevs follows, and the
    // chosen device keeps its number under its product name, or, while it is not listed, the
    // port has no device (DeviceID 30000) but keeps ProductName, the device it waits for.
    void DevicesChanged();
    // True when open; never throws (LastError tells why not). Start follows.
    bool Open();
    void Start();
    void Stop();
    void Close();
    // Events waiting in the ring; 0 while closed.
    WORD EventCount() const noexcept;
    // The oldest waiting event, or nullptr. SysEx buffers go back to the device.
    std::unique_ptr<TMidiEvent> ReadEvent();
    std::string ErrorText(MMRESULT error) const;

    HWND NotifyWindow() const noexcept { return m_window->handle(); }

    WORD DeviceID = 30000;
    HMIDIIN Handle = 0;
    bool PortClosed = true;
    MMRESULT LastError = 0;
    bool IgnoreShort = false;
    WORD DriverVersion = 0, ManufacturerID = 0, ProductID = 0;
    std::string ProductName;
    WORD Capacity = 1024;
    EventRing* Ring = nullptr;
    WORD NumDevs = 0;
    std::function<void(TMidiInput*)> OnMidiInput;
    std::function<void(TMidiInput*)> OnOverflow;
    WORD SysExBufferSize = 400;
    WORD SysExBufferCount = 920;
    CallbackBlock* Block = nullptr;
    WORD LastWParam = 0;
    DWORD LastLParam = 0;
    // timeGetTime when the input was last started: an event's EventTime counts from here.
    DWORD StartTime = 0;

private:
    void handleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void createBuffers();
    void freeBuffers() noexcept;
    void freeShared() noexcept;

    std::vector<std::unique_ptr<TMyMidiHdr>> m_buffers;
    std::unique_ptr<platform::HiddenWindow> m_window;
};
