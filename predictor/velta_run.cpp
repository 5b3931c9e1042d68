/*
 * Takes one prediction from the command line to the report, gathering its inputs in one run record
 * that later steps draw on: the clock's day is used in loading the elements, their period in
 * deriving the station geometry, and the whole record in the search and the report. Help or
 * version text ends the run before a file is loaded. A ProgramStop thrown along the way, or any
 * other exception, is turned by the handlers at the end into a message and an exit status.
 */
#include "predictor/velta_run.h"

#include "common/element_file.h"
#include "common/process.h"
#include "common/text.h"
#include "predictor/elements.h"
#include "predictor/report.h"
#include "predictor/report_targets.h"
#include "predictor/search.h"
#include "predictor/station.h"
#include "predictor/velta.h"

#include <exception>
#include <new>
#include <ostream>

static const char usage[] =
    "Usage: VELTA DESIGNATOR    the passes near the station, from DESIGNATOR.DAT\n"
    "       VELTA --help        this text\n"
    "       VELTA --version     the program's name and release number\n"
    "The dialogue, the files and the exit statuses: man VELTA\n";

int RunVelta(const std::vector<std::string>& args, const ClockReading& clock, Console& console,
             const std::string& folder) {
  try {
    VeltaRun run;
    run.time = ClockDayOfYear(clock);  // the clock is placed before the argument is looked at
    if (std::optional<int> status = AnswerHelpOrVersion(args, "VELTA", usage, console))
      return *status;
    // An argument that is present but empty counts as none, so no elements are loaded under an
    // empty name. The first handler below catches this stop.
    if (args.empty() || args[0].empty())
      throw ProgramStop{2, "Use VELTA F* to run program! * = 8 or 10\n"};
    run.elements = LoadElements(args[0], folder, run.time, console);
    RunFiles files = ReportFiles(run.elements, folder);
    CheckReportFiles(files);
    if (std::string unkept = UnkeptText(files); !unkept.empty()) ShowOrStop(console, unkept);
    run.station = EnterStation(console);
    run.geometry = DeriveStationGeometry(run.station, run.elements.periodMinutes);
    std::vector<PassEntry> passes = SearchPasses(run);
    WritePassReport(run, passes, files, console);
    if (int error = ShowNow(console)) ScreenStop(error);  // what the screen holds, at the end
  } catch (const ProgramStop& stop) {
    return ReportStop(console, stop);
  } catch (const std::bad_alloc&) {
    // This handler must stand before the one for std::exception, which would otherwise take
    // bad_alloc too and build its message by allocating.
    return ReportFixedStop(console, 1, veltaOutOfMemory);
  } catch (const std::exception& unforeseen) {
    return ReportStop(console, {1, "Internal error: " + PrintableText(unforeseen.what(), 300) +
                                       "; the run stopped.\n"});
  } catch (...) {
    return ReportFixedStop(console, 1, "Internal error: the run stopped.\n");
  }
  return 0;
}
