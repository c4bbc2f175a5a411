#include "platform/GlobalMemory.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Each block is preceded by its header; the handle is the header's address.
struct BlockHeader {
    std::size_t size;
    std::atomic<int> locks;
    std::uint32_t magic;
};
constexpr std::uint32_t kMagic = 0x474D454Du; // "GMEM"
constexpr std::size_t kHeaderSize = (sizeof(BlockHeader) + 15) & ~std::size_t{15};

// Injected failures: how many successes to let pass first, then how many to fail.
struct FailureSeam {
    std::atomic<int> skip{0};
    std::atomic<int> fail{0};

    bool strikes() noexcept {
        if (fail.load(std::memory_order_relaxed) <= 0)
            return false;
        if (skip.load(std::memory_order_relaxed) > 0) {
            skip.fetch_sub(1, std::memory_order_relaxed);
            return false;
        }
        return fail.fetch_sub(1, std::memory_order_relaxed) > 0;
    }
    void set(int s, int f) noexcept {
        skip.store(s, std::memory_order_relaxed);
        fail.store(f, std::memory_order_relaxed);
    }
};

FailureSeam g_allocFailures;
FailureSeam g_lockFailures;
std::atomic<long> g_live{0};

// Blocks from this size on are faulted in when allocated: a locked block of the old kernel was
// present in memory, and the real-time threads that follow pointers into it must not wait for
// the system to hand out its pages one fault at a time. Smaller blocks share pages with others.
constexpr std::size_t kPrefaultBytes = 32 * 1024;

std::size_t pageSize() noexcept {
    static const std::size_t size = [] {
        const long page = sysconf(_SC_PAGESIZE);
        return page > 0 ? static_cast<std::size_t>(page) : std::size_t{4096};
    }();
    return size;
}

// Makes the pages of a fresh block present, in one request to the system where it can (much
// cheaper than a fault per page), else by writing to each page. The block is zero-filled either
// way: the writes store zeros.
void prefault(std::byte* data, std::size_t bytes) noexcept {
    const std::size_t page = pageSize();
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (start + page - 1) & ~(page - 1);
    const std::uintptr_t last = (start + bytes) & ~(page - 1);
#ifdef MADV_POPULATE_WRITE
    if (last > first &&
        madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE) == 0)
        return;
#endif
    volatile std::byte* p = data;
    for (std::size_t offset = 0; offset < bytes; offset += page)
        p[offset] = std::byte{0};
}

BlockHeader* header(HGLOBAL handle) noexcept {
    auto* h = reinterpret_cast<BlockHeader*>(handle);
    return (h && h->magic == kMagic) ? h : nullptr;
}

} // namespace

HGLOBAL GlobalAlloc(UINT /*flags*/, std::size_t bytes) noexcept {
    if (g_allocFailures.strikes())
        return 0;
    void* raw = std::calloc(1, kHeaderSize + (bytes ? bytes : 1));
    if (!raw)
        return 0;
    auto* h = new (raw) BlockHeader{bytes, {0}, kMagic};
    if (bytes >= kPrefaultBytes)
        prefault(static_cast<std::byte*>(raw) + kHeaderSize, bytes);
    g_live.fetch_add(1, std::memory_order_relaxed);
    return reinterpret_cast<HGLOBAL>(h);
}

void* GlobalLock(HGLOBAL handle) noexcept {
    BlockHeader* h = header(handle);
    if (!h || g_lockFailures.strikes())
        return nullptr;
    h->locks.fetch_add(1, std::memory_order_relaxed);
    return reinterpret_cast<char*>(h) + kHeaderSize;
}

bool GlobalUnlock(HGLOBAL handle) noexcept {
    BlockHeader* h = header(handle);
    if (!h)
        return false;
    int before = h->locks.load(std::memory_order_relaxed);
    while (before > 0 && !h->locks.compare_exchange_weak(before, before - 1)) {
    }
    return before - 1 > 0;
}

HGLOBAL GlobalFree(HGLOBAL handle) noexcept {
    BlockHeader* h = header(handle);
    if (!h)
        return handle;
    h->magic = 0;
    h->~BlockHeader();
    std::free(h);
    g_live.fetch_sub(1, std::memory_order_relaxed);
    return 0;
}

std::size_t GlobalSize(HGLOBAL handle) noexcept {
    BlockHeader* h = header(handle);
    return h ? h->size : 0;
}

namespace platform {

void failAllocations(int skip, int count) noexcept {
    g_allocFailures.set(skip, count);
}

void failLocks(int skip, int count) noexcept {
    g_lockFailures.set(skip, count);
}

long liveGlobalBlocks() noexcept {
    return g_live.load(std::memory_order_relaxed);
}

} // namespace platform
