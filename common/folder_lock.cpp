#include "common/files.h"

#include "common/file_seam.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>

FolderLocks::~FolderLocks() { UnlockFolders(*this); }

FolderLocks::FolderLocks(FolderLocks&& other) noexcept { *this = std::move(other); }

FolderLocks& FolderLocks::operator=(FolderLocks&& other) noexcept {
  if (this != &other) {
    UnlockFolders(*this);
    std::swap(folders, other.folders);
  }
  return *this;
}

int OpenFolders(FolderLocks& locks) {
  int error = 0;
  for (RunFolder& f : locks.folders) {
    // Only a folder, and never kept by a child process.
    // Kept open while the answers are read: never one of the standard streams' numbers.
    f.fd = SysKeepAboveStandard(SysOpen(f.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (f.fd < 0) {
      error = errno;
      break;
    }
    // One folder needs no order, and its descriptor is checked under the lock (moved).
    if (locks.folders.size() == 1) continue;
    struct stat status {};
    if (SysFstat(f.fd, &status) != 0) {
      error = errno;
      break;
    }
    if (!SameInode(status, f.id)) {
      error = ESTALE;
      break;
    }
  }
  if (error) {
    UnlockFolders(locks);
    return error;
  }
  std::sort(locks.folders.begin(), locks.folders.end(), [](const RunFolder& a, const RunFolder& b) {
    const struct stat &x = a.id, &y = b.id;
    return x.st_dev != y.st_dev ? x.st_dev < y.st_dev : x.st_ino < y.st_ino;
  });
  return 0;
}

int LockFolders(FolderLocks& locks, bool wait) {
  if (!locks.folders.empty() && locks.folders[0].fd < 0)
    if (int error = OpenFolders(locks)) return error;
  size_t taken = 0;
  int error = 0;
  for (; taken < locks.folders.size(); ++taken)
    if (SysFlock(locks.folders[taken].fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB) != 0) {
      error = errno == EAGAIN ? EWOULDBLOCK : errno;
      break;
    }
  if (error == EWOULDBLOCK && !wait) {
    // Kept open for the wait, none of them held meanwhile.
    BenignFileSteps benign;  // a lock not given up goes with its descriptor at the latest
    for (size_t i = 0; i < taken; ++i) SysFlock(locks.folders[i].fd, LOCK_UN);
  } else if (error) {
    UnlockFolders(locks);
  }
  return error;
}

void UnlockFolders(FolderLocks& locks) {
  BenignFileSteps benign;  // the lock goes with the descriptor, whatever close says
  for (RunFolder& f : locks.folders) {
    if (f.fd >= 0) SysClose(f.fd);
    f.fd = -1;
  }
}
