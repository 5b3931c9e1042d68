// A whole NODEFIT run from the fuzz input: the watch list, an earlier element file and the
// operator's answers. The run must end with a documented status and report, and every file
// it leaves must be either the old one byte for byte or a complete new one.
//
// Input: one byte for the watch list's kind (file, absent, directory), the watch list text,
// "@@@\n", the earlier F8.DAT, "@@@\n", then the typed answers.
#include "common/element_file.h"
#include "derivation/nodefit_run.h"
#include "fuzz/fuzz_support.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iterator>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

// The lines the watch list update works on: up to an end-of-file mark.
static size_t WatchLineCount(std::string_view text, std::string& header) {
  text = text.substr(0, text.find('\x1a'));
  size_t count = 0;
  while (!text.empty()) {
    size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (count++ == 0) header = line;
  }
  return count;
}

// The exit statuses of the manual page: its own codes, and the system's error numbers it
// names for a file or an answer that cannot be read.
static bool IsDocumentedStatus(int status) {
  static constexpr int listed[] = {2,  5,  9,  13,  16,  21,  22,  24,  27,  30,
                                   31, 36, 40, 100, 101, 106, 200, 201, 203, 217};
  return std::find(std::begin(listed), std::end(listed), status) != std::end(listed);
}

static bool IsFatalReport(const std::string& screen, int status) {
  char head[32];
  std::snprintf(head, sizeof head, "Runtime error %03d at ", status);
  size_t start = screen.rfind("Runtime error ");
  return start != std::string::npos && screen.compare(start, 21, head) == 0 &&
         screen.ends_with(".\n") && screen.find('\n', start) == screen.size() - 1;
}

static void CheckElementFile(const std::string& name, const std::string& text) {
  std::vector<std::string_view> lines;
  FUZZ_REQUIRE(SplitCrLf(text, lines), "element file lines end in CR LF");
  FUZZ_REQUIRE(lines.size() == elementFileLineCount, "an element file is whole: 18 lines");
  FUZZ_REQUIRE(name == std::string(lines[0]) + ".DAT", "named after the designator of line 1");
  test_files::ReadBack read;
  ElementDamage damage = ReadElementText(text, read);
  if (damage.line != 0)
    std::fprintf(stderr, "element file refused at line %d: expected %s, found %s\n", damage.line,
                 damage.expected.c_str(), damage.found.c_str());
  FUZZ_REQUIRE(damage.line == 0, "the predictor reads what the derivation writes");
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  FuzzBytes in{{reinterpret_cast<const char*>(data), size}};
  int kind = TakeByte(in) % 4;  // 1: no watch list, 2: a directory in its place
  std::string watchText = TakeSection(in);
  std::string oldElements = TakeSection(in);
  std::string typed(in.rest);

  const fs::path folder = ScratchFolder("nodefit-run-fuzz");
  ResetScratch(folder);
  if (kind == 2) fs::create_directory(folder / "WATCH.DAT");
  if (kind != 1 && kind != 2) Put(folder / "WATCH.DAT", watchText);
  Put(folder / "F8.DAT", oldElements);

  std::istringstream keyboard(typed);
  std::ostringstream screenStream;
  Console console{keyboard, screenStream, false, false, -1};
  int status = RunNodefit({}, ClockReading{}, console, folder.string());
  std::string screen = screenStream.str();

  if (kind == 1 || kind == 2) {
    // A folder in its place is named as one.
    FUZZ_REQUIRE(kind == 1 ? status == 0 && screen == " File WATCH.DAT not found.\n"
                           : status == EISDIR && screen.starts_with(" WATCH.DAT is a folder") &&
                                 screen.ends_with("\nRuntime error 021 at WATCH.DAT.\n"),
                 "no watch list: nothing asked");
    FUZZ_REQUIRE(Slurp(folder / "F8.DAT") == oldElements, "no watch list: nothing written");
    return 0;
  }
  if (status != 0) {
    if (!IsDocumentedStatus(status)) std::fprintf(stderr, "status %d\n%s", status, screen.c_str());
    FUZZ_REQUIRE(IsDocumentedStatus(status), "an exit status the manual page lists");
    FUZZ_REQUIRE(IsFatalReport(screen, status), "a fatal end has its report");
  }

  // The element file is in place before the update shows its line: a run that never showed
  // it has written nothing, and leaves the folder byte for byte as it was.
  if (screen.find(" Updating Watch.dat file \n") == std::string::npos) {
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++entries;
    FUZZ_REQUIRE(entries == 2 && Slurp(folder / "WATCH.DAT") == watchText &&
                     Slurp(folder / "F8.DAT") == oldElements,
                 "a run that ends before the update leaves every file as it was");
  }

  for (const auto& entry : fs::directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    FUZZ_REQUIRE(!name.starts_with(".nodefit-"), "no temporary file left behind");
    if (name == "WATCH.DAT") {
      std::string text = Slurp(entry.path());
      if (text == watchText) continue;
      // From an end-of-file mark on, the old bytes come back as they stand; the lines
      // before it are rewritten, each with CR LF.
      std::string_view rewritten = text;
      size_t mark = watchText.find('\x1a');
      if (mark != std::string::npos) {
        std::string_view tail = std::string_view(watchText).substr(mark);
        FUZZ_REQUIRE(rewritten.ends_with(tail), "the bytes from the mark on are kept");
        rewritten.remove_suffix(tail.size());
      }
      std::vector<std::string_view> lines;
      FUZZ_REQUIRE(SplitCrLf(rewritten, lines), "watch list lines end in CR LF");
      std::string oldHeader;
      size_t oldCount = WatchLineCount(watchText, oldHeader);
      FUZZ_REQUIRE(lines.size() >= oldCount, "the watch list is never left shorter");
      FUZZ_REQUIRE(!lines.empty() && lines[0] == oldHeader, "the header line comes back");
      continue;
    }
    std::string text = Slurp(entry.path());
    if (name == "F8.DAT" && text == oldElements) continue;
    CheckElementFile(name, text);
  }
  return 0;
}
