// The order of the system calls of a replacement, seen by wrapping open, write, fsync,
// close and rename at link time: every temporary synced and closed before the first
// rename, the renames in the order given, and the folder synced after the last one, with
// the terminating signals held back from the first rename on.
#include "common/text_file.h"

#include <gtest/gtest.h>

#include "tests/support/files.h"
#include "tests/support/scratch.h"

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {
struct Call {
  std::string what;    // open, write, fsync, close, rename
  std::string file;    // the path opened, or the path the descriptor was opened with
  std::string target;  // for a rename: the new name
  bool signalsHeld = false;
};
bool recording = false;
std::vector<Call> calls;
std::map<int, std::string> openFiles;
std::string failCall;  // a call to fail once with EIO, "fsync" or "rename"
int failSkip = 0;      // how many such calls go through before the one that fails

bool SignalsHeld() {
  sigset_t now;
  sigprocmask(SIG_BLOCK, nullptr, &now);
  return sigismember(&now, SIGTERM) == 1 && sigismember(&now, SIGINT) == 1 &&
         sigismember(&now, SIGHUP) == 1;
}

void Note(const std::string& what, const std::string& file, const std::string& target = "") {
  if (recording) calls.push_back({what, file, target, SignalsHeld()});
}

bool FailNow(const std::string& what) {
  if (!recording || failCall != what) return false;
  if (failSkip > 0) {
    --failSkip;
    return false;
  }
  failCall.clear();
  errno = EIO;
  return true;
}
}  // namespace

extern "C" {
int __real_open(const char* path, int flags, ...);
ssize_t __real_write(int fd, const void* data, size_t size);
int __real_fsync(int fd);
int __real_close(int fd);
int __real_rename(const char* from, const char* to);

int __wrap_open(const char* path, int flags, ...) {
  mode_t mode = 0;
  if (flags & O_CREAT) {
    va_list args;
    va_start(args, flags);
    mode = static_cast<mode_t>(va_arg(args, int));
    va_end(args);
  }
  int fd = __real_open(path, flags, mode);
  if (fd >= 0 && recording) openFiles[fd] = path;
  Note("open", path);
  return fd;
}
ssize_t __wrap_write(int fd, const void* data, size_t size) {
  if (recording && openFiles.count(fd)) Note("write", openFiles[fd]);
  return __real_write(fd, data, size);
}
int __wrap_fsync(int fd) {
  Note("fsync", openFiles[fd]);
  if (FailNow("fsync")) return -1;
  return __real_fsync(fd);
}
int __wrap_close(int fd) {
  if (recording && openFiles.count(fd)) {
    Note("close", openFiles[fd]);
    openFiles.erase(fd);
  }
  return __real_close(fd);
}
int __wrap_rename(const char* from, const char* to) {
  Note("rename", from, to);
  if (FailNow("rename")) return -1;
  return __real_rename(from, to);
}
}

namespace {
// Two old files in a scratch folder, to be replaced together.
struct Pair {
  Scratch scratch{"order"};
  fs::path dir = scratch.station;
  std::string first, second;
  Pair() {
    first = (dir / "F8.DAT").string();
    second = (dir / "WATCH.DAT").string();
    test_files::Put(first, "old 1\r\n");
    test_files::Put(second, "old 2\r\n");
  }
};

// Replaces both files, recording the calls. Returns the commit's result.
int CommitBoth(const Pair& s, Durability durability, std::string temps[2]) {
  calls.clear();
  openFiles.clear();
  recording = true;
  int error;
  {
    Replacement one, two;
    BeginReplace(one, s.first, ".t-");
    BeginReplace(two, s.second, ".t-");
    temps[0] = one.temp;
    temps[1] = two.temp;
    WriteReplace(one, "new 1\r\n");
    WriteReplace(two, "new 2\r\n");
    error = CommitReplace({&one, &two}, durability);
  }
  recording = false;
  return error;
}

// The position of the first call matching, or -1.
long Find(const std::string& what, const std::string& file) {
  for (size_t i = 0; i < calls.size(); ++i)
    if (calls[i].what == what && calls[i].file == file) return static_cast<long>(i);
  return -1;
}
long FindLast(const std::string& what, const std::string& file) {
  long found = -1;
  for (size_t i = 0; i < calls.size(); ++i)
    if (calls[i].what == what && calls[i].file == file) found = static_cast<long>(i);
  return found;
}
}  // namespace

