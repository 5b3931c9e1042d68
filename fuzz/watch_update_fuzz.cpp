// The watch list update on any list: the satellite's four value lines are replaced, every
// other line comes back as it was read, and the written list reads back to the same lines.
#include "fuzz_support.h"
#include "number_text.h"
#include "text_file.h"
#include "watch_list.h"

#include <cmath>
#include <cstring>

static double TakeReal(FuzzBytes& in) {
  char bytes[8] = {};
  for (char& b : bytes) b = static_cast<char>(TakeByte(in));
  double value;
  std::memcpy(&value, bytes, sizeof value);
  return std::isfinite(value) ? value : 14.18;
}

static std::vector<std::string_view> ReadLines(std::string_view text) {
  text = text.substr(0, text.find('\x1a'));
  std::vector<std::string_view> lines;
  LineCursor cursor{text};
  std::string_view line;
  while (NextLine(cursor, line)) lines.push_back(line);
  return lines;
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

  std::vector<std::string_view> old = ReadLines(oldText);
  std::string key = WatchKey(designator);
  FUZZ_REQUIRE(key.size() == std::max<size_t>(4, designator.size()) && key.starts_with(designator),
               "the key is the designator padded to 4");
  size_t keyLine = 0;
  for (size_t i = 1; i < old.size() && keyLine == 0; ++i)
    if (old[i] == key) keyLine = i;

  auto updated = UpdatedWatchLines(oldText, designator, values);
  if (keyLine == 0) {
    FUZZ_REQUIRE(!updated, "no key line: no update");
    return 0;
  }
  FUZZ_REQUIRE(updated.has_value(), "a key line is updated");
  const std::vector<std::string>& lines = *updated;
  FUZZ_REQUIRE(lines.size() == std::max(old.size(), keyLine + 5), "line count");
  for (size_t i = 0; i <= keyLine; ++i) FUZZ_REQUIRE(lines[i] == old[i], "lines before the block kept");
  FUZZ_REQUIRE(lines[keyLine + 1] == IntegerField(values.orbit, 8) &&
                   lines[keyLine + 2] == FixedField(values.watchLongitude, 8, 2) &&
                   lines[keyLine + 3] == FixedField(values.epochDay, 8, 4) &&
                   lines[keyLine + 4] == FixedField(values.meanMotion, 8, 5),
               "the four value lines");
  for (size_t i = keyLine + 5; i < old.size(); ++i) FUZZ_REQUIRE(lines[i] == old[i], "lines after the block kept");

  // Written with CR LF and read again, the list gives the same lines: nothing torn or merged.
  std::string written;
  for (const std::string& line : lines) written += line + "\r\n";
  std::vector<std::string_view> again = ReadLines(written);
  FUZZ_REQUIRE(again.size() == lines.size(), "written list reads back to as many lines");
  for (size_t i = 0; i < lines.size(); ++i) FUZZ_REQUIRE(again[i] == lines[i], "written list reads back");
  return 0;
}
