#include "file_steps.h"

#include "runtime_error.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

void OpenWatchList(WatchList& watch, const std::string& path, const std::string& place) {
  DropWatchList(watch);
  if (int fault = FileFault()) FileError(fault, place);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) FileError(errno, place);
  watch.fd = fd;
}

std::string ReadAndCloseWatchList(WatchList& watch, const std::string& place) {
  std::string content;
  if (::lseek(watch.fd, 0, SEEK_SET) < 0) FileError(errno, place);
  if (int fault = FileFault()) FileError(fault, place);
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(watch.fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      FileError(errno, place);
    }
    if (n == 0) break;
    content.append(buffer, static_cast<size_t>(n));
  }
  int fd = watch.fd;
  watch.fd = -1;
  int fault = FileFault();
  if (::close(fd) != 0 && !fault) fault = errno;
  if (fault) FileError(fault, place);
  return content;
}

void DropWatchList(WatchList& watch) {
  if (watch.fd >= 0) ::close(watch.fd);
  watch.fd = -1;
}

void StartReplace(ReplaceFile& replace, const std::string& path, const std::string& place) {
  if (::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), W_OK) != 0)
    FileError(errno, place);
  if (int error = BeginReplace(replace, path)) FileError(error, place);
}

void ReplaceLine(ReplaceFile& replace, const std::string& line, const std::string& place) {
  if (int error = ReplaceWrite(replace, line + "\r\n")) WriteError(error, place);
}

void FinishReplace(ReplaceFile& replace, const std::string& place) {
  if (int error = CommitReplace(replace)) WriteError(error, place);
}
