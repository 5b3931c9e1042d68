#include "common/files.h"

#include "common/file_seam.h"

#include <cerrno>

namespace {
// Only a process known to be gone has left its temporaries for good: one that exists, as
// another user's (EPERM) or as one that cannot be asked about, may still be writing them.
bool ProcessGone(pid_t pid) { return SysProbeProcess(pid) != 0 && errno == ESRCH; }
}  // namespace

void RemoveStaleTemporaries(int folderFd, const std::string& folder, std::string_view kind) {
  BenignFileSteps benign;  // what cannot be removed now, the next run removes
  FolderListing listing;
  listing.fd = folderFd;
  // A listing cut short: the names it gave are looked at, the rest are the next run's.
  for (std::string_view name; NextFolderName(listing, name);) {
    pid_t maker = TemporaryMaker(name, kind);
    if (maker == 0 || !ProcessGone(maker)) continue;
    std::string path = InFolder(folder, name);
    struct stat status {};
    if (SysLstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) SysUnlink(path.c_str());
  }
}
