#include "derivation/save_both.h"

#include "common/file_names.h"
#include "common/folder_lock.h"
#include "common/printable_text.h"
#include "common/replace.h"
#include "common/stale_temporaries.h"
#include "common/stop.h"
#include "common/temporary_names.h"
#include "derivation/file_checks.h"
#include "derivation/runtime_error.h"
#include "derivation/screen.h"

#include <cerrno>
#include <cstring>

namespace {
// One operator at a time: takes the lock of the folders, telling the operator when another
// run holds it and waiting until it is free. Under it, what a killed run left is removed.
void LockForSaving(Console& console, FolderLocks& locks, const std::string& elementPath,
                   const StopPlace& elementPlace, const std::string& watchPath) {
  std::string elementFile, watchFile;  // where they really live, links followed
  if (int error = ResolveTarget(elementPath, elementFile)) SystemError(error, elementPlace);
  if (int error = ResolveTarget(watchPath, watchFile)) SystemError(error, {Where::watchList});
  std::vector<std::string> folders = DistinctFolders(elementFile, watchFile);
  int error = LockFolders(locks, folders, false);
  if (error == EWOULDBLOCK) {
    ShowOrStop(console, " " + std::string(lockWaitLine));
    error = LockFolders(locks, folders, true);
  }
  if (error) SystemError(error, {Where::lock});
  for (const std::string& folder : folders) RemoveStaleTemporaries(folder, nodefitTemporaries);
}

void StartReplace(Replacement& replace, const std::string& path, const StopPlace& place) {
  int error = BeginReplace(replace, path, nodefitTemporaries);
  if (!error) return;
  // A pipe or a device put in the file's place while the crossings were typed is named as
  // one found at the designator.
  if (error == EINVAL) RefuseIfOddFile(path, place);
  SystemError(error, place);
}
}  // namespace

void SaveElementsAndWatchList(Console& console, const std::string& folder,
                              const std::string& designator, const ElementSet& elements,
                              const WatchValues& values) {
  const std::string elementName = ElementFileName(designator);
  const StopPlace elementPlace{Where::elementFile, designator};
  const StopPlace watchPlace{Where::watchList};
  const std::string elementPath = InFolder(folder, elementName);
  const std::string watchPath = InFolder(folder, watchListName);
  FolderLocks locks;
  LockForSaving(console, locks, elementPath, elementPlace, watchPath);

  // The temporaries abort themselves on every early way out of this function.
  Replacement elementFile, watchFile;
  StartReplace(elementFile, elementPath, elementPlace);
  for (const std::string& line : ElementFileLines(designator, elements))
    if (int error = WriteReplace(elementFile, line + "\r\n")) SystemError(error, elementPlace);

  ShowOrStop(console, " Updating Watch.dat file \n");
  StartReplace(watchFile, watchPath, watchPlace);
  WatchStream stream = StreamWatchUpdate(watchPath, watchFile, designator, values);
  if (stream.readError) SystemError(stream.readError, watchPlace);
  if (stream.writeError) SystemError(stream.writeError, watchPlace);
  CheckStillTwoFiles(folder, designator);
  CommitResult commit;
  if (stream.found) {
    commit = CommitReplace({&elementFile, &watchFile}, Durability::durable);
  } else {
    AbortReplace(watchFile);
    commit = CommitReplace({&elementFile}, Durability::durable);
    if (!commit.error || commit.replacedNotDurable)
      ShowOrStop(console, " Satellite " + ShownName(designator) + " is not in " +
                              std::string(watchListName) + "; the watch list is left unchanged.\n");
  }
  if (!commit.error) return;
  const StopPlace& failedPlace = commit.failed == 0 ? elementPlace : watchPlace;
  if (commit.replacedNotDurable) {
    const std::string shown = PlaceText(elementPlace);
    std::string replaced =
        stream.found ? shown + " and " + std::string(watchListName) + " were" : shown + " was";
    ExplainedSystemError(commit.error,
                         " " + replaced +
                             " replaced, but may not survive a power loss: the folder could not be "
                             "synced (" +
                             std::strerror(commit.error) + ").\n",
                         failedPlace);
  }
  if (commit.earlierReplaced)
    ExplainedSystemError(commit.error,
                         " " + PlaceText(elementPlace) + " was replaced; " +
                             std::string(watchListName) + " was not and keeps its old content.\n",
                         watchPlace);
  SystemError(commit.error, failedPlace);
}
