#ifndef KESTOVA_TEST_CHILD_PROCESS_H
#define KESTOVA_TEST_CHILD_PROCESS_H

#include <string>
#include <sys/types.h>

// Test helpers for code that must run in a child process (terminal prompts).
namespace childtest
{
// Waits at most timeoutMs for the child; kills it when it overruns. Returns
// its exit code, or -1 when it was killed or did not exit normally.
int waitBounded(pid_t child, int timeoutMs);

// Reads from fd until the text holds `wanted` or timeoutMs passed; returns what was read.
std::string readUntil(int fd, const std::string& wanted, int timeoutMs);

// Reads everything until end of file or timeoutMs.
std::string readAll(int fd, int timeoutMs);
} // namespace childtest

#endif
