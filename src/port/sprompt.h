#ifndef KESTOVA_SPROMPT_H
#define KESTOVA_SPROMPT_H

// Asks on the controlling terminal (standard input and standard error when
// there is none) and returns a new malloc'd line of at most maxlen
// characters without its line ending; NULL only when memory is short.
char* simple_prompt(const char* prompt, int maxlen, bool echo);

#endif
