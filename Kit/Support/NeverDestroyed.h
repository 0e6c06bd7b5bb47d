#pragma once

#include <new>
#include <utility>

namespace Kit {

// Process-wide state that outlives every handle: built in static storage and never destroyed.
// Applications call the driver from exit handlers and from their own static destructors, which
// may run after the library's static objects are gone; a call made there must still find the
// state it reaches. What the object holds stays reachable through the static storage, so leak
// checkers count it in use, not lost. Reached without an indirection, unlike an object made with
// new and kept through a pointer.
template <typename T>
class NeverDestroyed {
public:
    template <typename... Args>
    explicit NeverDestroyed(Args&&... args)
    {
        ::new (static_cast<void*>(m_storage)) T(std::forward<Args>(args)...);
    }
    NeverDestroyed(const NeverDestroyed&) = delete;
    NeverDestroyed& operator=(const NeverDestroyed&) = delete;

    T& operator*() { return *std::launder(reinterpret_cast<T*>(m_storage)); }
    const T& operator*() const { return *std::launder(reinterpret_cast<const T*>(m_storage)); }
    T* operator->() { return &**this; }
    const T* operator->() const { return &**this; }

private:
    alignas(T) unsigned char m_storage[sizeof(T)];
};

} // namespace Kit
