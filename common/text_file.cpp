#include "common/text_file.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// ---- The fault seam and the system calls -------------------------------------------------

namespace {
long faultAt = 0, faultSeen = 0;
int faultError = 0;

// Counts one file operation; returns the error it must fail with, or 0.
int FileFault() {
  if (faultAt <= 0) return 0;
  if (++faultSeen != faultAt) return 0;
  faultAt = 0;
  return faultError;
}

// Each call below is the only place its system call is made for these files, so that a
// test can wrap them at link time and see their order. A fault from the seam fails the
// call as the system would, with errno set.
int FailWith(int error) {
  errno = error;
  return -1;
}

int OpenFile(const char* path, int flags, mode_t mode = 0) {
  if (int fault = FileFault()) return FailWith(fault);
  int fd;
  do fd = ::open(path, flags, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

ssize_t ReadFile(int fd, char* buffer, size_t size) {
  if (int fault = FileFault()) return FailWith(fault);
  ssize_t n;
  do n = ::read(fd, buffer, size);
  while (n < 0 && errno == EINTR);
  return n;
}

// Writes all of text; a write that takes nothing means a full disk.
int WriteAll(int fd, std::string_view text) {
  if (int fault = FileFault()) return fault;
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return ENOSPC;
    text.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

int SyncFile(int fd) {
  if (int fault = FileFault()) return FailWith(fault);
  return ::fsync(fd);
}

// The descriptor is gone whatever close says; EINTR is not retried.
int CloseFile(int fd) {
  int fault = FileFault();
  int result = ::close(fd);
  if (fault) return FailWith(fault);
  return result;
}

int RenameFile(const char* from, const char* to) {
  if (int fault = FileFault()) return FailWith(fault);
  return ::rename(from, to);
}

// A second name for an old file, kept while the renames of a commit run.
int LinkFile(const char* from, const char* to) { return ::link(from, to); }
int RemoveFile(const char* path) { return ::unlink(path); }

// Opens, syncs and closes a folder so that the renames in it reach the disk. A folder on
// a file system that cannot sync folders (EINVAL) has nothing more to do.
int SyncFolder(const std::string& folder) {
  int fd = OpenFile(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = SyncFile(fd) != 0 && errno != EINVAL ? errno : 0;
  if (CloseFile(fd) != 0 && !error) error = errno;
  return error;
}
}  // namespace

void ArmFileFault(long failAt, int error) {
  faultAt = failAt;
  faultError = error;
  faultSeen = 0;
}

bool FileFaultSprung() { return faultAt == 0; }

// ---- Reading ------------------------------------------------------------------------------

int ReadWholeFile(const std::string& path, std::string& content) {
  content.clear();
  int fd = OpenFile(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  char buf[65536];
  for (;;) {
    ssize_t n = ReadFile(fd, buf, sizeof buf);
    if (n < 0) {
      int err = errno;
      CloseFile(fd);
      return err;
    }
    if (n == 0) break;
    content.append(buf, static_cast<size_t>(n));
  }
  return CloseFile(fd) != 0 ? errno : 0;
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

LineReader::~LineReader() {
  if (fd >= 0) ::close(fd);
}

int OpenLineReader(LineReader& reader, const std::string& path, int endMark) {
  CloseLineReader(reader);
  reader.endMark = endMark;
  reader.error = 0;
  reader.done = reader.inLine = false;
  reader.start = reader.end = 0;
  reader.fd = OpenFile(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (reader.fd < 0) return reader.error = errno;
  return 0;
}

// Moves what is left to the front and reads more behind it; the count read, 0 at the end.
static size_t Refill(LineReader& reader) {
  size_t left = reader.end - reader.start;
  std::memmove(reader.buffer, reader.buffer + reader.start, left);
  reader.start = 0;
  reader.end = left;
  ssize_t n = ReadFile(reader.fd, reader.buffer + left, sizeof reader.buffer - left);
  if (n < 0) {
    reader.error = errno;
    return 0;
  }
  reader.end += static_cast<size_t>(n);
  return static_cast<size_t>(n);
}

// Hands out [start, stop) as the piece, a CR before the line end dropped.
static bool GiveLineEnd(LineReader& reader, size_t stop, std::string_view& piece, bool& lineEnds) {
  piece = std::string_view(reader.buffer + reader.start, stop - reader.start);
  if (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
  lineEnds = true;
  reader.inLine = false;
  return true;
}

bool NextLinePiece(LineReader& reader, std::string_view& piece, bool& lineEnds) {
  piece = {};
  lineEnds = false;
  if (reader.fd < 0 || reader.done || reader.error) return false;
  for (;;) {
    char* from = reader.buffer + reader.start;
    size_t size = reader.end - reader.start;
    auto* lf = static_cast<char*>(std::memchr(from, '\n', size));
    size_t scan = lf ? static_cast<size_t>(lf - from) : size;
    auto* mark = reader.endMark < 0 ? nullptr
                                    : static_cast<char*>(std::memchr(from, reader.endMark, scan));
    if (mark) {
      // Nothing after the mark is read; the characters before it form the last line.
      size_t stop = reader.start + static_cast<size_t>(mark - from);
      reader.done = true;
      if (stop == reader.start && !reader.inLine) return false;
      return GiveLineEnd(reader, stop, piece, lineEnds);
    }
    if (lf) {
      size_t stop = reader.start + scan;
      GiveLineEnd(reader, stop, piece, lineEnds);
      reader.start = stop + 1;
      return true;
    }
    // No line end in hand: give all but a last CR, which may belong to a line end.
    size_t give = size > 0 && from[size - 1] == '\r' ? size - 1 : size;
    if (give > 0) {
      piece = std::string_view(from, give);
      reader.start += give;
      reader.inLine = true;
      return true;
    }
    if (Refill(reader) == 0) {
      if (reader.error) return false;
      reader.done = true;
      if (reader.end > reader.start) {  // a CR at the very end of the file: a line end
        reader.start = reader.end;
        reader.inLine = false;
        lineEnds = true;
        return true;
      }
      if (!reader.inLine) return false;
      reader.inLine = false;  // a last line without a line end
      lineEnds = true;
      return true;
    }
  }
}

int CloseLineReader(LineReader& reader) {
  if (reader.fd >= 0) {
    if (CloseFile(reader.fd) != 0 && !reader.error) reader.error = errno;
    reader.fd = -1;
  }
  return reader.error;
}

int CheckReadable(const std::string& path) {
  LineReader reader;
  if (int error = OpenLineReader(reader, path)) return error;
  return CloseLineReader(reader);
}

// ---- Report files written in place --------------------------------------------------------

// The old content is written over in place and cut off at the close, not truncated at the
// open: ext4 flushes a file that was truncated to nothing and written again to disk when it
// is closed, which costs more than all the rest of a run of VELTA.
int CreateOutFile(OutFile& out, const std::string& path) {
  out = {};
  int fd = OpenFile(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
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

// ---- Replacements -------------------------------------------------------------------------

namespace {
std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Follows symbolic links to the file they finally name, which may not exist yet.
int FollowLinks(const std::string& path, std::string& file) {
  file = path;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat status {};
    if (::lstat(file.c_str(), &status) != 0) return errno == ENOENT ? 0 : errno;
    if (!S_ISLNK(status.st_mode)) return 0;
    char link[4096];
    ssize_t n = ::readlink(file.c_str(), link, sizeof link - 1);
    if (n < 0) return errno;
    std::string named(link, static_cast<size_t>(n));
    file = named.front() == '/' ? named : FolderOf(file) + "/" + named;
  }
  return ELOOP;
}

// The temporaries a signal handler may have to remove, kept where it can reach them without
// allocating. An empty name is a free slot; its first character is set last.
constexpr size_t slotCount = 4, slotSize = 4096;
char temporaries[slotCount][slotSize];

void Remember(const std::string& temp) {
  if (temp.empty() || temp.size() >= slotSize) return;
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

// Every signal whose default action ends the process, but the two that cannot be caught.
constexpr int endingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGILL,    SIGTRAP, SIGABRT,
                                 SIGBUS,  SIGFPE,  SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE,
                                 SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ,   SIGVTALRM,
                                 SIGPROF, SIGSYS,
#ifdef SIGSTKFLT
                                 SIGSTKFLT,
#endif
#ifdef SIGPWR
                                 SIGPWR,
#endif
#ifdef SIGPOLL
                                 SIGPOLL,
#endif
};

sigset_t EndingSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signalNumber : endingSignals) sigaddset(&set, signalNumber);
#ifdef SIGRTMIN
  for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber)
    sigaddset(&set, signalNumber);
#endif
  return set;
}

extern "C" void RemoveTemporariesAndRaise(int signalNumber) {
  for (char* slot : temporaries)
    if (slot[0] != '\0') ::unlink(slot);  // async-signal-safe
  std::signal(signalNumber, SIG_DFL);
  std::raise(signalNumber);  // delivered once the handler returns: the default action
}

// Holds the terminating signals back while a temporary is made and noted, or while the
// renames run, so that a signal finds either no temporary or one it knows of.
struct HeldSignals {
  sigset_t old;
  HeldSignals() {
    sigset_t set = EndingSignalSet();
    ::sigprocmask(SIG_BLOCK, &set, &old);
  }
  ~HeldSignals() { ::sigprocmask(SIG_SETMASK, &old, nullptr); }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;
};

// Six characters for a temporary's name, different for every call of this process and
// unlikely to meet another process's.
std::string RandomSuffix() {
  static unsigned long long state = 0;
  if (state == 0) {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    state = static_cast<unsigned long long>(now.tv_nsec) ^
            (static_cast<unsigned long long>(::getpid()) << 32) ^
            static_cast<unsigned long long>(now.tv_sec);
  }
  static const char letters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix;
  for (int i = 0; i < 6; ++i) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    suffix.push_back(letters[(state >> 33) % 62]);
  }
  return suffix;
}

// The old file's mode, or 0 when there is no old file; an error when it cannot be replaced.
int OldFileMode(const std::string& file, unsigned& mode) {
  mode = 0;
  struct stat old {};
  if (::stat(file.c_str(), &old) != 0) return errno == ENOENT ? 0 : errno;
  if (!S_ISREG(old.st_mode)) return S_ISDIR(old.st_mode) ? EISDIR : EINVAL;
  if (::access(file.c_str(), W_OK) != 0) return errno;
  mode = old.st_mode & 07777;
  return 0;
}

int FlushPending(Replacement& replace) {
  if (replace.pending.empty()) return 0;
  int error = WriteAll(replace.fd, replace.pending);
  replace.pending.clear();
  return error;
}

constexpr size_t pendingLimit = 65536;
}  // namespace

Replacement::~Replacement() { AbortReplace(*this); }

int CheckReplace(const std::string& target) {
  std::string file;
  if (int error = FollowLinks(target, file)) return error;
  unsigned mode = 0;
  if (int error = OldFileMode(file, mode)) return error;
  if (::access(FolderOf(file).c_str(), W_OK | X_OK) != 0) return errno;
  return 0;
}

int BeginReplace(Replacement& replace, const std::string& target, std::string_view tempPrefix) {
  AbortReplace(replace);
  replace.error = 0;
  if (int error = FollowLinks(target, replace.target)) return replace.error = error;
  if (int error = OldFileMode(replace.target, replace.mode)) return replace.error = error;

  std::string folder = FolderOf(replace.target);
  std::string stem = (folder == "/" ? "" : folder) + "/" + std::string(tempPrefix);
  HeldSignals held;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp = stem + RandomSuffix();
    // 0666 lets the umask decide a new file's mode; an old file's mode is given below.
    int fd = OpenFile(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return replace.error = errno;
    }
    replace.fd = fd;
    replace.temp = temp;
    Remember(temp);
    if (replace.mode != 0 && ::fchmod(fd, static_cast<mode_t>(replace.mode)) != 0) {
      int error = errno;
      AbortReplace(replace);
      return replace.error = error;
    }
    return 0;
  }
  return replace.error = EEXIST;
}

int WriteReplace(Replacement& replace, std::string_view text) {
  if (replace.error) return replace.error;
  if (replace.fd < 0) return replace.error = EBADF;
  replace.pending.append(text);
  if (replace.pending.size() >= pendingLimit) replace.error = FlushPending(replace);
  return replace.error;
}

int CommitReplace(std::initializer_list<Replacement*> replacements, Durability durability) {
  bool durable = durability == Durability::durable;
  int error = 0;
  // Every temporary complete and closed first. A failed fsync is never retried: the pages
  // it covered may already be lost.
  for (Replacement* r : replacements) {
    if (error) break;
    if (r->error) error = r->error;
    else if (r->fd < 0) error = EBADF;
    if (!error) error = FlushPending(*r);
    if (!error && durable && SyncFile(r->fd) != 0) error = errno;
    if (r->fd >= 0) {
      int fd = r->fd;
      r->fd = -1;
      if (CloseFile(fd) != 0 && !error) error = errno;
    }
    if (error) r->error = error;
  }
  // The old files are tested before any is renamed: one that may not be written (made
  // read-only meanwhile, or replaced by a folder) stops all of them.
  for (Replacement* r : replacements) {
    unsigned mode = 0;
    if (!error && (error = OldFileMode(r->target, mode)) != 0) r->error = error;
  }
  if (error) {
    for (Replacement* r : replacements) AbortReplace(*r);
    return error;
  }

  HeldSignals held;
  // Each old file keeps a second name beside its temporary until every rename is done, so
  // that a rename that fails can put back the files renamed before it: the targets are
  // replaced together or not at all. A file system without hard links keeps no second name.
  enum class Old { none, kept, unkept };
  struct Undo {
    Old old = Old::none;
    std::string kept;
  };
  std::vector<Undo> undo(replacements.size());
  size_t count = 0;
  for (Replacement* r : replacements) {
    Undo& u = undo[count++];
    u.kept = r->temp + "~";
    if (LinkFile(r->target.c_str(), u.kept.c_str()) == 0) u.old = Old::kept;
    else u.old = errno == ENOENT ? Old::none : Old::unkept;
  }
  size_t renamed = 0;
  for (Replacement* r : replacements) {
    if (!error && RenameFile(r->temp.c_str(), r->target.c_str()) != 0) error = errno;
    if (error) {
      AbortReplace(*r);
      r->error = error;
      continue;
    }
    Forget(r->temp);
    r->temp.clear();
    ++renamed;
  }
  count = 0;
  for (Replacement* r : replacements) {
    Undo& u = undo[count];
    if (error && count < renamed) {
      if (u.old == Old::kept && RenameFile(u.kept.c_str(), r->target.c_str()) == 0)
        u.old = Old::none;
      else if (u.old == Old::none)
        RemoveFile(r->target.c_str());
    }
    if (u.old == Old::kept) RemoveFile(u.kept.c_str());
    ++count;
  }
  if (!durable) return error;
  // Make the renames themselves durable, once for each folder.
  std::string synced[8];
  size_t syncedCount = 0;
  for (Replacement* r : replacements) {
    std::string folder = FolderOf(r->target);
    bool done = false;
    for (size_t i = 0; i < syncedCount; ++i) done = done || synced[i] == folder;
    if (done) continue;
    if (syncedCount < 8) synced[syncedCount++] = folder;
    if (int syncError = SyncFolder(folder); syncError && !error) error = syncError;
  }
  return error;
}

void AbortReplace(Replacement& replace) {
  if (replace.fd >= 0) ::close(replace.fd);
  replace.fd = -1;
  replace.pending.clear();
  if (!replace.temp.empty()) {
    ::unlink(replace.temp.c_str());
    Forget(replace.temp);
  }
  replace.temp.clear();
}

void RemoveTemporariesOnSignals() {
  sigset_t set = EndingSignalSet();
  for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber) {
    if (sigismember(&set, signalNumber) != 1) continue;
    struct sigaction old {};
    // An ignored signal stays ignored, and one that the host already handles stays its own.
    if (::sigaction(signalNumber, nullptr, &old) != 0) continue;
    if ((old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_handler = RemoveTemporariesAndRaise;
    sigemptyset(&action.sa_mask);
    ::sigaction(signalNumber, &action, nullptr);
  }
}

void RemoveStaleTemporaries(const std::string& folder, std::string_view tempPrefix) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  while (struct dirent* entry = ::readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name.substr(0, tempPrefix.size()) != tempPrefix) continue;
    std::string path = folder + "/" + std::string(name);
    struct stat status {};
    if (::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) ::unlink(path.c_str());
  }
  ::closedir(dir);
}

// ---- The folder lock ----------------------------------------------------------------------

FolderLock::~FolderLock() { UnlockFolder(*this); }

static int LockFolder(FolderLock& lock, const std::string& folder, int how) {
  if (lock.fd < 0) {
    lock.fd = OpenFile(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock.fd < 0) return errno;
  }
  int result;
  do result = ::flock(lock.fd, how);
  while (result != 0 && errno == EINTR);
  if (result == 0) return 0;
  int error = errno == EAGAIN ? EWOULDBLOCK : errno;
  if (error != EWOULDBLOCK) UnlockFolder(lock);
  return error;
}

int TryLockFolder(FolderLock& lock, const std::string& folder) {
  return LockFolder(lock, folder, LOCK_EX | LOCK_NB);
}

int WaitLockFolder(FolderLock& lock, const std::string& folder) {
  return LockFolder(lock, folder, LOCK_EX);
}

void UnlockFolder(FolderLock& lock) {
  if (lock.fd >= 0) ::close(lock.fd);  // closing the folder releases its lock
  lock.fd = -1;
}
