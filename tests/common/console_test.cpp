#include "common/console.h"

#include "common/process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <ios>
#include <sstream>
#include <streambuf>
#include <system_error>
#include <vector>

namespace {
// Typed input made on the fly: `count` copies of one character, then `tail`. Nothing of it
// is ever held whole, so a reader that stores a whole line shows in its own memory only.
struct Endless : std::streambuf {
  char fill;
  long long left;
  std::string tail;
  size_t tailAt = 0;
  char chunk[4096];
  Endless(char c, long long count, std::string t) : fill(c), left(count), tail(std::move(t)) {}
  int_type underflow() override {
    size_t n = 0;
    while (n < sizeof chunk && left > 0) chunk[n++] = fill, --left;
    while (n < sizeof chunk && left == 0 && tailAt < tail.size()) chunk[n++] = tail[tailAt++];
    if (n == 0) return traits_type::eof();
    setg(chunk, chunk, chunk + n);
    return traits_type::to_int_type(chunk[0]);
  }
};

struct Typed {
  std::istringstream in;
  std::ostringstream out;
  Console console{in, out};
  explicit Typed(const std::string& text) : in(text) {}
};
}  // namespace

TEST(Console, LinesKeepTheirStartAndLoseTheirLineEnd) {
  Typed t("one\r\n\ntwo\rx\nlast\r");
  std::string line;
  for (const char* expected : {"one", "", "two\rx", "last"}) {
    ASSERT_TRUE(ReadLine(t.console, line));
    EXPECT_EQ(line, expected);
  }
  EXPECT_FALSE(ReadLine(t.console, line));
  EXPECT_FALSE(ReadLine(t.console, line));
}

// A line far longer than the part kept is passed over in pieces; the next line is whole.
TEST(Console, ALongLineIsCutAndPassedOver) {
  Endless typed('x', 50'000'000, "\r\nY\n");
  std::istream in(&typed);
  std::ostringstream out;
  Console console{in, out};
  std::string line;
  ASSERT_TRUE(ReadLine(console, line));
  EXPECT_EQ(line, std::string(lineKeep, 'x'));
  EXPECT_LE(line.capacity(), 2 * lineKeep + 64);
  ASSERT_TRUE(ReadLine(console, line));
  EXPECT_EQ(line, "Y");

  Typed exact(std::string(lineKeep, 'a') + "\r\n");  // the accepted side: kept whole
  ASSERT_TRUE(ReadLine(exact.console, line));
  EXPECT_EQ(line, std::string(lineKeep, 'a'));
}

TEST(Console, WordsSkipBlankLinesAndDropTheRestOfTheirLine) {
  Typed t(" \t\r\n\n  12 30\n\t-5x\r\n   ");
  EXPECT_EQ(ReadWord(t.console), "12");
  EXPECT_EQ(ReadWord(t.console), "-5x");
  EXPECT_EQ(ReadWord(t.console), std::nullopt);
}

