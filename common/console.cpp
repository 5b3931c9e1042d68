#include "console.h"

#include "number_read.h"

#include <csignal>
#include <cstdio>
#include <istream>
#include <ostream>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

void ClearScreen(Console& console) {
  if (console.outIsTerminal) console.out << "\x1b[2J\x1b[H" << std::flush;
}

// The next typed character, or EOF; the end of the input is kept in the stream's state.
static int NextTyped(Console& console) {
  std::streambuf* typed = console.in.rdbuf();
  int c = typed ? typed->sbumpc() : std::char_traits<char>::eof();
  if (c == std::char_traits<char>::eof()) {
    console.in.setstate(std::ios::eofbit);
    return EOF;
  }
  return c;
}

bool ReadLine(Console& console, std::string& line) {
  line.clear();
  if (!console.in.good()) return false;
  int c = NextTyped(console);
  if (c == EOF) return false;
  size_t length = 0;
  for (; c != EOF && c != '\n'; c = NextTyped(console), ++length)
    if (line.size() <= lineKeep) line.push_back(static_cast<char>(c));  // one spare for a CR
  if (length == line.size() && !line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > lineKeep) line.resize(lineKeep);
  return true;
}

std::optional<std::string> ReadWord(Console& console) {
  if (!console.in.good()) return std::nullopt;
  int c = NextTyped(console);
  while (c != EOF && IsBlankOrControl(static_cast<char>(c))) c = NextTyped(console);
  if (c == EOF) return std::nullopt;
  std::string word;
  bool tooLong = false;
  for (; c != EOF && !IsBlankOrControl(static_cast<char>(c)); c = NextTyped(console)) {
    if (word.size() < wordKeep) word.push_back(static_cast<char>(c));
    else tooLong = true;
  }
  while (c != EOF && c != '\n') c = NextTyped(console);
  if (tooLong) word.clear();
  return word;
}

namespace {
// The terminal settings to put back; kept where a signal handler can reach them.
struct termios savedTerminal;
volatile std::sig_atomic_t rawFd = -1;
constexpr int restoredSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP};
struct sigaction oldActions[sizeof restoredSignals / sizeof restoredSignals[0]];

void RestoreTerminal() {
  if (rawFd >= 0) {
    tcsetattr(rawFd, TCSAFLUSH, &savedTerminal);
    rawFd = -1;
  }
}

extern "C" void RestoreAndRaise(int signalNumber) {
  RestoreTerminal();  // tcsetattr is async-signal-safe
  std::signal(signalNumber, SIG_DFL);
  std::raise(signalNumber);
}
}  // namespace

void WaitForKey(Console& console) {
  console.out << std::flush;
  if (!console.inIsTerminal || console.inFd < 0) return;
  int fd = console.inFd;
  if (tcgetattr(fd, &savedTerminal) != 0) return;

  struct sigaction action {};
  action.sa_handler = RestoreAndRaise;
  sigemptyset(&action.sa_mask);
  for (size_t i = 0; i < sizeof restoredSignals / sizeof restoredSignals[0]; ++i)
    sigaction(restoredSignals[i], &action, &oldActions[i]);

  struct termios raw = savedTerminal;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  rawFd = fd;
  if (tcsetattr(fd, TCSAFLUSH, &raw) == 0) {
    unsigned char key[16];
    ssize_t n = read(fd, key, sizeof key);
    // A key such as an arrow sends several bytes; take the rest of them with it.
    while (n > 0) {
      struct pollfd more = {fd, POLLIN, 0};
      if (poll(&more, 1, 30) <= 0) break;
      n = read(fd, key, sizeof key);
    }
  }
  RestoreTerminal();
  for (size_t i = 0; i < sizeof restoredSignals / sizeof restoredSignals[0]; ++i)
    sigaction(restoredSignals[i], &oldActions[i], nullptr);
}
