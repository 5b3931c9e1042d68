#include "common/files.h"

#include "common/file_seam.h"

#include <cerrno>

bool SameInode(const struct stat& one, const struct stat& other) {
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

nlink_t OtherNames(const std::string& file, const struct stat& status) {
  // A commit keeps a second name of the old file beside its temporary while it renames, and
  // a run tries one for a moment when it looks at its files; a killed one leaves it behind.
  // A run at once may make or drop one while the folder is listed, so a count of other
  // names holds only when two looks in a row, the file's links unchanged over each, give it.
  const std::string folder = FolderOf(file);
  struct stat now = status;
  // The count of the look before, when the links held over it; noCount, a count no file has,
  // before there is one.
  constexpr nlink_t noCount = static_cast<nlink_t>(-1);
  nlink_t last = noCount;
  for (int look = 0; look < 10 && now.st_nlink > 1; ++look) {
    nlink_t others = now.st_nlink - 1;
    FolderListing listing;
    if (ListFolder(listing, folder) != 0) return others;
    for (std::string_view name; NextFolderName(listing, name);) {
      if (TemporaryMaker(name, veltaTemporaries) == 0 &&
          TemporaryMaker(name, nodefitTemporaries) == 0)
        continue;
      struct stat left {};
      if (others > 0 && SysLstat(InFolder(folder, name).c_str(), &left) == 0 &&
          SameInode(left, now))
        --others;
    }
    if (listing.error) return now.st_nlink - 1;  // not listed whole: every other name counts
    struct stat again {};
    if (SysStat(file.c_str(), &again) != 0) return NotThere(errno) ? 0 : others;
    bool unchanged = SameInode(again, now) && again.st_nlink == now.st_nlink;
    now = again;
    if (!unchanged) {
      last = noCount;
      continue;
    }
    if (others == 0 || last == others) return others;
    last = others;
  }
  // A folder that never settles: every other name counts, so that no file is parted.
  if (now.st_nlink <= 1) return 0;
  return last != noCount ? last : now.st_nlink - 1;
}
