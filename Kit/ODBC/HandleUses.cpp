#include "HandleUses.h"

#include <pthread.h>

#include <atomic>
#include <optional>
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

}  // namespace

// Plain data, so that a call reaches its thread's marks without a check that they were made.
struct HandleUses::ThreadMarks {
  Record* record = nullptr;
  int depth = 0;
};

namespace {

thread_local HandleUses::ThreadMarks t_mine;

// Gives the thread's record back when the thread ends. A thread's key destructors run after its
// C++ thread-locals are gone, whose destructors may still make calls; a call from a later key
// destructor claims a record anew and sets the key again, so the system runs this once more (it
// repeats the destructors of keys set again up to PTHREAD_DESTRUCTOR_ITERATIONS times).
void GiveBack(void* record) {
  t_mine.record = nullptr;
  static_cast<Record*>(record)->taken.store(false);
}

// Without a key (the process has used them all) a thread's record is never given back.
std::optional<pthread_key_t> MakeKey() {
  pthread_key_t key{};
  if (pthread_key_create(&key, GiveBack) != 0) return std::nullopt;
  return key;
}

// Once a thread: kept out of the path of every call.
[[gnu::cold, gnu::noinline]] void ClaimForThisThread() {
  static const std::optional<pthread_key_t> key = MakeKey();
  t_mine.record = Claim();
  if (key) pthread_setspecific(*key, t_mine.record);
}

}  // namespace

// The mark and the checks on either side are sequentially consistent: what makes the two sides
// see each other is their single order. The unmark need only publish the call's last use of the
// handle to whoever waits for it, which a release store does.
HandleUses::ThreadMarks* HandleUses::Mark(const void* handle) {
  ThreadMarks* mine = &t_mine;
  asm("" : "+r"(mine));  // the address once: the compiler would look it up anew for each use
  if (mine->record == nullptr) ClaimForThisThread();
  if (mine->depth == DEPTH) return nullptr;
  mine->record->marks[mine->depth++].store(handle);
  return mine;
}

void HandleUses::Unmark(ThreadMarks* mine) {
  mine->record->marks[--mine->depth].store(nullptr, std::memory_order_release);
}

void HandleUses::AwaitNone(const void* handle) {
  // The calls still marking it end soon: each finds it retired once it has the handle's lock.
  while (AnyMarks(handle)) std::this_thread::yield();
}

int HandleUses::RecordsTaken() {
  int taken = 0;
  for (const Record* record = g_records.load(); record != nullptr; record = record->next) taken += record->taken.load();
  return taken;
}

}  // namespace Kit
