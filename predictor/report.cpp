#include "predictor/report.h"

#include "common/calendar.h"
#include "common/element_file.h"
#include "common/file_names.h"
#include "common/folder_lock.h"
#include "common/number_text.h"
#include "common/printable_text.h"
#include "common/replace.h"
#include "common/stale_temporaries.h"
#include "common/stop.h"
#include "common/temporary_names.h"
#include "predictor/report_targets.h"
#include "predictor/report_time.h"
#include "predictor/screen.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ostream>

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
  return {row, overhead.month};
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

static ProgramStop CannotWrite(const std::string& name, int error) {
  // A folder is told as such; any other file that is no regular file by what it is not.
  std::string why = error == EINVAL   ? "not a regular file"
                    : error == EMLINK ? otherNamesReason
                                      : std::strerror(error);
  return {1, CannotText("write", name, why)};
}

void WritePassReport(const VeltaRun& run, const std::vector<PassEntry>& passes,
                     const std::string& folder, Console& console) {
  ClearScreen(console);
  ShowOrStop(console);  // the last words to the screen, before any file is replaced

  // Both names are tested before anything is written, the header file's first, so that a
  // run which cannot report leaves both old files as they were.
  const std::string headerName(headerFileName);
  const std::string rowsName = RowsFileName(run.elements.designator);
  const std::string headerPath = InFolder(folder, headerName);
  const std::string rowsPath = InFolder(folder, rowsName);
  if (int error = CheckReplace(headerPath)) throw CannotWrite(headerName, error);
  if (int error = CheckReplace(rowsPath)) throw CannotWrite(rowsName, error);

  // One VELTA at a time writes here, so that runs at once never mix their files; under the
  // lock, what a killed run left is removed.
  std::string rowsFile, headerFile;  // where they really live, links followed
  if (int error = ResolveTarget(rowsPath, rowsFile)) throw CannotWrite(rowsName, error);
  if (int error = ResolveTarget(headerPath, headerFile)) throw CannotWrite(headerName, error);
  std::vector<std::string> folders = DistinctFolders(rowsFile, headerFile);
  FolderLocks locks;
  int error = LockFolders(locks, folders, false);
  if (error == EWOULDBLOCK) {
    ShowOrStop(console, lockWaitLine);
    error = LockFolders(locks, folders, true);
  }
  if (error)
    throw ProgramStop{1, CannotText("lock the folder of", headerName, std::strerror(error))};
  for (const std::string& f : folders) RemoveStaleTemporaries(f, veltaTemporaries);

  // Each file goes to a temporary; only when both are whole are they renamed into place,
  // the rows file first. A failure or a signal before that leaves the old files and
  // removes the temporaries.
  Replacement rows, header;
  if (BeginReplace(rows, rowsPath, veltaTemporaries) == 0)
    WriteReplace(rows, RowsFileText(passes, run.elements.designator, run.time.clockYear));
  if (rows.error) throw CannotWrite(rowsName, rows.error);
  if (BeginReplace(header, headerPath, veltaTemporaries) == 0)
    WriteReplace(header, HeaderFileText(run.station));
  if (header.error) throw CannotWrite(headerName, header.error);
  // Links may have changed while the passes were searched.
  CheckReportTargets(run.elements, folder);
  // The reports are worth a rerun, not a sync: a power loss may lose them, and one (or a
  // SIGKILL) between the two renames leaves the new rows beside the old header.
  CommitResult commit = CommitReplace({&rows, &header}, Durability::renameOnly);
  if (!commit.error) return;
  const std::string& failedName = commit.failed == 0 ? rowsName : headerName;
  if (commit.earlierReplaced)
    throw ProgramStop{1, "Cannot write " + ShownName(headerName) + ": " +
                             std::strerror(commit.error) + "; " + ShownName(rowsName) +
                             " was replaced, " + ShownName(headerName) + " was not.\n"};
  throw CannotWrite(failedName, commit.error);
}
