// The exclusive lock of the folders a run replaces files in, held for the whole of its
// write phase: from before the first temporary is made to after the last rename. Both
// programs take it, so one run's files never mix with another's, and a clean-up under it
// never meets a live temporary.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// What a run that finds the lock taken tells the operator before it waits; the holder may
// be either program.
inline constexpr std::string_view lockWaitLine =
    "Another run is updating these files; waiting for it to finish.\n";

struct FolderLocks {
  std::vector<int> fds;  // one open descriptor per folder locked; closing one releases it
  std::vector<std::string> folders;  // the folder of each, as named
  std::vector<std::string> asked;    // the folders they were opened for, as given

  FolderLocks() = default;
  FolderLocks(FolderLocks&& other) noexcept;
  FolderLocks& operator=(FolderLocks&& other) noexcept;
  ~FolderLocks();
};

// Opens each folder once, in the order of their device and inode numbers, locking none: the
// run's files checked hold them so, and their lock takes them as they are. 0 or an errno
// value; on a failure none is open.
int OpenFolders(FolderLocks& locks, const std::vector<std::string>& folders);

// Locks each folder once (a folder named twice, or by two paths, is one folder), always in
// the order of their device and inode numbers, so that two runs never wait for each other
// forever. With wait false it takes none unless it can take all at once: EWOULDBLOCK when
// another process holds one, the folders then kept open for the wait. Folders opened for
// these already (OpenFolders) are not opened again. Returns 0 or an errno value; on a
// failure none is held.
int LockFolders(FolderLocks& locks, const std::vector<std::string>& folders, bool wait);
void UnlockFolders(FolderLocks& locks);
