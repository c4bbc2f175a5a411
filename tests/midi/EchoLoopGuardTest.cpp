// The echo-loop guard: a message sent and coming back again and again trips it within a
// second; a player's fast repeated notes, echoed by Thru, never do, however the echo lags.

#include "midi/EchoLoopGuard.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct LoopRow {
    std::string name;
    DWORD latencyMs; // from a send to its return
    int circling;    // messages going round at once
};

// Runs a loop: each returning message is echoed at once (sent again) and comes back after
// the latency. The time of the trip from the first send, or nothing within 3 s.
std::optional<DWORD> runLoop(EchoLoopGuard& guard, DWORD start, const LoopRow& row) {
    for (int m = 0; m < row.circling; ++m)
        guard.Sent(0x90, BYTE(0x3C + m), 0x64, start);
    for (DWORD t = start + row.latencyMs; t - start < 3000; t += row.latencyMs) {
        for (int m = 0; m < row.circling; ++m) {
            if (guard.Received(0x90, BYTE(0x3C + m), 0x64, t))
                return t - start;
            guard.Sent(0x90, BYTE(0x3C + m), 0x64, t);
        }
    }
    return std::nullopt;
}

class EchoLoopTrips : public testing::TestWithParam<LoopRow> {};

TEST_P(EchoLoopTrips, WithinASecond) {
    EchoLoopGuard guard;
    const std::optional<DWORD> tripped = runLoop(guard, 5000, GetParam());
    ASSERT_TRUE(tripped.has_value());
    EXPECT_LE(*tripped, 1000u);
    // It starts over: the echoes before the trip do not count again.
    EXPECT_FALSE(guard.Received(0x90, 0x3C, 0x64, 5000 + *tripped + 1));
}

INSTANTIATE_TEST_SUITE_P(Latencies, EchoLoopTrips,
                         testing::Values(LoopRow{"SameMillisecond", 0, 1},
                                         LoopRow{"Interface2ms", 2, 1},
                                         LoopRow{"SoundServer15ms", 15, 1},
                                         LoopRow{"Chord25ms", 25, 3}),
                         [](const auto& info) { return info.param.name; });

TEST(EchoLoopGuard, ATripAcrossTheClocksWrap) {
    EchoLoopGuard guard;
    const std::optional<DWORD> tripped = runLoop(guard, 0xFFFFFF00u, {"Wrap", 4, 1});
    ASSERT_TRUE(tripped.has_value());
    EXPECT_LE(*tripped, 1000u);
}

struct PlayerRow {
    std::string name;
    DWORD echoDelayMs; // from an arrival to Thru's echo of it (a busy window thread)
    BYTE offStatus;    // what the player's note-off arrives as
    BYTE echoedOff;    // what Thru sends for it
};

class RepeatedNotes : public testing::TestWithParam<PlayerRow> {};

// One note played 20 times a second for ten seconds, each arrival echoed on the same channel,
// so that every arrival equals the echo of the strike before it.
TEST_P(RepeatedNotes, NeverTrip) {
    const PlayerRow& row = GetParam();
    EchoLoopGuard guard;
    for (DWORD t = 1000; t < 11000; t += 50) {
        ASSERT_FALSE(guard.Received(0x90, 0x3C, 0x40, t)) << "at " << t;
        guard.Sent(0x90, 0x3C, 0x40, t + row.echoDelayMs);
        ASSERT_FALSE(guard.Received(row.offStatus, 0x3C, 0x00, t + 25)) << "at " << t + 25;
        guard.Sent(row.echoedOff, 0x3C, 0x00, t + 25 + row.echoDelayMs);
    }
}

INSTANTIATE_TEST_SUITE_P(Players, RepeatedNotes,
                         testing::Values(PlayerRow{"NoteOff", 0, 0x80, 0x90},
                                         PlayerRow{"VelocityZero", 0, 0x90, 0x90},
                                         PlayerRow{"BusyWindow25ms", 25, 0x90, 0x90},
                                         PlayerRow{"BusyWindow45ms", 45, 0x90, 0x90}),
                         [](const auto& info) { return info.param.name; });

TEST(EchoLoopGuard, OnlyTheSameBytesShortlyAfterTheSendAreEchoes) {
    struct Row {
        const char* what;
        BYTE status, data1, data2;
        DWORD arrivalAfterSendMs; // may wrap below 0: before the send
        bool echo;
    };
    const Row rows[] = {
        {"the same message at once", 0x90, 0x3C, 0x64, 0, true},
        {"the same message late in the window", 0x90, 0x3C, 0x64, 30, true},
        {"the same message after the window", 0x90, 0x3C, 0x64, 31, false},
        {"a little before the send (the clocks differ)", 0x90, 0x3C, 0x64, DWORD(-3), true},
        {"well before the send", 0x90, 0x3C, 0x64, DWORD(-10), false},
        {"another velocity", 0x90, 0x3C, 0x65, 1, false},
        {"another channel", 0x91, 0x3C, 0x64, 1, false},
        {"another note", 0x90, 0x3D, 0x64, 1, false},
    };
    for (const Row& row : rows) {
        EchoLoopGuard guard;
        int echoes = 0;
        // TripCount - 1 echoes set the guard up; the row's message decides the trip.
        for (DWORD i = 0; i + 1 < EchoLoopGuard::TripCount; ++i) {
            guard.Sent(0xB2, 0x07, BYTE(i), 100 + i);
            echoes += guard.Received(0xB2, 0x07, BYTE(i), 100 + i) ? 1 : 0;
        }
        EXPECT_EQ(echoes, 0) << row.what;
        guard.Sent(0x90, 0x3C, 0x64, 200);
        EXPECT_EQ(guard.Received(row.status, row.data1, row.data2, 200 + row.arrivalAfterSendMs),
                  row.echo)
            << row.what;
    }
}

TEST(EchoLoopGuard, EachSendIsEchoedOnce) {
    EchoLoopGuard guard;
    guard.Sent(0xC0, 0x05, 0x00, 100);
    // A program change carries one data byte: whatever the second byte holds is no difference.
    bool tripped = false;
    for (DWORD i = 0; i < 3 * EchoLoopGuard::TripCount; ++i)
        tripped = tripped || guard.Received(0xC0, 0x05, BYTE(i & 0x7F), 101);
    EXPECT_FALSE(tripped) << "one send, many equal arrivals: not a loop";

    // The first arrival was the one echo of that send: TripCount - 1 more make the loop.
    DWORD trippedAt = 0;
    for (DWORD i = 1; i < EchoLoopGuard::TripCount + 5; ++i) {
        guard.Sent(0xC0, 0x05, 0x00, 200 + i);
        if (guard.Received(0xC0, 0x05, 0x7F, 200 + i))
            trippedAt = trippedAt ? trippedAt : i;
    }
    EXPECT_EQ(trippedAt, EchoLoopGuard::TripCount - 1);
}

} // namespace
