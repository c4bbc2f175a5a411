#pragma once
// Songs made for the player tests, and what the loopback device must have heard of them.

#include "platform/Clock.h"
#include "platform/LoopbackBackend.h"
#include "platform/Messages.h"
#include "smf/EventMask.h"
#include "smf/TSMF.h"
#include "smf/TTrack.h"

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace player_test {

using Message = std::vector<BYTE>;

// Lets posted messages through and sleeps real milliseconds (the platform clock is not moved,
// so a test may run on a manual clock) until `done` holds or `ms` pass.
inline bool waitReal(const std::function<bool()>& done, int ms = 5000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        platform::processMessagesOnce();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    platform::processMessagesOnce();
    return true;
}

// Notes on every channel, program changes, controllers, SysEx and two tempo changes; about a
// quarter of a second long at the tempos it sets.
inline std::unique_ptr<TSMF> makeDenseSong(int notes = 60, double bpm = 600) {
    auto smf = std::make_unique<TSMF>(1, 96);
    auto conductor = std::make_unique<TTrack>();
    conductor->AddTempo(0, bpm);
    conductor->AddTempo(notes * 5 / 2, bpm * 2);
    conductor->AddTempo(notes * 5 / 4, bpm * 1.5);
    smf->AddTrack(std::move(conductor));
    auto melody = std::make_unique<TTrack>();
    for (int i = 0; i < notes; ++i) {
        const BYTE channel = BYTE(i % 16);
        const BYTE key = BYTE(40 + i % 40);
        melody->AddShortMsg(i == 0 ? 0 : 2, 0x90 | channel, key, BYTE(64 + i % 60));
        melody->AddShortMsg(3, 0x80 | channel, key, 0);
    }
    smf->AddTrack(std::move(melody));
    auto other = std::make_unique<TTrack>();
    const std::array<BYTE, 8> sysex{0xF0, 0x43, 0x10, 0x4B, 0x00, 0x00, 0x01, 0xF7};
    for (int i = 0; i < notes / 10; ++i) {
        other->AddShortMsg(i == 0 ? 1 : 25, 0xC0 | BYTE(i % 16), BYTE(i), 0);
        other->AddShortMsg(10, 0xB0 | BYTE(i % 16), 7, BYTE(100 - i));
        other->AddSysEx(3, sysex.data(), sysex.size());
    }
    smf->AddTrack(std::move(other));
    return smf;
}

// The messages a whole play of the song sends, in order: its channel messages and SysEx.
inline std::vector<Message> songMessages(TSMF& smf) {
    std::vector<Message> messages;
    for (PTrackEvent e = smf.FindFirst(emAll, 16); e; e = smf.FindNext(emAll, 16)) {
        if (e->Status >= 0x80 && e->Status <= 0xEF) {
            Message m{e->Status, e->Data1};
            if (!hasOneDataByte(e->Status))
                m.push_back(e->Data2);
            messages.push_back(m);
        } else if (e->Status == 0xF0) {
            messages.emplace_back(e->DataPtr, e->DataPtr + e->Length);
        }
    }
    return messages;
}

inline std::vector<Message> sentMessages(const platform::LoopbackBackend& loopback) {
    std::vector<Message> messages;
    for (const auto& sent : loopback.sent())
        messages.push_back(sent.bytes);
    return messages;
}

// What a stop sends when no note sounds: Reset All Controllers on the 16 channels.
inline std::vector<Message> controllerResets() {
    std::vector<Message> messages;
    for (int c = 0; c < 16; ++c)
        messages.push_back({BYTE(0xB0 + c), 121, 0});
    return messages;
}

// Keys still sounding after the messages (note-on without a later note-off).
inline int soundingNotes(const std::vector<Message>& messages) {
    std::array<std::array<bool, 128>, 16> on{};
    for (const Message& m : messages) {
        if (m.size() < 3)
            continue;
        const int kind = m[0] & 0xF0, channel = m[0] & 0x0F, key = m[1] & 0x7F;
        if (kind == 0x90)
            on[channel][key] = m[2] > 0;
        else if (kind == 0x80)
            on[channel][key] = false;
    }
    int count = 0;
    for (const auto& row : on)
        for (bool b : row)
            count += b;
    return count;
}

// Messages of the list without the stop's note-offs (note-on velocity 0) and controller
// resets, which the song itself does not hold.
inline std::vector<Message> withoutSilencing(const std::vector<Message>& messages) {
    std::vector<Message> kept;
    for (const Message& m : messages) {
        const bool noteOff = m.size() == 3 && (m[0] & 0xF0) == 0x90 && m[2] == 0;
        const bool reset = m.size() == 3 && (m[0] & 0xF0) == 0xB0 && m[1] == 121;
        if (!noteOff && !reset)
            kept.push_back(m);
    }
    return kept;
}

} // namespace player_test
