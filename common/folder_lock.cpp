#include "common/folder_lock.h"

#include "common/file_seam.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>

FolderLocks::~FolderLocks() { UnlockFolders(*this); }

namespace {
struct OpenFolder {
  int fd;
  dev_t device;
  ino_t inode;
};
}  // namespace

int LockFolders(FolderLocks& locks, const std::vector<std::string>& folders, bool wait) {
  UnlockFolders(locks);
  std::vector<OpenFolder> open;
  int error = 0;
  for (const std::string& folder : folders) {
    int fd = SysOpen(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      error = errno;
      break;
    }
    struct stat status {};
    if (SysFstat(fd, &status) != 0) {
      error = errno;
      SysClose(fd);
      break;
    }
    bool seen = std::any_of(open.begin(), open.end(), [&](const OpenFolder& f) {
      return f.device == status.st_dev && f.inode == status.st_ino;
    });
    if (seen)
      SysClose(fd);
    else
      open.push_back({fd, status.st_dev, status.st_ino});
  }
  std::sort(open.begin(), open.end(), [](const OpenFolder& a, const OpenFolder& b) {
    return a.device != b.device ? a.device < b.device : a.inode < b.inode;
  });
  for (const OpenFolder& f : open) locks.fds.push_back(f.fd);
  for (size_t i = 0; !error && i < locks.fds.size(); ++i)
    if (SysFlock(locks.fds[i], wait ? LOCK_EX : LOCK_EX | LOCK_NB) != 0)
      error = errno == EAGAIN ? EWOULDBLOCK : errno;
  if (error) UnlockFolders(locks);
  return error;
}

void UnlockFolders(FolderLocks& locks) {
  for (int fd : locks.fds) SysClose(fd);
  locks.fds.clear();
}

int CheckFoldersLockable(const std::vector<std::string>& folders, int spare) {
  std::vector<int> held;
  int error = 0;
  for (const std::string& folder : folders) {
    int fd = SysOpen(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      error = errno;
      break;
    }
    held.push_back(fd);
    DIR* listing = SysOpendir(folder.c_str());
    if (!listing) {
      error = errno;
      break;
    }
    errno = 0;
    if (!SysReaddir(listing) && errno != 0) error = errno;
    SysClosedir(listing);
    if (error) break;
  }
  for (int i = 0; !error && !held.empty() && i < spare; ++i) {
    int fd = SysOpen(folders.front().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
      error = errno;
    else
      held.push_back(fd);
  }
  for (int fd : held) SysClose(fd);
  return error;
}
