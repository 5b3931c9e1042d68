#include "common/files.h"

#include "common/file_seam.h"
#include "common/process.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/auxv.h>
#include <unistd.h>
#include <vector>

namespace {
constexpr size_t pendingLimit = 65536;

// True when a file made now in the folder looked at is the old file's user's and group's
// already: the runner's own user and group, which the folder gives new files too whether it
// passes on its own group or not. From what the system gave the program at its start, which
// never changes them: no call.
bool MadeAsOld(const FileLook& target) {
  if (target.folderStatus.st_ino == 0) return false;  // the folder was not looked at
  errno = 0;
  auto user = static_cast<uid_t>(::getauxval(AT_EUID));
  auto group = static_cast<gid_t>(::getauxval(AT_EGID));
  return errno == 0 && target.status.st_uid == user && target.status.st_gid == group &&
         target.folderStatus.st_gid == group;
}

// Hands the pending text to the system; a write that takes nothing means a full disk.
int FlushPending(Replacement& replace) {
  std::string_view text = replace.pending;
  while (!text.empty()) {
    ssize_t n = SysWrite(replace.fd, text.data(), text.size());
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;
    text.remove_prefix(static_cast<size_t>(n));
  }
  replace.pending.clear();
  return 0;
}

// Gives the new file the old owner and group, noting which it has. Only root may give a file
// away: for anyone else (EPERM) the new file stays the runner's, in the old file's group
// where the runner belongs to it, so that a list a station's operators share through their
// group stays theirs. False on a failure, errno set.
bool GiveOldOwner(Replacement& replace, bool madeAsOld) {
  const uid_t owner = replace.target.status.st_uid;
  const gid_t group = replace.target.status.st_gid;
  replace.ownerKept = replace.groupKept = true;
  if (madeAsOld || SysFchown(replace.fd, owner, group) == 0) return true;
  if (errno != EPERM) return false;
  replace.ownerKept = ::geteuid() == owner;
  if (SysFchown(replace.fd, static_cast<uid_t>(-1), group) == 0) return true;
  // The runner may give the file no other group: it keeps the one it was made with, and
  // could have been given the old one only if that were it.
  replace.groupKept = false;
  return errno == EPERM;
}

using Replacements = const std::vector<Replacement*>&;

// What a commit keeps of each old file while its renames run.
enum class OldFile { none, kept, unkept };
struct SecondName {
  OldFile old = OldFile::none;
  std::string path;
};

// Every temporary complete and closed. A failed fsync is never retried: the pages it
// covered may already be lost.
CommitResult CloseTemporaries(Replacements replacements, bool durable) {
  size_t index = 0;
  for (Replacement* r : replacements) {
    int error = r->error;
    if (!error && r->fd < 0) error = EBADF;
    if (!error) error = FlushPending(*r);
    // After the last write, which would clear the set-ID bits.
    if (!error && r->target.there)
      error = KeepAttributes(r->fd, r->target.status.st_mode & 07777, r->ownerKept, r->groupKept,
                             r->extended);
    if (!error && durable && SysFsync(r->fd) != 0) error = errno;
    if (r->fd >= 0) {
      int fd = r->fd;
      r->fd = -1;
      if (SysClose(fd) != 0 && !error) error = errno;
    }
    if (error) return {.error = r->error = error, .failed = index};
    ++index;
  }
  return {};
}

// Each old file but the last gets a second name beside its temporary, so that a rename that
// fails can put back the files renamed before it. A file system without hard links keeps none, and
// a link that fails costs nothing unless a rename fails too.
std::vector<SecondName> KeepSecondNames(Replacements replacements) {
  BenignFileSteps benign;
  std::vector<SecondName> names(replacements.size());
  // The last rename has none after it to fail.
  for (size_t i = 0; i + 1 < replacements.size(); ++i) {
    const Replacement* r = replacements[i];
    SecondName& name = names[i];
    name.path = SecondNameOf(r->temp);
    if (!r->target.there) continue;  // a target that was new has no old file to keep
    if (SysLink(r->target.file.c_str(), name.path.c_str()) == 0)
      name.old = OldFile::kept;
    else if (errno != ENOENT)
      name.old = OldFile::unkept;
  }
  return names;
}

// Renames the temporaries into place in order, up to the first that fails; the count done.
size_t RenameInOrder(Replacements replacements, CommitResult& result) {
  size_t renamed = 0;
  for (Replacement* r : replacements) {
    if (SysRename(r->temp.c_str(), r->target.file.c_str()) != 0) {
      result = {.error = r->error = errno, .failed = renamed};
      return renamed;
    }
    ForgetTemporary(r->temp);
    r->temp.clear();
    ++renamed;
  }
  return renamed;
}

// After a failed rename the targets renamed before it get their old files back (a target
// that was new goes again); then every second name is dropped. A target whose old file
// has no second name keeps the new one: that is all there is of it now.
void PutBackOrDrop(Replacements replacements, std::vector<SecondName>& names, size_t renamed,
                   CommitResult& result) {
  size_t index = 0;
  for (Replacement* r : replacements) {
    SecondName& name = names[index];
    if (result.error && index < renamed) {
      bool back = false;  // the target as it was before the commit
      if (name.old == OldFile::kept && SysRename(name.path.c_str(), r->target.file.c_str()) == 0) {
        name.old = OldFile::none;  // the second name is the target's again
        back = true;
      } else if (name.old == OldFile::none) {
        back = SysUnlink(r->target.file.c_str()) == 0;
      }
      if (!back) result.earlierReplaced = true;
    }
    if (name.old == OldFile::kept) {
      BenignFileSteps benign;  // a second name left over is the next run's to remove
      SysUnlink(name.path.c_str());
    }
    ++index;
  }
}

// Makes the renames themselves durable, once for each folder. When every rename was made,
// a sync that fails leaves all the new files in place, but a power loss may undo them. A
// folder on a file system that cannot sync folders (EINVAL) has nothing more to do.
void NoteUnsynced(int error, CommitResult& result) {
  if (error && !result.error) {
    result.error = error;
    result.replacedNotDurable = true;
  }
}

// One folder open at fd synced: 0 or the errno value.
int SyncFolder(int fd) { return SysFsync(fd) == 0 || errno == EINVAL ? 0 : errno; }

// Without the locks' descriptors, the targets' folders as named, each once, opened for it.
void SyncFolders(Replacements replacements, const FolderLocks& locked, CommitResult& result) {
  for (const RunFolder& f : locked.folders) NoteUnsynced(SyncFolder(f.fd), result);
  if (!locked.folders.empty()) return;
  std::vector<std::string> folders;
  for (Replacement* r : replacements) {
    std::string folder = FolderOf(r->target.file);
    if (std::find(folders.begin(), folders.end(), folder) != folders.end()) continue;
    folders.push_back(folder);
    int fd = SysOpen(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int error = fd < 0 ? errno : SyncFolder(fd);
    if (fd >= 0 && SysClose(fd) != 0 && !error) error = errno;
    NoteUnsynced(error, result);
  }
}
}  // namespace

Replacement::~Replacement() { AbortReplace(*this); }

int BeginReplace(Replacement& replace, const FileLook& target, std::string_view kind) {
  AbortReplace(replace);
  replace.target = target;
  replace.extended.clear();
  replace.error = target.error ? target.error : NotRegularError(target);
  if (replace.error) return replace.error;
  // A file unchanged since it was found with none has none now.
  if (target.there && !target.noAttributes)
    if (int error = ReadExtendedAttributes(target.file, replace.extended))
      return replace.error = error;

  std::string folder = FolderOf(target.file);
  // 0666 lets the umask decide a new file's mode. An old file's permissions, the umask taken
  // from them, are never wider than its own while the content is written; its whole mode is
  // given after the last write (KeepAttributes).
  const mode_t made = target.there ? target.status.st_mode & 0777 : 0666;
  HeldSignals held;  // a signal finds either no temporary or one it knows of
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp = InFolder(folder, TemporaryName(kind, BaseName(target.file)));
    int fd = SysOpen(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, made);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return replace.error = errno;
    }
    replace.fd = fd;
    replace.temp = temp;
    NoteTemporary(temp);
    if (target.there && !GiveOldOwner(replace, MadeAsOld(target))) {
      int error = errno;
      AbortReplace(replace);
      return replace.error = error;
    }
    return 0;
  }
  return replace.error = EEXIST;
}

