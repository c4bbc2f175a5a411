#pragma once
// Fixed-size lock-free queue for many producers and many consumers (Vyukov's bounded queue).
// Push and pop never allocate, lock or block, so real-time threads may use it. Items leave in
// the order they were pushed by any one producer. Capacity must be a power of two.

#include <array>
#include <atomic>
#include <cstddef>
#include <type_traits>

namespace platform {

template <typename T, std::size_t Capacity>
class BoundedQueue {
    static_assert(Capacity >= 2 && (Capacity & (Capacity - 1)) == 0, "power of two");
    static_assert(std::is_trivially_copyable_v<T>, "items are copied on real-time threads");

public:
    BoundedQueue() noexcept {
        for (std::size_t i = 0; i < Capacity; ++i)
            m_cells[i].sequence.store(i, std::memory_order_relaxed);
    }
    BoundedQueue(const BoundedQueue&) = delete;
    BoundedQueue& operator=(const BoundedQueue&) = delete;

    // Safe from any thread. False when the queue is full.
    bool push(const T& item) noexcept {
        std::size_t pos = m_enqueue.load(std::memory_order_relaxed);
        for (;;) {
            Cell& cell = m_cells[pos & (Capacity - 1)];
            std::size_t seq = cell.sequence.load(std::memory_order_acquire);
            auto diff = static_cast<std::ptrdiff_t>(seq) - static_cast<std::ptrdiff_t>(pos);
            if (diff == 0) {
                if (m_enqueue.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
                    cell.item = item;
                    cell.sequence.store(pos + 1, std::memory_order_release);
                    return true;
                }
            } else if (diff < 0) {
                return false;
            } else {
                pos = m_enqueue.load(std::memory_order_relaxed);
            }
        }
    }

    // Safe from any thread. False when the queue is empty.
    bool pop(T& item) noexcept {
        std::size_t pos = m_dequeue.load(std::memory_order_relaxed);
        for (;;) {
            Cell& cell = m_cells[pos & (Capacity - 1)];
            std::size_t seq = cell.sequence.load(std::memory_order_acquire);
            auto diff = static_cast<std::ptrdiff_t>(seq) - static_cast<std::ptrdiff_t>(pos + 1);
            if (diff == 0) {
                if (m_dequeue.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
                    item = cell.item;
                    cell.sequence.store(pos + Capacity, std::memory_order_release);
                    return true;
                }
            } else if (diff < 0) {
                return false;
            } else {
                pos = m_dequeue.load(std::memory_order_relaxed);
            }
        }
    }

    // Approximate number of waiting items (exact when no other thread is pushing or popping).
    std::size_t size() const noexcept {
        std::size_t e = m_enqueue.load(std::memory_order_acquire);
        std::size_t d = m_dequeue.load(std::memory_order_acquire);
        return e >= d ? e - d : 0;
    }

private:
    struct Cell {
        std::atomic<std::size_t> sequence;
        T item;
    };
    std::array<Cell, Capacity> m_cells;
    alignas(64) std::atomic<std::size_t> m_enqueue{0};
    alignas(64) std::atomic<std::size_t> m_dequeue{0};
};

} // namespace platform
