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
// without waiting on each other. At exit the cache destroys what it holds and refuses what comes
// later, which its owner then destroys itself.
template <typename T, int Capacity, void (*Destroy)(T*)>
class SpareCache
{
public:
    constexpr SpareCache() = default;
    SpareCache(const SpareCache&) = delete;
    SpareCache& operator=(const SpareCache&) = delete;
    ~SpareCache()
    {
        closed_.store(true);
        for (std::atomic<T*>& slot : slots_)
        {
            T* spare = slot.exchange(NULL);
            if (spare != NULL)
            {
                Destroy(spare);
            }
        }
    }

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

    // False when the cache is full or gone: the caller destroys the object.
    bool give(T* spare)
    {
        if (!kKeepSpares || closed_.load(std::memory_order_relaxed))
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
    std::atomic<bool> closed_{false};
};

#endif
