/*
 * Carries incoming MIDI bytes from a device to the program's callback, short messages packed into
 * one number and system exclusive ones copied into buffers the program has queued. A buffer is
 * marked as queued on its way in and as done before the callback gets it back, either filled or,
 * after a reset, empty. The started flag and the count of deliveries under way let a reset wait
 * until no delivery is running before it returns the buffers.
 */
#include "platform/InputDriver.h"

#include "platform/Clock.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace platform::internal {
namespace {

// The flags are a plain field of the caller's header, touched from several threads, hence the
// atomic access.
DWORD loadFlags(MIDIHDR* h) noexcept { return std::atomic_ref<DWORD>(h->dwFlags).load(); }
void storeFlags(MIDIHDR* h, DWORD f) noexcept { std::atomic_ref<DWORD>(h->dwFlags).store(f); }

} // namespace

InputDriver::InputDriver(WORD handle, MidiCallback callback, DWORD_PTR instance)
    : m_handle(handle), m_callback(callback), m_instance(instance) {}

InputDriver::~InputDriver() { detach(); }

void InputDriver::receive(const BYTE* bytes, std::size_t length) noexcept {
    if (length == 0)
        return;
    // Must come before the started check: a reset that clears the flag then either sees this
    // delivery in the count or is seen by it.
    m_inDelivery.fetch_add(1);
    if (m_started.load()) {
        // Unsigned subtraction stays right when the clock wraps: start 0xFFFFFFF0 and now 0x10
        // give 32 ms.
        DWORD time = timeGetTime() - m_startTime.load();
        if (bytes[0] == 0xF0) {
            deliverSysEx(bytes, length, time);
        } else if (bytes[0] >= 0x80 && length <= 3) {
            // Status goes in the lowest byte: 90 3C 64 becomes 0x643C90.
            DWORD packed = bytes[0];
            if (length > 1)
                packed |= DWORD(bytes[1]) << 8;
            if (length > 2)
                packed |= DWORD(bytes[2]) << 16;
            if (m_callback)
                m_callback(m_handle, MIM_DATA, m_instance, packed, time);
        }
    }
    m_inDelivery.fetch_sub(1);
}

// A message longer than one buffer continues in the next ones; without a free buffer the rest
// is lost, as on a port whose program does not keep up.
void InputDriver::deliverSysEx(const BYTE* bytes, std::size_t length, DWORD time) noexcept {
    std::size_t offset = 0;
    while (offset < length) {
        MIDIHDR* header = nullptr;
        if (!m_buffers.pop(header))
            return;
        // 600 bytes into buffers of 256 arrive as 256, 256 and 88.
        std::size_t n = std::min<std::size_t>(header->dwBufferLength, length - offset);
        std::memcpy(header->lpData, bytes + offset, n);
        header->dwBytesRecorded = static_cast<DWORD>(n);
        storeFlags(header, (loadFlags(header) & ~MHDR_INQUEUE) | MHDR_DONE);
        offset += n;
        if (m_callback)
            m_callback(m_handle, MIM_LONGDATA, m_instance, reinterpret_cast<DWORD_PTR>(header),
                       time);
        // A zero-length buffer makes no progress, so the rest of the message is dropped rather
        // than using up further buffers.
        if (n == 0)
            return;
    }
}

MMRESULT InputDriver::addBuffer(MIDIHDR* header) noexcept {
    DWORD flags = loadFlags(header);
    if (!(flags & MHDR_PREPARED))
        return MIDIERR_UNPREPARED;
    if (flags & MHDR_INQUEUE)
        return MIDIERR_STILLPLAYING;
    header->dwBytesRecorded = 0;
    // Set before the push, because a delivery on another thread may pop the header at once; a full
    // queue puts the old flags back.
    storeFlags(header, (flags | MHDR_INQUEUE) & ~MHDR_DONE);
    if (!m_buffers.push(header)) {
        storeFlags(header, flags);
        return MMSYSERR_NOMEM;
    }
    return MMSYSERR_NOERROR;
}

MMRESULT InputDriver::start() noexcept {
    if (!m_started.load()) {
        // Stored before the flag, so no delivery counts from an old start time. Starting again
        // while running keeps the first one.
        m_startTime.store(timeGetTime());
        m_started.store(true);
    }
    return MMSYSERR_NOERROR;
}

// Queued buffers stay queued for the next start; only a reset returns them.
MMRESULT InputDriver::stop() noexcept {
    m_started.store(false);
    return MMSYSERR_NOERROR;
}

// Must not be called from within a delivery's callback, whose own count it would wait for.
MMRESULT InputDriver::reset() noexcept {
    m_started.store(false);
    while (m_inDelivery.load() != 0)
        std::this_thread::yield();
    // The buffers come back through the callback as they would from the device: on another
    // thread than the port's own.
    std::thread([this] { returnAllBuffers(); }).join();
    return MMSYSERR_NOERROR;
}

void InputDriver::returnAllBuffers() noexcept {
    DWORD time = timeGetTime() - m_startTime.load();
    MIDIHDR* header = nullptr;
    while (m_buffers.pop(header)) {
        header->dwBytesRecorded = 0;
        storeFlags(header, (loadFlags(header) & ~MHDR_INQUEUE) | MHDR_DONE);
        if (m_callback)
            m_callback(m_handle, MIM_LONGDATA, m_instance, reinterpret_cast<DWORD_PTR>(header),
                       time);
    }
}

void InputDriver::notifyFromDeviceThread(UINT message) noexcept {
    if (!m_callback)
        return;
    // The join means the callback has returned before this does.
    std::thread([this, message] { m_callback(m_handle, message, m_instance, 0, 0); }).join();
}

} // namespace platform::internal
