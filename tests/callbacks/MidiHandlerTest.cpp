// The input callback: what it queues, what it posts, and the ring's drop and wrap rules.

#include "callbacks/MidiHandler.h"
#include "callbacks/SharedBlocks.h"
#include "midi/EventRing.h"
#include "midi/SharedMemory.h"
#include "platform/Messages.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Calls the input callback directly, as the MIDI driver would, and checks its two results: items
// in the event ring and messages posted to a window. The fixture ties both to one shared block,
// whose address is handed to the callback as its instance value. Posted messages wait until
// deliver() runs the message loop, while the ring can be inspected at once.
struct Posted {
    UINT message;
    WPARAM w;
    LPARAM l;
    bool operator==(const Posted&) const = default;
};

class MidiHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The callback remembers the time of the last timing clock between calls, so without this
        // reset a test's first interval would depend on the test before it.
        KestrilResetClock();
        HGLOBAL handle = 0;
        block = static_cast<CallbackBlock*>(AllocShared(kCallbackBlockSize, handle));
        ASSERT_NE(block, nullptr);
        block->Handle = handle;
        ring = CreateEventRing(capacity);
        ASSERT_NE(ring, nullptr);
        block->Ring = ring;
        block->Window = window.handle();
    }
    void TearDown() override {
        // Delivers leftover messages while the window and the block still exist, so none reaches
        // the next test.
        platform::processMessagesOnce();
        // Uses the fixture's own pointer, because a test may have set block->Ring to null. The
        // block goes last, since its handle is read from it.
        DestroyEventRing(ring);
        FreeShared(block->Handle);
    }
    std::vector<Posted> deliver() {
        // Emptying the list first means each call returns only the messages delivered since the
        // previous one.
        posted.clear();
        platform::processMessagesOnce();
        return posted;
    }
    void shortIn(DWORD message, DWORD time) {
        MIDIHANDLER(1, MIM_DATA, reinterpret_cast<DWORD_PTR>(block), message, time);
    }

    static constexpr WORD capacity = 1024;
    // Declared before the window whose handler writes to it, so it is destroyed after that window.
    std::vector<Posted> posted;
    platform::HiddenWindow window{[this](UINT m, WPARAM w, LPARAM l) { posted.push_back({m, w, l}); }};
    CallbackBlock* block = nullptr;
    EventRing* ring = nullptr;
};

TEST_F(MidiHandlerTest, ActiveSensingMakesNoItemAndNoMessage) {
    shortIn(0xFE, 10);
    EXPECT_EQ(ring->Count.load(), 0);
    EXPECT_TRUE(deliver().empty());
}

TEST_F(MidiHandlerTest, TimingClockPostsIntervalSinceThePreviousClockOnly) {
    shortIn(0xF8, 500); // the first clock after loading reports its own time stamp
    shortIn(0xF8, 520);
    shortIn(0xF8, 541);
    EXPECT_EQ(ring->Count.load(), 0);
    // 500 - 0, 520 - 500 and 541 - 520. Clocks are reported only by message and take no room in
    // the ring.
    EXPECT_EQ(deliver(), (std::vector<Posted>{{WM_CLOCK_INTERVAL, 0, 500},
                                              {WM_CLOCK_INTERVAL, 0, 20},
                                              {WM_CLOCK_INTERVAL, 0, 21}}));
}

TEST_F(MidiHandlerTest, ShortMessageIsQueuedWithItsTimeAndAnnouncedWithZeroParameters) {
    // Packed with the status in the low byte: 0x90 note on, key 0x3C = 60, velocity 0x40 = 64.
    shortIn(0x403C90, 1234);
    ASSERT_EQ(ring->Count.load(), 1);
    EventItem item{};
    ASSERT_TRUE(PeekEvent(ring, item));
    EXPECT_EQ(item.ShortMessage, 0x403C90u);
    EXPECT_EQ(item.EventTime, 1234u);
    // A null header is what tells a short message from a SysEx item.
    EXPECT_EQ(item.SysExHeader, nullptr);
    EXPECT_EQ(deliver(), (std::vector<Posted>{{WM_MIDI_INPUT, 0, 0}}));
}

TEST_F(MidiHandlerTest, IgnoreShortDropsShortMessagesButNotSysEx) {
    block->IgnoreShort = 1;
    shortIn(0x403C90, 1);
    EXPECT_EQ(ring->Count.load(), 0);
    char data[16] = {};
    MIDIHDR header{data, sizeof data, 3, 0, 0, nullptr, 0};
    MIDIHANDLER(1, MIM_LONGDATA, reinterpret_cast<DWORD_PTR>(block),
                reinterpret_cast<DWORD_PTR>(&header), 2);
    EXPECT_EQ(ring->Count.load(), 1);
}

