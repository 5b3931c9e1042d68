// The shared line reading: lines of text in memory, capped lines from a file and typed
// answers from the keyboard, each against the plain rule it must follow.
#include "common/console.h"
#include "common/number_read.h"
#include "common/text_file.h"
#include "fuzz/fuzz_support.h"

#include <sstream>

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

static void CheckLineCursor(std::string_view text, const std::vector<std::string_view>& raw) {
  LineCursor cursor{text};
  std::string_view line;
  size_t count = 0;
  while (NextLine(cursor, line)) {
    FUZZ_REQUIRE(count < raw.size(), "no more lines than line feeds allow");
    FUZZ_REQUIRE(line == WithoutLineEnd(raw[count]), "a line is its text without CR LF");
    ++count;
  }
  FUZZ_REQUIRE(count == raw.size(), "every line is seen");
}

static void CheckCappedLines(std::string_view text, const std::vector<std::string_view>& raw,
                             size_t keep) {
  std::string copy(text);
  std::FILE* file = fmemopen(copy.empty() ? nullptr : copy.data(), copy.size(), "rb");
  if (!file) return;  // fmemopen refuses an empty buffer on some C libraries
  std::string line;
  bool cut = false;
  size_t count = 0;
  while (ReadLineCapped(file, line, keep, cut)) {
    FUZZ_REQUIRE(count < raw.size(), "no more capped lines than lines");
    std::string_view whole = WithoutLineEnd(raw[count]);
    FUZZ_REQUIRE(line == whole.substr(0, keep), "a capped line is the start of the line");
    FUZZ_REQUIRE(cut == (whole.size() > keep), "cut exactly when characters are dropped");
    ++count;
  }
  std::fclose(file);
  FUZZ_REQUIRE(count == raw.size(), "every capped line is seen");
}

// Typed answers: ReadWord gives the first word of the first line that holds one, or the
// empty word for one longer than wordKeep.
static void CheckTypedWords(std::string_view text, const std::vector<std::string_view>& raw) {
  std::istringstream in{std::string(text)};
  std::ostringstream out;
  Console console{in, out, false, false, -1};
  size_t next = 0;
  for (;;) {
    std::optional<std::string> word = ReadWord(console);
    while (next < raw.size() && !FirstWord(WithoutLineEnd(raw[next])).found) ++next;
    if (!word) {
      FUZZ_REQUIRE(next == raw.size(), "the end of input only after the last word");
      return;
    }
    FUZZ_REQUIRE(next < raw.size(), "a word comes from a line");
    std::string_view expected = FirstWord(WithoutLineEnd(raw[next])).word;
    if (expected.size() > wordKeep) expected = {};  // too long to be a number: given empty
    FUZZ_REQUIRE(*word == expected, "the first word of the line");
    ++next;
  }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t keep = data[0] % 64;
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::vector<std::string_view> raw = RawLines(text);
  CheckLineCursor(text, raw);
  CheckCappedLines(text, raw, keep);
  CheckTypedWords(text, raw);
  return 0;
}
