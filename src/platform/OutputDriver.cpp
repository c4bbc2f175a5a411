#include "platform/OutputDriver.h"

#include <algorithm>
#include <chrono>

namespace platform::internal {
namespace {

std::int64_t nowUs() noexcept {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

DWORD loadFlags(MIDIHDR* h) noexcept {
    return std::atomic_ref<DWORD>(h->dwFlags).load();
}
void storeFlags(MIDIHDR* h, DWORD f) noexcept {
    std::atomic_ref<DWORD>(h->dwFlags).store(f);
}

} // namespace

OutputDriver::OutputDriver(std::unique_ptr<MidiOutputDevice> device, WORD handle,
                           MidiCallback callback, DWORD_PTR instance)
    : m_device(std::move(device)), m_handle(handle), m_callback(callback), m_instance(instance),
      m_sendAtOnce(m_device->sendNeverWaits()), m_thread([this] { run(); }) {}

OutputDriver::~OutputDriver() {
    m_stop.store(true);
    wake();
    m_thread.join();
}

void OutputDriver::wake() noexcept {
    m_wake.wake();
}

void OutputDriver::callback(UINT message, DWORD_PTR p1) noexcept {
    if (m_callback)
        m_callback(m_handle, message, m_instance, p1, 0);
}

MMRESULT OutputDriver::shortMessage(DWORD message) noexcept {
    if (MMRESULT error = m_deviceError.exchange(0))
        return error;
    if (sendAtOnce(message))
        return MMSYSERR_NOERROR;
    m_queued.fetch_add(1);
    if (!m_queue.push(Command{message, nullptr})) {
        m_queued.fetch_sub(1);
        return MIDIERR_NOTREADY;
    }
    wake();
    return MMSYSERR_NOERROR;
}

// Only a time-critical caller (the player's timer), which runs at the worker's priority: the
// worker never waits for a thread it could be kept from running by. Only when nothing is queued
// (what the caller queued before goes first), no reset runs and the wire takes the message now.
bool OutputDriver::sendAtOnce(DWORD message) noexcept {
    if (!m_sendAtOnce || !onTimeCriticalThread() || !m_sending.tryTake())
        return false;
    bool sent = false;
    if (m_queued.load() == 0 && !m_resetting.load() &&
        (wireBytesPerSecond() == 0 || nowUs() >= m_wireFreeAtUs.load())) {
        // Counted as queued while it is sent, so playedAll does not report it gone too soon.
        m_queued.fetch_add(1);
        sendShort(message);
        m_queued.fetch_sub(1);
        sent = true;
    }
    m_sending.give();
    return sent;
}

MMRESULT OutputDriver::longMessage(MIDIHDR* header) noexcept {
    if (MMRESULT error = m_deviceError.exchange(0))
        return error;
    DWORD flags = loadFlags(header);
    if (!(flags & MHDR_PREPARED))
        return MIDIERR_UNPREPARED;
    if (flags & MHDR_INQUEUE)
        return MIDIERR_STILLPLAYING;
    storeFlags(header, (flags | MHDR_INQUEUE) & ~MHDR_DONE);
    m_pendingLong.fetch_add(1);
    m_queued.fetch_add(1);
    if (!m_queue.push(Command{0, header})) {
        storeFlags(header, flags);
        m_pendingLong.fetch_sub(1);
        m_queued.fetch_sub(1);
        return MIDIERR_NOTREADY;
    }
    wake();
    return MMSYSERR_NOERROR;
}

MMRESULT OutputDriver::reset() noexcept {
    m_resetting.store(true);
    std::uint32_t request = m_resetRequest.fetch_add(1) + 1;
    wake();
    for (std::uint32_t done = m_resetDone.load(); done != request; done = m_resetDone.load())
        m_resetDone.wait(done);
    m_resetting.store(false);
    return MMSYSERR_NOERROR;
}

void OutputDriver::run() noexcept {
    enterRealTime();
    callback(MOM_OPEN, 0);
    for (;;) {
        const std::uint32_t seen = m_wake.prepare();
        Command command;
        while (m_queue.pop(command)) {
            m_sending.take();
            process(command);
            m_sending.give();
            m_queued.fetch_sub(1);
        }
        std::uint32_t request = m_resetRequest.load();
        if (request != m_resetDone.load()) {
            m_sending.take();
            silenceNotes();
            m_sending.give();
            m_resetDone.store(request);
            m_resetDone.notify_all();
            continue;
        }
        if (m_stop.load())
            break;
        m_wake.sleep(seen);
    }
    callback(MOM_CLOSE, 0);
}

void OutputDriver::process(const Command& command) noexcept {
    if (command.header) {
        if (!m_resetting.load())
            sendLong(command.header);
        finish(command.header);
    } else if (!m_resetting.load()) {
        sendShort(command.shortMessage);
    }
}

void OutputDriver::sendShort(DWORD message) noexcept {
    BYTE bytes[3] = {BYTE(message), BYTE(message >> 8), BYTE(message >> 16)};
    unsigned length = shortMessageLength(bytes[0]);
    // A burst of short messages is spaced to the wire as well, so a hardware port's buffer
    // never overflows.
    if (length == 0 || !waitForWire(length))
        return;
    BYTE kind = bytes[0] & 0xF0, channel = bytes[0] & 0x0F, key = bytes[1] & 0x7F;
    if (kind == 0x90 && bytes[2] != 0)
        m_sounding[channel][key] = true;
    else if (kind == 0x80 || kind == 0x90)
        m_sounding[channel][key] = false;
    if (MMRESULT error = m_device->send(bytes, length))
        m_deviceError.store(error);
}

// Sends a SysEx buffer in pieces the device takes, waiting for the wire between pieces, so a
// slow hardware port is never overrun. A reset stops the rest of the buffer.
void OutputDriver::sendLong(MIDIHDR* header) noexcept {
    const BYTE* data = reinterpret_cast<const BYTE*>(header->lpData);
    std::size_t length = header->dwBufferLength;
    std::size_t chunk = std::max<std::size_t>(1, m_device->maxChunk());
    for (std::size_t offset = 0; offset < length; offset += chunk) {
        std::size_t n = std::min(chunk, length - offset);
        if (!waitForWire(n))
            return;
        if (MMRESULT error = m_device->send(data + offset, n)) {
            m_deviceError.store(error);
            return;
        }
    }
}

bool OutputDriver::waitForWire(std::size_t bytes) noexcept {
    unsigned rate = m_device->wireBytesPerSecond();
    if (rate == 0)
        return true;
    std::int64_t now = nowUs();
    std::int64_t start = std::max(now, m_wireFreeAtUs.load(std::memory_order_relaxed));
    while (now < start) {
        if (m_resetting.load() || m_stop.load())
            return false;
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::min<std::int64_t>(start - now, 2000)));
        now = nowUs();
    }
    m_wireFreeAtUs.store(start + static_cast<std::int64_t>(bytes) * 1'000'000 / rate);
    return !m_resetting.load();
}

bool OutputDriver::playedAll() const noexcept {
    // The wire time is published before the command counts as sent, so a zero count with a
    // past wire time means the last byte has left.
    return m_queued.load() == 0 && m_pendingLong.load() == 0 && nowUs() >= m_wireFreeAtUs.load();
}

void OutputDriver::finish(MIDIHDR* header) noexcept {
    DWORD flags = loadFlags(header);
    storeFlags(header, (flags & ~MHDR_INQUEUE) | MHDR_DONE);
    m_pendingLong.fetch_sub(1);
    callback(MOM_DONE, reinterpret_cast<DWORD_PTR>(header));
}

void OutputDriver::silenceNotes() noexcept {
    for (BYTE channel = 0; channel < 16; ++channel) {
        for (BYTE key = 0; key < 128; ++key) {
            if (!m_sounding[channel][key])
                continue;
            m_sounding[channel][key] = false;
            BYTE off[3] = {BYTE(0x80 | channel), key, 0};
            m_device->send(off, 3);
        }
    }
}

} // namespace platform::internal
