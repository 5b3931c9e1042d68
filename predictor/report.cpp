#include "predictor/report.h"

#include "common/calendar.h"
#include "common/element_file.h"
#include "common/files.h"
#include "common/numbers.h"
#include "common/process.h"
#include "common/text.h"
#include "predictor/report_targets.h"
#include "predictor/report_time.h"
#include "predictor/velta.h"

#include <cmath>
#include <cstring>
#include <ostream>
#include <utility>

static constexpr char headingLine2[] =
    " SAT  ORBIT   NODAL CROSS        JUL    NODAL "
    "  OVERHEAD   DEGREES FROM  SSMI";
static constexpr char headingLine3[] =
    "        #      LONGITUDE  MONTH  DAY    TIME    "
    "    TIME        NADIR      ?  ";
static_assert(sizeof headingLine2 - 1 == 46 + 31 && sizeof headingLine3 - 1 == 48 + 30);

// A West-positive longitude as the report shows it: east of 180 W as degrees East.
static std::string LongitudeWithLetter(double westLongitude) {
  if (westLongitude > 180) return FixedField(360 - westLongitude, 9, 1) + " E  ";
  return FixedField(westLongitude, 9, 1) + " W  ";
}

std::string HeaderFileText(const BaseStation& s) {
  std::string text;
  text.reserve(240);  // the four lines with a station of ordinary width: one allocation
  text += "Base Latitude: ";
  text += FixedField(std::fabs(s.baseLatitude), 9, 1);
  text += s.baseLatitude >= 0 ? " N" : " S";
  text += "        Base Longitude:";
  text += LongitudeWithLetter(s.baseLongitude);
  text += "\r\n";
  text += headingLine2;
  text += "\r\n";
  text += headingLine3;
  text += "\r\n\r\n";
  return text;
}

// The month, the day of month, hour and minute of t, placed in the year it falls in.
static CalendarTime ShownTime(double t, int monthBefore, int clockYear, int* dayOfYear = nullptr) {
  YearTime placed = PlaceInYear(t, clockYear);
  if (dayOfYear) *dayOfYear = WholeDay(placed.t, DayRounding::down);
  return SplitDayTime(placed.t, monthBefore, placed.year);
}

PassRow PassRowText(const PassEntry& entry, const std::string& designator, int monthBefore,
                    int clockYear) {
  int dayOfYear = 0;
  CalendarTime nodal = ShownTime(entry.nodalTime, monthBefore, clockYear, &dayOfYear);
  std::string row;
  row.reserve(96);  // one allocation for the row: it is built field by field
  row += PadLeft(designator, 4);
  row += IntegerField(entry.orbit, 6);
  row += entry.ascending ? " A" : " D";
  row += LongitudeWithLetter(entry.nodeLongitude);
  row += IntegerField(nodal.month, 5);
  row += IntegerField(dayOfYear, 7);
  row += "   ";
  row += TimeColumnText(nodal.day, nodal.hour, nodal.minute);
  row += "   ";
  CalendarTime overhead = ShownTime(entry.overheadTime, nodal.month, clockYear);
  row += TimeColumnText(overhead.day, overhead.hour, overhead.minute);
  row += FixedField(entry.distance, 11, 1);
  if (entry.withinSixDegrees) row += "      *";
  row += "\r\n";
  return {std::move(row), overhead.month};
}

std::string RowsFileText(const std::vector<PassEntry>& passes, const std::string& designator,
                         int clockYear) {
  std::string text;
  text.reserve(80 * passes.size() + 2);
  int month = 1;
  for (const PassEntry& entry : passes) {
    PassRow row = PassRowText(entry, designator, month, clockYear);
    text += row.text;
    month = row.month;
  }
  text += "\r\n";
  return text;
}

void WritePassReport(const VeltaRun& run, const std::vector<PassEntry>& passes, RunFiles& files,
                     Console& console) {
  ClearScreen(console);  // sent with the screen's last words before the lock is tried

  // One VELTA at a time writes here, so that runs at once never mix their files. Each file
  // goes to a temporary; only when both are whole, and the files are still as they were
  // checked, are they renamed into place, the rows file first. A failure or a signal before
  // that leaves the old files and removes the temporaries.
  const std::string& headerName = files.files[headerFile].name;
  const std::string& rowsName = files.files[rowsFile].name;
  RunWrite write;
  WriteStop stop = BeginRunWrite(write, files, veltaTemporaries, console, lockWaitLine);
  if (stop.step == WriteStep::screen) ScreenStop(stop.error);
  if (stop.step == WriteStep::lock)
    throw ReportRefusal(files, {FileRefusal::folderUnlockable, headerFile, 0, stop.error, {}});
  if (stop.step == WriteStep::refused) throw ReportRefusal(files, stop.refusal);
  if (stop.step == WriteStep::begin) throw CannotWrite(files.files[stop.file].name, stop.error);
  Replacement& rows = write.files[rowsFile];
  Replacement& header = write.files[headerFile];
  if (WriteReplace(rows, RowsFileText(passes, run.elements.designator, run.time.clockYear)))
    throw CannotWrite(rowsName, rows.error);
  if (WriteReplace(header, HeaderFileText(run.station)))
    throw CannotWrite(headerName, header.error);
  // The reports are worth a rerun, not a sync: a power loss may lose them, and one (or a
  // SIGKILL) between the two renames leaves the new rows beside the old header.
  stop = CommitRunWrite(write, {rowsFile, headerFile}, Durability::renameOnly);
  if (stop.step == WriteStep::none) return;
  if (stop.commit.earlierReplaced)
    throw ProgramStop{1, "Cannot write " + ShownName(headerName) + ": " +
                             std::strerror(stop.error) + "; " + ShownName(rowsName) +
                             " was replaced, " + ShownName(headerName) + " was not.\n"};
  throw CannotWrite(files.files[stop.file].name, stop.error);
}
