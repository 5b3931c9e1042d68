#include "common/file_seam.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>  // getdents64
#include <fcntl.h>
#include <map>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {
long faultAt = 0, faultSeen = 0;
int faultError = 0, nextError = 0;
int benignDepth = 0;       // how many BenignFileSteps are alive
bool faultBenign = false;  // the fault given fell on a benign step
bool tracing = false;
long givenType = 0;  // the file system type SysFstatfs gives, 0 for the system's
std::vector<std::string> trace;
std::map<int, std::string> tracedFds;  // the paths descriptors and folders were opened with

void Note(const char* call, const std::string& path) {
  if (tracing) trace.push_back(std::string(call) + " " + path);
}

// Counts one file operation; true when it must fail, errno then set.
int givenError = 0;  // the error of the fault given last
int faultsGiven = 0;
bool Faulted() {
  if (faultAt <= 0 || ++faultSeen != faultAt) return false;
  givenError = errno = faultError;
  // Benign only when every fault given fell on a benign step.
  faultBenign = (faultsGiven++ == 0 || faultBenign) && benignDepth > 0;
  faultAt = nextError ? faultAt + 1 : 0;  // the operation after it fails as well
  faultError = nextError;
  nextError = 0;
  return true;
}
// Notes one operation on a path, or on a descriptor by the path it was opened with, and
// counts it: true when it must fail, errno then set.
bool Fails(const char* call, const std::string& path) {
  Note(call, path);
  return Faulted();
}
bool Fails(const char* call, int fd) {
  if (tracing) Note(call, tracedFds[fd]);
  return Faulted();
}
// A close is made even when it is to fail, since the descriptor must go either way; the
// fault is then given as the close's result.
int Closed(bool fault, int result) {
  if (!fault) return result;
  errno = givenError;
  return -1;
}
}  // namespace

void ArmFileFault(long failAt, int error, int thenError) {
  faultAt = failAt;
  faultError = error;
  nextError = thenError;
  faultsGiven = 0;
  faultSeen = 0;
  faultBenign = false;
}

// Also true before the first arming and after a disarming with 0.
bool FileFaultSprung() { return faultAt == 0; }

void GiveFileSystemType(long type) { givenType = type; }

// A depth rather than a flag, so that an inner mark ending leaves the outer one in force.
BenignFileSteps::BenignFileSteps() { ++benignDepth; }
BenignFileSteps::~BenignFileSteps() { --benignDepth; }
bool FileFaultBenign() { return faultBenign; }

void TraceFileCalls(bool on) {
  tracing = on;
  trace.clear();
  tracedFds.clear();
}

const std::vector<std::string>& FileCallTrace() { return trace; }

int SysOpen(const char* path, int flags, mode_t mode) {
  if (Fails("open", path)) return -1;
  int fd;
  do fd = ::open(path, flags, mode);
  while (fd < 0 && errno == EINTR);
  if (tracing && fd >= 0) tracedFds[fd] = path;
  return fd;
}

ssize_t SysRead(int fd, void* buffer, size_t size) {
  if (Fails("read", fd)) return -1;
  ssize_t n;
  do n = ::read(fd, buffer, size);
  while (n < 0 && errno == EINTR);
  return n;
}

ssize_t SysWrite(int fd, const void* data, size_t size) {
  if (Fails("write", fd)) return -1;
  ssize_t n;
  do n = ::write(fd, data, size);
  while (n < 0 && errno == EINTR);
  return n;
}

int SysClose(int fd) {
  bool fault = Fails("close", fd);
  return Closed(fault, ::close(fd));
}

