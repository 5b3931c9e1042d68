// VELTA's wait for one key after its age warning, on the keyboard of the console.
#pragma once

#include "common/console.h"

// Waits for one key press, taken without echo. On a terminal the keyboard is put in raw
// mode for the wait and restored on every way out: the wait's end, and every signal that
// ends the process (signals.h), which still ends it; a signal ignored at start stays
// ignored, and Ctrl-Z stops it until fg, when the wait goes on. A job in the background is
// stopped by the terminal until fg and only then reads the modes it puts back. A keyboard
// left non-blocking by another program is waited for all the same. Keys typed before the
// wait are dropped, and only the bytes of the one key are taken, what is typed after it
// being left for the next prompt: the sequence of an arrow or a function key, a UTF-8
// character, Alt with a key (an escape and that key, sent together), or Esc alone, when
// what follows it at once may begin an answer (a digit, a sign, a point, a blank or
// Enter). When the keyboard is not a terminal nothing is read. The signal actions after
// the wait are those from before it. Where no clearing of the screen follows
// (ScreenClears), the prompt's line is ended after the wait.
void WaitForKey(Console& console);

// Puts the keyboard's settings from before the wait back while the wait has it in raw mode;
// nothing otherwise. Async-signal-safe: the ending-signal handler calls it.
void PutKeyboardBack();
