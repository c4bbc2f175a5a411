#include "platform/GlobalMemory.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The handle is the header's address. A small block follows its header in one allocation; a
// large one is a mapping of its own.
struct BlockHeader {
    std::size_t size;   // bytes as requested
    std::byte* data;    // the block's bytes
    std::size_t mapped; // length of the block's own mapping; 0 when it follows the header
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

// Blocks from this size on are mappings of their own, laid out in whole large pages where the
// system has them, and present when allocated: a locked block of the old kernel was present in
// memory, the real-time threads that follow pointers into it must not wait for the system to
// hand out its pages, and the system hands out one large page far faster than the 512 small
// ones of its 2 MB, one fault at a time. Fresh mapped memory is zero already, so nothing is
// written twice. A block of 1..2 MB holds up to 1 MB more than asked for; smaller blocks share
// pages with others.
constexpr std::size_t kLargePageBytes = 2 * 1024 * 1024;
constexpr std::size_t kMappedBytes = kLargePageBytes / 2;

std::size_t pageSize() noexcept {
    static const std::size_t size = [] {
        const long page = sysconf(_SC_PAGESIZE);
        return page > 0 ? static_cast<std::size_t>(page) : std::size_t{4096};
    }();
    return size;
}

std::size_t roundUp(std::size_t bytes, std::size_t unit) noexcept {
    return (bytes + unit - 1) / unit * unit;
}

// Makes the pages of a fresh mapping present; false when the system has no memory for them.
bool populate(std::byte* start, std::size_t length) noexcept {
#ifdef MADV_POPULATE_WRITE
    if (madvise(start, length, MADV_POPULATE_WRITE) == 0)
        return true;
    if (errno != EINVAL)
        return false;
#endif
    // A system without the request: a write to each page (of zero, as the page holds) makes it
    // present.
    volatile std::byte* bytes = start;
    for (std::size_t offset = 0; offset < length; offset += pageSize())
        bytes[offset] = std::byte{0};
    return true;
}

// A zero-filled mapping of at least `bytes` bytes with its pages present, its length in
// `length`; nullptr when the system has no memory for it.
std::byte* mapPresent(std::size_t bytes, std::size_t& length) noexcept {
    if (bytes > (std::size_t{1} << 48))
        return nullptr; // more than any system maps
    length = roundUp(bytes, kLargePageBytes);
    // The block starts on a large-page boundary: map one large page more and give back what
    // lies before the boundary and after the block.
    const std::size_t reserve = length + kLargePageBytes;
    void* p = mmap(nullptr, reserve, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    auto* start = static_cast<std::byte*>(p);
    const auto address = reinterpret_cast<std::uintptr_t>(p);
    const std::size_t head = roundUp(address, kLargePageBytes) - address;
    if (head > 0)
        munmap(start, head);
    if (reserve - head > length)
        munmap(start + head + length, reserve - head - length);
    start += head;
#ifdef MADV_HUGEPAGE
    madvise(start, length, MADV_HUGEPAGE); // a hint: without large pages, small ones
#endif
    if (!populate(start, length)) {
        munmap(start, length);
        return nullptr;
    }
    return start;
}

BlockHeader* header(HGLOBAL handle) noexcept {
    auto* h = reinterpret_cast<BlockHeader*>(handle);
    return (h && h->magic == kMagic) ? h : nullptr;
}

} // namespace

HGLOBAL GlobalAlloc(UINT /*flags*/, std::size_t bytes) noexcept {
    if (g_allocFailures.strikes())
        return 0;
    BlockHeader* h = nullptr;
    if (bytes >= kMappedBytes) {
        void* raw = std::malloc(sizeof(BlockHeader));
        if (!raw)
            return 0;
        std::size_t length = 0;
        std::byte* data = mapPresent(bytes, length);
        if (!data) {
            std::free(raw);
            return 0;
        }
        h = new (raw) BlockHeader{bytes, data, length, {0}, kMagic};
    } else {
        void* raw = std::calloc(1, kHeaderSize + (bytes ? bytes : 1));
        if (!raw)
            return 0;
        h = new (raw)
            BlockHeader{bytes, static_cast<std::byte*>(raw) + kHeaderSize, 0, {0}, kMagic};
    }
    g_live.fetch_add(1, std::memory_order_relaxed);
    return reinterpret_cast<HGLOBAL>(h);
}

void* GlobalLock(HGLOBAL handle) noexcept {
    BlockHeader* h = header(handle);
    if (!h || g_lockFailures.strikes())
        return nullptr;
    h->locks.fetch_add(1, std::memory_order_relaxed);
    return h->data;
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
    if (h->mapped > 0)
        munmap(h->data, h->mapped);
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
