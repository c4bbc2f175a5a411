#include "monitor/MonitorCapture.h"

#include "platform/Clock.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace monitor {

MonitorCapture::MonitorCapture(std::size_t slots) {
    slots = std::bit_ceil(std::max<std::size_t>(slots, 16));
    m_slots = std::make_unique<Slot[]>(slots);
    m_mask = slots - 1;
    // A long message may take an eighth of the ring, so one SysEx cannot starve the rest.
    m_longest = slots / 8 * SlotBytes;
}

MonitorCapture::~MonitorCapture() = default;

void MonitorCapture::TapShort(platform::MidiDirection direction, DWORD message) noexcept {
    const BYTE status = BYTE(message);
    // As many bytes as the status carries: two data bytes, one (program, pressure, MTC
    // quarter frame, song select) or none (the other system messages).
    std::size_t length = 3;
    if ((status & 0xE0) == 0xC0 || status == 0xF1 || status == 0xF3)
        length = 2;
    else if (status >= 0xF4 || status == 0xF0 || status == 0xF7)
        length = 1;
    const BYTE bytes[3] = {status, BYTE(message >> 8), BYTE(message >> 16)};
    put(direction, bytes, length);
}

void MonitorCapture::TapLong(platform::MidiDirection direction, const BYTE* data,
                             std::size_t length) noexcept {
    if (data && length > 0)
        put(direction, data, length);
}

void MonitorCapture::put(platform::MidiDirection direction, const BYTE* data,
                         std::size_t length) noexcept {
    const std::size_t kept = std::min(length, m_longest);
    const std::uint64_t needed = std::max<std::uint64_t>(1, (kept + SlotBytes - 1) / SlotBytes);
    const std::uint64_t capacity = m_mask + 1;
    // Claim `needed` consecutive positions; the positions below tail + capacity are free,
    // because the reader moves the tail only after it has copied a message out.
    // A head read before the reader moved on may lie behind the tail: the difference is
    // signed, and the exchange below fails for such a head and tries again with the new one.
    std::uint64_t head = m_head.load(std::memory_order_relaxed);
    do {
        const auto used = std::int64_t(head + needed - m_tail.load(std::memory_order_acquire));
        if (used > std::int64_t(capacity)) {
            m_dropped.fetch_add(1, std::memory_order_relaxed);
            return;
        }
    } while (!m_head.compare_exchange_weak(head, head + needed, std::memory_order_acq_rel,
                                           std::memory_order_relaxed));
    const DWORD now = timeGetTime();
    for (std::uint64_t i = 0; i < needed; ++i) {
        Slot& slot = m_slots[(head + i) & m_mask];
        const std::size_t from = std::size_t(i) * SlotBytes;
        if (i == 0) {
            slot.Time = now;
            slot.Length = std::uint32_t(std::min<std::size_t>(length, UINT32_MAX));
            slot.Kept = std::uint32_t(kept);
            slot.Direction = direction;
        }
        std::memcpy(slot.Bytes, data + from, std::min(SlotBytes, kept - from));
        slot.Sequence.store(head + i + 1, std::memory_order_release);
    }
}

bool MonitorCapture::takeOne(MonitorMessage& message) {
    const std::uint64_t tail = m_tail.load(std::memory_order_relaxed);
    Slot& first = m_slots[tail & m_mask];
    if (first.Sequence.load(std::memory_order_acquire) != tail + 1)
        return false;
    const std::size_t kept = first.Kept;
    const std::uint64_t needed = std::max<std::uint64_t>(1, (kept + SlotBytes - 1) / SlotBytes);
    for (std::uint64_t i = 1; i < needed; ++i)
        if (m_slots[(tail + i) & m_mask].Sequence.load(std::memory_order_acquire) != tail + i + 1)
            return false;
    message.Time = first.Time;
    message.Direction = first.Direction;
    message.Length = first.Length;
    message.Bytes.resize(kept);
    for (std::uint64_t i = 0; i < needed; ++i) {
        const std::size_t from = std::size_t(i) * SlotBytes;
        std::memcpy(message.Bytes.data() + from, m_slots[(tail + i) & m_mask].Bytes,
                    std::min(SlotBytes, kept - from));
    }
    m_tail.store(tail + needed, std::memory_order_release);
    return true;
}

} // namespace monitor
