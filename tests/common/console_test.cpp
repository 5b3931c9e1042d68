#include "common/console.h"

#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>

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
  Typed t(" \t\r\n\n  12 30\n\x01-5x\r\n   ");
  EXPECT_EQ(ReadWord(t.console), "12");
  EXPECT_EQ(ReadWord(t.console), "-5x");
  EXPECT_EQ(ReadWord(t.console), std::nullopt);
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
