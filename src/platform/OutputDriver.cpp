#include "platform/OutputDriver.h"

#include "platform/Clock.h"

#include <algorithm>
#include <chrono>

namespace platform::internal {
namespace {

// While the device has no room, the worker looks again this often.
constexpr auto kRoomPoll = std::chrono::microseconds(250);
// A device that takes nothing for this long while its port resets or closes is gone: the
// program must not hang on it.
constexpr std::int64_t kGiveUpWhileClosingUs = 2'000'000;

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

// A piece of a SysEx after the first goes as soon as the wire lets it.
MidiDue following(const MidiDue& due) noexcept {
    MidiDue next = due;
    next.kind = MidiDue::Kind::Live;
    return next;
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

bool OutputDriver::push(const Command& command) noexcept {
    m_queued.fetch_add(1);
    if (!m_queue.push(command)) {
        m_queued.fetch_sub(1);
        return false;
    }
    wake();
    return true;
}

MMRESULT OutputDriver::shortMessage(DWORD message, const MidiDue& due) noexcept {
    if (MMRESULT error = m_goneError.load())
        return error;
    if (sendAtOnce(message, due))
        return MMSYSERR_NOERROR;
    return push(Command{Op::Short, message, nullptr, due}) ? MMSYSERR_NOERROR : MIDIERR_NOTREADY;
}

// Only a time-critical caller (the player's timer), which runs at the worker's priority: the
// worker never waits for a thread it could be kept from running by. Only when nothing is queued
// (what the caller queued before goes first), no reset is pending and the wire takes the
// message now. A device without room: the message is queued for the worker, still under the
// turn, so nothing the worker sends can pass it.
bool OutputDriver::sendAtOnce(DWORD message, const MidiDue& due) noexcept {
    if (!m_sendAtOnce || !onTimeCriticalThread() || !m_sending.tryTake())
        return false;
    bool taken = false;
    const unsigned rate = m_device->shortMessageBytesPerSecond();
    if (m_queued.load() == 0 && !resetPending() &&
        (rate == 0 || nowUs() >= m_wireFreeAtUs.load())) {
        const BYTE bytes[3] = {BYTE(message), BYTE(message >> 8), BYTE(message >> 16)};
        const unsigned length = shortMessageLength(bytes[0]);
        if (length == 0) {
            taken = true;
        } else {
            // Counted as queued while it is sent, so playedAll does not report it gone too soon.
            m_queued.fetch_add(1);
            MidiDue placed = due;
            if (rate) {
                m_wireFreeAtUs.store(nowUs() + std::int64_t(length) * 1'000'000 / rate);
                placed = onTheWire(due, length, rate);
            }
            const MMRESULT result = m_device->sendAt(bytes, length, placed);
            if (result == MMSYSERR_NOERROR) {
                noteSounding(bytes);
                taken = true;
            } else if (result == MIDIERR_NOTREADY) {
                taken = push(Command{Op::Short, message, nullptr, due});
            } else {
                markGone(result);
                m_lost.fetch_add(1);
                wake(); // the worker reports it
                taken = true;
            }
            m_queued.fetch_sub(1);
        }
    }
    m_sending.give();
    return taken;
}

MMRESULT OutputDriver::longMessage(MIDIHDR* header, const MidiDue& due) noexcept {
    if (MMRESULT error = m_goneError.load())
        return error;
    DWORD flags = loadFlags(header);
    if (!(flags & MHDR_PREPARED))
        return MIDIERR_UNPREPARED;
    if (flags & MHDR_INQUEUE)
        return MIDIERR_STILLPLAYING;
    storeFlags(header, (flags | MHDR_INQUEUE) & ~MHDR_DONE);
    m_pendingLong.fetch_add(1);
    if (!push(Command{Op::Long, 0, header, due})) {
        storeFlags(header, flags);
        m_pendingLong.fetch_sub(1);
        return MIDIERR_NOTREADY;
    }
    return MMSYSERR_NOERROR;
}

MMRESULT OutputDriver::reset() noexcept {
    const std::uint32_t mine = m_resetsQueued.fetch_add(1) + 1;
    // In the queue's order: what was sent before the reset is handled before it.
    while (!push(Command{Op::Reset, 0, nullptr, liveNow()}))
        std::this_thread::sleep_for(kRoomPoll);
    for (std::uint32_t done = m_resetsDone.load(); std::int32_t(done - mine) < 0;
         done = m_resetsDone.load())
        m_resetsDone.wait(done);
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
        reportLost();
        if (m_stop.load() && m_queued.load() == 0)
            break;
        m_wake.sleep(seen);
    }
    if (!m_goneError.load())
        m_lost.fetch_add(m_device->drain());
    reportLost();
    callback(MOM_CLOSE, 0);
}

void OutputDriver::process(const Command& command) noexcept {
    switch (command.op) {
    case Op::Short:
        sendShort(command.shortMessage, command.due);
        break;
    case Op::Long:
        if (!resetPending() && !m_goneError.load())
            sendLong(command.header, command.due);
        else if (!resetPending())
            m_lost.fetch_add(1);
        finish(command.header);
        break;
    case Op::Reset:
        silenceNotes();
        m_resetsDone.fetch_add(1);
        m_resetsDone.notify_all();
        break;
    }
}

void OutputDriver::noteSounding(const BYTE* bytes) noexcept {
    const BYTE kind = bytes[0] & 0xF0, channel = bytes[0] & 0x0F, key = bytes[1] & 0x7F;
    if (kind == 0x90 && bytes[2] != 0)
        m_sounding[channel][key] = true;
    else if (kind == 0x80 || kind == 0x90)
        m_sounding[channel][key] = false;
}

void OutputDriver::sendShort(DWORD message, const MidiDue& due) noexcept {
    const BYTE bytes[3] = {BYTE(message), BYTE(message >> 8), BYTE(message >> 16)};
    const unsigned length = shortMessageLength(bytes[0]);
    if (length == 0)
        return;
    // Where the program spaces short messages itself (a modelled wire, or the old spacing the
    // settings ask for), a burst goes out at the wire's speed.
    MidiDue placed = due;
    if (const unsigned rate = m_device->shortMessageBytesPerSecond()) {
        waitForWire(length, rate);
        placed = onTheWire(due, length, rate);
    }
    if (deliver(bytes, length, placed, false))
        noteSounding(bytes);
}

// A device that places messages in time would put a burst at one moment again: each spaced
// message goes no sooner than the wire has carried the one before it, and not before its own
// moment.
MidiDue OutputDriver::onTheWire(const MidiDue& due, unsigned length, unsigned rate) noexcept {
    const std::int64_t wanted =
        due.kind == MidiDue::Kind::Scheduled ? due.timeUs + due.slackUs : monotonicUs();
    const std::int64_t at = std::max(wanted, m_wireDueUs);
    m_wireDueUs = at + std::int64_t(length) * 1'000'000 / rate;
    return MidiDue{at, 0, MidiDue::Kind::Scheduled};
}

// Sends a SysEx buffer in pieces the device takes, waiting for the wire between pieces, so a
// slow hardware port is never overrun. A reset stops the rest of the buffer.
void OutputDriver::sendLong(MIDIHDR* header, const MidiDue& due) noexcept {
    const BYTE* data = reinterpret_cast<const BYTE*>(header->lpData);
    const std::size_t length = header->dwBufferLength;
    const std::size_t chunk = std::max<std::size_t>(1, m_device->maxChunk());
    const unsigned rate = m_device->wireBytesPerSecond();
    for (std::size_t offset = 0; offset < length; offset += chunk) {
        const std::size_t n = std::min(chunk, length - offset);
        if (rate)
            waitForWire(n, rate);
        if (resetPending() || !deliver(data + offset, n, offset == 0 ? due : following(due), true))
            return;
    }
}

bool OutputDriver::deliver(const BYTE* bytes, std::size_t length, const MidiDue& due,
                           bool stopOnReset) noexcept {
    std::int64_t fullSince = 0;
    for (;;) {
        if (m_goneError.load()) {
            m_lost.fetch_add(1);
            return false;
        }
        const MMRESULT result = m_device->sendAt(bytes, length, due);
        if (result == MMSYSERR_NOERROR)
            return true;
        if (result != MIDIERR_NOTREADY) {
            markGone(result);
            m_lost.fetch_add(1);
            return false;
        }
        // No room: the message waits, and everything behind it.
        if (stopOnReset && resetPending())
            return false;
        const std::int64_t now = nowUs();
        if (!fullSince)
            fullSince = now;
        if ((m_stop.load() || resetPending()) && now - fullSince > kGiveUpWhileClosingUs) {
            markGone(MIDIERR_NODEVICE);
            m_lost.fetch_add(1);
            return false;
        }
        std::this_thread::sleep_for(kRoomPoll);
    }
}

void OutputDriver::waitForWire(std::size_t bytes, unsigned rate) noexcept {
    std::int64_t now = nowUs();
    const std::int64_t start = std::max(now, m_wireFreeAtUs.load(std::memory_order_relaxed));
    while (now < start) {
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::min<std::int64_t>(start - now, 2000)));
        now = nowUs();
    }
    m_wireFreeAtUs.store(start + static_cast<std::int64_t>(bytes) * 1'000'000 / rate);
}

