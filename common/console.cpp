#include "common/console.h"

#include "common/number_read.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ios>
#include <istream>
#include <ostream>
#include <poll.h>
#include <system_error>
#include <termios.h>
#include <unistd.h>

void ClearScreen(Console& console) {
  if (console.outIsTerminal && console.outClears) console.out << "\x1b[2J\x1b[H" << std::flush;
}

int FlushScreen(Console& console) {
  if (!console.out) return EIO;
  errno = 0;
  console.out << std::flush;
  if (console.out) return 0;
  return errno ? errno : EIO;
}

// The system's error number that a failed read of the keyboard was reported with.
static int ReadFailure(const std::ios_base::failure& failure) {
  const std::error_code& code = failure.code();
  bool fromSystem =
      code.category() == std::system_category() || code.category() == std::generic_category();
  if (fromSystem && code.value() > 0) return code.value();
  return errno > 0 ? errno : EIO;
}

// The next typed character, or EOF; the end of the input is kept in the stream's state,
// and so is a failure to read it, with its error number in the console.
static int NextTyped(Console& console) {
  if (!console.typedAhead.empty()) {
    auto c = static_cast<unsigned char>(console.typedAhead.front());
    console.typedAhead.erase(0, 1);
    return c;
  }
  std::streambuf* typed = console.in.rdbuf();
  int c = std::char_traits<char>::eof();
  try {
    if (typed) c = typed->sbumpc();
  } catch (const std::ios_base::failure& failure) {
    // The standard library tells a failed read() of the keyboard by this exception.
    console.readError = ReadFailure(failure);
    console.in.setstate(std::ios::badbit);
    return EOF;
  }
  if (c == std::char_traits<char>::eof()) {
    console.in.setstate(std::ios::eofbit);
    return EOF;
  }
  return c;
}

std::optional<AnswerLine> ReadAnswerLine(Console& console) {
  if (console.typedAhead.empty() && !console.in.good()) return std::nullopt;
  int c = NextTyped(console);
  if (c == EOF) return std::nullopt;
  AnswerLine answer;
  std::string& line = answer.text;
  size_t length = 0;
  for (; c != EOF && c != '\n'; c = NextTyped(console), ++length) {
    if (line.size() <= lineKeep) line.push_back(static_cast<char>(c));  // one spare for a CR
    if (IsKeyControl(static_cast<char>(c))) answer.keyControl = true;
  }
  if (length == line.size() && !line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > lineKeep) line.resize(lineKeep);
  return answer;
}

bool ReadLine(Console& console, std::string& line) {
  std::optional<AnswerLine> answer = ReadAnswerLine(console);
  if (!answer) {
    line.clear();
    return false;
  }
  line = std::move(answer->text);
  return true;
}

std::optional<std::string> ReadWord(Console& console) {
  if (console.typedAhead.empty() && !console.in.good()) return std::nullopt;
  bool keyControl = false;  // in the line read so far
  int c = NextTyped(console);
  for (; c != EOF; c = NextTyped(console)) {
    if (c == '\n') {
      if (keyControl) return std::string();  // a line of key controls alone is no number
      continue;
    }
    if (IsKeyControl(static_cast<char>(c)))
      keyControl = true;
    else if (!IsBlankOrControl(static_cast<char>(c)))
      break;
  }
  if (c == EOF) return keyControl ? std::optional<std::string>("") : std::nullopt;
  std::string word;
  bool tooLong = false;
  for (; c != EOF && !IsBlankOrControl(static_cast<char>(c)); c = NextTyped(console)) {
    if (word.size() < wordKeep)
      word.push_back(static_cast<char>(c));
    else
      tooLong = true;
  }
  for (; c != EOF && c != '\n'; c = NextTyped(console))
    if (IsKeyControl(static_cast<char>(c))) keyControl = true;
  if (tooLong || keyControl) word.clear();
  return word;
}

namespace {
// The keyboard's settings from before the wait and the raw ones of the wait, kept where a
// signal handler can reach them.
struct termios savedTerminal;
struct termios rawTerminal;
volatile std::sig_atomic_t waitFd = -1;  // the keyboard while the wait lasts
volatile std::sig_atomic_t rawFd = -1;   // the keyboard while it is in raw mode

// The signals a person at the terminal sends to end a run (Ctrl-C, Ctrl-\, a hang-up, a
// kill): caught for the wait only, to put the terminal back before the process ends. The
// file layer catches every ending signal for its temporaries, outside the wait too.
constexpr int keyWaitEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr size_t keyWaitEndingCount = sizeof keyWaitEndingSignals / sizeof keyWaitEndingSignals[0];
struct sigaction endingBefore[keyWaitEndingCount];
struct sigaction stopBefore;
struct sigaction stopDuringWait;

// Puts the settings back and keeps what was typed: keys typed after the one that ends the
// wait belong to the next prompt.
void RestoreTerminal() {
  int fd = rawFd;
  if (fd >= 0) {
    rawFd = -1;
    tcsetattr(fd, TCSANOW, &savedTerminal);  // async-signal-safe
  }
}

void SetAction(int signalNumber, void (*handler)(int), struct sigaction* before) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signalNumber, &action, before);
}

