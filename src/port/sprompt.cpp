#include "sprompt.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <termios.h>
#include <unistd.h>

namespace
{
struct PromptTerminal
{
    FILE* in;
    FILE* out;
    bool opened;
};

PromptTerminal openTerminal()
{
    FILE* in = fopen("/dev/tty", "r");
    FILE* out = fopen("/dev/tty", "w");
    if (in && out)
        return {in, out, true};
    if (in)
        fclose(in);
    if (out)
        fclose(out);
    return {stdin, stderr, false};
}

// Reads the rest of an over-long line so that it does not become the next answer.
void discardRestOfLine(FILE* in)
{
    char chunk[128];
    do
    {
        if (!fgets(chunk, sizeof chunk, in))
            return;
    } while (!strchr(chunk, '\n'));
}

void readLine(FILE* in, char* destination, int maxlen)
{
    if (!fgets(destination, maxlen + 1, in))
    {
        destination[0] = '\0';
        return;
    }
    size_t length = strlen(destination);
    if (length > 0 && destination[length - 1] != '\n' && static_cast<int>(length) == maxlen)
        discardRestOfLine(in);
    while (length > 0 && (destination[length - 1] == '\n' || destination[length - 1] == '\r'))
        destination[--length] = '\0';
}
} // namespace

char* simple_prompt(const char* prompt, int maxlen, bool echo)
{
    char* destination = static_cast<char*>(malloc(maxlen + 1));
    if (!destination)
        return nullptr;

    PromptTerminal terminal = openTerminal();
    termios saved{};
    bool echoOff = false;
    if (!echo && tcgetattr(fileno(terminal.in), &saved) == 0)
    {
        termios silent = saved;
        silent.c_lflag &= ~ECHO;
        echoOff = tcsetattr(fileno(terminal.in), TCSAFLUSH, &silent) == 0;
    }

    fputs(prompt, terminal.out);
    fflush(terminal.out);

    readLine(terminal.in, destination, maxlen);

    if (!echo)
    {
        if (echoOff)
            tcsetattr(fileno(terminal.in), TCSAFLUSH, &saved);
        fputs("\n", terminal.out);
        fflush(terminal.out);
    }
    if (terminal.opened)
    {
        fclose(terminal.in);
        fclose(terminal.out);
    }
    return destination;
}
