// The files of a run, looked at once: every file it reads and every file it replaces, each
// with where it really lives (symbolic links followed), its folder, its identity, kind,
// owner and mode. Every refusal of a file comes from CheckRunFiles, made before the first
// answer that would be typed in vain and again under the lock right before the renames, so
// that whatever changed meanwhile is refused as at the start and nothing is replaced.
#pragma once

#include "common/folder_lock.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

// A file as a path leads to it now, links followed.
struct FileLook {
  std::string file;         // the path the links lead to
  bool there = false;       // `status` is the file's own
  bool appendOnly = false;  // append-only or immutable: no rename may replace it
  struct stat status {};
  int error = 0;  // why the path cannot be followed or looked at; a missing file is none
  // For a file the run replaces: its folder's status, or why the folder cannot be looked at.
  struct stat folderStatus {};
  int folderError = 0;
};

// Follows the symbolic links of path (a chain of them, up to the system's own limit) and
// looks at the file they lead to, which may not exist yet.
FileLook LookAtFile(const std::string& path);

struct RunFile {
  std::string name;           // as the operator knows it, for the messages
  std::string path;           // as the run opens it
  bool replaced = false;      // the run replaces it; otherwise it only reads it
  bool report = false;        // a report: it never leads to an element file or a watch list
  bool putBack = false;       // renamed before another file of the run: its old file is kept by
                              // a second name (a hard link) until the last rename, to be put back
  FileLook look;              // what CheckRunFiles found
  bool noSecondName = false;  // found by CheckRunFiles: no hard link can be made beside it
};

struct RunFiles {
  std::vector<RunFile> files;          // in the order their refusals are looked for
  size_t spareDescriptors = 0;         // what the write phase holds besides the folders' locks
  std::vector<std::string> folders;    // where the replaced files live, each folder once
  std::vector<struct stat> folderIds;  // the identity of each, as last looked at
  std::string_view kind;               // the run's temporaries (temporary_names.h)
  // The folders as the check opened them for their lock, kept open for it, and who they
  // were then: under the lock the folders must still be those (moved otherwise).
  FolderLocks opened;
  std::vector<struct stat> openedIds;
};

// The file a run reads at path, and one it replaces.
RunFile ReadRunFile(const std::string& name, const std::string& path);
RunFile ReplacedRunFile(const std::string& name, const std::string& path, bool report = false);
// Standard input when it is a regular file: the answers are read from it, so it is never
// replaced. Its name is empty; it is looked at once, here.
void AddStandardInput(RunFiles& files);

// Why a file of the run cannot be what the run means it to be.
enum class FileRefusal {
  none,
  unreachable,       // the path cannot be followed or looked at: `error`
  sameFile,          // the file is `other`, another file of the run
  dataFile,          // a report that leads to an element file or a watch list, `detail`
  otherNames,        // it has other names (hard links): a rename would part it from them
  notRegular,        // no regular file: `error` EISDIR for a folder, else EINVAL
  appendOnly,        // append-only or immutable
  unwritable,        // the file may not be written: `error`
  folderUnwritable,  // no file can be made in its folder: `error`
  stickyFolder,      // a shared folder (sticky) where the file is `detail`'s
  folderUnlockable,  // a folder that cannot be opened for its lock: `error`
  moved,             // under the lock: the name leads elsewhere than when its temporary began
};

struct Refusal {
  FileRefusal cause = FileRefusal::none;
  size_t file = 0;   // the refused file, an index of RunFiles::files
  size_t other = 0;  // for sameFile
  int error = 0;     // an errno value; EPERM for the causes permission cannot mend
  std::string detail;
};

// Looks at every file of the run, then refuses the first that cannot be replaced or read as
// the run means to, in the order of the files and, for each, of the causes above. Under the
// lock the folders are known to open, and are not probed again: the check opened them for
// their lock, and keeps them open in `opened`. Before the lock, where a file to
// put back is there, a hard link is made beside it and removed at once, under a name of the
// run's temporaries (so that a killed run's is removed by the next): where none can be made,
// noSecondName says so.
Refusal CheckRunFiles(RunFiles& files, bool underLock = false);

// What the replacements would not keep of the old files (file_attributes.h), a line each
// (" WATCH.DAT will be replaced without the set-group-ID bit."), and where no hard link can
// be made what a failed later rename would leave (" No hard links can be made where F8.DAT
// lives: should WATCH.DAT then fail to be replaced, F8.DAT keeps its new content."), to be
// shown before any answer; empty when every file keeps all it carries.
std::string UnkeptText(const RunFiles& files);

// Two looks at one file: the same device and inode; for two files not there yet, the same
// folder and name.
bool SameRunFile(const FileLook& one, const FileLook& other);
