// The clean-up of the temporaries a killed run left behind.
#pragma once

#include <string>
#include <string_view>

// Removes the regular files of the folder whose names are temporaries of that kind
// (temporary_names.h) made by a process that is gone; a file so named whose process still
// exists, a symbolic link, a folder or any other file so named stays. Only while holding
// the folder's lock, so that no live one is touched. A folder that cannot be listed is
// passed over; the next run tries again.
void RemoveStaleTemporaries(const std::string& folder, std::string_view kind);
// The same for a folder open already (its lock's descriptor, not read before), listed there.
void RemoveStaleTemporaries(int folderFd, const std::string& folder, std::string_view kind);
