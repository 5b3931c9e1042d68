#include "text_file.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FileFaultPlan fileFaults;

void ArmFileFault(long failAt, int error) { fileFaults = {failAt, error, 0}; }

int FileFault() {
  if (fileFaults.failAt <= 0) return 0;
  if (++fileFaults.seen != fileFaults.failAt) return 0;
  fileFaults.failAt = 0;
  return fileFaults.error;
}

int ReadWholeFile(const std::string& path, std::string& content) {
  content.clear();
  if (int fault = FileFault()) return fault;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return err;
    }
    if (n == 0) break;
    content.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return 0;
}

bool NextLine(LineCursor& cursor, std::string_view& line) {
  if (cursor.rest.empty()) return false;
  size_t lf = cursor.rest.find('\n');
  if (lf == std::string_view::npos) {
    line = cursor.rest;
    cursor.rest = {};
  } else {
    line = cursor.rest.substr(0, lf);
    cursor.rest.remove_prefix(lf + 1);
  }
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return true;
}

bool ReadLineCapped(std::FILE* file, std::string& line, size_t keep, bool& cut) {
  line.clear();
  cut = false;
  int c = std::getc(file);
  if (c == EOF) return false;
  while (c != EOF && c != '\n') {
    if (line.size() < keep + 1)  // one spare to hold a CR that may end the line
      line.push_back(static_cast<char>(c));
    else
      cut = true;
    c = std::getc(file);
  }
  if (!line.empty() && line.back() == '\r' && !cut) line.pop_back();
  if (line.size() > keep) {
    line.resize(keep);
    cut = true;
  }
  return true;
}

// The old content is written over in place and cut off at the close, not truncated at the
// open: ext4 flushes a file that was truncated to nothing and written again to disk when it
// is closed, which costs more than all the rest of a run of VELTA.
int CreateOutFile(OutFile& out, const std::string& path) {
  out = {};
  if (int fault = FileFault()) return out.error = fault;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return out.error = errno;
  out.file = ::fdopen(fd, "wb");  // fdopen never truncates
  if (!out.file) {
    out.error = errno;
    ::close(fd);
  }
  return out.error;
}

// Cuts a regular file to what has been written, or to nothing after a failed write.
static int CutToWritten(OutFile& out) {
  struct stat status {};
  int fd = fileno(out.file);
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return 0;
  off_t written = out.error ? 0 : ::ftello(out.file);
  if (written < 0 || ::ftruncate(fd, written) != 0) return errno ? errno : EIO;
  return 0;
}

int OutWrite(OutFile& out, std::string_view text) {
  if (out.error) return out.error;
  if (!out.file) return out.error = EBADF;
  if (int fault = FileFault()) return out.error = fault;
  if (std::fwrite(text.data(), 1, text.size(), out.file) != text.size())
    out.error = errno ? errno : EIO;
  return out.error;
}

int CloseOutFile(OutFile& out) {
  if (!out.file) return out.error;
  int fault = FileFault();
  // Flushed first, as a full disk often shows only here, then cut to length.
  if (std::fflush(out.file) != 0 && !out.error) out.error = errno ? errno : EIO;
  if (int error = CutToWritten(out); error && !out.error) out.error = error;
  if (std::fclose(out.file) != 0 && !out.error) out.error = errno ? errno : EIO;
  out.file = nullptr;
  if (fault && !out.error) out.error = fault;
  return out.error;
}

static std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

int BeginReplace(ReplaceFile& replace, const std::string& target) {
  AbortReplace(replace);
  replace.target = target;
  if (int fault = FileFault()) return fault;

  // A symbolic link is followed: the file it names is replaced and the link stays a link.
  struct stat link {};
  if (::lstat(target.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    if (char* resolved = ::realpath(target.c_str(), nullptr)) {
      replace.target = resolved;
      std::free(resolved);
    }
  }

  struct stat old {};
  if (::stat(replace.target.c_str(), &old) == 0) {
    if (!S_ISREG(old.st_mode)) return S_ISDIR(old.st_mode) ? EISDIR : EINVAL;
    replace.mode = old.st_mode & 07777;
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    replace.mode = 0666 & ~mask;
  }

  std::string dir = DirectoryOf(replace.target);
  std::string pattern = (dir == "/" ? "" : dir) + "/.nodefit-XXXXXX";
  int fd = ::mkstemp(pattern.data());
  if (fd < 0) return errno;
  replace.fd = fd;
  replace.temp = pattern;
  return 0;
}

int ReplaceWrite(ReplaceFile& replace, std::string_view text) {
  if (replace.fd < 0) return EBADF;
  if (int fault = FileFault()) return fault;
  while (!text.empty()) {
    ssize_t n = ::write(replace.fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return ENOSPC;
    text.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

int CommitReplace(ReplaceFile& replace) {
  if (replace.fd < 0) return EBADF;
  int err = FileFault();
  if (!err && ::fchmod(replace.fd, static_cast<mode_t>(replace.mode)) != 0) err = errno;
  // A failed fsync is never retried: the pages it covered may already be lost.
  if (!err && (err = FileFault()) == 0 && ::fsync(replace.fd) != 0) err = errno;
  if (err) {
    AbortReplace(replace);
    return err;
  }
  int fd = replace.fd;
  replace.fd = -1;
  if ((err = FileFault()) != 0 || ::close(fd) != 0) {
    if (!err) err = errno;
    AbortReplace(replace);
    return err;
  }
  if ((err = FileFault()) != 0 || ::rename(replace.temp.c_str(), replace.target.c_str()) != 0) {
    if (!err) err = errno;
    AbortReplace(replace);
    return err;
  }
  replace.temp.clear();
  // Make the rename itself durable.
  int dirFd = ::open(DirectoryOf(replace.target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return 0;  // nothing more can be done for the directory entry
  err = FileFault();
  if (!err && ::fsync(dirFd) != 0 && errno != EINVAL) err = errno;
  ::close(dirFd);
  return err;
}

void AbortReplace(ReplaceFile& replace) {
  if (replace.fd >= 0) ::close(replace.fd);
  replace.fd = -1;
  if (!replace.temp.empty()) ::unlink(replace.temp.c_str());
  replace.temp.clear();
}
