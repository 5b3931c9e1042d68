#include "common/console.h"

#include "common/numbers.h"
#include "common/text.h"

#include <cerrno>
#include <cstdio>
#include <ios>
#include <istream>
#include <ostream>
#include <poll.h>
#include <streambuf>
#include <system_error>
#include <unistd.h>

bool AwaitReady(int fd, short events, int waitMs) {
  struct pollfd ready = {fd, events, 0};
  for (;;) {
    int n = ::poll(&ready, 1, waitMs);
    if (n > 0) return true;
    if (n == 0 && waitMs >= 0) return false;
    if (n < 0 && errno != EINTR) return false;
  }
}

bool CallAgain(int fd, int error, short events) {
  if (error == EINTR) return true;
  return (error == EAGAIN || error == EWOULDBLOCK) && fd >= 0 && AwaitReady(fd, events);
}

int WriteWhole(int fd, std::string_view text) noexcept {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n > 0) {
      text.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && CallAgain(fd, errno, POLLOUT)) continue;
    return n < 0 && errno ? errno : EIO;
  }
  return 0;
}

// Writes text to the screen: by its descriptor when it has one, else through the stream.
static int Send(Console& console, std::string_view text) noexcept {
  if (text.empty()) return 0;
  if (console.outFd >= 0) {
    int error = WriteWhole(console.outFd, text);
    if (error) console.out.setstate(std::ios::badbit);
    return error;
  }
  console.out << text << std::flush;
  if (console.out) return 0;
  return errno ? errno : EIO;
}

int SendNow(Console& console, std::string_view text) noexcept {
  std::string& held = console.held;
  if (console.screenError) return console.screenError;
  if (!console.out) return console.screenError = EIO;
  errno = 0;
  console.out << std::flush;  // nothing waits in an ordinary run: this writes nothing
  // Appended only within the room held already: the last stop allocates nothing.
  if (!text.empty() && held.capacity() - held.size() >= text.size()) {
    held.append(text);
    text = {};
  }
  int error = Send(console, held);
  if (!error) {
    console.unshown.clear();
    error = Send(console, text);
  }
  held.clear();
  return console.screenError = error;
}

void ClearScreen(Console& console) {
  if (ScreenClears(console)) HoldForScreen(console, "\x1b[2J\x1b[H");
}

int HoldForScreen(Console& console, std::string_view text) {
  if (console.screenError) return console.screenError;
  console.held += FitLines(text);
  return console.held.size() >= screenHold ? SendNow(console, {}) : 0;
}

int ShowNow(Console& console, std::string_view text) {
  if (int error = HoldForScreen(console, text)) return error;
  return SendNow(console, {});
}

// The system's error number that a failed read of the keyboard was reported with.
static int ReadFailure(const std::ios_base::failure& failure) {
  const std::error_code& code = failure.code();
  bool fromSystem =
      code.category() == std::system_category() || code.category() == std::generic_category();
  if (fromSystem && code.value() > 0) return code.value();
  return errno > 0 ? errno : EIO;
}

// Whether the input's buffer holds typed text already: the pointers read as they stand, for
// in_avail asks the system (FIONREAD) when the buffer is empty. A pointer to the protected
// member, taken through a class derived from std::streambuf, reads them of any streambuf.
struct Peek : std::streambuf {
  static bool Holds(std::streambuf& buffer) {
    return (buffer.*&Peek::gptr)() < (buffer.*&Peek::egptr)();
  }
};

// The next typed character, or EOF; the end of the input is kept in the stream's state,
// and so is a failure to read it, with its error number in the console, and once either is
// kept nothing more is read but what the key wait left.
static int NextTyped(Console& console) {
  if (!console.typedAhead.empty()) {
    auto c = static_cast<unsigned char>(console.typedAhead.front());
    console.typedAhead.erase(0, 1);
    return c;
  }
  if (!console.in.good() || console.screenError) return EOF;  // ended, or failed, already
  std::streambuf* typed = console.in.rdbuf();
  // The read may wait for the keyboard: what the screen holds, its prompt, is seen first.
  if (!console.held.empty() && typed && !Peek::Holds(*typed) && SendNow(console, {})) return EOF;
  int c = std::char_traits<char>::eof();
  for (;;) {
    try {
      if (typed) c = typed->sbumpc();
      break;
    } catch (const std::ios_base::failure& failure) {
      // The standard library tells a failed read() of the keyboard by this exception.
      int error = ReadFailure(failure);
      if (CallAgain(console.inFd, error, POLLIN)) continue;
      console.readError = error;
      console.in.setstate(std::ios::badbit);
      return EOF;
    }
  }
  if (c == std::char_traits<char>::eof()) {
    console.in.setstate(std::ios::eofbit);
    return EOF;
  }
  return c;
}

std::optional<AnswerLine> ReadAnswerLine(Console& console) {
  int c = NextTyped(console);
  if (c == EOF) return std::nullopt;
  AnswerLine answer;
  std::string& line = answer.text;
  size_t length = 0;
  for (; c != EOF && c != '\n'; c = NextTyped(console), ++length) {
    if (line.size() <= lineKeep) line.push_back(static_cast<char>(c));  // one spare for a CR
    if (IsKeyControl(static_cast<char>(c))) answer.keyControl = true;
  }
  if (console.screenError) return std::nullopt;  // a line cut by the screen's failure
  if (length == line.size() && !line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > lineKeep) line.resize(lineKeep);
  return answer;
}

bool ReadLine(Console& console, std::string& line) {
  std::optional<AnswerLine> answer = ReadAnswerLine(console);
  line = answer ? std::move(answer->text) : std::string();
  return answer.has_value();
}

std::optional<std::string> ReadWord(Console& console) {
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
  if (c == EOF && console.screenError) return std::nullopt;
  if (c == EOF) return keyControl ? std::optional<std::string>("") : std::nullopt;
  std::string word;  // one character more than wordKeep tells a word too long
  for (; c != EOF && !IsBlankOrControl(static_cast<char>(c)); c = NextTyped(console))
    if (word.size() <= wordKeep) word.push_back(static_cast<char>(c));
  for (; c != EOF && c != '\n'; c = NextTyped(console))
    if (IsKeyControl(static_cast<char>(c))) keyControl = true;
  if (console.screenError) return std::nullopt;  // a word cut by the screen's failure
  if (word.size() > wordKeep || keyControl) word.clear();
  return word;
}
