/*
 * Talks to the user through /dev/tty, either writing a text or asking for one line of input. A
 * prompt opens the terminal, turns echo off if asked, reads the answer, then restores the settings
 * before closing. The answer is a malloc'd string that the caller must free; NULL means no
 * terminal or no memory, while end of input gives an empty string.
 */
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

// The controlling terminal, never the application's standard streams: those
// carry the application's own data.
PromptTerminal openTerminal()
{
    FILE* in = fopen("/dev/tty", "r");
    FILE* out = fopen("/dev/tty", "w");
    // Both streams or neither: a half-opened terminal is closed again, so callers have nothing to
    // clean up.
    if (in && out)
        return {in, out, true};
    if (in)
        fclose(in);
    if (out)
        fclose(out);
    return {nullptr, nullptr, false};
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
    // A full buffer without a newline means input is left over: with maxlen 4, "secret" is stored
    // as "secr" and "et" is read away with its newline.
    if (length > 0 && destination[length - 1] != '\n' && static_cast<int>(length) == maxlen)
        discardRestOfLine(in);
    while (length > 0 && (destination[length - 1] == '\n' || destination[length - 1] == '\r'))
        destination[--length] = '\0';
}
} // namespace

bool terminal_puts(const char* text)
{
    FILE* out = fopen("/dev/tty", "w");
    if (!out)
        return false;
    const bool written = fputs(text, out) >= 0;
    // fclose stands first so that the stream is closed even after a failed fputs; it also flushes,
    // which is where a write error may first show.
    return fclose(out) == 0 && written;
}

char* simple_prompt(const char* prompt, int maxlen, bool echo)
{
    PromptTerminal terminal = openTerminal();
    if (!terminal.opened)
        return nullptr;
    char* destination = static_cast<char*>(malloc(maxlen + 1));
    if (!destination)
    {
        fclose(terminal.in);
        fclose(terminal.out);
        return nullptr;
    }
    termios saved{};
    bool echoOff = false;
    if (!echo && tcgetattr(fileno(terminal.in), &saved) == 0)
    {
        // The change is made on a copy, since saved must keep the original settings for the
        // restore.
        termios silent = saved;
        silent.c_lflag &= ~ECHO;
        echoOff = tcsetattr(fileno(terminal.in), TCSAFLUSH, &silent) == 0;
    }

    fputs(prompt, terminal.out);
    // The prompt may still sit in the stream's buffer and has to appear before the read blocks.
    fflush(terminal.out);

    readLine(terminal.in, destination, maxlen);

    if (!echo)
    {
        if (echoOff)
            tcsetattr(fileno(terminal.in), TCSAFLUSH, &saved);
        // With echo off the user's Enter does not move the cursor, so the line is ended here.
        fputs("\n", terminal.out);
        fflush(terminal.out);
    }
    fclose(terminal.in);
    fclose(terminal.out);
    return destination;
}
