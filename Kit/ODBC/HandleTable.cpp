/*
 * Keeps the addresses of live handles in a hash table that can be searched while it is being
 * changed. Add and Remove take m_writers and work on the newest table, m_tables.back(). When an
 * addition would fill more than half of it, Grow copies the live handles to a larger table and
 * makes that one current.
 */
#include "HandleTable.h"

namespace Kit {
namespace {

// Must be a power of two, since capacity - 1 serves as the index mask (255 here); doubling in Grow
// keeps it so.
constexpr std::size_t FIRST_CAPACITY = 256;

}  // namespace

HandleTable::Slots::Slots(std::size_t capacity)
    : m_mask(capacity - 1), m_values(new std::atomic<std::uintptr_t>[capacity]) {
  for (std::size_t i = 0; i < capacity; ++i) m_values[i].store(EMPTY, std::memory_order_relaxed);
}

void HandleTable::Slots::Place(std::uintptr_t value) {
  std::size_t i = Start(value);
  while (m_values[i].load(std::memory_order_relaxed) > REMOVED) i = (i + 1) & m_mask;
  m_values[i].store(value, std::memory_order_release);
}

void HandleTable::Slots::CopyLiveTo(Slots& other) const {
  for (std::size_t i = 0; i <= m_mask; ++i) {
    const std::uintptr_t held = m_values[i].load(std::memory_order_relaxed);
    if (held > REMOVED) other.Place(held);
  }
}

HandleTable::HandleTable() {
  m_tables.push_back(std::make_unique<Slots>(FIRST_CAPACITY));
  m_current.store(m_tables.back().get(), std::memory_order_release);
}

HandleTable::~HandleTable() = default;

void HandleTable::Add(const void* handle) {
  std::lock_guard<std::mutex> lock(m_writers);
  // With 256 slots the 128th handle still fits (128 * 2 = 256); the 129th makes it grow to 512.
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

void HandleTable::Grow() {
  auto bigger = std::make_unique<Slots>(m_tables.back()->Capacity() * 2);
  m_tables.back()->CopyLiveTo(*bigger);
  m_tables.push_back(std::move(bigger));
  // Published only after the copy is complete, so a search never meets a half-filled table.
  m_current.store(m_tables.back().get());
}

}  // namespace Kit
