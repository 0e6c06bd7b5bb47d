#pragma once
// The set of live handles. Every ODBC call asks it whether its handle is one, so that question
// takes no lock: threads working on handles of their own never wait on each other for it.
// Adding and removing, far rarer, take turns under a lock. A removal, and the question, are
// sequentially consistent: freeing a handle relies on it (HandleUses).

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
  bool Contains(const void* handle) const;

 private:
  class Slots;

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
