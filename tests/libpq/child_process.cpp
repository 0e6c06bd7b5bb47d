/*
 * Runs a function in a forked child cut off from the terminal, and reads pipes and waits for
 * children under time limits. Results come back over a separate report pipe, so they don't mix
 * with what the child prints. The readers and waitBounded turn their timeout into one steady-clock
 * deadline, so many small reads can't stretch it.
 */
#include "child_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace childtest
{
namespace
{
using Clock = std::chrono::steady_clock;

int remainingMs(Clock::time_point deadline)
{
    // Clamped at 0 because poll takes a negative timeout as waiting forever.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// One bounded read; false at end of file, error or timeout.
bool readSome(int fd, std::string& text, Clock::time_point deadline)
{
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, remainingMs(deadline)) <= 0)
        return false;
    char chunk[512];
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n <= 0)
        return false;
    text.append(chunk, static_cast<size_t>(n));
    return true;
}
} // namespace

int waitBounded(pid_t child, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    for (;;)
    {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (done < 0 && errno != EINTR)
            return -1;
        if (Clock::now() >= deadline)
        {
            kill(child, SIGKILL);
            // Reaps the killed child so that it doesn't remain a zombie.
            waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::string readUntil(int fd, const std::string& wanted, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string text;
    // Data is read in chunks, so the result may run on past the wanted text.
    while (text.find(wanted) == std::string::npos && readSome(fd, text, deadline))
    {
    }
    return text;
}

std::string readAll(int fd, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string text;
    while (readSome(fd, text, deadline))
    {
    }
    return text;
}

DetachedRun runWithoutTerminal(const std::string& input, const std::function<std::string()>& body, int timeoutMs,
                               const std::function<void(pid_t)>& started)
{
    int in[2], out[2], report[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(report) != 0)
        return {-1, "<pipe failed>", "", ""};
    const pid_t child = fork();
    if (child == 0)
    {
        // A new session has no controlling terminal, so opening /dev/tty fails in the child.
        setsid();
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        dup2(out[1], STDERR_FILENO);
        // While the child held its own copy of this write end, its standard input would never
        // reach end of file.
        close(in[1]);
        close(out[0]);
        close(report[0]);
        // The \x01 byte ends the report and the unread input follows it: "ab", \x01, "cd" splits
        // into report "ab" and unreadInput "cd".
        std::string text = body() + '\x01';
        char unread[256];
        const ssize_t n = read(STDIN_FILENO, unread, sizeof unread);
        text.append(unread, n > 0 ? static_cast<size_t>(n) : 0);
        const bool written = write(report[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        // _exit skips the exit handlers and buffered output inherited from the parent.
        _exit(written ? 0 : 1);
    }
    close(in[0]);
    close(out[1]);
    // With the parent's copy closed, readAll sees end of file once the child's side is gone.
    close(report[1]);
    if (started)
        started(child);
    const bool fed = write(in[1], input.data(), input.size()) == static_cast<ssize_t>(input.size());
    close(in[1]);
    const std::string text = readAll(report[0], timeoutMs);
    // Braced initialisers run left to right, so the child has been waited for before its output is
    // collected.
    DetachedRun run{waitBounded(child, timeoutMs), text, "", readAll(out[0], 500)};
    close(report[0]);
    close(out[0]);
    const size_t mark = text.find('\x01');
    if (!fed || mark == std::string::npos)
        return {-1, "<no report>", "", run.printed};
    run.report = text.substr(0, mark);
    run.unreadInput = text.substr(mark + 1);
    return run;
}
} // namespace childtest
