#include "common/files.h"

#include "common/file_seam.h"
#include "common/process.h"
#include "common/text.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <strings.h>
#include <sys/auxv.h>
#include <unistd.h>

namespace {
constexpr int linkHopLimit = 40;  // the system's own limit of links followed in one path

// A name ending in .DAT in any letter case: an element file or a watch list.
bool EndsWithDat(const std::string& name) {
  return name.size() >= elementFileSuffix.size() &&
         strcasecmp(name.c_str() + name.size() - elementFileSuffix.size(),
                    std::string(elementFileSuffix).c_str()) == 0;
}

Refusal Refused(FileRefusal cause, size_t file, int error = 0, std::string detail = {}) {
  return {cause, file, 0, error, std::move(detail)};
}

// What a folder of replaced files is, looked at once a check however many files it holds.
struct FolderFacts {
  std::string path;
  struct stat status {};
  int error = 0;       // why it cannot be looked at
  int writeError = 0;  // why no file can be made in it
};

// Under the lock the temporaries just made there have shown that files can be made in it.
const FolderFacts& FactsOf(std::vector<FolderFacts>& known, const std::string& folder,
                           bool underLock) {
  for (const FolderFacts& f : known)
    if (f.path == folder) return f;
  FolderFacts f;
  f.path = folder;
  if (SysStat(folder.c_str(), &f.status) != 0)
    f.error = errno;
  else if (!underLock && SysAccess(folder.c_str(), W_OK | X_OK) != 0)
    f.writeError = errno;
  known.push_back(f);
  return known.back();
}

// Whether the runner owns the file: its effective user, which is also the real one that
// access() asks for, as the system gave them to the program at its start, which never
// changes them: no call.
bool RunnerOwns(const FileLook& look) {
  errno = 0;
  auto user = static_cast<uid_t>(::getauxval(AT_EUID));
  auto real = static_cast<uid_t>(::getauxval(AT_UID));
  return errno == 0 && user == real && look.status.st_uid == user;
}

// Why this user may not write the file there, or 0. A file the runner owns is decided by
// its mode as the kernel decides: by the owner's write bit, which no access list changes,
// or for the superuser yes; on a read-only file system, which its folder's check found,
// neither may. Any other file is asked of the system.
int WriteError(const FileLook& look, const FolderFacts& folder) {
  if (!RunnerOwns(look)) return SysAccess(look.file.c_str(), W_OK) != 0 ? errno : 0;
  if (folder.writeError == EROFS) return EROFS;
  return look.status.st_uid == 0 || (look.status.st_mode & S_IWUSR) ? 0 : EACCES;
}

// What refuses one replaced file by itself, in its folder.
Refusal RefuseReplaced(const RunFile& f, size_t index, const FolderFacts& folder) {
  const FileLook& look = f.look;
  if (int error = NotRegularError(look)) return Refused(FileRefusal::notRegular, index, error);
  // Before the permission: an immutable file is refused by access too, with an EPERM that
  // no permission mends.
  if (look.appendOnly) return Refused(FileRefusal::appendOnly, index, EPERM);
  // A file unchanged since it was found writable is so still.
  if (int error = look.there && !look.unchanged ? WriteError(look, folder) : 0)
    return Refused(FileRefusal::unwritable, index, error);
  if (int error = folder.error ? folder.error : folder.writeError)
    return Refused(FileRefusal::folderUnwritable, index, error);
  // In a shared folder only the file's owner (or the folder's, or root) may rename over it.
  if (!look.there || !(look.folderStatus.st_mode & S_ISVTX)) return {};
  uid_t user = ::geteuid();
  if (user != 0 && look.status.st_uid != user && look.folderStatus.st_uid != user)
    return Refused(FileRefusal::stickyFolder, index, EPERM, SysUserName(look.status.st_uid));
  return {};
}

// The folders of the replaced files recorded, each once (SameInode), in the order first met;
// then each opened as its lock opens it and kept open for it, held at once with the spare
// descriptors the write phase needs besides, which are then closed.
int RecordFolders(RunFiles& files) {
  FolderLocks& locks = files.folders;
  UnlockFolders(locks);
  locks.folders.clear();
  for (const RunFile& f : files.files) {
    if (!f.replaced || f.look.folderError) continue;
    auto same = [&](const RunFolder& r) { return SameInode(r.id, f.look.folderStatus); };
    if (std::none_of(locks.folders.begin(), locks.folders.end(), same))
      locks.folders.push_back({FolderOf(f.look.file), f.look.folderStatus});
  }
  if (locks.folders.empty()) return 0;
  const std::string first = locks.folders[0].path;  // before they are put in the lock's order
  if (int error = OpenFolders(locks)) return error;
  std::vector<int> held;
  int error = 0;
  for (size_t i = 0; !error && i < files.spareDescriptors; ++i) {
    int fd = SysOpen(first.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
      error = errno;
    else
      held.push_back(fd);
  }
  BenignFileSteps benign;  // a probe's descriptors go whatever close says
  for (int fd : held) SysClose(fd);
  if (error) UnlockFolders(locks);
  return error;
}

// What the file system gives when it can make no hard link: the commit could keep no second
// name of an old file to put it back by. Any other failure tells nothing yet.
bool NoHardLinks(int error) {
  return error == EPERM || error == EXDEV || error == EOPNOTSUPP || error == EMLINK ||
         error == ENOSYS;
}

// The link and its removal set the file's change time: the look under the lock is to find
// it as it is after them. Only the time is taken, and only when the file is the one looked
// at with the same mode, owner and names; otherwise the look under the lock finds it changed.
void RenewChangeTime(FileLook& look) {
  struct stat now {};
  bool appendOnly = false;
  if (SysLstatFlags(look.file.c_str(), &now, appendOnly) != 0) return;
  const struct stat& was = look.status;
  if (SameInode(now, was) && now.st_mode == was.st_mode && now.st_uid == was.st_uid &&
      now.st_gid == was.st_gid && now.st_nlink == was.st_nlink && appendOnly == look.appendOnly)
    look.status.st_ctim = now.st_ctim;
}

// The file systems that make a hard link of any regular file: ext2, ext3 and ext4, xfs,
// btrfs, tmpfs, f2fs and zfs (their statfs types). Others may not (vfat, exfat), or tell
// only by trying (fuse, nfs, cifs).
bool MakesHardLinks(const struct statfs& facts) {
  switch (static_cast<unsigned long>(facts.f_type)) {
    case 0xEF53:      // ext2, ext3, ext4
    case 0x58465342:  // xfs
    case 0x9123683E:  // btrfs
    case 0x01021994:  // tmpfs
    case 0xF2F52010:  // f2fs
    case 0x2FC12FC1:  // zfs
      return true;
    default:
      return false;
  }
}

// The link is known to be makeable without a try: the runner owns the file, so that no rule
// against linking another user's file (protected_hardlinks) refuses it, and its folder, open
// for its lock already, is on a file system that makes hard links.
bool LinkKnown(const RunFiles& files, const FileLook& look) {
  if (!RunnerOwns(look)) return false;
  for (const RunFolder& r : files.folders.folders) {
    if (r.fd < 0 || !SameInode(r.id, look.folderStatus)) continue;
    struct statfs facts {};
    return SysFstatfs(r.fd, &facts) == 0 && MakesHardLinks(facts);
  }
  return false;
}

// A hard link made beside each old file to put back, and removed at once: the very step
// the commit will take, known before any answer, where it is not known already (LinkKnown).
// A concurrent run's check does not count it among the file's other names: it has a
// temporary's name.
void TryHardLinks(RunFiles& files) {
  BenignFileSteps benign;  // a link that fails for any other cause is the commit's to meet
  for (RunFile& f : files.files) {
    if (!f.replaced || !f.putBack || !f.look.there || !S_ISREG(f.look.status.st_mode)) continue;
    if (LinkKnown(files, f.look)) continue;
    std::string probe = SecondNameOf(
        InFolder(FolderOf(f.look.file), TemporaryName(files.kind, BaseName(f.look.file))));
    {
      HeldSignals held;  // a signal finds the name gone, or one it removes
      NoteTemporary(probe);
      if (SysLink(f.look.file.c_str(), probe.c_str()) == 0)
        SysUnlink(probe.c_str());
      else
        f.noSecondName = NoHardLinks(errno);
      ForgetTemporary(probe);
    }
    RenewChangeTime(f.look);
  }
}

// Two looks at one file: the same device and inode; for two files not there yet, the same
// folder and name.
bool SameRunFile(const FileLook& one, const FileLook& other) {
  if (one.there || other.there)
    return one.there && other.there && SameInode(one.status, other.status);
  return !one.folderError && !other.folderError && !one.file.empty() && !other.file.empty() &&
         SameInode(one.folderStatus, other.folderStatus) &&
         BaseName(one.file) == BaseName(other.file);
}

// The same file by the same path, its inode not changed between the looks: every change of
// its mode, owner, access list, attributes or flags sets the change time. Only a clock kept
// in nanoseconds tells: one of whole seconds (its nanoseconds 0) could hide a change made in
// the second of the first look.
bool Unchanged(const FileLook& before, const FileLook& now) {
  const struct timespec& then = before.status.st_ctim;
  return before.there && now.there && before.file == now.file &&
         SameInode(before.status, now.status) && then.tv_nsec != 0 &&
         then.tv_sec == now.status.st_ctim.tv_sec && then.tv_nsec == now.status.st_ctim.tv_nsec;
}

// The folder is one of those opened for the lock at the check.
bool LockedFolder(const FolderLocks& locks, const struct stat& folder) {
  for (const RunFolder& f : locks.folders)
    if (SameInode(f.id, folder)) return true;
  return false;
}

// The first file the run replaces: a folder that cannot be locked is named by it.
size_t FirstReplaced(const RunFiles& files) {
  size_t i = 0;
  while (i < files.files.size() && !files.files[i].replaced) ++i;
  return i;
}
}  // namespace

FileLook LookAtFile(const std::string& path) {
  FileLook look;
  look.file = path;
  for (int hop = 0; hop < linkHopLimit; ++hop) {
    struct stat status {};
    bool appendOnly = false;
    if (SysLstatFlags(look.file.c_str(), &status, appendOnly) != 0) {
      if (!NotThere(errno)) look.error = errno;
      return look;
    }
    if (!S_ISLNK(status.st_mode)) {
      look.there = true;
      look.status = status;
      look.appendOnly = appendOnly;
      return look;
    }
    char link[4096];
    ssize_t n = SysReadlink(look.file.c_str(), link, sizeof link);
    // A link that cannot be read, or whose text is too long to be whole, is never renamed
    // over: it is no file to replace.
    if (n < 0 || static_cast<size_t>(n) == sizeof link) {
      look.error = n < 0 ? errno : ENAMETOOLONG;
      return look;
    }
    std::string named(link, static_cast<size_t>(n));
    look.file = named.starts_with('/') ? named : InFolder(FolderOf(look.file), named);
  }
  look.error = ELOOP;
  return look;
}

int NotRegularError(const FileLook& look) {
  if (!look.there || S_ISREG(look.status.st_mode)) return 0;
  return S_ISDIR(look.status.st_mode) ? EISDIR : EINVAL;
}

RunFile ReadRunFile(const std::string& name, const std::string& path) {
  return {.name = name, .path = path};
}

RunFile ReadRunFile(const std::string& name, const struct stat& opened) {
  return {.name = name, .look = {.there = true, .status = opened}};
}

RunFile ReplacedRunFile(const std::string& name, const std::string& path, bool report) {
  return {.name = name, .path = path, .replaced = true, .report = report};
}

void AddStandardInput(RunFiles& files) {
  struct stat status {};
  {
    BenignFileSteps benign;  // no standard input (EBADF) is no file to keep
    if (SysFstat(0, &status) != 0 || !S_ISREG(status.st_mode)) return;
  }
  files.files.push_back({.look = {.there = true, .status = status}});
}

Refusal CheckRunFiles(RunFiles& files, const FolderLocks* locked) {
  const bool underLock = locked != nullptr;
  std::vector<FolderFacts> folders;
  for (RunFile& f : files.files) {
    // A file known by its open (standard input, a file read already) is looked at once;
    // under the lock only what is replaced again.
    if (f.path.empty() || (underLock && !f.replaced)) continue;
    FileLook before = std::move(f.look);
    f.look = LookAtFile(f.path);
    if (underLock && Unchanged(before, f.look)) {
      f.look.unchanged = true;
      f.look.noAttributes = before.noAttributes;
    }
    if (!f.replaced || f.look.error) continue;
    const FolderFacts& folder = FactsOf(folders, FolderOf(f.look.file), underLock);
    f.look.folderStatus = folder.status;
    f.look.folderError = folder.error;
  }
  for (size_t i = 0; i < files.files.size(); ++i) {
    const RunFile& f = files.files[i];
    // A file read that cannot be looked at cannot be told from those replaced.
    if (f.look.error) return Refused(FileRefusal::unreachable, i, f.look.error);
    if (!f.replaced) continue;
    for (size_t j = 0; j < files.files.size(); ++j)
      if (j != i && SameRunFile(f.look, files.files[j].look))
        return {FileRefusal::sameFile, i, j, EBUSY, {}};
    if (f.report && EndsWithDat(f.look.file))
      return Refused(FileRefusal::dataFile, i, EBUSY, std::string(BaseName(f.look.file)));
    if (f.look.there && S_ISREG(f.look.status.st_mode) &&
        OtherNames(f.look.file, f.look.status) > 0)
      return Refused(FileRefusal::otherNames, i, EMLINK);
    // Its folder was looked at above: the facts are known.
    const FolderFacts& folder = FactsOf(folders, FolderOf(f.look.file), underLock);
    if (Refusal r = RefuseReplaced(f, i, folder); r.cause != FileRefusal::none) return r;
    if (locked && !LockedFolder(*locked, f.look.folderStatus))
      return Refused(FileRefusal::moved, i, ESTALE);
  }
  // Under the lock the folders are recorded, and open already.
  if (underLock) return {};
  if (int error = RecordFolders(files))
    return Refused(FileRefusal::folderUnlockable, FirstReplaced(files), error);
  if (!files.kind.empty()) TryHardLinks(files);
  return {};
}

std::string UnkeptText(RunFiles& files) {
  BenignFileSteps benign;  // a look that fails tells nothing, and costs the run nothing
  std::string text;
  for (RunFile& f : files.files) {
    if (!f.replaced || !f.look.there) continue;
    bool& none = f.look.noAttributes;
    for (const std::string& unkept : UnkeptAttributes(f.look.file, f.look.status, &none))
      text += " " + ShownName(f.name) + " will be replaced without " + unkept + ".\n";
  }
  // The file renamed after those put back, whose failure would leave them new.
  auto later = std::find_if(files.files.begin(), files.files.end(),
                            [](const RunFile& g) { return g.replaced && !g.putBack; });
  for (const RunFile& f : files.files) {
    if (!f.noSecondName || later == files.files.end()) continue;
    const std::string name = ShownName(f.name);
    text += " No hard links can be made where " + name + " lives: should " +
            ShownName(later->name) + " then fail to be replaced, " + name +
            " keeps its new content.\n";
  }
  return text;
}
