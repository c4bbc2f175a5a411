#pragma once
// Parameter changes held back while the output's wire is behind: at most one message per
// synthesizer address, oldest first. A newer value for an address that is still waiting takes
// the old one's place at the back of the line, so the synthesizer follows the latest value and
// the last value sent is the last one to arrive. Fixed size, no allocation; one thread.

#include "platform/Types.h"

#include <array>
#include <cstddef>

class PendingParameterChanges {
public:
    // Longest message held; longer ones are never merged.
    static constexpr std::size_t MaxLength = 16;
    static constexpr std::size_t Capacity = 64;

    struct Message {
        std::array<BYTE, MaxLength> bytes{};
        std::size_t length = 0;
    };

    // Bytes that name the setting a message changes, 0 when the message is not one whose newer
    // value makes the older one pointless: a Yamaha parameter change (F0 43 1n model, three
    // address bytes, data, F7) names it with its first seven bytes, the universal master volume
    // (F0 7F device 04 01 lsb msb F7) with its first five. Messages of other lengths count as
    // other settings, so a one-byte and a two-byte change never replace each other.
    static std::size_t keyLength(const BYTE* message, std::size_t length) noexcept;

    // Puts the message at the back of the line, dropping a waiting one for the same setting.
    // False when the message cannot be held (no key, or the table is full of other settings).
    bool hold(const BYTE* message, std::size_t length) noexcept;

    bool empty() const noexcept { return m_count == 0; }
    std::size_t size() const noexcept { return m_count; }
    // The oldest waiting message; only when not empty.
    const Message& front() const noexcept { return m_messages[0]; }
    void popFront() noexcept;
    void clear() noexcept { m_count = 0; }
    // How many waiting messages change the same setting as `message` (0 or 1).
    std::size_t countFor(const BYTE* message, std::size_t length) const noexcept;

private:
    static bool sameSetting(const Message& held, const BYTE* message, std::size_t length,
                            std::size_t key) noexcept;
    void removeAt(std::size_t index) noexcept;

    // Kept in order, oldest first; the table is small, so shifting is cheaper than links.
    std::array<Message, Capacity> m_messages{};
    std::size_t m_count = 0;
};