int SysFstat(int fd, struct stat* status) { return Fails("fstat", fd) ? -1 : ::fstat(fd, status); }
int SysFstatfs(int fd, struct statfs* facts) {
  if (Fails("fstatfs", fd) || ::fstatfs(fd, facts) != 0) return -1;
  if (givenType) facts->f_type = givenType;
  return 0;
}
int SysStat(const char* path, struct stat* status) {
  return Fails("stat", path) ? -1 : ::stat(path, status);
}
int SysLstat(const char* path, struct stat* status) {
  return Fails("lstat", path) ? -1 : ::lstat(path, status);
}
int SysLstatFlags(const char* path, struct stat* status, bool& appendOnly) {
  if (Fails("lstat", path)) return -1;
  struct statx x {};
  if (::statx(AT_FDCWD, path, AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &x) != 0) return -1;
  *status = {};
  status->st_dev = makedev(x.stx_dev_major, x.stx_dev_minor);
  status->st_ino = x.stx_ino;
  status->st_mode = x.stx_mode;
  status->st_nlink = x.stx_nlink;
  status->st_uid = x.stx_uid;
  status->st_gid = x.stx_gid;
  status->st_size = static_cast<off_t>(x.stx_size);
  status->st_ctim.tv_sec = static_cast<time_t>(x.stx_ctime.tv_sec);
  status->st_ctim.tv_nsec = static_cast<long>(x.stx_ctime.tv_nsec);
  appendOnly = (x.stx_attributes & (STATX_ATTR_APPEND | STATX_ATTR_IMMUTABLE)) != 0;
  return 0;
}
int SysAccess(const char* path, int how) {
  return Fails("access", path) ? -1 : ::access(path, how);
}
long SysPathconf(const char* path, int name) {
  return Fails("pathconf", path) ? -1 : ::pathconf(path, name);
}
ssize_t SysReadlink(const char* path, char* buffer, size_t size) {
  return Fails("readlink", path) ? -1 : ::readlink(path, buffer, size);
}

int SysKeepAboveStandard(int fd) {
  if (fd < 0 || fd > STDERR_FILENO) return fd;
  int moved = Fails("fcntl", fd) ? -1 : ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  int error = errno;
  ::close(fd);
  errno = error;
  return moved;
}

ssize_t SysReadFolder(int fd, void* buffer, size_t size) {
  return Fails("getdents", fd) ? -1 : ::getdents64(fd, buffer, size);
}

int SysLink(const char* from, const char* to) { return Fails("link", to) ? -1 : ::link(from, to); }
int SysUnlink(const char* path) { return Fails("unlink", path) ? -1 : ::unlink(path); }
int SysRename(const char* from, const char* to) {
  return Fails("rename", from) ? -1 : ::rename(from, to);
}
int SysFchmod(int fd, mode_t mode) { return Fails("fchmod", fd) ? -1 : ::fchmod(fd, mode); }
int SysFchown(int fd, uid_t owner, gid_t group) {
  return Fails("fchown", fd) ? -1 : ::fchown(fd, owner, group);
}
int SysFsync(int fd) { return Fails("fsync", fd) ? -1 : ::fsync(fd); }

int SysFlock(int fd, int how) {
  if (Fails("flock", fd)) return -1;
  int result;
  do result = ::flock(fd, how);
  while (result != 0 && errno == EINTR);
  return result;
}

ssize_t SysListxattr(const char* path, char* names, size_t size) {
  return Fails("listxattr", path) ? -1 : ::listxattr(path, names, size);
}
ssize_t SysGetxattr(const char* path, const char* name, void* value, size_t size) {
  return Fails("getxattr", path) ? -1 : ::getxattr(path, name, value, size);
}
int SysFsetxattr(int fd, const char* name, const void* value, size_t size) {
  return Fails("fsetxattr", fd) ? -1 : ::fsetxattr(fd, name, value, size, 0);
}

int SysProbeProcess(pid_t pid) { return Fails("kill", std::to_string(pid)) ? -1 : ::kill(pid, 0); }

std::string SysUserName(uid_t user) {
  struct passwd entry {};
  struct passwd* found = nullptr;
  char buffer[1024];
  if (::getpwuid_r(user, &entry, buffer, sizeof buffer, &found) == 0 && found)
    return found->pw_name;
  return std::to_string(user);
}
