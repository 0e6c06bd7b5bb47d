/*
 * Drives password prompts from the far side of a pseudo-terminal. A forked child calls
 * simple_prompt and sends its answers up a pipe, while the parent waits for each prompt on the
 * master side before typing. Reading the pipe to its end gives the result, after which the parent
 * waits for the child and closes the master. A separate case runs with no terminal at all and
 * checks that the standard streams are untouched.
 */
#include "child_process.h"
#include "sprompt.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace
{
const int kTimeoutMs = 10000;

// Sends the child's report up the pipe and ends the child.
[[noreturn]] void reportAndExit(int fd, const std::string& report)
{
    const ssize_t written = write(fd, report.data(), report.size());
    // _exit ends the child without running the test program's exit handlers or flushing stdio
    // buffers copied by the fork.
    _exit(written == static_cast<ssize_t>(report.size()) ? 0 : 1);
}

// In a child whose controlling terminal is a pseudo-terminal that passes
// carriage returns through, types `line` at the prompt and then "next" at a
// second prompt; returns both answers joined by '|'.
std::string promptOnTerminal(const std::string& line, int maxlen)
{
    int result[2];
    if (pipe(result) != 0)
        return "<pipe failed>";
    int master = -1;
    const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
    if (child < 0)
        return "<forkpty failed>";
    if (child == 0)
    {
        close(result[0]);
        close(STDIN_FILENO);
        termios mode{};
        const int tty = open("/dev/tty", O_RDWR);
        tcgetattr(tty, &mode);
        // With ICRNL set the terminal would turn '\r' into '\n', so "secret\r\n" would arrive as
        // two lines and the empty second one would answer the next prompt.
        mode.c_iflag &= ~ICRNL;
        tcsetattr(tty, TCSANOW, &mode);
        close(tty);
        char* answer = simple_prompt("Prompt: ", maxlen, false);
        char* next = simple_prompt("Next: ", 10, true);
        reportAndExit(result[1], std::string(answer ? answer : "<null>") + "|" + (next ? next : "<null>"));
    }
    // The child must hold the last write end, or readAll would see no end of file when it exits.
    close(result[1]);
    childtest::readUntil(master, "Prompt: ", kTimeoutMs);
    std::string report = "<write failed>";
    if (write(master, line.data(), line.size()) == static_cast<ssize_t>(line.size()))
    {
        // Anything left over from the first line would be taken by this second prompt, which is
        // how undrained input shows up in the report.
        childtest::readUntil(master, "Next: ", kTimeoutMs);
        if (write(master, "next\n", 5) == 5)
            report = childtest::readAll(result[0], kTimeoutMs);
    }
    // The master stays open until after this wait, since closing it hangs up the child's terminal.
    EXPECT_EQ(childtest::waitBounded(child, kTimeoutMs), 0);
    close(result[0]);
    close(master);
    return report;
}
} // namespace

TEST(SimplePrompt, ReadsOneLineFromTheTerminal)
{
    struct Case
    {
        const char* name;
        std::string line;
        std::string answers;
    };
    // With a maximum of 100, a line of 150 characters is cut to 100 and the other 50 are discarded
    // with the newline. A line of exactly 100 must also lose its newline, or the second answer
    // would be empty.
    const Case cases[] = {
        {"plain line", "secret\n", "secret|next"},
        {"carriage return and newline removed", "secret\r\n", "secret|next"},
        {"over-long line cut and drained", std::string(150, 'x') + "\n", std::string(100, 'x') + "|next"},
        {"line of exactly the maximum", std::string(100, 'y') + "\n", std::string(100, 'y') + "|next"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(promptOnTerminal(c.line, 100), c.answers) << c.name;
}

// Without a controlling terminal the application's standard input is its own
// data: nothing is read from it and nothing is written to its output.
TEST(SimplePrompt, WithoutTerminalAnswersNothingAndLeavesTheStandardStreamsAlone)
{
    const childtest::DetachedRun run = childtest::runWithoutTerminal(
        "secret\n",
        [] {
            char* answer = simple_prompt("New password: ", 100, false);
            const bool shown = terminal_puts("The password has expired.\n");
            return std::string(answer ? answer : "<null>") + (shown ? "|shown" : "|not shown");
        },
        kTimeoutMs);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.report, "<null>|not shown");
    EXPECT_EQ(run.unreadInput, "secret\n");
    EXPECT_EQ(run.printed, "");
}

TEST(SimplePrompt, AsksOnTheTerminalWithEchoOff)
{
    int result[2];
    ASSERT_EQ(pipe(result), 0);
    int master = -1;
    const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        close(result[0]);
        // Standard input is closed so that only the terminal can answer.
        close(STDIN_FILENO);
        char* answer = simple_prompt("New password: ", 100, false);
        ssize_t written = write(result[1], answer, strlen(answer));
        free(answer);
        _exit(written >= 0 ? 0 : 1);
    }
    close(result[1]);
    const std::string screen = childtest::readUntil(master, "New password: ", kTimeoutMs);
    ASSERT_NE(screen.find("New password: "), std::string::npos) << screen;
    ASSERT_EQ(write(master, "hidden\n", 7), 7);
    const std::string answer = childtest::readAll(result[0], kTimeoutMs);
    // An echo of the typed answer would appear on the terminal between the prompt and this
    // newline.
    const std::string after = childtest::readUntil(master, "\n", kTimeoutMs);
    EXPECT_EQ(childtest::waitBounded(child, kTimeoutMs), 0);
    close(result[0]);
    close(master);
    EXPECT_EQ(answer, "hidden");
    EXPECT_EQ(after.find("hidden"), std::string::npos) << "the answer was echoed: " << after;
}