// A line holding a key control (a cursor or editing key's bytes) is no number wherever it
// stands, and a line of them alone is no empty answer to wait through; tabs and CRs are
// blanks. The line after it is read as ever. The E or W answer is told of it.
TEST(Console, AnAnswerLineHoldingAKeyControlIsNoNumber) {
  const struct {
    const char* name;
    std::string typed;
    std::string word;
  } cases[] = {
      {"Left inside a number", "4\x1b[D7\n", ""},
      {"Left before a number", "\x1b[D47\n", ""},
      {"Left after a number and a blank", "47 \x1b[D\n", ""},
      {"backspace inside a number", "4\b7\n", ""},
      {"DEL inside a number",
       "4\x7f"
       "7\n",
       ""},
      {"a NUL after a number", std::string("47\0\n", 4), ""},
      {"an arrow alone on a line", "\x1b[A\n", ""},
      {"a backspace alone on a line", "\b\n", ""},
      {"a key control on the last line, no line end", "\x1b", ""},
      {"a tab and a CR are blanks", "\t47\t1\r\n", "47"},
      {"a CR inside the line", "47\r3\n", "47"},
      {"UTF-8 and a raw C1 byte are no key controls", "4\xc2\x85 \x9b\n", "4\xc2\x85"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Typed t(c.typed + "\n\n 8\n");
    EXPECT_EQ(ReadWord(t.console), c.word);
    EXPECT_EQ(ReadWord(t.console), "8");
    EXPECT_EQ(ReadWord(t.console), std::nullopt);
  }

  // Beyond the part of the line that is kept too.
  Typed letter("W" + std::string(2 * lineKeep, ' ') + "\x1b[D\nW\t\r\n");
  std::optional<AnswerLine> line = ReadAnswerLine(letter.console);
  ASSERT_TRUE(line);
  EXPECT_TRUE(line->keyControl);
  EXPECT_EQ(line->text.size(), lineKeep);
  line = ReadAnswerLine(letter.console);
  ASSERT_TRUE(line);
  EXPECT_FALSE(line->keyControl);
  EXPECT_EQ(line->text, "W\t");
  EXPECT_FALSE(ReadAnswerLine(letter.console));
}

// A keyboard that cannot be read ends the answers as the end of the input does, with the
// system's error number kept for the report.
TEST(Console, AKeyboardThatCannotBeReadEndsTheAnswersWithItsError) {
  struct Failing : std::streambuf {
    int_type underflow() override {
      throw std::ios_base::failure("read", std::error_code(EISDIR, std::system_category()));
    }
  };
  for (int kind = 0; kind < 3; ++kind) {
    SCOPED_TRACE(kind);
    Failing typed;
    std::istream in(&typed);
    std::ostringstream out;
    Console console{in, out};
    std::string line;
    bool ended = kind == 0   ? !ReadLine(console, line)
                 : kind == 1 ? !ReadWord(console).has_value()
                             : !ReadAnswerLine(console).has_value();
    EXPECT_TRUE(ended);
    EXPECT_EQ(console.readError, EISDIR);
    EXPECT_EQ(ReadWord(console), std::nullopt);  // and it stays ended
  }
  Typed ended("");
  EXPECT_EQ(ReadWord(ended.console), std::nullopt);
  EXPECT_EQ(ended.console.readError, 0);
}

// A word of wordKeep characters is kept; one more makes it the empty word, never a number.
TEST(Console, AWordLongerThanItsBoundIsGivenEmpty) {
  Typed kept(std::string(wordKeep - 1, '0') + "7 rest\n8\n");
  EXPECT_EQ(ReadWord(kept.console), std::string(wordKeep - 1, '0') + "7");
  EXPECT_EQ(ReadWord(kept.console), "8");
  Typed cut(std::string(wordKeep, '0') + "7\n8\n");
  EXPECT_EQ(ReadWord(cut.console), "");
  EXPECT_EQ(ReadWord(cut.console), "8");

  // Leading blanks of any number are passed over, not stored.
  Endless blanks(' ', 30'000'000, "42\n");
  std::istream in(&blanks);
  std::ostringstream out;
  Console console{in, out};
  EXPECT_EQ(ReadWord(console), "42");
}

// The screen write sends what waited and the text in one go, and tells a screen that
// cannot take it by the system's error number, EIO when it gave none; once failed, a
// screen takes nothing more and tells the same error.
TEST(Console, ShowNowSendsAtOnceAndTellsAScreenThatFails) {
  struct Screen : std::streambuf {
    std::string sent;
    int failWith = -1;  // the errno value a send fails with; -1 while the screen takes it
    char buffer[256];
    Screen() { setp(buffer, buffer + sizeof buffer); }
    int sync() override {
      if (failWith >= 0) {
        errno = failWith;
        return -1;
      }
      sent.append(pbase(), pptr());
      setp(buffer, buffer + sizeof buffer);
      return 0;
    }
  };
  std::istringstream in;
  Screen taking;
  std::ostream out(&taking);
  Console console{in, out};
  out << "banner\n";
  EXPECT_EQ(taking.sent, "");
  EXPECT_EQ(ShowNow(console, "Enter latitude: "), 0);
  EXPECT_EQ(taking.sent, "banner\nEnter latitude: ");
  EXPECT_EQ(ShowNow(console), 0);

  for (int error : {ENOSPC, EBADF, 0}) {
    SCOPED_TRACE(error);
    Screen failing;
    failing.failWith = error;
    std::ostream failingOut(&failing);
    Console failed{in, failingOut};
    EXPECT_EQ(ShowNow(failed, "prompt"), error ? error : EIO);
    failing.failWith = -1;  // the screen would take text again, but it stays failed
    EXPECT_EQ(ShowNow(failed, "more"), error ? error : EIO);
    EXPECT_EQ(failing.sent, "");
  }
}

// Held text goes to the screen only when a read may wait: while typed answers wait in the
// input's buffer the prompts are held, and they are sent, in one write, before the read
// that finds the buffer empty. A screen that cannot take them then ends the answers with
// its error, and the keyboard is not read.
TEST(Console, HeldTextIsSentBeforeAReadThatMayWait) {
  struct Screen : std::streambuf {
    std::string sent;
    int writes = 0;
    int failWith = 0;
    std::streamsize xsputn(const char* text, std::streamsize n) override {
      if (failWith) {
        errno = failWith;
        return 0;
      }
      ++writes;
      sent.append(text, static_cast<size_t>(n));
      return n;
    }
  };
  struct Keyboard : std::streambuf {
    std::vector<std::string> pieces = {"12\n34\n"};  // one read gives both answers
    size_t next = 0;
    const Screen* screen = nullptr;
    std::vector<std::string> seen;  // what the screen had at each read
    int_type underflow() override {
      seen.push_back(screen->sent);
      if (next == pieces.size()) return traits_type::eof();
      std::string& piece = pieces[next++];
      setg(piece.data(), piece.data(), piece.data() + piece.size());
      return traits_type::to_int_type(piece[0]);
    }
  };
  Screen screen;
  Keyboard keyboard;
  keyboard.screen = &screen;
  std::istream in(&keyboard);
  std::ostream out(&screen);
  Console console{in, out};
  EXPECT_EQ(HoldForScreen(console, "first: "), 0);
  EXPECT_EQ(screen.sent, "");
  EXPECT_EQ(ReadWord(console), "12");  // the buffer was empty: sent before the read
  EXPECT_EQ(HoldForScreen(console, "second: "), 0);
  EXPECT_EQ(ReadWord(console), "34");  // typed already: held
  EXPECT_EQ(HoldForScreen(console, "third: "), 0);
  EXPECT_EQ(ReadWord(console), std::nullopt);  // the end: both sent before the read
  EXPECT_EQ(keyboard.seen, (std::vector<std::string>{"first: ", "first: second: third: "}));
  EXPECT_EQ(screen.writes, 2);

  Screen failing;
  failing.failWith = ENOSPC;
  Keyboard untouched;
  untouched.screen = &failing;
  std::istream typed(&untouched);
  std::ostream full(&failing);
  Console failed{typed, full};
  EXPECT_EQ(HoldForScreen(failed, "first: "), 0);
  EXPECT_EQ(ReadWord(failed), std::nullopt);
  EXPECT_EQ(failed.screenError, ENOSPC);
  EXPECT_EQ(failed.readError, 0);
  EXPECT_TRUE(untouched.seen.empty());                  // the keyboard was not read
  EXPECT_EQ(HoldForScreen(failed, "again: "), ENOSPC);  // and the screen stays failed
}

// The key wait waits only on a terminal, and only then sends what the screen holds first.
// On a pipe or a file nothing is read and the warning stays held for the screen's next
// write, its words kept: a screen that fails before it is sent gives them on standard error
// ahead of the stop, once.
TEST(Console, TheKeyWaitSendsTheWarningOnlyWhenItWaits) {
  Typed typed("45\n");
  std::ostringstream errors;
  typed.console.err = &errors;
  EXPECT_EQ(HoldForScreen(typed.console, "WARNING\nPress any key..."), 0);
  EXPECT_EQ(WaitForKey(typed.console, "WARNING\n"), 0);
  EXPECT_EQ(typed.out.str(), "");
  EXPECT_EQ(typed.console.held, "WARNING\nPress any key...\n");
  EXPECT_EQ(typed.console.unshown, "WARNING\n");
  EXPECT_EQ(ShowNow(typed.console, "next"), 0);  // sent: no longer kept
  EXPECT_EQ(typed.out.str(), "WARNING\nPress any key...\nnext");
  EXPECT_EQ(typed.console.unshown, "");

  Typed failing("");
  failing.console.err = &errors;
  failing.out.setstate(std::ios::badbit);  // a screen that takes nothing
  EXPECT_EQ(HoldForScreen(failing.console, "WARNING\nPress any key..."), 0);
  EXPECT_EQ(WaitForKey(failing.console, "WARNING\n"), 0);
  EXPECT_EQ(ReportFixedStop(failing.console, 1, "Cannot write the screen.\n"), 1);
  EXPECT_EQ(ReportFixedStop(failing.console, 1, "More.\n"), 1);
  EXPECT_EQ(errors.str(), "WARNING\nCannot write the screen.\nMore.\n");
}

// Whether typed text waits is told by the input's buffer alone, never by asking the system
// (in_avail's showmanyc, FIONREAD): text waiting in a pipe but not read yet does not hold
// the prompt back, and the system is not asked.
TEST(Console, TheBufferAloneTellsWhetherTypedTextWaits) {
  struct Keyboard : std::streambuf {
    std::string piece = "12\n34\n";
    bool given = false;
    int asked = 0;
    const std::ostringstream* screen = nullptr;
    std::vector<std::string> seen;  // what the screen had at each read
    std::streamsize showmanyc() override {
      ++asked;
      return 100;  // as a pipe with answers waiting says
    }
    int_type underflow() override {
      seen.push_back(screen->str());
      if (given) return traits_type::eof();
      given = true;
      setg(piece.data(), piece.data(), piece.data() + piece.size());
      return traits_type::to_int_type(piece[0]);
    }
  };
  Keyboard keyboard;
  std::istream in(&keyboard);
  std::ostringstream out;
  keyboard.screen = &out;
  Console console{in, out};
  EXPECT_EQ(HoldForScreen(console, "first: "), 0);
  EXPECT_EQ(ReadWord(console), "12");
  EXPECT_EQ(HoldForScreen(console, "second: "), 0);
  EXPECT_EQ(ReadWord(console), "34");
  EXPECT_EQ(keyboard.seen, std::vector<std::string>{"first: "});
  EXPECT_EQ(out.str(), "first: ");  // the second prompt held: its answer was in the buffer
  EXPECT_EQ(keyboard.asked, 0);
}
