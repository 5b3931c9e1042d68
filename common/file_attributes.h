// What a replaced file carries besides its content and owner: its mode, set-ID bits
// included, its access control list (the extended attribute system.posix_acl_access) and
// its other extended attributes. The new file is given them after its last write, as a
// write by anyone but root clears the set-ID bits (and a write by anyone a file's
// capabilities).
//
// What this process may give a file it owns is kept: the mode, the access control list and
// the user.* attributes. The set-user-ID bit is kept only where the owner is, the
// set-group-ID bit only where the group is, so that a file given to its replacer never
// gains the replacer's rights. Every other attribute (security.*, trusted.*) only root may
// set. UnkeptAttributes says beforehand what a replacement cannot keep.
#pragma once

#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

struct ExtendedAttribute {
  std::string name, value;
};

// The extended attributes of the file (links followed) that a replacement by this process
// keeps; a file system without them has none. 0 or an errno value.
int ReadExtendedAttributes(const std::string& file, std::vector<ExtendedAttribute>& kept);

// Gives the new file, open at fd, the old file's extended attributes and then its mode:
// the set-user-ID bit only when the new file has the old owner, the set-group-ID bit only
// when it has the old group. After the last write. 0 or an errno value.
int KeepAttributes(int fd, unsigned mode, uid_t owner, gid_t group,
                   const std::vector<ExtendedAttribute>& extended);

// What a replacement of the file by this process would not keep, one entry each, as "the
// set-user-ID bit", "the set-group-ID bit" or "the extended attribute security.capability";
// empty when it keeps everything, when there is no such file yet, or when it cannot be
// looked at (the replacement then says why).
std::vector<std::string> UnkeptAttributes(const std::string& file);
// The same for a file looked at already: `old` its status.
std::vector<std::string> UnkeptAttributes(const std::string& file, const struct stat& old);
