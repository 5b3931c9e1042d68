#include "derivation/file_checks.h"

#include "common/designator.h"
#include "common/file_names.h"
#include "common/file_seam.h"
#include "common/find_file.h"
#include "common/folder_lock.h"
#include "common/line_reader.h"
#include "common/printable_text.h"
#include "common/replace.h"
#include "common/same_file.h"
#include "derivation/runtime_error.h"
#include "derivation/watch_list.h"

#include <cerrno>
#include <unistd.h>

static std::string WatchPath(const std::string& folder) { return InFolder(folder, watchListName); }

// A file of the name that is no regular file is named for what it is.
static void RefuseOddFile(const struct stat& status, const StopPlace& place) {
  mode_t kind = status.st_mode & S_IFMT;
  SystemError(kind == S_IFDIR ? EISDIR : EINVAL, place, Cause::fileKind, FileKindText(kind));
}

bool WatchListPresent(const std::string& folder) {
  struct stat status {};
  if (SysStat(WatchPath(folder).c_str(), &status) == 0) {
    if (!S_ISREG(status.st_mode)) RefuseOddFile(status, {Where::watchList});
    return true;
  }
  // Only a list that is not there is "not found"; one that cannot be looked at is a fault.
  if (errno != ENOENT && errno != ENOTDIR) SystemError(errno, {Where::watchList});
  return false;
}

void CheckWatchListReadable(const std::string& folder) {
  LineReader reader;
  int error = OpenLineReader(reader, WatchPath(folder));
  if (!error) error = CloseLineReader(reader);
  if (error) SystemError(error, {Where::watchList});
}

// EBUSY when the two names lead to one file (a link, hard or symbolic, from one to the
// other), 0 when they do not or one is not there yet, else the errno value of a file that
// cannot be looked at, and so cannot be told apart.
static int SameFileError(const std::string& one, const std::string& other) {
  FileIdentity a, b;
  if (int error = IdentifyFile(one, a)) return error;
  if (int error = IdentifyFile(other, b)) return error;
  return SameFile(a, b) ? EBUSY : 0;
}

static int DesignatorFaultError(DesignatorFault fault) {
  switch (fault) {
    case DesignatorFault::none:
      return 0;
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

int DesignatorFileError(const std::string& folder, const std::string& designator) {
  // VELTA finds a designator that breaks the rule damaged: such an element file would never
  // be read.
  if (int error = DesignatorFaultError(CheckDesignator(designator))) return error;
  long nameMax = 0;
  {
    BenignFileSteps benign;  // a folder that cannot tell its limit has the usual one
    nameMax = SysPathconf(folder.c_str(), _PC_NAME_MAX);
  }
  if (nameMax <= 0) nameMax = static_cast<long>(longestFileName);
  if (ElementFileName(designator).size() > static_cast<size_t>(nameMax)) return ENAMETOOLONG;
  // The element file would be the watch list itself: writing one would lose the other.
  const std::string elementPath = InFolder(folder, ElementFileName(designator));
  if (designator == "WATCH") return EBUSY;
  return SameFileError(elementPath, WatchPath(folder));
}

void CheckSaveTargets(const std::string& folder, const std::string& designator) {
  const std::string elementName = ElementFileName(designator);
  int error = DesignatorFileError(folder, designator);
  if (!error) error = CheckReplace(InFolder(folder, elementName));
  if (error) SystemError(error, {Where::elementFile, designator});
  if (int watchError = CheckReplace(WatchPath(folder))) SystemError(watchError, {Where::watchList});
}

void CheckStillTwoFiles(const std::string& folder, const std::string& designator) {
  const std::string elementName = ElementFileName(designator);
  FileIdentity element, watch;
  if (int error = IdentifyFile(InFolder(folder, elementName), element))
    SystemError(error, {Where::elementFile, designator});
  if (int error = IdentifyFile(WatchPath(folder), watch)) SystemError(error, {Where::watchList});
  if (SameFile(element, watch)) SystemError(EBUSY, {Where::elementFile, designator});
}

void RefuseIfOddFile(const std::string& path, const StopPlace& place) {
  struct stat status {};
  int looked = 0;
  {
    // A name that cannot be looked at is told by the caller, with its reason.
    BenignFileSteps benign;
    looked = SysStat(path.c_str(), &status);
  }
  if (looked == 0 && !S_ISREG(status.st_mode)) RefuseOddFile(status, place);
}

void CheckElementFileKind(const std::string& folder, const std::string& designator) {
  const std::string elementName = ElementFileName(designator);
  RefuseIfOddFile(InFolder(folder, elementName), {Where::elementFile, designator});
}

void CheckFoldersUsable(const std::string& folder, const std::string& designator) {
  const std::string elementName = ElementFileName(designator);
  std::string elementFile, watchFile;  // where they really live, links followed
  if (int error = ResolveTarget(InFolder(folder, elementName), elementFile))
    SystemError(error, {Where::elementFile, designator});
  if (int error = ResolveTarget(WatchPath(folder), watchFile))
    SystemError(error, {Where::watchList});
  // The save holds, besides the locks, two temporaries and the list being read.
  constexpr int saveDescriptors = 3;
  if (int error = CheckFoldersLockable(DistinctFolders(elementFile, watchFile), saveDescriptors))
    SystemError(error, {Where::lock});
}

void CheckWatchBlock(const std::string& folder, const std::string& designator) {
  WatchBlock block = FindWatchBlock(WatchPath(folder), designator);
  if (block.readError) SystemError(block.readError, {Where::watchList});
  if (block.oddLine == 0) return;
  std::string detail = "The block of " + ShownName(designator) + " in " +
                       std::string(watchListName) + " has fewer than four value lines: line " +
                       std::to_string(block.oddLine) + " holds \"" + PrintableText(block.oddText) +
                       "\"";
  SystemError(EINVAL, {Where::watchList}, Cause::watchBlock, detail);
}
