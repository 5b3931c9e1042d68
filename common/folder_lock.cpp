#include "common/folder_lock.h"

#include "common/file_seam.h"
#include "common/same_file.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>

FolderLocks::~FolderLocks() { UnlockFolders(*this); }

namespace {
struct OpenFolder {
  int fd;
  struct stat status;
  const std::string* folder;
};
}  // namespace

int LockFolders(FolderLocks& locks, const std::vector<std::string>& folders, bool wait) {
  UnlockFolders(locks);
  std::vector<OpenFolder> open;
  int error = 0;
  for (const std::string& folder : folders) {
    // Only a folder, and never kept by a child process.
    int fd = SysOpen(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      error = errno;
      break;
    }
    struct stat status {};
    // One folder needs no order and cannot be met twice.
    if (folders.size() > 1 && SysFstat(fd, &status) != 0) {
      error = errno;
      SysClose(fd);
      break;
    }
    bool seen = std::any_of(open.begin(), open.end(),
                            [&](const OpenFolder& f) { return SameInode(f.status, status); });
    if (seen) {
      BenignFileSteps benign;  // a second descriptor of a folder already open
      SysClose(fd);
    } else {
      open.push_back({fd, status, &folder});
    }
  }
  std::sort(open.begin(), open.end(), [](const OpenFolder& a, const OpenFolder& b) {
    const struct stat &x = a.status, &y = b.status;
    return x.st_dev != y.st_dev ? x.st_dev < y.st_dev : x.st_ino < y.st_ino;
  });
  for (const OpenFolder& f : open) {
    locks.fds.push_back(f.fd);
    locks.folders.push_back(*f.folder);
  }
  for (size_t i = 0; !error && i < locks.fds.size(); ++i)
    if (SysFlock(locks.fds[i], wait ? LOCK_EX : LOCK_EX | LOCK_NB) != 0)
      error = errno == EAGAIN ? EWOULDBLOCK : errno;
  if (error) UnlockFolders(locks);
  return error;
}

void UnlockFolders(FolderLocks& locks) {
  BenignFileSteps benign;  // the lock goes with the descriptor, whatever close says
  for (int fd : locks.fds) SysClose(fd);
  locks.fds.clear();
  locks.folders.clear();
}
