#include "common/files.h"

#include "common/file_seam.h"

#include <cerrno>
#include <strings.h>
#include <sys/stat.h>

const char* FileKindText(mode_t kind) {
  switch (kind) {
    case S_IFIFO:
      return "a named pipe";
    case S_IFCHR:
      return "a character device";
    case S_IFBLK:
      return "a block device";
    case S_IFSOCK:
      return "a socket";
    case S_IFDIR:
      return "a folder";
    default:
      return "not a regular file";
  }
}

// One name tried: opened, nothing there (missing), or a stop with its reason.
static FoundFile TryOpen(LineReader& reader, const std::string& path, const std::string& shown) {
  FoundFile found;
  found.name = shown;
  int error = OpenRegularFile(reader, path, found.kind);
  if (error == 0) {
    found.lookup = Lookup::opened;
  } else if (NotThere(error) || error == ENAMETOOLONG) {
    found.lookup = Lookup::missing;
  } else if (found.kind != 0) {
    found.lookup = Lookup::notRegular;
  } else {
    // A socket cannot be opened at all (ENXIO); say what it is rather than why not.
    struct stat status {};
    if (error == ENXIO && SysStat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode)) {
      found.lookup = Lookup::notRegular;
      found.kind = S_IFSOCK;
    } else {
      found.lookup = Lookup::unreadable;
      found.error = error;
    }
  }
  return found;
}

FoundFile OpenIgnoringCase(LineReader& reader, const std::string& folder, const std::string& name) {
  const std::string path = InFolder(folder, name);
  FoundFile exact = TryOpen(reader, path, name);
  // A folder of the name is what stands there only when no file matches in another case.
  bool exactFolder = exact.lookup == Lookup::notRegular && exact.kind == S_IFDIR;
  if (exact.lookup != Lookup::missing && !exactFolder) return exact;

  const std::string listed = FolderOf(path);
  const std::string base(BaseName(path));
  const std::string shownFolder = name.find('/') == std::string::npos ? "" : FolderOf(name);
  // A folder that cannot be listed, or not whole: the name as typed stands, nothing guessed.
  FolderListing listing;
  if (ListFolder(listing, listed) != 0) return exact;
  // The least name of each kind, so that the same folder always gives the same answer.
  std::string regular, special, folderMatch;
  int regularCount = 0;
  for (std::string_view entry; NextFolderName(listing, entry);) {
    if (strcasecmp(entry.data(), base.c_str()) != 0) continue;  // a name ended by its zero
    struct stat status {};
    if (SysStat(InFolder(listed, entry).c_str(), &status) != 0) continue;
    std::string& slot = S_ISREG(status.st_mode)   ? regular
                        : S_ISDIR(status.st_mode) ? folderMatch
                                                  : special;
    if (S_ISREG(status.st_mode)) ++regularCount;
    if (slot.empty() || entry < slot) slot = entry;
  }
  if (listing.error) return exact;
  if (regularCount > 1) {
    exact.lookup = Lookup::ambiguous;
    return exact;
  }
  // A regular file first, then any other kind, and a folder in another letter case only
  // where the name as typed is none.
  std::string match = regular.empty() ? special : regular;
  if (match.empty() && !exactFolder) match = folderMatch;
  if (match.empty()) return exact;
  return TryOpen(reader, InFolder(listed, match), InFolder(shownFolder, match));
}
