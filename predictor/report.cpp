#include "report.h"

#include "calendar.h"
#include "day_time.h"
#include "element_file.h"
#include "elements.h"
#include "number_text.h"
#include "stop.h"
#include "text_file.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <unistd.h>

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
  std::string text = "Base Latitude: " + FixedField(std::fabs(s.baseLatitude), 9, 1) +
                     (s.baseLatitude >= 0 ? " N" : " S") + "        Base Longitude:" +
                     LongitudeWithLetter(s.baseLongitude) + "\r\n";
  text += headingLine2;
  text += "\r\n";
  text += headingLine3;
  text += "\r\n\r\n";
  return text;
}

// The month, the day of month, hour and minute of t, placed in the year it falls in.
static DayTime ShownDayTime(double t, int& month, int clockYear, int* dayOfYear = nullptr) {
  YearTime placed = PlaceInYear(t, clockYear);
  if (dayOfYear) *dayOfYear = WholeDay(placed.t);
  return SplitDayTime(placed.t, month, placed.year);
}

std::string PassRowText(const PassEntry& entry, const std::string& designator, int& month,
                        int clockYear) {
  int dayOfYear = 0;
  DayTime nodal = ShownDayTime(entry.nodalTime, month, clockYear, &dayOfYear);
  std::string row = PadLeft(designator, 4) + IntegerField(entry.orbit, 6) +
                    (entry.ascending ? " A" : " D") + LongitudeWithLetter(entry.nodeLongitude) +
                    IntegerField(month, 5) + IntegerField(dayOfYear, 7);
  row += "   " + FormatDayTime(nodal.day, nodal.hour, nodal.minute) + "   ";
  DayTime overhead = ShownDayTime(entry.overheadTime, month, clockYear);
  row += FormatDayTime(overhead.day, overhead.hour, overhead.minute);
  row += FixedField(entry.distance, 11, 1);
  if (entry.withinSixDegrees) row += "      *";
  row += "\r\n";
  return row;
}

std::string RowsFileText(const std::vector<PassEntry>& passes, const std::string& designator,
                         int clockYear) {
  std::string text;
  int month = 1;
  for (const PassEntry& entry : passes) text += PassRowText(entry, designator, month, clockYear);
  text += "\r\n";
  return text;
}

static ProgramStop CannotWrite(const std::string& name, int error) {
  return {1, "Cannot write " + PrintableText(name, 300) + ": " + std::strerror(error) + ".\n"};
}

void WritePassReport(const VeltaRun& run, const std::vector<PassEntry>& passes,
                     const std::string& folder, Console& console) {
  ClearScreen(console);

  // A designator too long to name the rows file stops the run before the header file is
  // replaced, so that a run which cannot report leaves both old files as they were.
  const std::string rowsName = run.elements.designator + "VELTA.TMP";
  long nameMax = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  if (nameMax <= 0) nameMax = 255;
  if (rowsName.size() > static_cast<size_t>(nameMax)) throw CannotWrite(rowsName, ENAMETOOLONG);

  const std::string headerName = "VELTA.OUT";
  OutFile header;
  CreateOutFile(header, InFolder(folder, headerName));
  OutWrite(header, HeaderFileText(run.station));
  if (int error = CloseOutFile(header)) throw CannotWrite(headerName, error);

  OutFile rows;
  CreateOutFile(rows, InFolder(folder, rowsName));
  OutWrite(rows, RowsFileText(passes, run.elements.designator, run.time.clockYear));
  if (int error = CloseOutFile(rows)) throw CannotWrite(rowsName, error);
}
