#pragma once
// Internal: one open input device. Takes what the device delivers on its own thread, stamps it
// with the time since Start, fills the queued SysEx buffers (splitting long messages across
// them) and reports each event through the callback.

#include "platform/BoundedQueue.h"
#include "platform/MidiBackend.h"
#include "platform/mmsystem.h"

#include <atomic>
#include <memory>

namespace platform::internal {

class InputDriver final : public MidiInputSink {
public:
    InputDriver(WORD handle, MidiCallback callback, DWORD_PTR instance);
    ~InputDriver() override;
    InputDriver(const InputDriver&) = delete;
    InputDriver& operator=(const InputDriver&) = delete;

    // Takes the open device; from now on it delivers here. GUI thread.
    void attach(std::unique_ptr<MidiInputDevice> device) noexcept { m_device = std::move(device); }
    // Closes the device; returns when no delivery runs any more. GUI thread.
    void detach() noexcept { m_device.reset(); }
    // Whether the device's far end is still there. GUI thread.
    bool connected() const noexcept { return m_device && m_device->connected(); }

    void receive(const BYTE* bytes, std::size_t length) noexcept override;

    MMRESULT addBuffer(MIDIHDR* header) noexcept;
    MMRESULT start() noexcept;
    MMRESULT stop() noexcept;
    // Stops input and hands every queued buffer back through the callback, empty. GUI thread.
    MMRESULT reset() noexcept;
    bool buffersQueued() const noexcept { return m_buffers.size() > 0; }
    // Calls the callback from a thread that is not the caller's, and waits for it.
    void notifyFromDeviceThread(UINT message) noexcept;

private:
    void deliverSysEx(const BYTE* bytes, std::size_t length, DWORD time) noexcept;
    void returnAllBuffers() noexcept;

    WORD m_handle;
    MidiCallback m_callback;
    DWORD_PTR m_instance;
    std::unique_ptr<MidiInputDevice> m_device;
    BoundedQueue<MIDIHDR*, 4096> m_buffers;
    std::atomic<bool> m_started{false};
    std::atomic<int> m_inDelivery{0};
    std::atomic<DWORD> m_startTime{0};
};

} // namespace platform::internal
