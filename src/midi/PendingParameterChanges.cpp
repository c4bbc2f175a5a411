/*
 * Keeps the waiting messages in one array, the oldest at index 0. keyLength decides whether a
 * message can be held and how many leading bytes name its setting; hold and countFor compare those
 * bytes through sameSetting, and hold and popFront close gaps through removeAt.
 */
#include "midi/PendingParameterChanges.h"

#include <algorithm>
#include <cstring>

std::size_t PendingParameterChanges::keyLength(const BYTE* message, std::size_t length) noexcept {
    if (!message || length > MaxLength || message[0] != 0xF0 || message[length - 1] != 0xF7)
        return 0;
    // Nine bytes is the least that holds the seven-byte key, one data byte and the closing F7.
    if (length >= 9 && message[1] == 0x43 && (message[2] & 0xF0) == 0x10)
        return 7;
    if (length == 8 && message[1] == 0x7F && message[3] == 0x04 && message[4] == 0x01)
        return 5;
    return 0;
}

bool PendingParameterChanges::sameSetting(const Message& held, const BYTE* message,
                                          std::size_t length, std::size_t key) noexcept {
    return held.length == length && std::memcmp(held.bytes.data(), message, key) == 0;
}

bool PendingParameterChanges::hold(const BYTE* message, std::size_t length) noexcept {
    const std::size_t key = keyLength(message, length);
    if (key == 0)
        return false;
    // The old value goes before the check for a full table, so with 64 settings waiting a newer
    // value for one of them still fits: 64 falls to 63 and returns to 64.
    for (std::size_t i = 0; i < m_count; ++i) {
        if (sameSetting(m_messages[i], message, length, key)) {
            removeAt(i);
            break;
        }
    }
    if (m_count == Capacity)
        return false;
    Message& slot = m_messages[m_count++];
    std::memcpy(slot.bytes.data(), message, length);
    slot.length = length;
    return true;
}

std::size_t PendingParameterChanges::countFor(const BYTE* message,
                                              std::size_t length) const noexcept {
    const std::size_t key = keyLength(message, length);
    if (key == 0)
        return 0;
    return std::size_t(
        std::count_if(m_messages.begin(), m_messages.begin() + m_count, [&](const Message& held) {
            return sameSetting(held, message, length, key);
        }));
}

void PendingParameterChanges::popFront() noexcept {
    if (m_count > 0)
        removeAt(0);
}

void PendingParameterChanges::removeAt(std::size_t index) noexcept {
    // Shifts the later messages down one place, which keeps their order. The index must be below
    // m_count.
    std::move(m_messages.begin() + index + 1, m_messages.begin() + m_count,
              m_messages.begin() + index);
    --m_count;
}
