#include "HandleTable.h"

namespace Kit {
namespace {

// Slot values besides handles: a slot never used ends a search; a slot whose handle went lets a
// search go on past it, and takes the next handle added there.
constexpr std::uintptr_t EMPTY = 0;
constexpr std::uintptr_t REMOVED = 1;
constexpr std::size_t FIRST_CAPACITY = 256;

std::uintptr_t ValueOf(const void* handle) { return reinterpret_cast<std::uintptr_t>(handle); }

}  // namespace

// Open addressing with linear probing; at most half the slots hold a handle, so a search for a
// live handle is short and an addition always finds a free slot.
class HandleTable::Slots {
 public:
  explicit Slots(std::size_t capacity) : m_mask(capacity - 1), m_values(new std::atomic<std::uintptr_t>[capacity]) {
    for (std::size_t i = 0; i < capacity; ++i) m_values[i].store(EMPTY, std::memory_order_relaxed);
  }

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
  void Place(std::uintptr_t value) {
    std::size_t i = Start(value);
    while (m_values[i].load(std::memory_order_relaxed) > REMOVED) i = (i + 1) & m_mask;
    m_values[i].store(value, std::memory_order_release);
  }

  void CopyLiveTo(Slots& other) const {
    for (std::size_t i = 0; i <= m_mask; ++i) {
      const std::uintptr_t held = m_values[i].load(std::memory_order_relaxed);
      if (held > REMOVED) other.Place(held);
    }
  }

 private:
  // Handles are heap blocks: the low bits say little, a multiplicative hash spreads the rest.
  std::size_t Start(std::uintptr_t value) const {
    return static_cast<std::size_t>(((value >> 4) * 0x9E3779B97F4A7C15ull) >> 32) & m_mask;
  }

  std::size_t m_mask;
  std::unique_ptr<std::atomic<std::uintptr_t>[]> m_values;
};

HandleTable::HandleTable() {
  m_tables.push_back(std::make_unique<Slots>(FIRST_CAPACITY));
  m_current.store(m_tables.back().get(), std::memory_order_release);
}

HandleTable::~HandleTable() = default;

void HandleTable::Add(const void* handle) {
  std::lock_guard<std::mutex> lock(m_writers);
  if ((m_live + 1) * 2 > m_tables.back()->Capacity()) Grow();
  m_tables.back()->Place(ValueOf(handle));
  ++m_live;
}

void HandleTable::Remove(const void* handle) {
  std::lock_guard<std::mutex> lock(m_writers);
  std::atomic<std::uintptr_t>* slot = m_tables.back()->Find(ValueOf(handle));
  if (slot == nullptr) return;
  slot->store(REMOVED);
  --m_live;
}

bool HandleTable::Contains(const void* handle) const {
  const std::uintptr_t value = ValueOf(handle);
  return value > REMOVED && m_current.load()->Find(value) != nullptr;
}

void HandleTable::Grow() {
  auto bigger = std::make_unique<Slots>(m_tables.back()->Capacity() * 2);
  m_tables.back()->CopyLiveTo(*bigger);
  m_tables.push_back(std::move(bigger));
  m_current.store(m_tables.back().get());
}

}  // namespace Kit
