#include "derivation/file_checks.h"

#include "common/file_seam.h"
#include "common/files.h"
#include "common/text.h"
#include "derivation/runtime_error.h"
#include "derivation/watch_list.h"

#include <cerrno>
#include <climits>
#include <unistd.h>

static std::string WatchPath(const std::string& folder) { return InFolder(folder, watchListName); }

// A file of the name that is no regular file is named for what it is.
[[noreturn]] static void RefuseOddFile(const struct stat& status, const StopPlace& place) {
  mode_t kind = status.st_mode & S_IFMT;
  SystemError(kind == S_IFDIR ? EISDIR : EINVAL, place, Cause::fileKind, FileKindText(kind));
}

// True when the folder holds the watch list.
static bool WatchListPresent(const std::string& folder) {
  struct stat status {};
  if (SysStat(WatchPath(folder).c_str(), &status) == 0) {
    if (!S_ISREG(status.st_mode)) RefuseOddFile(status, {Where::watchList});
    return true;
  }
  // Only a list that is not there is "not found"; one that cannot be looked at is a fault,
  // and so is a link that leads nowhere.
  int error = errno;
  if (error != ENOENT && error != ENOTDIR) SystemError(error, {Where::watchList});
  std::string dangling = error == ENOENT ? DanglingLinkText(WatchPath(folder)) : "";
  if (!dangling.empty()) ExplainedSystemError(error, dangling, {Where::watchList});
  return false;
}

std::unique_ptr<LineReader> CheckWatchList(const std::string& folder) {
  if (!WatchListPresent(folder))
    throw ProgramStop{0, " File " + std::string(watchListName) + " not found.\n"};
  auto list = std::make_unique<LineReader>();
  int error = OpenLineReader(*list, WatchPath(folder), endOfFileMark);
  // Kept open while the designator is read: never one of the standard streams' numbers.
  if (!error && (list->fd = SysKeepAboveStandard(list->fd)) < 0) error = errno;
  if (error) SystemError(error, {Where::watchList});
  return list;
}

static int DesignatorFaultError(DesignatorFault fault) {
  switch (fault) {
    case DesignatorFault::empty:
      return ENOENT;
    case DesignatorFault::dots:
      return EISDIR;
    default:
      return EINVAL;
  }
}

void CheckDesignatorText(const std::string& designator) {
  DesignatorFault fault = CheckDesignator(designator);
  if (fault != DesignatorFault::none)
    SystemError(DesignatorFaultError(fault), {Where::elementFile, designator},
                Cause::designatorText, DesignatorFaultText(fault));
}

// 0 when the designator, its rule kept, can name an element file in the folder, else the
// errno value that says why not: too long for a file name once ".DAT" is added, or naming
// the watch list itself (EBUSY): WATCH.
static int DesignatorNameError(const std::string& folder, const std::string& designator) {
  // A folder where the run's temporaries can be made, whose names are longer, takes a name
  // of _POSIX_NAME_MAX characters: only a longer one is measured against its own limit.
  if (ElementFileName(designator).size() > _POSIX_NAME_MAX) {
    long nameMax = 0;
    {
      BenignFileSteps benign;  // a folder that cannot tell its limit has the usual one
      nameMax = SysPathconf(folder.c_str(), _PC_NAME_MAX);
    }
    if (nameMax <= 0) nameMax = static_cast<long>(longestFileName);
    if (ElementFileName(designator).size() > static_cast<size_t>(nameMax)) return ENAMETOOLONG;
  }
  // The element file would be the watch list itself: writing one would lose the other.
  return designator == "WATCH" ? EBUSY : 0;
}

RunFiles SaveFiles(const std::string& folder, const std::string& designator) {
  RunFiles files;
  const std::string elementName = ElementFileName(designator);
  files.files.push_back(ReplacedRunFile(ShownName(elementName), InFolder(folder, elementName)));
  files.files.push_back(ReplacedRunFile(std::string(watchListName), WatchPath(folder)));
  AddStandardInput(files);
  files.files[elementFile].putBack = true;  // renamed first
  files.kind = nodefitTemporaries;
  // The save holds, besides the locks, two temporaries and the list being read; the check
  // holds the list open already (CheckWatchList's), so two more are enough to tell.
  files.spareDescriptors = 2;
  return files;
}

StopPlace SavePlace(size_t file, const std::string& designator) {
  return file == elementFile ? StopPlace{Where::elementFile, designator}
                             : StopPlace{Where::watchList};
}

void RefuseSaveFile(const RunFiles& files, const Refusal& refusal, const std::string& designator) {
  const RunFile& file = files.files[refusal.file];
  const StopPlace place = SavePlace(refusal.file, designator);
  switch (refusal.cause) {
    case FileRefusal::notRegular:
      RefuseOddFile(file.look.status, place);
    case FileRefusal::sameFile:
      if (files.files[refusal.other].name.empty()) SystemError(EBUSY, place, Cause::answersFile);
      SystemError(EBUSY, SavePlace(elementFile, designator));
    case FileRefusal::appendOnly:
      SystemError(EPERM, place, Cause::appendOnly);
    case FileRefusal::stickyFolder:
      SystemError(EPERM, place, Cause::stickyFolder, ShownName(refusal.detail));
    case FileRefusal::moved:
      SystemError(ESTALE, place, Cause::moved);
    case FileRefusal::folderUnlockable:
      SystemError(refusal.error, {Where::lock});
    default:
      SystemError(refusal.error, place);
  }
}

void CheckSaveFiles(RunFiles& files, const std::string& folder, const std::string& designator,
                    LineReader& list) {
  if (int error = DesignatorNameError(folder, designator))
    SystemError(error, {Where::elementFile, designator});
  Refusal refusal = CheckRunFiles(files);
  if (refusal.cause != FileRefusal::none) RefuseSaveFile(files, refusal, designator);
  CheckWatchBlock(list, designator);
}

void CheckWatchBlock(LineReader& list, const std::string& designator) {
  WatchBlock block = FindWatchBlock(list, designator);
  if (block.readError) SystemError(block.readError, {Where::watchList});
  RefuseOddBlock(block, designator);
}

void RefuseOddBlock(const WatchBlock& block, const std::string& designator) {
  if (block.oddLine == 0) return;
  std::string detail = "The block of " + ShownName(designator) + " in " +
                       std::string(watchListName) + " has fewer than four value lines: line " +
                       std::to_string(block.oddLine) + " holds \"" + PrintableText(block.oddText) +
                       "\"";
  SystemError(EINVAL, {Where::watchList}, Cause::watchBlock, detail);
}
