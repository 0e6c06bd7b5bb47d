#include "child_process.h"
#include "sprompt.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <pty.h>
#include <string>
#include <unistd.h>

namespace
{
const int kTimeoutMs = 10000;

// In a child without a controlling terminal (so the prompt falls back to
// standard input), feeds `input` and returns what simple_prompt answered.
std::string promptFromStandardInput(const std::string& input, int maxlen, std::string* rest = nullptr)
{
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0)
        return "<pipe failed>";
    const pid_t child = fork();
    if (child == 0)
    {
        setsid();
        dup2(in[0], STDIN_FILENO);
        close(in[1]);
        char* answer = simple_prompt("Prompt: ", maxlen, false);
        std::string report = std::string(answer) + '\x01';
        // What the prompt left unread on its input proves the over-long line was drained.
        char next[64] = "";
        if (fgets(next, sizeof next, stdin))
            report += next;
        free(answer);
        ssize_t written = write(out[1], report.data(), report.size());
        _exit(written == static_cast<ssize_t>(report.size()) ? 0 : 1);
    }
    close(in[0]);
    close(out[1]);
    ssize_t written = write(in[1], input.data(), input.size());
    close(in[1]);
    const std::string report = childtest::readAll(out[0], kTimeoutMs);
    close(out[0]);
    EXPECT_EQ(written, static_cast<ssize_t>(input.size()));
    EXPECT_EQ(childtest::waitBounded(child, kTimeoutMs), 0);
    const size_t mark = report.find('\x01');
    if (mark == std::string::npos)
        return "<no answer>";
    if (rest)
        *rest = report.substr(mark + 1);
    return report.substr(0, mark);
}
} // namespace

TEST(SimplePrompt, ReadsStandardInputWithoutTerminal)
{
    struct Case
    {
        const char* name;
        std::string input;
        std::string answer;
        std::string rest;
    };
    const std::string longLine(150, 'x');
    const Case cases[] = {
        {"plain line", "secret\nnext\n", "secret", "next\n"},
        {"carriage return and newline removed", "secret\r\nnext\n", "secret", "next\n"},
        {"over-long line cut and drained", longLine + "\nnext\n", std::string(100, 'x'), "next\n"},
        {"line of exactly the maximum", std::string(100, 'y') + "\nnext\n", std::string(100, 'y'), "next\n"},
        {"end of input is empty", "", "", ""},
    };
    for (const Case& c : cases)
    {
        std::string rest;
        EXPECT_EQ(promptFromStandardInput(c.input, 100, &rest), c.answer) << c.name;
        EXPECT_EQ(rest, c.rest) << c.name;
    }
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
    const std::string after = childtest::readUntil(master, "\n", kTimeoutMs);
    EXPECT_EQ(childtest::waitBounded(child, kTimeoutMs), 0);
    close(result[0]);
    close(master);
    EXPECT_EQ(answer, "hidden");
    EXPECT_EQ(after.find("hidden"), std::string::npos) << "the answer was echoed: " << after;
}
