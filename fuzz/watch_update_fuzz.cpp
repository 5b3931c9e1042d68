// The watch list update on any list: every line outside the satellite's block comes back
// byte for byte, the four new value lines read back to the values written, and the written
// list reads back to the same lines. The expected list is worked out from the file layout
// alone, not from the code that writes it.
#include "common/files.h"
#include "derivation/watch_list.h"
#include "fuzz/fuzz_support.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

static double TakeReal(FuzzBytes& in) {
  char bytes[8] = {};
  for (char& b : bytes) b = static_cast<char>(TakeByte(in));
  double value;
  std::memcpy(&value, bytes, sizeof value);
  return std::isfinite(value) ? value : 14.18;
}

// The list's lines as the file layout defines them: each ends with LF, a CR before it is
// part of the line end, and nothing after an end-of-file mark is read.
static std::vector<std::string_view> ListLines(std::string_view text) {
  text = text.substr(0, text.find('\x1a'));
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
  }
  return lines;
}

// A value line: right-aligned in 8 characters (wider only when the number needs it), and
// reading back to the value within the rounding of its decimals.
static bool ReadsBackAs(const std::string& line, double value, int decimals) {
  if (line.size() < 8 || (line.size() > 8 && line[0] == ' ')) return false;
  char* end = nullptr;
  double read = std::strtod(line.c_str(), &end);
  if (end != line.c_str() + line.size()) return false;
  double rounding = 0.5 * std::pow(10.0, -decimals) * (1 + 1e-9) + std::fabs(value) * 1e-15;
  return std::fabs(read - value) <= rounding;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  FuzzBytes in{{reinterpret_cast<const char*>(data), size}};
  WatchValues values;
  values.orbit = static_cast<std::int16_t>(TakeU16(in));
  values.watchLongitude = TakeReal(in);
  values.epochDay = TakeReal(in);
  values.meanMotion = TakeReal(in);
  std::string designator = TakeSection(in);
  std::string_view oldText = in.rest;

  // The satellite's block starts at the first line from line 2 on that is its designator
  // followed by blanks only, as many as an editor left, none included.
  std::vector<std::string_view> old = ListLines(oldText);
  size_t keyLine = 0;
  for (size_t i = 1; i < old.size() && keyLine == 0; ++i)
    if (old[i].starts_with(designator) &&
        old[i].find_first_not_of(' ', designator.size()) == std::string_view::npos)
      keyLine = i;

  // The list streamed through the update the program makes, from a file into a replacement.
  const std::filesystem::path folder = ScratchFolder("watch_update_fuzz");
  ResetScratch(folder);
  const std::string path = (folder / "WATCH.DAT").string();
  Put(path, oldText);
  Replacement replace;
  FUZZ_REQUIRE(BeginReplace(replace, LookAtFile(path), nodefitTemporaries) == 0, "temporary made");
  WatchStream stream = StreamWatchUpdate(path, replace, designator, values);
  FUZZ_REQUIRE(stream.readError == 0 && stream.writeError == 0, "list read and written");
  if (keyLine == 0) {
    FUZZ_REQUIRE(!stream.found, "no block for the satellite: no update");
    return 0;
  }
  FUZZ_REQUIRE(stream.found, "the satellite's block is updated");
  FUZZ_REQUIRE(CommitReplace({&replace}, Durability::renameOnly).error == 0, "list replaced");
  const std::string newText = Slurp(path);
  // From an end-of-file mark on, the old bytes come back as they stand.
  size_t mark = oldText.find('\x1a');
  std::string_view newLines = newText;
  if (mark != std::string_view::npos) {
    FUZZ_REQUIRE(newText.ends_with(oldText.substr(mark)), "the bytes from the mark on are kept");
    newLines.remove_suffix(oldText.size() - mark);
  }
  std::vector<std::string> lines;
  std::vector<std::string_view> rewritten;
  FUZZ_REQUIRE(SplitCrLf(newLines, rewritten), "every rewritten line ends in CR LF");
  for (std::string_view line : rewritten) lines.emplace_back(line);
  FUZZ_REQUIRE(lines.size() == std::max(old.size(), keyLine + 5), "line count");
  for (size_t i = 0; i <= keyLine; ++i)
    FUZZ_REQUIRE(lines[i] == old[i], "lines before the block kept");
  for (size_t i = keyLine + 5; i < old.size(); ++i)
    FUZZ_REQUIRE(lines[i] == old[i], "lines after the block kept");
  FUZZ_REQUIRE(ReadsBackAs(lines[keyLine + 1], static_cast<double>(values.orbit), 0), "orbit line");
  FUZZ_REQUIRE(ReadsBackAs(lines[keyLine + 2], values.watchLongitude, 2), "longitude line");
  FUZZ_REQUIRE(ReadsBackAs(lines[keyLine + 3], values.epochDay, 4), "epoch line");
  FUZZ_REQUIRE(ReadsBackAs(lines[keyLine + 4], values.meanMotion, 5), "mean motion line");

  // Written with CR LF and read again, the list gives the same lines: nothing torn or merged.
  std::string written;
  for (const std::string& line : lines) written += line + "\r\n";
  std::vector<std::string_view> again = ListLines(written);
  FUZZ_REQUIRE(again.size() == lines.size(), "written list reads back to as many lines");
  for (size_t i = 0; i < lines.size(); ++i)
    FUZZ_REQUIRE(again[i] == lines[i], "written list reads back");
  return 0;
}
