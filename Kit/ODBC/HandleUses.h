#pragma once
// The handles that calls are using at this moment, so that a handle freed by one thread is
// deleted only after every call of another thread that found it has let go of it. A call marks
// its handle in a record of its own thread before it checks that the handle is live, and whoever
// frees a handle takes it out of the live set before it looks for marks: one of the two always
// sees the other. Neither side takes a lock.

namespace Kit {

class HandleUses {
 public:
  // This thread's marks.
  struct ThreadMarks;

  // Marks the handle as used by this thread's call and returns this thread's marks, for Unmark
  // (so that a call looks up its thread's record once). Null when this thread's calls already
  // use as many handles as a record holds (they nest no deeper than a descriptor inside a call).
  static ThreadMarks* Mark(const void* handle);
  // Ends the latest mark of the thread whose marks Mark returned.
  static void Unmark(ThreadMarks* mine);
  // Waits until no thread marks the handle. It must be out of the live set already, so that no
  // new use can begin.
  static void AwaitNone(const void* handle);
  // How many threads hold a record at this moment; one that has ended holds none.
  static int RecordsTaken();
};

}  // namespace Kit
