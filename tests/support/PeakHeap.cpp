/*
 * Replaces the global new and delete so that, while Measure runs an action, each allocation and
 * free moves shared atomic counters by the block's size. Measure zeroes the counters, turns
 * counting on, and turns it off again even when the action throws.
 */
#include "PeakHeap.h"

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace {

std::atomic<bool> counting{false};
std::atomic<long long> live{0};
std::atomic<long long> peak{0};
std::atomic<size_t> allocated{0};

void Count(void* p, long long sign)
{
    if (!counting.load(std::memory_order_relaxed))
        return;
    // The usable size of the block is used, not the requested size, so a block's allocation and
    // its free add and subtract the same amount.
    const long long bytes = sign * static_cast<long long>(malloc_usable_size(p));
    if (sign > 0)
        allocated.fetch_add(static_cast<size_t>(bytes), std::memory_order_relaxed);
    const long long now = live.fetch_add(bytes) + bytes;
    long long highest = peak.load();
    // A failed exchange reloads highest, so the loop also ends when another thread has already
    // stored a higher peak.
    while (now > highest && !peak.compare_exchange_weak(highest, now)) {
    }
}

}  // namespace

void* operator new(std::size_t size)
{
    // A zero-byte request asks malloc for one byte, so a successful new never returns null.
    void* p = std::malloc(size == 0 ? 1 : size);
    if (!p)
        throw std::bad_alloc();
    Count(p, 1);
    return p;
}
void* operator new[](std::size_t size)
{
    return operator new(size);
}
void operator delete(void* p) noexcept
{
    if (!p)
        return;
    Count(p, -1);
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    operator delete(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    operator delete(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    operator delete(p);
}

namespace PeakHeap {

Use Measure(const std::function<void()>& action)
{
    live = 0;
    peak = 0;
    allocated = 0;
    counting = true;
    try {
        action();
    } catch (...) {
        counting = false;
        throw;
    }
    counting = false;
    // The counters start from zero, so held is the net of what the action allocated and freed.
    return {static_cast<size_t>(peak.load()), live.load(), allocated.load()};
}

}  // namespace PeakHeap