TEST_F(MidiHandlerTest, SysExIsAnnouncedWithHeaderBytesLowByteFirst) {
    unsigned char bytes[400] = {0xF0, 0x43, 0x10, 0x4B, 0x60, 0x00, 0x05, 0x7F, 0xF7};
    MIDIHDR header{reinterpret_cast<char*>(bytes), sizeof bytes, 9, 0, 0, nullptr, 0};
    // A SysEx received with an error is queued and announced just like a good one.
    for (UINT message : {MIM_LONGDATA, MIM_LONGERROR})
        MIDIHANDLER(1, message, reinterpret_cast<DWORD_PTR>(block),
                    reinterpret_cast<DWORD_PTR>(&header), 77);
    // Bytes 3 and 4, 0x4B and 0x60, form 0x604B; bytes 5 to 8, 00 05 7F F7, form 0xF77F0500.
    EXPECT_EQ(deliver(), (std::vector<Posted>{{WM_MIDI_INPUT, 0x604B, LPARAM(0xF77F0500u)},
                                              {WM_MIDI_INPUT, 0x604B, LPARAM(0xF77F0500u)}}));
    EventItem item{};
    ASSERT_TRUE(PeekEvent(ring, item));
    // The ring keeps the header's address, not a copy, so the header must stay valid until the
    // item has been read.
    EXPECT_EQ(item.SysExHeader, &header);
    EXPECT_EQ(item.ShortMessage, 0u);
}

TEST_F(MidiHandlerTest, FullRingDropsTheNewestEventAndPostsOverflow) {
    // The remainder keeps the key within 0 to 127 while the time stamps number the events from 0
    // to 1023.
    for (DWORD i = 0; i < capacity; ++i)
        shortIn(0x90 | (i % 128) << 8, i);
    // Clears away the 1024 announcements, so the overflow message can be checked alone.
    deliver();
    EventItem* writeBefore = ring->WritePos;
    shortIn(0x80, 99999);
    EXPECT_EQ(ring->Count.load(), capacity);
    EXPECT_EQ(ring->WritePos, writeBefore);
    EXPECT_EQ(deliver(), (std::vector<Posted>{{WM_RING_OVERFLOW, 0, 0}}));
    EventItem oldest{};
    ASSERT_TRUE(PeekEvent(ring, oldest));
    EXPECT_EQ(oldest.EventTime, 0u) << "an earlier event was overwritten";
}

TEST_F(MidiHandlerTest, WritingTheLastSlotWrapsToTheFirst) {
    for (DWORD i = 0; i < capacity - 1; ++i)
        shortIn(0x90, i);
    // WritePos is the next slot to fill: after 1023 events it points to the last one.
    EXPECT_EQ(ring->WritePos, ring->FirstItem + capacity - 1);
    shortIn(0x90, capacity - 1);
    // Once full, the write position equals the first slot again, just as in an empty ring, so only
    // Count tells the two apart.
    EXPECT_EQ(ring->WritePos, ring->FirstItem);
    // Reading one frees one slot, which the next write reuses in order.
    EventItem item{};
    ASSERT_TRUE(PeekEvent(ring, item));
    ASSERT_TRUE(RemoveEvent(ring));
    shortIn(0x91, 5000);
    // Removing the oldest event freed slot 0, and the new one lands there, making the ring full
    // again.
    EXPECT_EQ(ring->FirstItem[0].ShortMessage, 0x91u);
    EXPECT_EQ(ring->Count.load(), capacity);
}

TEST_F(MidiHandlerTest, MissingBlockOrRingQueuesNothing) {
    // An instance value of 0 must be caught before the block is accessed.
    MIDIHANDLER(1, MIM_DATA, 0, 0x90, 1);
    block->Ring = nullptr;
    shortIn(0x90, 1);
    EXPECT_TRUE(deliver().empty());
}

TEST_F(MidiHandlerTest, OutputDonePostsTheHeaderAddressAndOtherMessagesNothing) {
    MIDIHDR header{};
    MIDIHANDLER(1, MOM_DONE, reinterpret_cast<DWORD_PTR>(block),
                reinterpret_cast<DWORD_PTR>(&header), 0);
    // Opening, closing and error messages, and a number that is no MIDI message, must neither
    // queue nor post anything.
    for (UINT m : {MIM_OPEN, MIM_CLOSE, MIM_ERROR, MOM_OPEN, MOM_CLOSE, 1000u})
        MIDIHANDLER(1, m, reinterpret_cast<DWORD_PTR>(block), 0x90, 0);
    EXPECT_EQ(deliver(),
              (std::vector<Posted>{{WM_MIDI_OUTPUT_DONE, 0, reinterpret_cast<LPARAM>(&header)}}));
    EXPECT_EQ(ring->Count.load(), 0);
}

} // namespace
