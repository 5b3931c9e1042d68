#include "derivation/file_checks.h"

#include "common/element_file.h"
#include "common/file_names.h"
#include "common/file_seam.h"
#include "common/line_reader.h"
#include "common/replace.h"
#include "common/same_file.h"
#include "derivation/runtime_error.h"

#include <cerrno>
#include <unistd.h>

static std::string WatchPath(const std::string& folder) { return InFolder(folder, watchListName); }

bool WatchListPresent(const std::string& folder) {
  struct stat status {};
  if (SysStat(WatchPath(folder).c_str(), &status) == 0) return S_ISREG(status.st_mode);
  // Only a list that is not there is "not found"; one that cannot be looked at is a fault.
  if (errno != ENOENT && errno != ENOTDIR) FileError(errno, std::string(watchListName));
  return false;
}

void CheckWatchListReadable(const std::string& folder) {
  LineReader reader;
  int error = OpenLineReader(reader, WatchPath(folder));
  if (!error) error = CloseLineReader(reader);
  if (error) FileError(error, std::string(watchListName));
}

// True when both names lead to one file: a link, hard or symbolic, from one to the other.
// EBUSY when the two names lead to one file, 0 when they do not or one is not there yet,
// else the errno value of a file that cannot be looked at, and so cannot be told apart.
static int SameFileError(const std::string& one, const std::string& other) {
  FileIdentity a, b;
  if (int error = IdentifyFile(one, a)) return error;
  if (int error = IdentifyFile(other, b)) return error;
  return SameFile(a, b) ? EBUSY : 0;
}

int DesignatorFileError(const std::string& folder, const std::string& designator) {
  if (designator.empty()) return ENOENT;
  if (designator == "." || designator == "..") return EISDIR;
  // A control character, such as the escape of a function key pressed at the prompt, would
  // become part of the file's name; VELTA refuses a designator holding one, or a byte order
  // mark: such an element file would never be read.
  for (char c : designator)
    if (c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return EINVAL;
  if (designator.find("\xEF\xBB\xBF") != std::string::npos) return EINVAL;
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

void SaveTargetError(int error, const std::string& place) {
  if (error == EMLINK)
    ExplainedRuntimeError(error,
                          " " + place +
                              " has other names (hard links), which a replacement would leave "
                              "with the old content; nothing was written. A symbolic link "
                              "shares a file safely.",
                          place);
  FileError(error, place);
}

void CheckSaveTargets(const std::string& folder, const std::string& designator) {
  const std::string elementName = ElementFileName(designator);
  int error = DesignatorFileError(folder, designator);
  if (!error) error = CheckReplace(InFolder(folder, elementName));
  if (error) SaveTargetError(error, PrintableText(elementName));
  if (int watchError = CheckReplace(WatchPath(folder)))
    SaveTargetError(watchError, std::string(watchListName));
}

void CheckStillTwoFiles(const std::string& folder, const std::string& designator) {
  const std::string elementName = ElementFileName(designator);
  FileIdentity element, watch;
  if (int error = IdentifyFile(InFolder(folder, elementName), element))
    FileError(error, PrintableText(elementName));
  if (int error = IdentifyFile(WatchPath(folder), watch))
    FileError(error, std::string(watchListName));
  if (SameFile(element, watch)) RuntimeError(EBUSY, PrintableText(elementName));
}
