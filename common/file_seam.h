// The seam: every system call that file work in either program makes, one function each,
// and nowhere else (the one exception: the ending-signal handler unlinks the noted
// temporaries itself, through RemoveNotedTemporaries of temporary_registry.cpp, as the
// counting and tracing here are not safe in a handler).
// Each call is counted by the fault hook, so that a test can fail any file operation of a
// whole run, and each is an ordinary libc call underneath, so that a test can wrap the real
// ones at link time and see their order.
#pragma once

#include <cstddef>
#include <string>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/types.h>
#include <vector>

// Test hook: the failAt-th file operation from now on (1 = the next one) fails with `error`
// as the system would, errno set, and when `thenError` is given the operation right after it
// fails too, with that error (a write cut short by a full disk, then its close). 0 disarms.
void ArmFileFault(long failAt, int error, int thenError = 0);
// True when no fault is armed any more: the armed ones have been given.
bool FileFaultSprung();
// Test hook: while on, each file operation is noted as "call path" (a descriptor's call
// names the path it was opened with), in the order made, so that a test can tell which
// file the n-th operation touches. Turning it on clears the notes.
void TraceFileCalls(bool on);
const std::vector<std::string>& FileCallTrace();

// Test hook: SysFstatfs gives this file system type (f_type) in place of the system's, its
// call made all the same, so that a test can tell a known file system from another on any
// machine. 0 gives the system's again.
void GiveFileSystemType(long type);

// Marks the file operations made while it lives as clean-up, whose failure costs a run
// nothing it promises: a second name or a temporary left for the next run to remove, a
// lock given up a moment late. The fault hook notes whether the fault it gave fell on one,
// so that a test failing every step in turn knows which may end in success.
struct BenignFileSteps {
  BenignFileSteps();
  BenignFileSteps(const BenignFileSteps&) = delete;
  BenignFileSteps& operator=(const BenignFileSteps&) = delete;
  ~BenignFileSteps();
};
// True when the fault last given fell on a step marked benign.
bool FileFaultBenign();

// EINTR is retried inside SysOpen, SysRead, SysWrite and SysFlock, the calls that may wait (a
// terminal, a pipe, a lock); the others return it as any failure, and SysClose never
// retries: a descriptor is gone whatever close says.
int SysOpen(const char* path, int flags, mode_t mode = 0);
ssize_t SysRead(int fd, void* buffer, size_t size);
ssize_t SysWrite(int fd, const void* data, size_t size);
int SysClose(int fd);
int SysFstat(int fd, struct stat* status);
// The file system an open descriptor lives on (fstatfs): its type, f_type, and the rest.
int SysFstatfs(int fd, struct statfs* facts);
int SysStat(const char* path, struct stat* status);
int SysLstat(const char* path, struct stat* status);
// lstat's status, of its times the change time alone, and whether the file is append-only or
// immutable (statx's attributes).
int SysLstatFlags(const char* path, struct stat* status, bool& appendOnly);
int SysAccess(const char* path, int how);
long SysPathconf(const char* path, int name);
ssize_t SysReadlink(const char* path, char* buffer, size_t size);
// A descriptor kept open while the run reads and writes its standard streams moved above
// them, should one of them have been closed at start: fd itself, or its copy at 3 or above
// (fd closed), or -1.
int SysKeepAboveStandard(int fd);
// The next entries of an open folder's descriptor (getdents64): the bytes given, 0 at the
// end, -1 on a failure. A folder already open for its lock is listed without a second open.
ssize_t SysReadFolder(int fd, void* buffer, size_t size);
int SysLink(const char* from, const char* to);
int SysUnlink(const char* path);
int SysRename(const char* from, const char* to);
int SysFchmod(int fd, mode_t mode);
int SysFchown(int fd, uid_t owner, gid_t group);
int SysFsync(int fd);
int SysFlock(int fd, int how);
// A file's extended attributes, links followed: the names as listxattr gives them (each
// ended by a zero byte), one value, and a value given to an open file.
ssize_t SysListxattr(const char* path, char* names, size_t size);
ssize_t SysGetxattr(const char* path, const char* name, void* value, size_t size);
int SysFsetxattr(int fd, const char* name, const void* value, size_t size);
// kill(pid, 0): 0 when the process exists and may be signalled, else -1 with errno (ESRCH:
// no such process; EPERM: it exists but is another user's). Nothing is sent.
int SysProbeProcess(pid_t pid);
// The user's login name, or the number as text when the user database has none.
std::string SysUserName(uid_t user);
