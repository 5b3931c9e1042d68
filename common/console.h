// The console: typed answers, the screen's text held until the run must wait and its one
// write, and the key wait.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

// The small console layer: the screen is an output stream, the keyboard an input stream,
// each with its descriptor when it has one. Programs take a Console so that tests can
// drive a whole run from memory.
struct Console {
  std::istream& in;
  std::ostream& out;
  bool inIsTerminal = false;
  bool outIsTerminal = false;
  int inFd = -1;  // the keyboard's descriptor for the single-key wait; -1 when there is none
  std::ostream* err = nullptr;  // where a last message goes when the screen cannot take it
  std::string typedAhead = {};  // keys the key wait read that belong to the next answers
  bool outClears = false;       // the screen is a terminal that takes the clearing codes
  int readError = 0;            // the system's error number once the keyboard could not be read
  int outFd = -1;         // the screen's descriptor, which ShowNow writes; -1: the stream alone
  std::string held = {};  // screen text not sent yet: it goes when the run must wait
  int screenError = 0;    // the system's error number once the screen could not be written
  // Held text the operator must not lose (an age warning that no key wait sent): a stop met
  // on a screen that fails before it is sent gives it on standard error first.
  std::string unshown = {};
};

// A control character other than a tab or a carriage return: what a cursor or editing key
// leaves in a line the terminal does not edit (Left sends "\x1b[D", Backspace 0x08 or
// 0x7f). A typed line holding one is not what the screen showed, so it is never a number.
inline constexpr bool IsKeyControl(char c) {
  auto u = static_cast<unsigned char>(c);
  return (u < 0x20 && c != '\t' && c != '\r') || u == 0x7f;
}

// How much of a typed line or word is kept; the rest is read and passed over, so that a
// line of any length, or input that never ends, is never held whole.
inline constexpr size_t lineKeep = 4096;
inline constexpr size_t wordKeep = 4096;

// True when the screen is a terminal that can be cleared (outClears).
inline bool ScreenClears(const Console& console) {
  return console.outIsTerminal && console.outClears;
}

// Clears the screen when ScreenClears, held as other screen text is; nothing otherwise, so
// that no escape codes reach a file, a pipe or a dumb terminal.
void ClearScreen(Console& console);

// Screen text is held in the console (held) and sent, all of it in one write, at the moment
// the run must wait or is done, as a careful program buffers a screen that is not
// interactive: before a read of the keyboard that may block (nothing typed ahead is left in
// the input's buffer), before the key wait on a terminal, before the lock is tried, with a
// stop's report, and at the end of the run; also once it holds screenHold bytes. On a
// terminal an answer is typed after its prompt is seen, so each prompt is still sent before
// its read; answers that wait already (a pipe, a file) let the prompts go together, fewer and
// larger writes.
inline constexpr size_t screenHold = 8192;

// Holds text for the screen, its lines fit to it (FitLines). Returns 0, or the system's
// error number of a screen that failed already: a screen that failed once stays failed.
// Each program's ShowOrStop (predictor/velta.h, derivation/runtime_error.h) ends the run
// with its own stop on a failure.
int HoldForScreen(Console& console, std::string_view text);

// The one write to the screen that tells its failure: text after what is held, all of it
// sent at once, its lines fit to the screen (FitLines). Returns 0, or the system's error
// number when the screen cannot take it (EIO when the system gave none), which is then
// kept in screenError. A screen that is not ready (left non-blocking by another program,
// and its output held by Ctrl-S or a slow line) is waited for, not failed: the text goes to
// its descriptor (outFd) whole, in as many writes as it takes.
int ShowNow(Console& console, std::string_view text = {});

// ShowNow for text sent as it stands (fixed in the program, or fit already), allocating
// nothing: the stop's report. It joins the held text in one write where the room held
// already takes it, and follows it in a second write where not. Through the stream when
// there is no descriptor (a test's screen); a failure marks the stream failed.
int SendNow(Console& console, std::string_view text) noexcept;

// The whole text to a descriptor of the screen, waiting while it is not ready; 0, or the
// system's error number (EIO when it gave none). Allocates nothing: the last stop uses it.
int WriteWhole(int fd, std::string_view text) noexcept;

// Reading the keyboard: the end of the input and a failure to read it (a folder or a
// closed descriptor as standard input, EIO for a job in the background) both end the
// answers; a failure also leaves the system's error number in console.readError. A screen
// that cannot take the held text, sent before a read that may block, ends them too, its
// error number in console.screenError, which each program tells as its screen's stop. A
// keyboard that another program left non-blocking and that has nothing typed yet is no
// failure: the answer is waited for (CallAgain).

// Waits until the descriptor has something to read (events POLLIN), its end or its failure
// included, or can take more (POLLOUT); for at most waitMs milliseconds when that is 0 or
// more. False when nothing came in that time or it cannot be waited on. For a keyboard or
// screen left non-blocking (O_NONBLOCK on a terminal or pipe that other processes share):
// its flags are theirs too and are left as they are, so that no process sharing it, and
// none after a kill, meets a mode it did not set.
bool AwaitReady(int fd, short events, int waitMs = -1);

// Whether a read (events POLLIN) or write (POLLOUT) of the descriptor that failed with the
// system's error number is made again: a caught signal interrupted it, or the descriptor
// was not ready and now is (AwaitReady). False for any other error, and for no descriptor.
bool CallAgain(int fd, int error, short events);

// Reads one typed line without its line end (a CR before the LF is dropped too), keeping
// at most its first lineKeep characters. Returns false at the end of the input.
bool ReadLine(Console& console, std::string& line);

// A typed line as ReadLine keeps it, and whether the whole line, the part not kept
// included, held a key control.
struct AnswerLine {
  std::string text;
  bool keyControl = false;
};
std::optional<AnswerLine> ReadAnswerLine(Console& console);

// Passes over blanks, tabs, CRs and empty lines, takes the word that follows and drops the
// rest of its line. A word longer than wordKeep characters, and any answer line that holds
// a key control, is given as the empty word, which no caller takes for a number. nullopt
// at the end of the input.
std::optional<std::string> ReadWord(Console& console);

// VELTA's wait for one key after its age warning, on the keyboard of the console.
// Waits for one key press, taken without echo. On a terminal the keyboard is put in raw
// mode for the wait and restored on every way out: the wait's end, and every signal that
// ends the process (process.h), which still ends it; a signal ignored at start stays
// ignored, and Ctrl-Z stops it until fg, when the wait goes on. A job in the background is
// stopped by the terminal until fg and only then reads the modes it puts back. A keyboard
// left non-blocking by another program is waited for all the same. Keys typed before the
// wait are dropped, and only the bytes of the one key are taken, what is typed after it
// being left for the next prompt: the sequence of an arrow or a function key, a UTF-8
// character, Alt with a key (an escape and that key, sent together), or Esc alone, when
// what follows it at once may begin an answer (a digit, a sign, a point, a blank or
// Enter). When the keyboard is not a terminal nothing is read. The signal actions after
// the wait are those from before it. Where no clearing of the screen follows
// (ScreenClears), the prompt's line is ended after the wait. On a terminal the held text is
// sent first (ShowNow): 0, or the system's error number of a screen that cannot take it, and
// then no wait; elsewhere it stays held for the next send, `unshown` (the warning's words)
// kept in the console until then, and the result is 0.
int WaitForKey(Console& console, std::string_view unshown = {});

// Puts the keyboard's settings from before the wait back while the wait has it in raw mode;
// nothing otherwise. Async-signal-safe: the ending-signal handler calls it.
void PutKeyboardBack();
