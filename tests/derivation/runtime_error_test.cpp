// Every explanation NODEFIT's table gives, as the screen shows it: no line over 80 columns,
// and no word lost, doubled or split on the way.
#include "derivation/runtime_error.h"

#include "common/console.h"
#include "common/files.h"
#include "common/process.h"
#include "common/text.h"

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

// A stop as it reaches the run's end, and as it reads after saved satellites: never that
// nothing was written.
void ExpectFitsTheScreen(const RuntimeStop& stop) {
  ExpectFitsTheScreen(RuntimeErrorReport(stop));
  const ProgramStop saved = RuntimeErrorReport(stop, true);
  ExpectFitsTheScreen(saved);
  EXPECT_EQ(saved.message.find("nothing was written"), std::string::npos) << saved.message;
}

// The stop a step throws.
template <typename Step>
RuntimeStop StopOf(Step step) {
  try {
    step();
  } catch (const RuntimeStop& stop) {
    return stop;
  }
  ADD_FAILURE() << "no stop";
  return {};
}
}  // namespace

TEST(RuntimeErrorExplanation, EveryRowFitsTheScreenWithUsualNamesAndEverySystemReason) {
  std::vector<StopPlace> places = {{Where::designator},
                                   {Where::repeatQuestion},
                                   {Where::screen},
                                   {Where::watchList},
                                   {Where::lock},
                                   {Where::elementFile, "F8"},
                                   {Where::elementFile, "F10"},
                                   {Where::elementFile, "N11"},
                                   {Where::derivation, {}, "period"},
                                   {Where::derivation, {}, "precession"},
                                   {Where::derivation, {}, "mean motion"},
                                   {Where::derivation, {}, "orbit count"}};
  for (const char* orbit : {"first orbit", "second orbit"})
    for (const char* answer :
         {"orbit #", "longitude", "E or W", "year", "month", "day", "hour", "minutes"})
      places.push_back({Where::answer, orbit, answer});
  // The program's own codes, and every number the system gives a reason for.
  for (const StopPlace& place : places) {
    SCOPED_TRACE(PlaceText(place));
    for (int code :
         {endOfInputCode, notANumberCode, divisionByZeroCode, rangeErrorCode, unforeseenCode})
      ExpectFitsTheScreen(StopOf([&] { RuntimeError(code, place); }));
    for (int error = 0; error <= 133; ++error)
      ExpectFitsTheScreen(StopOf([&] { SystemError(error, place); }));
  }

  const StopPlace escaped{Where::elementFile,
                          "F\xe2\x80\xae"
                          "8"};
  for (DesignatorFault fault :
       {DesignatorFault::empty, DesignatorFault::dots, DesignatorFault::slash,
        DesignatorFault::control, DesignatorFault::notUtf8, DesignatorFault::direction,
        DesignatorFault::byteOrderMark, DesignatorFault::format, DesignatorFault::separator,
        DesignatorFault::otherBlank, DesignatorFault::variationSelector,
        DesignatorFault::noncharacter, DesignatorFault::privateUse})
    ExpectFitsTheScreen(StopOf(
        [&] { SystemError(EINVAL, escaped, Cause::designatorText, DesignatorFaultText(fault)); }));
  for (mode_t kind : {S_IFIFO, S_IFCHR, S_IFBLK, S_IFSOCK, S_IFDIR, S_IFLNK})
    for (const StopPlace& place :
         {StopPlace{Where::watchList}, StopPlace{Where::elementFile, "F10"}})
      ExpectFitsTheScreen(StopOf([&] {
        SystemError(kind == S_IFDIR ? EISDIR : EINVAL, place, Cause::fileKind, FileKindText(kind));
      }));
  // The odd line is shown cut at 60 characters: the widest word it can make.
  for (const std::string& odd : {std::string("  240.10 W"), std::string(60, 'x') + "..."})
    ExpectFitsTheScreen(StopOf([&] {
      SystemError(EINVAL, {Where::watchList}, Cause::watchBlock,
                  "The block of F10 in WATCH.DAT has fewer than four value lines: line 12 "
                  "holds \"" +
                      odd + "\"");
    }));
}

// The report line is what a script reads the stop by: however wide the place, a name the
// operator typed or the words of an exception, it stays one line, after the explanation.
TEST(RuntimeErrorExplanation, TheReportLineIsNeverBroken) {
  const std::string escaped = "1" + std::string(16 * 4, 'x') + "18.70";
  const std::string withBlanks = "F 8 " + std::string(70, 'Y') + " 8";
  for (const std::string& designator : {escaped, withBlanks}) {
    std::istringstream typed;
    std::ostringstream screen;
    Console console{typed, screen};
    ReportStop(console, RuntimeErrorReport(StopOf([&] {
                 SystemError(EINVAL, {Where::elementFile, designator}, Cause::designatorText,
                             "holds bytes that are not UTF-8 text");
               })));
    const std::string report = "\nRuntime error 022 at " + designator + ".DAT.\n";
    EXPECT_TRUE(screen.str().ends_with(report)) << screen.str();
  }
}
