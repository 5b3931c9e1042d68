// Replacement of files: the new content goes to a temporary beside the target, and the
// commit renames it into place. Until then the target keeps its old content, and a
// replacement that is aborted, or that goes out of scope uncommitted, removes its
// temporary. A symbolic link is followed: the link stays, and the file it names (created
// when missing) is replaced. A new file gets mode 0666 less the umask; an old file keeps
// its mode, access control list and extended attributes (file_attributes.h), and its owner
// and group where the process may give them (root); otherwise the new file belongs to
// whoever runs the program. A file with other names (hard links) is
// never replaced: the others would keep the old content.
//
// The flow: ResolveTarget for each file, LockFolders on their folders, BeginReplace,
// WriteReplace as often as needed, then CommitReplace of all of them together (or
// AbortReplace, or leaving scope).
#pragma once

#include "common/file_attributes.h"

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

struct Replacement {
  std::string target;  // the file replaced, symbolic links followed
  std::string temp;    // the temporary's path; empty when there is none
  int fd = -1;
  unsigned mode = 0;        // the old file's mode to give the new one; 0 for a new file
  bool keepsOwner = false;  // an old file's owner and group go to the new one
  uid_t owner = 0;
  gid_t group = 0;
  std::vector<ExtendedAttribute> extended;  // the old file's, given to the new one
  int error = 0;        // the first failure, an errno value; later steps do nothing
  std::string pending;  // written text not yet handed to the system

  Replacement() = default;
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;
  ~Replacement();
};

// Follows symbolic links to the file path finally names, which may not exist yet: 0 or an
// errno value (ELOOP for a loop of links).
int ResolveTarget(const std::string& path, std::string& file);

// The folders two files (links followed already) live in, the same one (SameInode) named
// once.
std::vector<std::string> DistinctFolders(const std::string& one, const std::string& other);

// 0 when the file (links followed) may be replaced, else the errno value that says why not:
// a directory (EISDIR) or another kind of file that is no regular one (EINVAL), an old file
// that may not be written (EACCES, EROFS) or that has other names (EMLINK), or a folder
// where no file can be made. Nothing is created.
int CheckReplace(const std::string& path);

// Makes the temporary, a fresh name of `kind` (temporary_names.h), in the target's folder,
// which the caller must hold locked. 0 or an errno value.
int BeginReplace(Replacement& replace, const std::string& path, std::string_view kind);
int WriteReplace(Replacement& replace, std::string_view text);

// How a commit treats the disk: durable syncs every temporary before its rename and the
// folders after the renames, so that a power loss leaves either the old or the new file.
enum class Durability { durable, renameOnly };

// A commit either replaced nothing (error set, the two flags false), replaced every target
// (error 0), or, with error set, says what it did replace.
struct CommitResult {
  int error = 0;                    // 0, or the errno value of the step that failed
  size_t failed = 0;                // which replacement that step belonged to, when error is set
  bool earlierReplaced = false;     // the files before `failed` keep their new content: no
                                    // second name could be kept to put them back by (no hard links)
  bool replacedNotDurable = false;  // every target holds its new content, but a folder's
                                    // sync failed: a power loss may still undo the renames
};

// Commits the replacements together, in the order given, in named passes: close the
// temporaries (flushed, synced when durable, each step checked); test the targets (each
// old file still a regular file that may be written and has no other name); keep a second name for
// each old file; rename in order; put back the old files (on a failure) or drop their second names;
// sync the folders when durable. The ending signals are held back from the second names to
// the end. A failure leaves every target as it was and removes every temporary, except
// where the file system could keep no second name: a target already renamed then keeps its
// new content, never losing what the rename put in place. A folder sync that fails after
// every rename is made undoes nothing: every target is new, and the result says so.
CommitResult CommitReplace(std::initializer_list<Replacement*> replacements, Durability durability);

// Drops the temporary, leaving the target as it was. Safe to call at any time.
void AbortReplace(Replacement& replace);
