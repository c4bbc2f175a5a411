// The ring between a producer thread and the reader: nothing lost, duplicated or reordered
// while the ring keeps filling and emptying (run under ThreadSanitizer too).

#include "callbacks/MidiHandler.h"
#include "midi/EventRing.h"
#include "midi/SharedMemory.h"
#include "platform/Messages.h"

#include <gtest/gtest.h>

#include <thread>

TEST(RingConcurrency, ProducerAndReaderKeepEveryEventInOrder) {
    HGLOBAL handle = 0;
    auto* block = static_cast<CallbackBlock*>(AllocShared(kCallbackBlockSize, handle));
    block->Handle = handle;
    EventRing* ring = CreateEventRing(64);
    block->Ring = ring;
    platform::HiddenWindow window{[](UINT, WPARAM, LPARAM) {}};
    block->Window = window.handle();

    constexpr DWORD total = 200000;
    std::thread producer([&] {
        for (DWORD i = 0; i < total; ++i) {
            // Wait for room, as a real device would keep sending only when read.
            while (ring->Count.load(std::memory_order_acquire) >= ring->Capacity)
                std::this_thread::yield();
            MIDIHANDLER(1, MIM_DATA, reinterpret_cast<DWORD_PTR>(block), 0x90, i);
        }
    });
    DWORD expected = 0;
    while (expected < total) {
        EventItem item{};
        if (!PeekEvent(ring, item)) {
            platform::processMessagesOnce();
            continue;
        }
        ASSERT_EQ(item.EventTime, expected);
        ASSERT_TRUE(RemoveEvent(ring));
        ++expected;
    }
    producer.join();
    platform::processMessagesOnce();
    EXPECT_EQ(ring->Count.load(), 0);
    DestroyEventRing(ring);
    FreeShared(handle);
}
