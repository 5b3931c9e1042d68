// Every explanation NODEFIT's table gives, as the screen shows it: no line over 80 columns,
// and no word lost, doubled or split on the way.
#include "derivation/runtime_error.h"

#include "common/console.h"
#include "common/designator.h"
#include "common/find_file.h"
#include "common/stop.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// The stop's message as ReportStop writes it, checked line by line.
void ExpectFitsTheScreen(const ProgramStop& stop) {
  std::istringstream typed;
  std::ostringstream screen;
  Console console{typed, screen};
  EXPECT_EQ(ReportStop(console, stop), stop.status);
  const std::string shown = screen.str();
  std::istringstream lines(shown);
  for (std::string line; std::getline(lines, line);)
    EXPECT_LE(line.size(), 80u) << line << "\nin\n" << shown;
  EXPECT_EQ(Words(shown), Words(stop.message + stop.reportLine)) << shown;
}

// RuntimeError's stop, as it reaches the run's end, and as it reads after saved satellites.
void ExpectFitsTheScreen(int code, const std::string& place, StopKind kind = StopKind::fromPlace,
                         const std::string& detail = {}) {
  try {
    RuntimeError(code, place, kind, detail);
  } catch (const ProgramStop& stop) {
    ExpectFitsTheScreen(stop);
    ExpectFitsTheScreen(AfterEarlierSaves(stop));
    return;
  }
  ADD_FAILURE() << "no stop for " << code << " at " << place;
}
}  // namespace

TEST(RuntimeErrorExplanation, EveryRowFitsTheScreenWithUsualNamesAndEverySystemReason) {
  std::vector<std::string> places = {"designator",
                                     "repeat question",
                                     "screen",
                                     "WATCH.DAT",
                                     "WATCH.DAT, lock",
                                     "F8.DAT",
                                     "F10.DAT",
                                     "N11.DAT",
                                     "derivation, period",
                                     "derivation, precession",
                                     "derivation, mean motion",
                                     "derivation, orbit count"};
  for (const char* orbit : {"first orbit, ", "second orbit, "})
    for (const char* answer :
         {"orbit #", "longitude", "E or W", "year", "month", "day", "hour", "minutes"})
      places.push_back(std::string(orbit) + answer);
  // The program's own codes, and every number the system gives a reason for.
  std::vector<int> codes = {endOfInputCode,     diskFullCode,   notANumberCode,
                            divisionByZeroCode, rangeErrorCode, unforeseenCode};
  for (int error = 1; error <= 133; ++error) codes.push_back(error);
  for (int code : codes)
    for (const std::string& place : places) {
      SCOPED_TRACE(std::to_string(code) + " at " + place);
      ExpectFitsTheScreen(code, place);
    }

  for (DesignatorFault fault :
       {DesignatorFault::empty, DesignatorFault::dots, DesignatorFault::slash,
        DesignatorFault::control, DesignatorFault::notUtf8, DesignatorFault::direction,
        DesignatorFault::byteOrderMark, DesignatorFault::format, DesignatorFault::separator,
        DesignatorFault::otherBlank, DesignatorFault::variationSelector,
        DesignatorFault::noncharacter, DesignatorFault::privateUse})
    ExpectFitsTheScreen(EINVAL, "F\\xe2\\x80\\xae8.DAT", StopKind::designatorText,
                        DesignatorFaultText(fault));
  for (mode_t kind : {S_IFIFO, S_IFCHR, S_IFBLK, S_IFSOCK, S_IFDIR, S_IFLNK})
    for (const char* place : {"WATCH.DAT", "F10.DAT"})
      ExpectFitsTheScreen(kind == S_IFDIR ? EISDIR : EINVAL, place, StopKind::fileKind,
                          FileKindText(kind));
  // The odd line is shown cut at 60 characters: the widest word it can make.
  for (const std::string& odd : {std::string("  240.10 W"), std::string(60, 'x') + "..."})
    ExpectFitsTheScreen(EINVAL, "WATCH.DAT", StopKind::watchBlock,
                        "The block of F10 in WATCH.DAT has fewer than four value lines: line 12 "
                        "holds \"" +
                            odd + "\"");
}

// The report line is what a script reads the stop by: however wide the place, a name the
// operator typed or the words of an exception, it stays one line, after the explanation.
TEST(RuntimeErrorExplanation, TheReportLineIsNeverBroken) {
  const std::string escaped = "1" + std::string(16 * 4, 'x') + "18.70.DAT";
  const std::string withBlanks = "F 8 " + std::string(70, 'Y') + " 8.DAT";
  for (const std::string& place : {escaped, withBlanks}) {
    std::istringstream typed;
    std::ostringstream screen;
    Console console{typed, screen};
    try {
      RuntimeError(EINVAL, place, StopKind::designatorText, "holds bytes that are not UTF-8 text");
    } catch (const ProgramStop& stop) {
      ReportStop(console, stop);
    }
    const std::string report = "\nRuntime error 022 at " + place + ".\n";
    EXPECT_TRUE(screen.str().ends_with(report)) << screen.str();
  }
}
