// Replacement of files: the new content goes to a temporary beside the target, and the
// commit renames it into place. Until then the target keeps its old content, and a
// replacement that is aborted, or that goes out of scope uncommitted, removes its
// temporary. A symbolic link is followed: the link stays, and the file it names (created
// when missing) is replaced. A new file gets mode 0666 less the umask; an old file keeps
// its mode, access control list and extended attributes (file_attributes.h), and its owner
// and group where the process may give them (root); otherwise the new file belongs to
// whoever runs the program. What may be replaced at all (no file with other names, no file
// the run reads, ...) is CheckRunFiles's to say, before and again right before the commit.
//
// The flow: the run's files checked (run_files.h), LockFolders on their folders,
// BeginReplace, WriteReplace as often as needed, then CommitReplace of all of them together
// (or AbortReplace, or leaving scope); run_write.h holds that flow for both programs.
#pragma once

#include "common/file_attributes.h"
#include "common/run_files.h"

#include <cstddef>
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
  bool oldFile = true;      // the target may be there: a commit keeps a second name of it; false
                            // only when the look under the lock, right before, found none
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

// Makes the temporary, a fresh name of `kind` (temporary_names.h), in the folder of the file
// looked at, which the caller must hold locked and has checked (CheckRunFiles). 0 or an
// errno value.
int BeginReplace(Replacement& replace, const FileLook& target, std::string_view kind);
// The same for the file path leads to, refusing only what is no regular file.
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
// temporaries (flushed, synced when durable, each step checked); keep a second name for each
// old file but the last, which no later rename can fail after; rename in order; put back the
// old files (on a failure) or drop their second names; sync the folders when durable. The
// targets are the caller's to check first (CheckRunFiles, under the lock). The ending
// signals are held back from the second names to the end. A failure leaves every target as it was
// and removes every temporary, except where the file system could keep no second name: a target
// already renamed then keeps its new content, never losing what the rename put in place. A folder
// sync that fails after every rename is made undoes nothing: every target is new, and the result
// says so. `folders` are those to sync, each named once; by default the targets' folders as named.
// When `openFolders` gives them open already (their locks' descriptors), those are synced.
CommitResult CommitReplace(const std::vector<Replacement*>& replacements, Durability durability,
                           const std::vector<std::string>& folders = {},
                           const std::vector<int>& openFolders = {});

// Drops the temporary, leaving the target as it was. Safe to call at any time.
void AbortReplace(Replacement& replace);
