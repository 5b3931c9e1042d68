// The one way a file or folder is told, by its device and inode; whether two names lead to
// one file, and whether a file has names besides the one a run replaces it by: a
// replacement must never write over a file the run reads or replaces under another name,
// and never part a file from its other names (hard links), which would keep the old
// content while the name replaced gets the new.
#pragma once

#include <string>
#include <sys/stat.h>
#include <sys/types.h>

// One file or folder, whatever the paths' text that named the two statuses: the same device
// and inode numbers. A folder named by two paths is one folder to lock, to list and to sync.
bool SameInode(const struct stat& one, const struct stat& other);

// The file a name leads to, symbolic links followed, told by its device and inode. A file
// to be replaced that is not there yet is told by the folder it would be made in and its
// name there, so that two links to one missing file are one file too.
struct FileIdentity {
  std::string file;         // the path; for a target, symbolic links followed
  bool there = false;       // `status` is the file's own
  bool folderOnly = false;  // not there, but its folder is: `status` is the folder's
  struct stat status {};
};

// A file as it is now: not there (or its folder not there) is no error. 0 or an errno value.
int IdentifyFile(const std::string& path, FileIdentity& identity);
// The same, and a file that is not there is told by its folder and name.
int IdentifyTarget(const std::string& path, FileIdentity& identity);
bool SameFile(const FileIdentity& one, const FileIdentity& other);

// How many names the regular file at `file` (links followed, `status` its own) has besides
// that one. A second name that a killed run's commit left beside it (temporary_names.h) is not
// counted: the next run of its kind removes it.
nlink_t OtherNames(const std::string& file, const struct stat& status);
