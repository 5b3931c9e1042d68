#include "derivation/save_both.h"

#include "common/files.h"
#include "common/text.h"
#include "derivation/file_checks.h"
#include "derivation/runtime_error.h"

#include <cstring>

namespace {
// The stop of a write phase that did not end in place, naming the file; where the file
// system kept no second name, or the folder could not be synced, it says what was replaced.
[[noreturn]] void StopSaving(const RunFiles& files, const WriteStop& stop, bool listFound,
                             const std::string& designator) {
  const std::string& elementPlace = files.files[elementFile].name;
  const std::string& watchPlace = files.files[watchFile].name;
  if (stop.step == WriteStep::refused) RefuseSaveFile(files, stop.refusal, designator);
  if (stop.step == WriteStep::lock) SystemError(stop.error, {Where::lock});
  const StopPlace failedPlace = SavePlace(stop.file, designator);
  if (stop.commit.replacedNotDurable) {
    std::string replaced =
        listFound ? elementPlace + " and " + watchPlace + " were" : elementPlace + " was";
    ExplainedSystemError(stop.error,
                         " " + replaced +
                             " replaced, but may not survive a power loss: the folder could not "
                             "be synced (" +
                             std::strerror(stop.error) + ").\n",
                         failedPlace);
  }
  if (stop.commit.earlierReplaced)
    ExplainedSystemError(stop.error,
                         " " + elementPlace + " was replaced; " + watchPlace +
                             " was not and keeps its old content.\n",
                         {Where::watchList});
  SystemError(stop.error, failedPlace);
}

struct Saved {
  WriteStop stop;
  bool found = false;  // the designator's block was in the list
};

// Under the lock: the files checked again as at the designator, both temporaries written,
// the designator's block checked as the list streams, then the renames.
Saved WriteBoth(Console& console, RunFiles& files, const std::string& designator,
                const ElementSet& elements, const WatchValues& values) {
  // The temporaries abort themselves on every early way out of this function.
  RunWrite write;
  Saved saved;
  saved.stop =
      BeginRunWrite(write, files, nodefitTemporaries, console, " " + std::string(lockWaitLine));
  if (saved.stop.step != WriteStep::none) return saved;
  const StopPlace elementPlace = SavePlace(elementFile, designator);
  const StopPlace watchPlace = SavePlace(watchFile, designator);
  Replacement& element = write.files[elementFile];
  for (const std::string& line : ElementFileLines(designator, elements))
    if (int error = WriteReplace(element, line + "\r\n")) SystemError(error, elementPlace);

  WatchStream stream =
      StreamWatchUpdate(files.files[watchFile].path, write.files[watchFile], designator, values);
  if (stream.readError) SystemError(stream.readError, watchPlace);
  if (stream.writeError) SystemError(stream.writeError, watchPlace);
  RefuseOddBlock(stream.block, designator);
  saved.found = stream.found;
  std::vector<size_t> order = {elementFile};
  if (stream.found) order.push_back(watchFile);
  saved.stop = CommitRunWrite(write, order, Durability::durable);
  return saved;
}
}  // namespace

void SaveElementsAndWatchList(Console& console, RunFiles& files, const std::string& designator,
                              const ElementSet& elements, const WatchValues& values) {
  // Shown before the lock is taken, and the rest after it is given up, so that a screen
  // held (Ctrl-S) never holds up a run at another station waiting for the lock.
  ShowOrStop(console, " Updating Watch.dat file \n");
  Saved saved = WriteBoth(console, files, designator, elements, values);
  const WriteStop& stop = saved.stop;
  if (stop.step == WriteStep::screen) SystemError(stop.error, {Where::screen});
  bool replaced = stop.step == WriteStep::none || stop.commit.replacedNotDurable;
  if (replaced && !saved.found)
    ShowOrStop(console, " Satellite " + ShownName(designator) + " is not in " +
                            std::string(watchListName) + "; the watch list is left unchanged.\n");
  if (stop.step != WriteStep::none) StopSaving(files, stop, saved.found, designator);
}
