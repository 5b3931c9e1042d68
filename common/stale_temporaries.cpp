/*
 * Lists one folder and unlinks the regular files whose names IsTemporaryName accepts for the given
 * kind, passing over failures.
 */
#include "common/stale_temporaries.h"

#include "common/file_names.h"
#include "common/file_seam.h"
#include "common/temporary_names.h"

void RemoveStaleTemporaries(const std::string& folder, std::string_view kind) {
  BenignFileSteps benign;  // what cannot be removed now, the next run removes
  DIR* dir = SysOpendir(folder.c_str());
  if (!dir) return;
  while (struct dirent* entry = SysReaddir(dir)) {
    if (!IsTemporaryName(entry->d_name, kind)) continue;
    std::string path = InFolder(folder, entry->d_name);
    struct stat status {};
    // SysLstat looks at a link itself, so a symbolic link fails S_ISREG and stays.
    if (SysLstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) SysUnlink(path.c_str());
  }
  SysClosedir(dir);
}
