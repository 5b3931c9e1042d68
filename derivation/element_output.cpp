/*
 * Decides whether a designator can name an element file, and later writes that file together with
 * the watch list. The save keeps a fixed order: lock the folder, clear stale temporaries, fill the
 * new ones, then commit. Both files go into one commit, or the element file alone when the list
 * has no block for the designator. A step that fails ends the run with the fatal report.
 */
#include "derivation/element_output.h"

#include "common/element_file.h"
#include "derivation/dialogue.h"
#include "derivation/file_steps.h"
#include "derivation/runtime_error.h"

#include <cerrno>
#include <unistd.h>

static const std::string watchName = "WATCH.DAT";

std::string ElementFileName(const std::string& designator) { return designator + ".DAT"; }

// The report names the file; a designator may hold anything, so keep it fit to show.
static std::string Place(const std::string& designator) {
  return PrintableText(ElementFileName(designator));
}

int DesignatorFileError(const std::string& folder, const std::string& designator) {
  if (designator.empty()) return ENOENT;
  if (designator == "." || designator == "..") return EISDIR;
  // The length 2 keeps the NUL in the set; without it the literal would end after the slash.
  if (designator.find_first_of(std::string("/\0", 2)) != std::string::npos) return EINVAL;
  long nameMax = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  // pathconf gives -1 for no limit as well as for an error. With 255, a designator may have 251
  // characters, since ".DAT" takes four.
  if (nameMax <= 0) nameMax = 255;
  if (ElementFileName(designator).size() > static_cast<size_t>(nameMax)) return ENAMETOOLONG;
  // The element file would be the watch list itself.
  if (designator == "WATCH") return EBUSY;
  return 0;
}

void CheckElementFile(const std::string& folder, const std::string& designator) {
  int error = DesignatorFileError(folder, designator);
  if (!error) error = CheckReplace(folder + "/" + ElementFileName(designator));
  if (error) FileError(error, Place(designator));
}

void SaveElementsAndWatchList(Console& console, const std::string& folder,
                              const std::string& designator, const ElementSet& elements,
                              const WatchValues& values) {
  FolderLock lock;
  TakeFolderLock(console, lock, folder);
  // Done only under the lock, because another run's live temporaries carry the same prefix.
  RemoveStaleTemporaries(folder, temporaryPrefix);

  // The temporaries abort themselves on every early way out of this function.
  Replacement elementFile, watchFile;
  std::string elementPlace = Place(designator);
  StartReplace(elementFile, folder + "/" + ElementFileName(designator), elementPlace);
  for (const std::string& line : ElementFileLines(designator, elements))
    ReplaceLine(elementFile, line, elementPlace);

  Show(console, " Updating Watch.dat file \n");
  std::string watchPath = folder + "/" + watchName;
  StartReplace(watchFile, watchPath, watchName);
  int error;
  if (StreamWatchUpdate(watchPath, watchFile, designator, values)) {
    error = CommitReplace({&elementFile, &watchFile}, Durability::durable);
  } else {
    // The list's temporary is dropped before the commit, so WATCH.DAT stays as it was.
    AbortReplace(watchFile);
    error = CommitReplace({&elementFile}, Durability::durable);
    if (!error)
      Show(console, " Satellite " + PrintableText(designator) +
                        " is not in WATCH.DAT; the watch list is left unchanged.\n");
  }
  if (error) WriteError(error, elementFile.error ? elementPlace : watchName);
}
