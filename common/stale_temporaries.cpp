#include "common/files.h"

#include "common/file_seam.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>

namespace {
// Only a process known to be gone has left its temporaries for good: one that exists, as
// another user's (EPERM) or as one that cannot be asked about, may still be writing them.
bool ProcessGone(pid_t pid) { return SysProbeProcess(pid) != 0 && errno == ESRCH; }
}  // namespace

void RemoveStaleTemporaries(const std::string& folder, std::string_view kind) {
  int fd = SysOpen(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  RemoveStaleTemporaries(fd, folder, kind);
  BenignFileSteps benign;
  SysClose(fd);
}

void RemoveStaleTemporaries(int folderFd, const std::string& folder, std::string_view kind) {
  BenignFileSteps benign;  // what cannot be removed now, the next run removes
  alignas(8) char buffer[32768];
  for (ssize_t n; (n = SysReadFolder(folderFd, buffer, sizeof buffer)) > 0;)
    for (ssize_t at = 0; at < n;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
      at += entry->d_reclen;
      pid_t maker = TemporaryMaker(entry->d_name, kind);
      if (maker == 0 || !ProcessGone(maker)) continue;
      std::string path = InFolder(folder, entry->d_name);
      struct stat status {};
      if (SysLstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) SysUnlink(path.c_str());
    }
}
