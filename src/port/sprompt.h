#ifndef KESTOVA_SPROMPT_H
#define KESTOVA_SPROMPT_H

// Asks on the controlling terminal and returns a new malloc'd line of at most
// maxlen characters without its line ending; NULL when there is no terminal
// or memory is short. The application's standard input and output are never
// used: they carry the application's own data.
char* simple_prompt(const char* prompt, int maxlen, bool echo);

// Writes the text on the controlling terminal; false when there is none.
bool terminal_puts(const char* text);

#endif