bool OutputDriver::playedAll() const noexcept {
    // The wire time is published before the command counts as sent, so a zero count with a
    // past wire time means the last byte has left.
    return m_queued.load() == 0 && m_pendingLong.load() == 0 && nowUs() >= m_wireFreeAtUs.load() &&
           m_device->idle();
}

void OutputDriver::finish(MIDIHDR* header) noexcept {
    DWORD flags = loadFlags(header);
    storeFlags(header, (flags & ~MHDR_INQUEUE) | MHDR_DONE);
    m_pendingLong.fetch_sub(1);
    callback(MOM_DONE, reinterpret_cast<DWORD_PTR>(header));
}

// The note-offs go after everything sent before them, at the device's first moment.
void OutputDriver::silenceNotes() noexcept {
    for (BYTE channel = 0; channel < 16; ++channel) {
        for (BYTE key = 0; key < 128; ++key) {
            if (!m_sounding[channel][key])
                continue;
            m_sounding[channel][key] = false;
            const BYTE off[3] = {BYTE(0x80 | channel), key, 0};
            deliver(off, 3, liveNow(), false);
        }
    }
}

void OutputDriver::markGone(MMRESULT error) noexcept {
    MMRESULT none = 0;
    m_goneError.compare_exchange_strong(none, error);
}

void OutputDriver::reportLost() noexcept {
    if (const std::size_t lost = m_lost.exchange(0))
        callback(MOM_LOST, static_cast<DWORD_PTR>(lost));
}

} // namespace platform::internal
