// The one way a file or folder is told, by its device and inode, and whether a file has
// names besides the one a run replaces it by: a replacement must never part a file from its
// other names (hard links), which would keep the old content while the name replaced gets
// the new.
#pragma once

#include <string>
#include <sys/stat.h>
#include <sys/types.h>

// One file or folder, whatever the paths' text that named the two statuses: the same device
// and inode numbers. A folder named by two paths is one folder to lock, to list and to sync.
bool SameInode(const struct stat& one, const struct stat& other);

// How many names the regular file at `file` (links followed, `status` its own) has besides
// that one. A second name that a killed run's commit left beside it (temporary_names.h) is not
// counted: the next run of its kind removes it.
nlink_t OtherNames(const std::string& file, const struct stat& status);
