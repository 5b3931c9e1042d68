#include "file_steps.h"

#include "runtime_error.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
// The temporaries a signal handler may have to remove, kept where it can reach them without
// allocating. An empty name is a free slot; the first character is set last.
constexpr size_t slotCount = 2, slotSize = 4096;
char temporaries[slotCount][slotSize];

void Remember(const std::string& temp) {
  if (temp.size() >= slotSize) return;
  for (char* slot : temporaries)
    if (slot[0] == '\0') {
      std::memcpy(slot + 1, temp.c_str() + 1, temp.size());
      slot[0] = temp[0];
      return;
    }
}

void Forget(const std::string& temp) {
  for (char* slot : temporaries)
    if (slot[0] != '\0' && temp == slot) slot[0] = '\0';
}

extern "C" void RemoveTemporariesAndRaise(int signalNumber) {
  for (char* slot : temporaries)
    if (slot[0] != '\0') ::unlink(slot);  // async-signal-safe
  std::signal(signalNumber, SIG_DFL);
  std::raise(signalNumber);
}
}  // namespace

void RemoveTemporariesOnSignals() {
  for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    struct sigaction action {};
    action.sa_handler = RemoveTemporariesAndRaise;
    sigemptyset(&action.sa_mask);
    ::sigaction(signalNumber, &action, nullptr);
  }
}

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
  Remember(replace.temp);
}

void ReplaceLine(ReplaceFile& replace, const std::string& line, const std::string& place) {
  if (int error = ReplaceWrite(replace, line + "\r\n")) WriteError(error, place);
}

void FinishReplace(ReplaceFile& replace, const std::string& place) {
  std::string temp = replace.temp;
  int error = CommitReplace(replace);
  Forget(temp);
  if (error) WriteError(error, place);
}

void DropReplace(ReplaceFile& replace) {
  std::string temp = replace.temp;
  AbortReplace(replace);
  Forget(temp);
}
