// The shared line reading: the bounded line reader in pieces and in bounded lines, and
// typed answers from the keyboard, each against the plain rule it must follow.
#include "common/console.h"
#include "common/files.h"
#include "common/numbers.h"
#include "fuzz/fuzz_support.h"

#include <sstream>
#include <sys/mman.h>
#include <unistd.h>

// The raw lines of text: split at every LF, a last line without LF counted when not empty.
static std::vector<std::string_view> RawLines(std::string_view text) {
  std::vector<std::string_view> raw;
  while (!text.empty()) {
    size_t lf = text.find('\n');
    raw.push_back(text.substr(0, lf));
    text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
  }
  return raw;
}

static std::string_view WithoutLineEnd(std::string_view raw) {
  if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
  return raw;
}

// The text as a file for the line reader: a memory file, no folder needed.
static bool OpenText(LineReader& reader, std::string_view text, int endMark) {
  int fd = ::memfd_create("lines", 0);
  if (fd < 0) return false;
  if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) ||
      ::lseek(fd, 0, SEEK_SET) != 0) {
    ::close(fd);
    return false;
  }
  reader.fd = fd;
  reader.endMark = endMark;
  return true;
}

// Pieces put together are the lines, each its text without CR LF; nothing after a mark.
static void CheckPieces(std::string_view text, int endMark) {
  std::string_view upToMark =
      endMark < 0 ? text : text.substr(0, text.find(static_cast<char>(endMark)));
  std::vector<std::string_view> raw = RawLines(upToMark);
  LineReader reader;
  if (!OpenText(reader, text, endMark)) return;
  std::string line;
  std::string_view piece;
  LineEnd end = LineEnd::none;
  size_t count = 0;
  while (NextLinePiece(reader, piece, end)) {
    line.append(piece);
    if (end == LineEnd::none) continue;
    FUZZ_REQUIRE(count < raw.size(), "no more lines than line feeds allow");
    FUZZ_REQUIRE(line == WithoutLineEnd(raw[count]), "a line is its text without CR LF");
    FUZZ_REQUIRE((end == LineEnd::newline) == (count + 1 < raw.size() || upToMark.ends_with('\n')),
                 "a line ends at LF, the last one perhaps at the end of the text");
    line.clear();
    ++count;
  }
  FUZZ_REQUIRE(count == raw.size(), "every line is seen");
  std::string rest;
  while (NextRawPiece(reader, piece)) rest.append(piece);
  FUZZ_REQUIRE(rest == text.substr(upToMark.size()), "the bytes from the mark on come back whole");
  FUZZ_REQUIRE(CloseLineReader(reader) == 0, "read to the end");
}

// A bounded line is the start of its line; reading stops at the first that is cut.
static void CheckBoundedLines(std::string_view text, size_t keep) {
  std::vector<std::string_view> raw = RawLines(text);
  LineReader reader;
  if (!OpenText(reader, text, -1)) return;
  BoundedLine line;
  size_t count = 0;
  while (NextBoundedLine(reader, line, keep)) {
    FUZZ_REQUIRE(count < raw.size(), "no more bounded lines than lines");
    std::string_view whole = WithoutLineEnd(raw[count]);
    FUZZ_REQUIRE(line.cut == (whole.size() > keep), "cut exactly when the line is longer");
    FUZZ_REQUIRE(line.text == whole.substr(0, keep), "a bounded line is the start of the line");
    ++count;
    if (line.cut) return;
  }
  FUZZ_REQUIRE(count == raw.size(), "every bounded line is seen");
}

// True when the line holds a key control, which makes it no number.
static bool HoldsKeyControl(std::string_view line) {
  for (char c : line)
    if (IsKeyControl(c)) return true;
  return false;
}

// A line ReadWord answers with: one holding a word or a key control.
static bool IsAnswerLine(std::string_view raw) {
  return FirstWord(WithoutLineEnd(raw)).found || HoldsKeyControl(WithoutLineEnd(raw));
}

// Typed answers: ReadWord gives the first word of the first line that holds one, or the
// empty word for one longer than wordKeep and for a line that holds a key control.
static void CheckTypedWords(std::string_view text, const std::vector<std::string_view>& raw) {
  std::istringstream in{std::string(text)};
  std::ostringstream out;
  Console console{in, out, false, false, -1};
  size_t next = 0;
  for (;;) {
    std::optional<std::string> word = ReadWord(console);
    while (next < raw.size() && !IsAnswerLine(raw[next])) ++next;
    if (!word) {
      FUZZ_REQUIRE(next == raw.size(), "the end of input only after the last word");
      return;
    }
    FUZZ_REQUIRE(next < raw.size(), "a word comes from a line");
    std::string_view expected = FirstWord(WithoutLineEnd(raw[next])).word;
    if (expected.size() > wordKeep) expected = {};  // too long to be a number: given empty
    if (HoldsKeyControl(WithoutLineEnd(raw[next]))) expected = {};  // edited: no number
    FUZZ_REQUIRE(*word == expected, "the first word of the line");
    ++next;
  }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t keep = data[0] % 64;
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::vector<std::string_view> raw = RawLines(text);
  CheckPieces(text, -1);
  CheckPieces(text, 26);
  CheckBoundedLines(text, keep);
  CheckTypedWords(text, raw);
  return 0;
}
