#include "common/console.h"

#include "common/process.h"

#include <cerrno>
#include <csignal>
#include <ostream>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {
// The keyboard's settings from before the wait and the raw ones of the wait, kept where a
// signal handler can reach them.
struct termios savedTerminal;
struct termios rawTerminal;
volatile std::sig_atomic_t waitFd = -1;  // the keyboard while the wait lasts
volatile std::sig_atomic_t rawFd = -1;   // the keyboard while it is in raw mode

struct sigaction stopBefore;

// Ctrl-Z: the shell gets its terminal back as it was, the process stops for real, and at
// fg the wait goes on in raw mode, with this handler in place for the next Ctrl-Z.
extern "C" void RestoreAndStop(int) {
  int savedErrno = errno;
  int fd = waitFd;
  PutKeyboardBack();
  SetSignalAction(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  raise(SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);  // the stop takes place here
  sigprocmask(SIG_BLOCK, &stop, nullptr);
  SetSignalAction(SIGTSTP, RestoreAndStop);
  if (fd >= 0) {
    rawFd = fd;
    tcsetattr(fd, TCSANOW, &rawTerminal);
  }
  errno = savedErrno;
}

// True when the signal would stop the process: its default action, and not blocked.
bool StopsOn(int signalNumber) {
  struct sigaction action {};
  sigset_t blocked;
  sigaction(signalNumber, nullptr, &action);
  sigprocmask(SIG_BLOCK, nullptr, &blocked);
  return action.sa_handler == SIG_DFL && !sigismember(&blocked, signalNumber);
}

// Only the foreground job may take the keyboard. A job started in the background is
// stopped here as the terminal stops it, and goes on when fg gives it the terminal; the
// modes it then reads are the foreground's, not the shell's of its prompt. False when it
// can never be in the foreground: an orphaned job, or one that ignores both stops.
bool TakeForeground(int fd) {
  for (;;) {
    pid_t owner = tcgetpgrp(fd);
    if (owner < 0) return false;
    if (owner == getpgrp()) return true;
    // In the background this stops the whole job (SIGTTOU) and is made again at fg; in
    // the foreground it only waits for the warning to be shown. EIO: an orphaned job.
    if (tcdrain(fd) != 0 && errno != EINTR) return false;
    if (tcgetpgrp(fd) == getpgrp()) return true;
    // SIGTTOU ignored or blocked lets tcdrain through; a read would stop on SIGTTIN.
    if (!StopsOn(SIGTTIN)) return false;
    kill(0, SIGTTIN);
    // Still in the background: sent on with bg, or an orphaned job whose stop is dropped.
    // Ask again, but without spinning.
    if (tcgetpgrp(fd) != getpgrp()) poll(nullptr, 0, 50);
  }
}

// One byte of the keyboard; false at the end of the input or on a failure. A signal that
// is caught, a stop and its fg included, does not end the wait, and neither does a
// keyboard left non-blocking with nothing typed yet.
bool ReadByte(int fd, unsigned char& byte) {
  for (;;) {
    ssize_t n = read(fd, &byte, 1);
    if (n == 1) return true;
    if (n < 0 && CallAgain(fd, errno, POLLIN)) continue;
    return false;
  }
}

// A further byte typed within waitMs milliseconds, 0 for one already typed.
bool TypedByte(int fd, unsigned char& byte, int waitMs) {
  return AwaitReady(fd, POLLIN, waitMs) && ReadByte(fd, byte);
}

// A further byte of the same key: the terminal sends a key's bytes together, so a short
// pause means the key is complete.
bool SameKeyByte(int fd, unsigned char& byte) { return TypedByte(fd, byte, 50); }

// What may begin an answer to the next prompt, typed at once behind the Esc key: a
// number, its sign or point, a blank or Enter. Anything else behind it is a key that the
// Alt key sent with an escape in front.
bool BeginsAnAnswer(unsigned char byte) {
  return (byte >= '0' && byte <= '9') || byte == '+' || byte == '-' || byte == '.' || byte == ' ' ||
         byte == '\t' || byte == '\r' || byte == '\n';
}

// Takes the rest of the key that `first` begins and no more: a letter is one byte, a
// character of several UTF-8 bytes is one key, and so is the escape sequence of an arrow
// or function key, and Alt with a key (an escape, then that key's bytes, sent together).
// A byte read behind the Esc key that begins an answer is kept for the next answers.
void TakeRestOfKey(Console& console, int fd, unsigned char first, bool altAllowed) {
  unsigned char byte;
  if (first == 0x1b) {
    // Only what is typed already belongs to the key: Esc followed at once by the latitude
    // is the Esc key, and the latitude is kept whole.
    if (!TypedByte(fd, byte, 0)) return;
    if (byte == '[') {
      // Parameters and intermediates up to one final byte; the Linux console's F1 to F5
      // add one letter after a second '['.
      for (int i = 0; i < 32 && SameKeyByte(fd, byte); ++i) {
        if (byte == '[' && i == 0) continue;
        if (byte >= 0x40 && byte <= 0x7e) return;
      }
      return;
    }
    if (byte == 'O') {
      SameKeyByte(fd, byte);  // one final byte: F1 to F4, the keypad
      return;
    }
    if (altAllowed && !BeginsAnAnswer(byte))
      TakeRestOfKey(console, fd, byte, false);
    else
      console.typedAhead.push_back(static_cast<char>(byte));
    return;
  }
  int following = first >= 0xf0 ? 3 : first >= 0xe0 ? 2 : first >= 0xc0 ? 1 : 0;
  while (following-- > 0 && SameKeyByte(fd, byte)) {
  }
}
}  // namespace

