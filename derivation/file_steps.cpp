/*
 * Wraps the file layer's calls so that callers need not test error codes: a nonzero one goes to
 * FileError, or to WriteError when text is being written, with the place to name in the report.
 */
#include "derivation/file_steps.h"

#include "derivation/dialogue.h"
#include "derivation/runtime_error.h"

#include <cerrno>

void CheckWatchList(const std::string& path, const std::string& place) {
  if (int error = CheckReadable(path)) FileError(error, place);
}

void TakeFolderLock(Console& console, FolderLock& lock, const std::string& folder) {
  int error = TryLockFolder(lock, folder);
  // The first try does not wait, so the notice is shown before the call that does.
  if (error == EWOULDBLOCK) {
    Show(console, " Another NODEFIT is updating WATCH.DAT here; waiting for it to finish.\n");
    error = WaitLockFolder(lock, folder);
  }
  if (error) FileError(error, "WATCH.DAT, lock");
}

void StartReplace(Replacement& replace, const std::string& path, const std::string& place) {
  if (int error = BeginReplace(replace, path, temporaryPrefix)) FileError(error, place);
}

void ReplaceText(Replacement& replace, const std::string& text, const std::string& place) {
  if (int error = WriteReplace(replace, text)) WriteError(error, place);
}

void ReplaceLine(Replacement& replace, const std::string& line, const std::string& place) {
  // Callers pass the line without its ending; CR LF is added here.
  ReplaceText(replace, line + "\r\n", place);
}