TEST(ReplaceOrder, DurableCommitSyncsEachTemporaryBeforeTheRenamesAndTheFolderAfter) {
  Pair s;
  std::string temps[2];
  ASSERT_EQ(CommitBoth(s, Durability::durable, temps), 0);
  EXPECT_EQ(test_files::Slurp(s.first), "new 1\r\n");
  EXPECT_EQ(test_files::Slurp(s.second), "new 2\r\n");

  long rename1 = Find("rename", temps[0]), rename2 = Find("rename", temps[1]);
  ASSERT_GE(rename1, 0);
  ASSERT_GE(rename2, 0);
  EXPECT_EQ(calls[static_cast<size_t>(rename1)].target, s.first);
  EXPECT_EQ(calls[static_cast<size_t>(rename2)].target, s.second);
  EXPECT_LT(rename1, rename2);  // the element file first, the list last
  for (const std::string& temp : temps) {
    long open = Find("open", temp), write = FindLast("write", temp);
    long sync = Find("fsync", temp), close = Find("close", temp);
    ASSERT_GE(open, 0) << temp;
    EXPECT_LT(open, write) << temp;
    EXPECT_LT(write, sync) << temp;
    EXPECT_LT(sync, close) << temp;
    EXPECT_LT(close, rename1) << temp;  // both durable before either is renamed
  }
  long folderSync = FindLast("fsync", s.dir.string());
  ASSERT_GE(folderSync, 0);
  EXPECT_GT(folderSync, rename2);
  EXPECT_LT(Find("open", s.dir.string()), folderSync);
  EXPECT_GT(FindLast("close", s.dir.string()), folderSync);
  for (long i = rename1; i <= folderSync; ++i)
    EXPECT_TRUE(calls[static_cast<size_t>(i)].signalsHeld) << calls[static_cast<size_t>(i)].what;
  EXPECT_FALSE(SignalsHeld());  // and given back after the commit
}

TEST(ReplaceOrder, ACommitWithoutDurabilityRenamesInOrderAndSyncsNothing) {
  Pair s;
  std::string temps[2];
  ASSERT_EQ(CommitBoth(s, Durability::renameOnly, temps), 0);
  long rename1 = Find("rename", temps[0]), rename2 = Find("rename", temps[1]);
  ASSERT_GE(rename1, 0);
  EXPECT_LT(rename1, rename2);
  EXPECT_LT(Find("close", temps[1]), rename1);
  for (const Call& call : calls) EXPECT_NE(call.what, "fsync");
}

// A sync or a rename that fails: before the first rename both old files stay as they were.
TEST(ReplaceOrder, AFailedSyncOrFirstRenameLeavesBothOldFiles) {
  for (const char* what : {"fsync", "rename"}) {
    Pair s;
    failCall = what;
    std::string temps[2];
    EXPECT_EQ(CommitBoth(s, Durability::durable, temps), EIO) << what;
    EXPECT_EQ(test_files::Slurp(s.first), "old 1\r\n") << what;
    EXPECT_EQ(test_files::Slurp(s.second), "old 2\r\n") << what;
    EXPECT_EQ(std::distance(fs::directory_iterator(s.dir), fs::directory_iterator()), 2) << what;
    EXPECT_EQ(Find("rename", temps[1]), -1) << what;
  }
}

// The second rename fails after the first has replaced its file: the first file is put
// back, so that the two are replaced together or not at all, with no name left behind.
TEST(ReplaceOrder, AFailedSecondRenamePutsTheFirstFileBack) {
  for (Durability durability : {Durability::durable, Durability::renameOnly}) {
    Pair s;
    failCall = "rename";
    failSkip = 1;
    std::string temps[2];
    EXPECT_EQ(CommitBoth(s, durability, temps), EIO);
    EXPECT_EQ(test_files::Slurp(s.first), "old 1\r\n");
    EXPECT_EQ(test_files::Slurp(s.second), "old 2\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(s.dir), fs::directory_iterator()), 2);
    EXPECT_FALSE(SignalsHeld());
  }
}

// A target that did not exist before is removed again when a later rename fails.
TEST(ReplaceOrder, AFailedSecondRenameRemovesAFirstFileThatWasNew) {
  Pair s;
  fs::remove(s.first);
  failCall = "rename";
  failSkip = 1;
  std::string temps[2];
  EXPECT_EQ(CommitBoth(s, Durability::durable, temps), EIO);
  EXPECT_FALSE(fs::exists(s.first));
  EXPECT_EQ(test_files::Slurp(s.second), "old 2\r\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(s.dir), fs::directory_iterator()), 1);
}
