// A whole VELTA run from the fuzz input: the clock, the element file and the typed station
// answers. The run must end, write only well-formed report files of bounded length, and
// leave the old report files as they were whenever it stops without a report.
//
// Input: 7 clock bytes, then the element file text, "@@@\n", then the typed answers.
#include "common/element_file.h"
#include "common/numbers.h"
#include "fuzz/fuzz_support.h"
#include "predictor/velta_run.h"

#include <cmath>
#include <sstream>

namespace fs = std::filesystem;

static const std::string oldHeader = "old header file\r\n";
static const std::string oldRows = "old rows file\r\n";

static ClockReading TakeClock(FuzzBytes& in) {
  ClockReading clock;
  clock.year = 1950 + TakeU16(in) % 200;
  clock.month = 1 + TakeByte(in) % 12;
  clock.day = 1 + TakeByte(in) % 31;
  clock.hour = TakeByte(in) % 24;
  clock.minute = TakeByte(in) % 60;
  clock.second = TakeByte(in) % 60;
  return clock;
}

static void CheckHeader(const std::string& text) {
  std::vector<std::string_view> lines;
  FUZZ_REQUIRE(SplitCrLf(text, lines), "header file lines end in CR LF");
  FUZZ_REQUIRE(lines.size() == 4, "header file has four lines");
  FUZZ_REQUIRE(lines[0].starts_with("Base Latitude: ") &&
                   lines[0].find("        Base Longitude:") != std::string_view::npos &&
                   (lines[0].ends_with(" E  ") || lines[0].ends_with(" W  ")),
               "header line 1 layout");
  FUZZ_REQUIRE(
      lines[1] == " SAT  ORBIT   NODAL CROSS        JUL    NODAL   OVERHEAD   DEGREES FROM  SSMI",
      "header line 2");
  FUZZ_REQUIRE(
      lines[2] == "        #      LONGITUDE  MONTH  DAY    TIME        TIME        NADIR      ?  ",
      "header line 3");
  FUZZ_REQUIRE(lines[3].empty(), "header line 4 empty");
}

// Rows: one per listed half-orbit, then one empty line. The distance is the last number
// of a row; a row is marked exactly when it is below 6 degrees.
static void CheckRows(const std::string& text, const std::string& designator,
                      double periodMinutes) {
  std::vector<std::string_view> lines;
  FUZZ_REQUIRE(SplitCrLf(text, lines), "rows file lines end in CR LF");
  FUZZ_REQUIRE(!lines.empty() && lines.back().empty(), "rows file ends with an empty line");
  // The window covers three days plus the orbit that ends it; two halves per orbit.
  double orbits = 5 * 1440 / periodMinutes + 4;
  FUZZ_REQUIRE(static_cast<double>(lines.size() - 1) <= 2 * orbits, "the report is bounded");
  std::string field =
      designator.size() < 4 ? std::string(4 - designator.size(), ' ') + designator : designator;
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    std::string_view row = lines[i];
    FUZZ_REQUIRE(row.starts_with(field), "a row starts with the designator field");
    bool marked = row.ends_with("      *");
    if (marked) row.remove_suffix(7);
    size_t blank = row.find_last_of(' ');
    FUZZ_REQUIRE(blank != std::string_view::npos, "a row has a distance field");
    std::optional<double> distance = ParseReal(row.substr(blank + 1));
    FUZZ_REQUIRE(distance.has_value(), "the distance is a number");
    double d = std::fabs(*distance);
    FUZZ_REQUIRE(d <= 13.0, "only passes within 13 degrees are listed");
    FUZZ_REQUIRE(marked ? d <= 6.0 : d >= 6.0, "the mark goes with the 6-degree distance");
  }
}

static size_t EntryCount(const fs::path& folder) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++n;
  return n;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  FuzzBytes in{{reinterpret_cast<const char*>(data), size}};
  ClockReading clock = TakeClock(in);
  std::string elementText = TakeSection(in);
  std::string typed(in.rest);

  const fs::path folder = ScratchFolder("velta-run-fuzz");
  ResetScratch(folder);
  Put(folder / "F8.DAT", elementText);
  Put(folder / "VELTA.OUT", oldHeader);
  Put(folder / "F8VELTA.TMP", oldRows);

  std::istringstream keyboard(typed);
  std::ostringstream screen;
  Console console{keyboard, screen, false, false, -1};
  int status = RunVelta({"F8"}, clock, console, folder.string());

  FUZZ_REQUIRE(status == 0 || status == 1, "a documented exit status");
  FUZZ_REQUIRE(Slurp(folder / "F8.DAT") == elementText, "the element file is only read");

  std::string header = Slurp(folder / "VELTA.OUT");
  if (header == oldHeader) {
    // Stopped before the report: nothing new, nothing changed.
    FUZZ_REQUIRE(Slurp(folder / "F8VELTA.TMP") == oldRows, "old rows file kept");
    FUZZ_REQUIRE(EntryCount(folder) == 3, "no file written by a stopped run");
    return 0;
  }
  FUZZ_REQUIRE(status == 0, "a written report is a finished run");
  CheckHeader(header);

  test_files::ReadBack fields;
  ElementDamage damage = ReadElementText(elementText, fields);
  FUZZ_REQUIRE(damage.line == 0, "a report only from a sound element file");

  fs::path rowsPath = folder / (fields.designator + "VELTA.TMP");
  FUZZ_REQUIRE(fs::is_regular_file(rowsPath), "the rows file is written");
  CheckRows(Slurp(rowsPath), fields.designator, fields.elements.periodMinutes);
  if (fields.designator != "F8")
    FUZZ_REQUIRE(Slurp(folder / "F8VELTA.TMP") == oldRows, "another satellite's rows file kept");
  return 0;
}
