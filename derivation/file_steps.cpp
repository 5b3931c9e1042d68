#include "file_steps.h"

#include "runtime_error.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

void OpenWatchList(WatchList& watch, const std::string& path, const std::string& place) {
  DropWatchList(watch);
  if (int error = CheckReadable(path)) FileError(error, place);
  watch.path = path;
}

std::string ReadAndCloseWatchList(WatchList& watch, const std::string& place) {
  std::string content;
  if (int error = ReadWholeFile(watch.path, content)) FileError(error, place);
  watch.path.clear();
  return content;
}

void DropWatchList(WatchList& watch) { watch.path.clear(); }

void StartReplace(Replacement& replace, const std::string& path, const std::string& place) {
  if (int error = BeginReplace(replace, path, ".nodefit-")) FileError(error, place);
}

void ReplaceLine(Replacement& replace, const std::string& line, const std::string& place) {
  if (int error = WriteReplace(replace, line + "\r\n")) WriteError(error, place);
}

void FinishReplace(Replacement& replace, const std::string& place) {
  int error = CommitReplace({&replace}, Durability::durable);
  if (error) WriteError(error, place);
}

void DropReplace(Replacement& replace) {
  AbortReplace(replace);
}
