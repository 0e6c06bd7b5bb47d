#ifndef KESTOVA_FE_SPARE_CACHE_H
#define KESTOVA_FE_SPARE_CACHE_H

// A few spare objects of one kind that the library keeps, process-wide, for reuse.

#include <atomic>
#include <cstddef>

// The AddressSanitizer builds keep no spares: an object used after it was given back, or given
// back twice, must be freed memory for the sanitizer to report the fault.
#ifdef KESTOVA_SANITIZE
constexpr bool kKeepSpares = false;
#else
constexpr bool kKeepSpares = true;
#endif

// Slots are taken and filled atomically: threads running their own connections share a cache
// without waiting on each other. The cache is never destroyed: connections closed by exit handlers
// and static destructors still clear results through it. What it holds stays reachable through it
// until the process ends.
template <typename T, int Capacity>
class SpareCache
{
public:
    constexpr SpareCache() = default;
    SpareCache(const SpareCache&) = delete;
    SpareCache& operator=(const SpareCache&) = delete;

    // NULL when the cache is empty.
    T* take()
    {
        if (!kKeepSpares)
        {
            return NULL;
        }
        for (std::atomic<T*>& slot : slots_)
        {
            if (slot.load(std::memory_order_relaxed) != NULL)
            {
                T* spare = slot.exchange(NULL, std::memory_order_acquire);
                if (spare != NULL)
                {
                    return spare;
                }
            }
        }
        return NULL;
    }

    // False when the cache is full: the caller destroys the object.
    bool give(T* spare)
    {
        if (!kKeepSpares)
        {
            return false;
        }
        for (std::atomic<T*>& slot : slots_)
        {
            T* empty = NULL;
            if (slot.load(std::memory_order_relaxed) == NULL &&
                slot.compare_exchange_strong(empty, spare, std::memory_order_release, std::memory_order_relaxed))
            {
                return true;
            }
        }
        return false;
    }

private:
    std::atomic<T*> slots_[Capacity] = {};
};

#endif
