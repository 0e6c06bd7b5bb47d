#ifndef KESTOVA_TEST_CHILD_PROCESS_H
#define KESTOVA_TEST_CHILD_PROCESS_H

#include <functional>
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

struct DetachedRun
{
    int exitCode;
    std::string report;      // what the body returned
    std::string unreadInput; // what it left of its standard input
    std::string printed;     // what it wrote to its standard output and error
};

// Runs body in a child process without a controlling terminal, whose standard
// input holds `input` and whose standard output and error are captured;
// started, when given, learns the child's process id at once.
DetachedRun runWithoutTerminal(const std::string& input, const std::function<std::string()>& body, int timeoutMs,
                               const std::function<void(pid_t)>& started = nullptr);
} // namespace childtest

#endif