// The wait on a terminal: raw mode, the wait's own Ctrl-Z, one key, everything put back.
static void WaitOnTerminal(Console& console, int fd) {
  // The modes put back are the foreground's: read them only while the job holds the
  // terminal (a stop and bg in between would give the shell's).
  do {
    if (!TakeForeground(fd) || tcgetattr(fd, &savedTerminal) != 0) return;
  } while (tcgetpgrp(fd) != getpgrp());
  rawTerminal = savedTerminal;
  rawTerminal.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  rawTerminal.c_cc[VMIN] = 1;
  rawTerminal.c_cc[VTIME] = 0;

  // An ending signal puts the terminal back through PutKeyboardBack (process.h), its rule
  // set up here, before the first raw moment, and kept; Ctrl-Z is the wait's own, unless
  // it is ignored, until the wait is over.
  CatchEndingSignals();
  waitFd = fd;
  sigaction(SIGTSTP, nullptr, &stopBefore);
  if (stopBefore.sa_handler != SIG_IGN) SetSignalAction(SIGTSTP, RestoreAndStop);

  rawFd = fd;
  // Keys pressed before the warning was shown do not answer it. The bytes of one key are
  // taken and no more: what is typed after it is left for the next prompt.
  unsigned char first;
  if (tcsetattr(fd, TCSAFLUSH, &rawTerminal) == 0 && ReadByte(fd, first))
    TakeRestOfKey(console, fd, first, true);
  PutKeyboardBack();

  sigaction(SIGTSTP, &stopBefore, nullptr);
  waitFd = -1;
}

int WaitForKey(Console& console, std::string_view unshown) {
  // Only a terminal is waited on: the warning is seen before the wait. Elsewhere nothing is
  // read, and the warning stays held for the screen's next write.
  if (console.inIsTerminal && console.inFd >= 0) {
    if (int error = ShowNow(console)) return error;
    WaitOnTerminal(console, console.inFd);
  } else if (!console.held.empty()) {
    console.unshown = unshown;
  }
  // The wait ends the prompt's line, as Enter ends a typed answer's, where no clearing of
  // the screen follows (a pipe, a dumb terminal): what comes next starts a line of its own.
  if (!ScreenClears(console)) console.held += '\n';
  return 0;
}

// Puts the settings back and keeps what was typed: keys typed after the one that ends the
// wait belong to the next prompt. The settings go back before the mark is cleared, so that
// an ending signal in between puts them back again rather than not at all.
void PutKeyboardBack() {
  int fd = rawFd;
  if (fd >= 0) {
    tcsetattr(fd, TCSANOW, &savedTerminal);  // async-signal-safe
    rawFd = -1;
  }
}
