// VELTA's wait for one key after its age warning, on the keyboard of the console.
#pragma once

#include "common/console.h"

// Waits for one key press, taken without echo. On a terminal the keyboard is put in raw
// mode for the wait and restored on every way out: the wait's end, and every signal that
// ends the process (signals.h), which still ends it; a signal ignored at start stays
// ignored, and Ctrl-Z stops it until fg, when the wait goes on. A job in the background is
// stopped by the terminal until fg and only then reads the modes it puts back. Keys typed
// before the wait are dropped; only the bytes of the one key are taken: what is typed after
// it is left for the next prompt: Alt with a key is one key, and so is Esc, but digits,
// a sign, a point, a blank or Enter typed at once behind Esc are the next answer. A
// keyboard left non-blocking by another program is waited for all the same. When the
// keyboard is not a terminal nothing is read. The signal actions after the wait are those
// from before it. Where the screen is not cleared after it (ScreenClears), the prompt's
// line is ended after the key, as if it had been Enter.
void WaitForKey(Console& console);

// Puts the keyboard's settings from before the wait back while the wait has it in raw mode;
// nothing otherwise. Async-signal-safe: the ending-signal handler calls it.
void PutKeyboardBack();