extern "C" void RestoreAndEnd(int signalNumber) {
  RestoreTerminal();
  SetAction(signalNumber, SIG_DFL, nullptr);
  raise(signalNumber);  // blocked inside the handler: the process ends as it returns
}

// Ctrl-Z: the shell gets its terminal back as it was, the process stops for real, and at
// fg the wait goes on in raw mode.
extern "C" void RestoreAndStop(int) {
  int savedErrno = errno;
  int fd = waitFd;
  RestoreTerminal();
  SetAction(SIGTSTP, SIG_DFL, nullptr);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  raise(SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);  // the stop takes place here
  sigprocmask(SIG_BLOCK, &stop, nullptr);
  sigaction(SIGTSTP, &stopDuringWait, nullptr);
  if (fd >= 0) {
    rawFd = fd;
    tcsetattr(fd, TCSANOW, &rawTerminal);
  }
  errno = savedErrno;
}

// A signal the process was started to ignore stays ignored, without a moment caught.
void Catch(int signalNumber, void (*handler)(int), struct sigaction* before) {
  sigaction(signalNumber, nullptr, before);
  if (before->sa_handler != SIG_IGN) SetAction(signalNumber, handler, nullptr);
}

// True when the signal would stop the process: its default action, and not blocked.
bool StopsOn(int signalNumber) {
  struct sigaction action {};
  sigset_t blocked;
  sigemptyset(&blocked);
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
// is caught, a stop and its fg included, does not end the wait.
bool ReadByte(int fd, unsigned char& byte) {
  for (;;) {
    ssize_t n = read(fd, &byte, 1);
    if (n == 1) return true;
    if (n < 0 && errno == EINTR) continue;
    return false;
  }
}

// A further byte typed within waitMs milliseconds, 0 for one already typed.
bool TypedByte(int fd, unsigned char& byte, int waitMs) {
  struct pollfd more = {fd, POLLIN, 0};
  int ready;
  do ready = poll(&more, 1, waitMs);
  while (ready < 0 && errno == EINTR);
  return ready > 0 && (more.revents & POLLIN) != 0 && ReadByte(fd, byte);
}

// A further byte of the same key: the terminal sends a key's bytes together, so a short
// pause means the key is complete.
bool SameKeyByte(int fd, unsigned char& byte) { return TypedByte(fd, byte, 50); }

// Takes the bytes of one key and no more: a letter is one byte, a character of several
// UTF-8 bytes is one key, and so is the escape sequence of an arrow or function key. A
// byte read behind the Esc key that starts no sequence is kept for the next answers.
void ReadOneKey(Console& console, int fd) {
  unsigned char byte;
  if (!ReadByte(fd, byte)) return;
  if (byte == 0x1b) {
    // Only a '[' or an 'O' already typed behind it starts a sequence: Esc followed at
    // once by the latitude is the Esc key, and the latitude is kept whole.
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
    console.typedAhead.push_back(static_cast<char>(byte));
    return;
  }
  int following = byte >= 0xf0 ? 3 : byte >= 0xe0 ? 2 : byte >= 0xc0 ? 1 : 0;
  while (following-- > 0 && SameKeyByte(fd, byte)) {
  }
}
}  // namespace

void WaitForKey(Console& console) {
  console.out << std::flush;
  if (!console.inIsTerminal || console.inFd < 0) return;
  int fd = console.inFd;
  // The modes put back are the foreground's: read them only while the job holds the
  // terminal (a stop and bg in between would give the shell's).
  do {
    if (!TakeForeground(fd)) return;
    if (tcgetattr(fd, &savedTerminal) != 0) return;
  } while (tcgetpgrp(fd) != getpgrp());
  rawTerminal = savedTerminal;
  rawTerminal.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  rawTerminal.c_cc[VMIN] = 1;
  rawTerminal.c_cc[VTIME] = 0;

  waitFd = fd;
  for (size_t i = 0; i < keyWaitEndingCount; ++i)
    Catch(keyWaitEndingSignals[i], RestoreAndEnd, &endingBefore[i]);
  Catch(SIGTSTP, RestoreAndStop, &stopBefore);
  sigaction(SIGTSTP, nullptr, &stopDuringWait);

  rawFd = fd;
  // Keys pressed before the warning was shown do not answer it.
  if (tcsetattr(fd, TCSAFLUSH, &rawTerminal) == 0) ReadOneKey(console, fd);
  RestoreTerminal();

  sigaction(SIGTSTP, &stopBefore, nullptr);
  for (size_t i = 0; i < keyWaitEndingCount; ++i)
    sigaction(keyWaitEndingSignals[i], &endingBefore[i], nullptr);
  waitFd = -1;
}
