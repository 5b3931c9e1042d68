#include "common/stale_temporaries.h"

#include "common/file_names.h"
#include "common/file_seam.h"
#include "common/temporary_names.h"

#include <cerrno>

namespace {
// Only a process known to be gone has left its temporaries for good: one that exists, as
// another user's (EPERM) or as one that cannot be asked about, may still be writing them.
bool ProcessGone(pid_t pid) { return SysProbeProcess(pid) != 0 && errno == ESRCH; }
}  // namespace

void RemoveStaleTemporaries(const std::string& folder, std::string_view kind) {
  BenignFileSteps benign;  // what cannot be removed now, the next run removes
  DIR* dir = SysOpendir(folder.c_str());
  if (!dir) return;
  while (struct dirent* entry = SysReaddir(dir)) {
    pid_t maker = TemporaryMaker(entry->d_name, kind);
    if (maker == 0 || !ProcessGone(maker)) continue;
    std::string path = InFolder(folder, entry->d_name);
    struct stat status {};
    if (SysLstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) SysUnlink(path.c_str());
  }
  SysClosedir(dir);
}