int WriteReplace(Replacement& replace, std::string_view text) {
  if (replace.error) return replace.error;
  if (replace.fd < 0) return replace.error = EBADF;
  replace.pending.append(text);
  if (replace.pending.size() >= pendingLimit) replace.error = FlushPending(replace);
  return replace.error;
}

CommitResult CommitReplace(Replacements replacements, Durability durability,
                           const FolderLocks& locked) {
  bool durable = durability == Durability::durable;
  CommitResult result = CloseTemporaries(replacements, durable);
  if (result.error) {
    for (Replacement* r : replacements) AbortReplace(*r);
    return result;
  }
  HeldSignals held;
  std::vector<SecondName> names = KeepSecondNames(replacements);
  size_t renamed = RenameInOrder(replacements, result);
  if (result.error)
    for (Replacement* r : replacements) AbortReplace(*r);
  PutBackOrDrop(replacements, names, renamed, result);
  if (durable) SyncFolders(replacements, locked, result);
  return result;
}

void AbortReplace(Replacement& replace) {
  BenignFileSteps benign;  // a temporary left behind is the next run's to remove
  if (replace.fd >= 0) SysClose(replace.fd);
  replace.fd = -1;
  replace.pending.clear();
  if (!replace.temp.empty()) {
    SysUnlink(replace.temp.c_str());
    ForgetTemporary(replace.temp);
  }
  replace.temp.clear();
}
