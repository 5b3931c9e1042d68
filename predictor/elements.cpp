/*
 * Finds an element file without regard to letter case, reads it and turns its first nodal crossing
 * into the reference orbit, west-positive longitude and epoch day that LoadElements returns. The
 * reader is opened, read and closed before the outcome is judged, and only then is the crossing
 * dated against the clock in TimeBase. A file that cannot be found, read or understood ends in a
 * thrown ProgramStop, while old elements bring a warning and a wait for a key.
 */
#include "predictor/elements.h"

#include "common/calendar.h"
#include "common/console.h"
#include "common/element_file.h"
#include "common/files.h"
#include "common/numbers.h"
#include "common/process.h"
#include "common/text.h"
#include "predictor/velta.h"

#include <cstring>
#include <ostream>

static ProgramStop NotFound(const std::string& fileName) {
  // The name exactly as tried, only its control characters escaped.
  return {1, "Warning...." + ShownName(fileName) +
                 " not found!  ** Program Halted **\n"
                 "Be sure to update file by running NODEFIT\n"
                 "before attempting to run the program again.\n"};
}

static ProgramStop CannotRead(const std::string& fileName, const std::string& why) {
  return {1, CannotText("read", fileName, why)};
}

// Opens the element file, or stops the run saying why it cannot be read.
static std::string OpenElementFile(LineReader& reader, const std::string& folder,
                                   const std::string& fileName) {
  FoundFile found = OpenIgnoringCase(reader, folder, fileName);
  switch (found.lookup) {
    case Lookup::opened:
      return found.name;
    case Lookup::missing:
      throw NotFound(fileName);
    case Lookup::ambiguous:
      throw CannotRead(fileName, "more than one file matches it when letter case is ignored");
    case Lookup::notRegular:
      throw CannotRead(found.name,
                       std::string("it is ") + FileKindText(found.kind) + ", not a regular file");
    case Lookup::unreadable:
      // Leaves the switch for the throw below it, the one case that reports a system error number.
      break;
  }
  throw CannotRead(found.name, std::strerror(found.error));
}

ReferenceElements LoadElements(const std::string& argument, const std::string& folder,
                               const TimeBase& time, Console& console) {
  const std::string fileName = ElementFileName(argument);
  LineReader reader;
  const std::string shownName = OpenElementFile(reader, folder, fileName);
  std::string designator;
  ElementSet elements;
  ElementDamage damage = ReadElementFile(reader, designator, elements);
  // An error on closing counts only when reading had none, so the first cause is the one reported.
  if (int error = CloseLineReader(reader); error && !damage.readError) damage.readError = error;
  // Tested before the damage line, so that a failed read is not reported as bad contents with the
  // advice to run NODEFIT.
  if (damage.readError) throw CannotRead(shownName, std::strerror(damage.readError));
  if (damage.line != 0)
    throw ProgramStop{1, "Damaged element file " + ShownName(shownName) + ", line " +
                             std::to_string(damage.line) + ": expected " + damage.expected +
                             ", found " + damage.found +
                             ".\n"
                             "Run NODEFIT to write the element file again.\n"};

  const NodalCrossing& reference = elements.first;
  ReferenceElements e;
  e.fileName = shownName;
  e.fileStatus = reader.status;
  e.designator = designator;
  e.refOrbit = reference.orbit;
  e.refNodeLongitude = WestPositive(reference.longitude, reference.letter);
  const double hours = reference.hour + reference.minute / 60.0;
  const int year = ReferenceYear(reference, time.clockYear, time.nowDay, LeapRule::everyFourth);
  // Days are counted on the clock year's scale: a crossing at noon on 31 December of a 365-day
  // last year is 365.5, and becomes 0.5 below.
  e.epochDay = CalendarToDayTime(reference.month, reference.day, hours, year);
  // Last year's crossing is counted back from this year's day 1 with last year's leap rule.
  if (year < time.clockYear) e.epochDay -= YearLengthEveryFourth(year);
  e.periodMinutes = elements.periodMinutes;
  e.precessionPerOrbit = elements.precessionPerOrbit;

  // Both times are rounded to whole days before subtracting: 20.4 and 3.6 give 20 - 4 = 16. A
  // crossing later than now gives a negative age and no warning.
  long long age = static_cast<long long>(WholeDay(time.nowDay, DayRounding::nearest)) -
                  WholeDay(e.epochDay, DayRounding::nearest);
  if (age > staleLimitDays) {
    static constexpr char warning[] = "WARNING...the ephemeris elements are over 2 weeks old.\n";
    // A warning the screen cannot show is never lost.
    ShowOrStop(console, std::string("\n") + warning + "Press any key to continue...", warning);
    if (int error = WaitForKey(console, warning)) ScreenStop(error, warning);
  }
  return e;
}
