#include "derivation/nodefit_run.h"

#include "common/command_line.h"
#include "common/stop.h"
#include "derivation/derive.h"
#include "derivation/dialogue.h"
#include "derivation/file_checks.h"
#include "derivation/save_both.h"
#include "derivation/watch_list.h"

#include <ostream>

namespace {
const char usage[] =
    "Usage: NODEFIT             new elements from two node crossings, beside WATCH.DAT\n"
    "       NODEFIT --help      this text\n"
    "       NODEFIT --version   the program's name and release number\n"
    "The dialogue, the files and the exit statuses: man NODEFIT\n";

// One satellite, from the watch list test to the repeat question. True to go on. No file
// is written before both crossings are taken and the elements derived.
bool ProcessSatellite(Console& console, const std::string& folder) {
  if (!WatchListPresent(folder)) throw ProgramStop{0, " File WATCH.DAT not found.\n"};
  CheckWatchListReadable(folder);

  std::string designator = TakeDesignator(console);
  CheckDesignatorText(designator);
  CheckElementFileKind(folder, designator);
  CheckSaveTargets(folder, designator);
  CheckFoldersUsable(folder, designator);
  CheckWatchBlock(folder, designator);

  Show(console, "FIRST ORBIT:\n\n");
  CrossingEntry first = TakeCrossing(console, "first orbit");
  double watchLongitude = WatchLongitude(first);
  Show(console, "\n\nSECOND ORBIT:\n\n");
  CrossingEntry second = TakeCrossing(console, "second orbit");

  Derivation derived = DeriveElements(first.typed, first.westLongitude, first.year, second.typed,
                                      second.westLongitude, second.year);
  ElementSet elements{first.typed, second.typed, derived.periodMinutes, derived.precessionPerOrbit,
                      derived.meanMotion};
  WatchValues values{first.typed.orbit, watchLongitude, derived.epochDay, derived.meanMotion};
  SaveElementsAndWatchList(console, folder, designator, elements, values);
  return AskAnother(console);
}
}  // namespace

int RunNodefit(const std::vector<std::string>& args, Console& console, const std::string& folder) {
  // Only a first argument of exactly --help or --version means anything; the dialogue takes
  // no arguments and every other one is passed over.
  if (std::optional<int> status = AnswerHelpOrVersion(args, "NODEFIT", usage, console))
    return *status;
  try {
    while (ProcessSatellite(console, folder)) {
    }
    return 0;
  } catch (const ProgramStop& stop) {
    // The temporaries in hand have removed themselves; the old files stay as they were.
    return ReportStop(console, stop);
  }
}
