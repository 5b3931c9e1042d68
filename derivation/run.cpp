/*
 * Carries the derivation dialogue round by round: each round opens the watch list, takes a
 * designator and two crossings, derives the elements, then writes the element file and after it
 * the watch list. What a round holds open lives in one FilesInHand, declared outside the try
 * block, so a ProgramStop thrown at any depth finds it still there to be dropped. The stop's
 * message and status then become the last output and the return value.
 */
#include "run.h"

#include "derive.h"
#include "dialogue.h"
#include "element_output.h"
#include "file_steps.h"
#include "stop.h"
#include "watch_list.h"

#include <ostream>

namespace {
// What a dialogue may hold open when the run ends early.
struct FilesInHand {
  WatchList watch;
  Replacement elementFile;
  Replacement watchFile;
};

// One satellite, from the watch list test to the repeat question. True to go on.
bool ProcessSatellite(Console& console, const std::string& folder, FilesInHand& files) {
  // A missing list ends the run with status 0, before any question is asked.
  if (!FileExists(folder, "WATCH.DAT")) throw ProgramStop{0, " File WATCH.DAT not found.\n"};
  std::string watchPath = folder + "/WATCH.DAT";
  OpenWatchList(files.watch, watchPath, "WATCH.DAT");

  std::string designator = TakeDesignator(console);
  MakeElementFileReady(files.elementFile, folder, designator);

  Show(console, "FIRST ORBIT:\n\n");
  CrossingEntry first = TakeCrossing(console, "first orbit");
  double watchLongitude = WatchLongitude(first);
  Show(console, "\n\nSECOND ORBIT:\n\n");
  CrossingEntry second = TakeCrossing(console, "second orbit");

  // Only the first crossing's year goes in; the second contributes its typed values and west
  // longitude.
  Derivation derived = DeriveElements(first.typed, first.westLongitude, first.year,
                                      second.typed, second.westLongitude);
  ElementSet elements{first.typed, second.typed, derived.periodMinutes,
                      derived.precessionPerOrbit, derived.meanMotion};
  WriteElementFile(files.elementFile, designator, elements);

  WatchValues values{first.typed.orbit, watchLongitude, derived.epochDay, derived.meanMotion};
  UpdateWatchList(console, files.watch, files.watchFile, watchPath, designator, values);
  return AskAnother(console);
}
}  // namespace

int RunNodefit(Console& console, const std::string& folder) {
  FilesInHand files;
  RemoveTemporariesOnSignals();
  try {
    while (ProcessSatellite(console, folder, files)) {
    }
    return 0;
  } catch (const ProgramStop& stop) {
    // Old files stay as they were: only the temporaries go.
    DropReplace(files.elementFile);
    DropReplace(files.watchFile);
    DropWatchList(files.watch);
    console.out << stop.message << std::flush;
    return stop.status;
  }
}
