#pragma once
// The set of live handles. Every ODBC call asks it whether its handle is one, so that question
// takes no lock (and is inline): threads working on handles of their own never wait on each
// other for it. Adding and removing, far rarer, take turns under a lock. A removal, and the
// question, are sequentially consistent: freeing a handle relies on it (HandleUses).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace Kit {

class HandleTable {
 public:
  HandleTable();
  ~HandleTable();
  HandleTable(const HandleTable&) = delete;
  HandleTable& operator=(const HandleTable&) = delete;

  void Add(const void* handle);
  void Remove(const void* handle);
  bool Contains(const void* handle) const {
    const std::uintptr_t value = ValueOf(handle);
    return value > REMOVED && m_current.load()->Find(value) != nullptr;
  }

 private:
  // Slot values besides handles: a slot never used ends a search; a slot whose handle went lets
  // a search go on past it, and takes the next handle added there.
  static constexpr std::uintptr_t EMPTY = 0;
  static constexpr std::uintptr_t REMOVED = 1;

  // Open addressing with linear probing; at most half the slots hold a handle, so a search for a
  // live handle is short and an addition always finds a free slot.
  class Slots {
   public:
    explicit Slots(std::size_t capacity);

    std::size_t Capacity() const { return m_mask + 1; }

    // The slot that holds value, or null.
    std::atomic<std::uintptr_t>* Find(std::uintptr_t value) const {
      std::size_t i = Start(value);
      for (std::size_t probes = 0; probes <= m_mask; ++probes, i = (i + 1) & m_mask) {
        const std::uintptr_t held = m_values[i].load();
        if (held == value) return &m_values[i];
        if (held == EMPTY) return nullptr;
      }
      return nullptr;
    }

    // Writers only, with a slot to spare.
    void Place(std::uintptr_t value);
    void CopyLiveTo(Slots& other) const;

   private:
    // Handles are heap blocks: the low bits say little, a multiplicative hash spreads the rest.
    std::size_t Start(std::uintptr_t value) const {
      return static_cast<std::size_t>(((value >> 4) * 0x9E3779B97F4A7C15ull) >> 32) & m_mask;
    }

    std::size_t m_mask;
    std::unique_ptr<std::atomic<std::uintptr_t>[]> m_values;
  };

  static std::uintptr_t ValueOf(const void* handle) { return reinterpret_cast<std::uintptr_t>(handle); }
  void Grow();

  // The slots in use; an outgrown table stays (in m_tables) while the process lives, since a
  // question begun on it may still be reading it. Each is twice the size of the one before, so
  // the outgrown ones add up to less than the table in use.
  std::atomic<const Slots*> m_current;
  std::mutex m_writers;
  std::vector<std::unique_ptr<Slots>> m_tables;
  std::size_t m_live = 0;
};

}  // namespace Kit
