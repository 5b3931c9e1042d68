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
    std::swap(fds, other.fds);
    std::swap(folders, other.folders);
    std::swap(asked, other.asked);
  }
  return *this;
}

namespace {
struct OpenFolder {
  int fd;
  struct stat status;
  const std::string* folder;
};
}  // namespace

int OpenFolders(FolderLocks& locks, const std::vector<std::string>& folders) {
  UnlockFolders(locks);
  std::vector<OpenFolder> open;
  int error = 0;
  for (const std::string& folder : folders) {
    // Only a folder, and never kept by a child process.
    // Kept open while the answers are read: never one of the standard streams' numbers.
    int fd = SysKeepAboveStandard(SysOpen(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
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
  locks.asked = folders;
  if (error) UnlockFolders(locks);
  return error;
}

int LockFolders(FolderLocks& locks, const std::vector<std::string>& folders, bool wait) {
  if (locks.fds.empty() || locks.asked != folders)
    if (int error = OpenFolders(locks, folders)) return error;
  size_t taken = 0;
  int error = 0;
  for (; taken < locks.fds.size(); ++taken)
    if (SysFlock(locks.fds[taken], wait ? LOCK_EX : LOCK_EX | LOCK_NB) != 0) {
      error = errno == EAGAIN ? EWOULDBLOCK : errno;
      break;
    }
  if (error == EWOULDBLOCK && !wait) {
    // Kept open for the wait, none of them held meanwhile.
    BenignFileSteps benign;  // a lock not given up goes with its descriptor at the latest
    for (size_t i = 0; i < taken; ++i) SysFlock(locks.fds[i], LOCK_UN);
  } else if (error) {
    UnlockFolders(locks);
  }
  return error;
}

void UnlockFolders(FolderLocks& locks) {
  BenignFileSteps benign;  // the lock goes with the descriptor, whatever close says
  for (int fd : locks.fds) SysClose(fd);
  locks.fds.clear();
  locks.folders.clear();
  locks.asked.clear();
}
