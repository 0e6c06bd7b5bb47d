#include "HandleUses.h"

#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace Kit {
namespace {

constexpr int DEPTH = 4;

// One thread's marks, innermost last. Records are never freed: a thread that ends gives its
// record back for the next thread to take, so those who wait may walk the list at any time.
struct Record {
  std::atomic<const void*> marks[DEPTH] = {};
  std::atomic<bool> taken{true};
  Record* next = nullptr;
};

std::atomic<Record*> g_records{nullptr};

Record* Claim() {
  for (Record* record = g_records.load(); record != nullptr; record = record->next) {
    bool free = false;
    if (record->taken.compare_exchange_strong(free, true)) return record;
  }
  auto* record = new Record;
  record->next = g_records.load();
  while (!g_records.compare_exchange_weak(record->next, record)) {
  }
  return record;
}

bool AnyMarks(const void* handle) {
  for (const Record* record = g_records.load(); record != nullptr; record = record->next)
    for (const auto& mark : record->marks)
      if (mark.load() == handle) return true;
  return false;
}

// A call stores its mark and then loads from the live set; a freeing stores the removal and then
// loads the marks. For one of them to see the other, a full barrier must stand between the store
// and the load on both sides. Calls are many and freeings few, so the freeing thread makes every
// other thread of the process pass one (membarrier) and a call only keeps the compiler from
// moving its load before its store: a call that passes that barrier before its mark finds the
// handle gone, one that passes it later has its mark seen. Where the kernel has no such barrier,
// both sides fence.
bool RegisterProcessBarrier() {
  return syscall(__NR_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
}

// Set when the library loads, before any call.
const bool g_processBarrier = RegisterProcessBarrier();

void CallBarrier() {
  if (g_processBarrier)
    std::atomic_signal_fence(std::memory_order_seq_cst);
  else
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

void FreeingBarrier() {
  if (g_processBarrier)
    syscall(__NR_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0);
  else
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

}  // namespace

// Plain data, so that a call reaches it without a check that it was made.
struct HandleUses::ThreadMarks {
  Record* record = nullptr;
  int depth = 0;
};

namespace {

thread_local HandleUses::ThreadMarks t_mine;

// Gives the thread's record back when the thread ends.
struct RecordKeeper {
  ~RecordKeeper() {
    t_mine.record->taken.store(false);
    t_mine.record = nullptr;
  }
};

// Once a thread: kept out of the path of every call.
[[gnu::cold, gnu::noinline]] void ClaimForThisThread() {
  t_mine.record = Claim();
  thread_local RecordKeeper keeper;
}

}  // namespace

HandleUses::ThreadMarks* HandleUses::Mark(const void* handle) {
  ThreadMarks* mine = &t_mine;
  asm("" : "+r"(mine));  // the address once: the compiler would look it up anew for each use
  if (mine->record == nullptr) ClaimForThisThread();
  if (mine->depth == DEPTH) return nullptr;
  mine->record->marks[mine->depth++].store(handle, std::memory_order_relaxed);
  CallBarrier();
  return mine;
}

// The unmark need only publish the call's last use of the handle to whoever waits for it.
void HandleUses::Unmark(ThreadMarks* mine) {
  mine->record->marks[--mine->depth].store(nullptr, std::memory_order_release);
}

HandleUses::Waiter::Waiter() { FreeingBarrier(); }

void HandleUses::Waiter::AwaitNone(const void* handle) const {
  // The calls still marking it end soon: each finds it retired once it has the handle's lock.
  while (AnyMarks(handle)) std::this_thread::yield();
}

}  // namespace Kit
