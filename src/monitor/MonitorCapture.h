#pragma once
// The MIDI monitor's tap: takes every message the program sends or receives into a ring of
// fixed slots allocated once, from any thread, without a lock or an allocation; the GUI thread
// takes them out in order and decodes them there.

#include "platform/MidiTap.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace monitor {

// One message as the monitor keeps it: when, which way, and its raw bytes.
struct MonitorMessage {
    DWORD Time = 0; // timeGetTime() when it passed
    platform::MidiDirection Direction = platform::MidiDirection::Out;
    std::vector<BYTE> Bytes;
    // The length it had on the wire; above Bytes.size() when the ring had to cut it.
    std::size_t Length = 0;
    // For a variation parameter change: the variation type (MSB, LSB) in force when it passed,
    // as far as the record saw it set; nothing when unknown.
    std::optional<std::array<BYTE, 2>> VariationType;
    // Not a message but a line of the program's own about the ports (one went away, came
    // back, ...): Bytes is empty and the monitor shows this text; the filter always lets it
    // through, and the totals do not count it.
    std::string Note;
};

class MonitorCapture final : public platform::MidiTap {
public:
    // Bytes a slot holds; a longer message takes consecutive slots.
    static constexpr std::size_t SlotBytes = 60;
    static constexpr std::size_t DefaultSlots = std::size_t(1) << 16;

    // `slots` is rounded up to a power of two (at least 16).
    explicit MonitorCapture(std::size_t slots = DefaultSlots);
    ~MonitorCapture() override;
    MonitorCapture(const MonitorCapture&) = delete;
    MonitorCapture& operator=(const MonitorCapture&) = delete;

    // Safe from any thread; no lock, no allocation. A message that finds no room is counted
    // in Dropped() instead.
    void TapShort(platform::MidiDirection direction, DWORD message) noexcept override;
    void TapLong(platform::MidiDirection direction, const BYTE* data,
                 std::size_t length) noexcept override;

    // GUI thread only: hands each complete message waiting, in order, to `take`; returns how
    // many. A message still being written by its sender stays for the next call.
    template <typename Take> std::size_t Drain(Take&& take);

    // Messages lost because the ring was full (each counted once). Safe from any thread.
    std::uint64_t Dropped() const noexcept { return m_dropped.load(std::memory_order_relaxed); }
    // The longest message kept whole; longer ones are cut to this.
    std::size_t LongestKept() const noexcept { return m_longest; }

private:
    struct Slot {
        std::atomic<std::uint64_t> Sequence{0}; // position + 1 once written
        DWORD Time = 0;
        std::uint32_t Length = 0; // the message's length (first slot only)
        std::uint32_t Kept = 0;   // bytes kept (first slot only)
        platform::MidiDirection Direction = platform::MidiDirection::Out;
        BYTE Bytes[SlotBytes] = {};
    };

    void put(platform::MidiDirection direction, const BYTE* data, std::size_t length) noexcept;
    bool takeOne(MonitorMessage& message);

    std::unique_ptr<Slot[]> m_slots;
    std::size_t m_mask;
    std::size_t m_longest;
    alignas(64) std::atomic<std::uint64_t> m_head{0}; // next position to claim (senders)
    alignas(64) std::atomic<std::uint64_t> m_tail{0}; // next position to read (GUI thread)
    std::atomic<std::uint64_t> m_dropped{0};
};

template <typename Take> std::size_t MonitorCapture::Drain(Take&& take) {
    std::size_t count = 0;
    MonitorMessage message;
    while (takeOne(message)) {
        take(std::move(message));
        message = MonitorMessage{};
        ++count;
    }
    return count;
}

} // namespace monitor
