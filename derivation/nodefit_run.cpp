#include "derivation/nodefit_run.h"

#include "common/element_file.h"
#include "common/files.h"
#include "common/process.h"
#include "common/text.h"
#include "derivation/crossing_checks.h"
#include "derivation/derive.h"
#include "derivation/dialogue.h"
#include "derivation/earlier_elements.h"
#include "derivation/file_checks.h"
#include "derivation/runtime_error.h"
#include "derivation/save_both.h"
#include "derivation/tle_run.h"
#include "derivation/watch_list.h"

#include <exception>
#include <new>
#include <ostream>

namespace {
// Made when asked for, not before main: a process short of memory must reach its run.
std::string UsageText() {
  return "Usage: NODEFIT             elements from two node crossings, beside " +
         std::string(watchListName) +
         "\n"
         "       NODEFIT --tle FILE DESIGNATOR SATELLITE [--force]\n"
         "                           elements from the satellite's published set in FILE\n"
         "                           (its catalogue number or name), with no dialogue\n"
         "       NODEFIT --help      this text\n"
         "       NODEFIT --version   the program's name and release number\n"
         "The dialogue, the files and the exit statuses: man NODEFIT\n";
}

struct TakenCrossings {
  CrossingEntry first, second;
  Derivation derived;
};

// Both crossings and their elements. Crossings that do not fit the satellite (the Sun's
// pace, its earlier elements) are shown to the operator, who keeps them or types both
// again; those typed again are checked again.
TakenCrossings TakeCrossings(Console& console, const std::string& folder,
                             const std::string& designator) {
  for (;;) {
    TakenCrossings taken;
    ShowOrStop(console, "FIRST ORBIT:\n\n");
    taken.first = TakeCrossing(console, "first orbit");
    ShowOrStop(console, "\n\nSECOND ORBIT:\n\n");
    taken.second = TakeCrossing(console, "second orbit");
    const CrossingEntry& first = taken.first;
    const CrossingEntry& second = taken.second;
    taken.derived = DeriveElements(first.typed, first.westLongitude, first.year, second.typed,
                                   second.westLongitude, second.year);
    Doubts doubts =
        DoubtCrossings(first, second, taken.derived, ReadEarlierElements(folder, designator));
    if (!Doubted(doubts) ||
        KeepDoubtedCrossings(console, doubts, ShownName(ElementFileName(designator))))
      return taken;
  }
}

// One satellite, from the watch list test to the repeat question. True to go on. No file
// is written before both crossings are taken and the elements derived.
bool ProcessSatellite(Console& console, const std::string& folder) {
  std::unique_ptr<LineReader> list = CheckWatchList(folder);

  std::string designator = TakeDesignator(console);
  CheckDesignatorText(designator);
  RunFiles files = SaveFiles(folder, designator);
  CheckSaveFiles(files, folder, designator, *list);
  if (std::string unkept = UnkeptText(files); !unkept.empty()) ShowOrStop(console, unkept);

  TakenCrossings taken = TakeCrossings(console, folder, designator);
  SaveDerivation(console, files, designator, taken.first, taken.second, taken.derived);
  return AskAnother(console);
}
}  // namespace

void SaveDerivation(Console& console, RunFiles& files, const std::string& designator,
                    const CrossingEntry& first, const CrossingEntry& second,
                    const Derivation& derived) {
  ElementSet elements{first.typed, second.typed, derived.periodMinutes, derived.precessionPerOrbit,
                      derived.meanMotion};
  WatchValues values{first.typed.orbit, WatchLongitude(first), derived.epochDay,
                     derived.meanMotion};
  SaveElementsAndWatchList(console, files, designator, elements, values);
}

int RunNodefit(const std::vector<std::string>& args, const ClockReading& utcClock, Console& console,
               const std::string& folder) {
  try {
    // Only a first argument of exactly --help, --version or --tle means anything; the
    // dialogue takes no arguments and every other one is passed over.
    if (std::optional<int> status =
            AnswerHelpOrVersion(args, "NODEFIT", UsageText().c_str(), console))
      return *status;
    int saved = 0;  // satellites saved whole before the one in hand
    try {
      if (std::optional<TleCommand> command = TleCommandOf(args))
        RunTleCommand(*command, UtcInstant(utcClock), console, folder);
      else
        while (ProcessSatellite(console, folder)) ++saved;
      // What the screen holds, the repeat question's prompt at least, goes before the end.
      if (int error = ShowNow(console)) SystemError(error, {Where::screen});
    } catch (const RuntimeStop& stop) {
      // Its words are made here, where the run knows what it saved before; memory that runs
      // out making them is caught below.
      throw RuntimeErrorReport(stop, saved > 0);
    }
    return 0;
  } catch (const ProgramStop& stop) {
    // The temporaries in hand have removed themselves; the satellite in hand keeps its old
    // files.
    return ReportStop(console, stop);
  } catch (const std::bad_alloc&) {
    return ReportFixedStop(console, outOfMemoryCode, outOfMemoryReport);
  } catch (const std::exception& unforeseen) {
    return ReportStop(
        console,
        {unforeseenCode, "", RuntimeErrorText(unforeseenCode, PrintableText(unforeseen.what()))});
  } catch (...) {
    return ReportFixedStop(console, unforeseenCode, "Runtime error 217 at NODEFIT.\n");
  }
}
