// The order of the system calls of a replacement, seen by wrapping open, write, fsync,
// close, rename, link, fchmod and fsetxattr at link time: every temporary made new
// (O_EXCL), given the old file's attributes and mode after its last write, synced and
// closed before the first rename, the renames in the order given, and the folder synced
// after the last one, with the terminating signals held back at every call on a temporary and
// the caller's own mask given back after. The same is seen through whole runs of both
// programs.
#include "common/file_seam.h"
#include "common/files.h"
#include "derivation/nodefit_run.h"
#include "predictor/velta_run.h"

#include <gtest/gtest.h>

#include "tests/support/files.h"
#include "tests/support/in_process.h"
#include "tests/support/scratch.h"
#include "tests/support/screen_texts.h"
#include "tests/support/worked_example.h"

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sstream>
#include <streambuf>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {
struct Call {
  std::string what;    // open, write, fsync, close, rename, link, fchmod, fsetxattr
  int flags = 0;       // an open's flags
  std::string file;    // the path opened, or the path the descriptor was opened with
  std::string target;  // for a rename: the new name
  bool signalsHeld = false;
};
bool recording = false;
std::vector<Call> calls;
std::map<int, std::string> openFiles;
std::string failCall;  // a call to fail once, "fsync", "rename" or "link"
int failError = EIO;   // with this error
int failSkip = 0;      // how many such calls go through before the one that fails
int linkRefusal = 0;   // every link fails with this, as without hard links
constexpr long vfatType = 0x4d44, ext4Type = 0xEF53;  // file system types, as statfs gives them

// The ending signals held back, the real-time ones at both ends of their range included,
// and a fault signal, which no mask can hold, caught by the rule instead.
bool SignalsHeld() {
  sigset_t now;
  sigprocmask(SIG_BLOCK, nullptr, &now);
  for (int signalNumber : {SIGTERM, SIGINT, SIGHUP, SIGUSR1, SIGALRM, SIGRTMIN, SIGRTMAX})
    if (sigismember(&now, signalNumber) != 1) return false;
  struct sigaction fault {};
  sigaction(SIGSEGV, nullptr, &fault);
  return sigismember(&now, SIGSEGV) != 1 && fault.sa_handler != SIG_DFL;
}

void Note(const std::string& what, const std::string& file, const std::string& target = "",
          int flags = 0) {
  if (recording) calls.push_back({what, flags, file, target, SignalsHeld()});
}

bool FailNow(const std::string& what) {
  if (!recording || failCall != what) return false;
  if (failSkip > 0) {
    --failSkip;
    return false;
  }
  failCall.clear();
  errno = failError;
  return true;
}
}  // namespace

extern "C" {
int __real_open(const char* path, int flags, ...);
ssize_t __real_write(int fd, const void* data, size_t size);
int __real_fsync(int fd);
int __real_close(int fd);
int __real_rename(const char* from, const char* to);
int __real_link(const char* from, const char* to);
int __real_fchmod(int fd, mode_t mode);
int __real_fsetxattr(int fd, const char* name, const void* value, size_t size, int flags);

int __wrap_open(const char* path, int flags, ...) {
  mode_t mode = 0;
  if (flags & O_CREAT) {
    va_list args;
    va_start(args, flags);
    mode = static_cast<mode_t>(va_arg(args, int));
    va_end(args);
  }
  Note("open", path, "", flags);
  if ((flags & O_EXCL) && FailNow("open")) return -1;
  int fd = __real_open(path, flags, mode);
  if (fd >= 0 && recording) openFiles[fd] = path;
  return fd;
}
ssize_t __wrap_write(int fd, const void* data, size_t size) {
  if (recording && openFiles.count(fd)) Note("write", openFiles[fd]);
  // A failure given as error 0 is a write that takes nothing, as a full disk may give.
  if (openFiles.count(fd) && FailNow("write")) return failError == 0 ? 0 : -1;
  return __real_write(fd, data, size);
}
int __wrap_fsync(int fd) {
  Note("fsync", openFiles[fd]);
  if (FailNow("fsync")) return -1;
  return __real_fsync(fd);
}
int __wrap_close(int fd) {
  bool noted = recording && openFiles.count(fd);
  if (noted) {
    Note("close", openFiles[fd]);
    openFiles.erase(fd);
  }
  int result = __real_close(fd);  // the descriptor goes whatever close says
  return noted && FailNow("close") ? -1 : result;
}
int __wrap_rename(const char* from, const char* to) {
  Note("rename", from, to);
  if (FailNow("rename")) return -1;
  return __real_rename(from, to);
}
int __wrap_fchmod(int fd, mode_t mode) {
  if (recording && openFiles.count(fd)) Note("fchmod", openFiles[fd]);
  return __real_fchmod(fd, mode);
}
int __wrap_fsetxattr(int fd, const char* name, const void* value, size_t size, int flags) {
  if (recording && openFiles.count(fd)) Note("fsetxattr", openFiles[fd], name);
  return __real_fsetxattr(fd, name, value, size, flags);
}
int __wrap_link(const char* from, const char* to) {
  Note("link", from, to);
  if (recording && linkRefusal) {
    errno = linkRefusal;
    return -1;
  }
  if (FailNow("link")) return -1;
  return __real_link(from, to);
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
CommitResult CommitBoth(const Pair& s, Durability durability, std::string temps[2]) {
  calls.clear();
  openFiles.clear();
  recording = true;
  CommitResult result;
  {
    Replacement one, two;
    BeginReplace(one, LookAtFile(s.first), ".t-");
    BeginReplace(two, LookAtFile(s.second), ".t-");
    temps[0] = one.temp;
    temps[1] = two.temp;
    WriteReplace(one, "new 1\r\n");
    WriteReplace(two, "new 2\r\n");
    result = CommitReplace({&one, &two}, durability);
  }
  recording = false;
  return result;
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
  ASSERT_EQ(CommitBoth(s, Durability::durable, temps).error, 0);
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
    EXPECT_TRUE(calls[static_cast<size_t>(open)].flags & O_EXCL) << temp;  // never an old file
    // A signal finds either no temporary or one it knows of.
    EXPECT_TRUE(calls[static_cast<size_t>(open)].signalsHeld) << temp;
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

// A write by anyone but root clears the set-ID bits (and a file's capabilities): the old
// file's attributes and then its mode reach the temporary after its last write, and before
// the sync that makes them durable with it.
TEST(ReplaceOrder, TheAttributesAndModeFollowTheLastWriteAndPrecedeTheSync) {
  Pair s;
  if (::setxattr(s.first.c_str(), "user.station", "north", 5, 0) != 0)
    GTEST_SKIP() << "no user.* attributes here: " << std::strerror(errno);
  ::chmod(s.first.c_str(), 02770);
  std::string temps[2];
  ASSERT_EQ(CommitBoth(s, Durability::durable, temps).error, 0);
  long write = FindLast("write", temps[0]), attribute = FindLast("fsetxattr", temps[0]);
  long mode = FindLast("fchmod", temps[0]), sync = Find("fsync", temps[0]);
  ASSERT_GE(attribute, 0);
  EXPECT_EQ(calls[static_cast<size_t>(attribute)].target, "user.station");
  EXPECT_LT(write, attribute);
  EXPECT_LT(attribute, mode);
  EXPECT_LT(mode, sync);
  struct stat st {};
  ::stat(s.first.c_str(), &st);
  EXPECT_EQ(st.st_mode & 07777, 02770u);
}

TEST(ReplaceOrder, ACommitWithoutDurabilityRenamesInOrderAndSyncsNothing) {
  Pair s;
  std::string temps[2];
  ASSERT_EQ(CommitBoth(s, Durability::renameOnly, temps).error, 0);
  long rename1 = Find("rename", temps[0]), rename2 = Find("rename", temps[1]);
  ASSERT_GE(rename1, 0);
  EXPECT_LT(rename1, rename2);
  EXPECT_LT(Find("close", temps[1]), rename1);
  for (const Call& call : calls) EXPECT_NE(call.what, "fsync");
}

// A sync, a close, a write or a rename that fails: before the first rename both old files
// stay as they were. A write that takes nothing is a full disk.
TEST(ReplaceOrder, AFailedSyncOrFirstRenameLeavesBothOldFiles) {
  struct Case {
    const char* what;
    int error, told;
  } cases[] = {
      {"fsync", EIO, EIO}, {"rename", EIO, EIO}, {"close", EIO, EIO}, {"write", 0, ENOSPC}};
  for (auto [what, error, told] : cases) {
    Pair s;
    failCall = what;
    failError = error;
    std::string temps[2];
    CommitResult result = CommitBoth(s, Durability::durable, temps);
    failError = EIO;
    EXPECT_EQ(result.error, told) << what;
    EXPECT_FALSE(result.replacedNotDurable || result.earlierReplaced) << what;
    EXPECT_EQ(test_files::Slurp(s.first), "old 1\r\n") << what;
    EXPECT_EQ(test_files::Slurp(s.second), "old 2\r\n") << what;
    EXPECT_EQ(std::distance(fs::directory_iterator(s.dir), fs::directory_iterator()), 2) << what;
    EXPECT_EQ(Find("rename", temps[1]), -1) << what;
  }
}

// The folder's sync fails after both renames: nothing is undone, and the result tells
// that both files are new but may not survive a power loss. A file system that cannot sync
// folders (EINVAL) has no failure to tell, and a temporary's name met already (EEXIST) is
// tried again under another.
TEST(ReplaceOrder, AFailedFolderSyncLeavesBothNewFilesAndSaysSo) {
  struct Case {
    const char* what;
    int skip, error;
    bool fails;
  } cases[] = {{"fsync", 2, EIO, true}, {"fsync", 2, EINVAL, false}, {"open", 0, EEXIST, false}};
  for (auto [what, skip, error, fails] : cases) {
    SCOPED_TRACE(std::string(what) + " " + std::strerror(error));
    Pair s;
    failCall = what;
    failSkip = skip;  // the two temporaries' syncs go through
    failError = error;
    std::string temps[2];
    CommitResult result = CommitBoth(s, Durability::durable, temps);
    failError = EIO;
    EXPECT_TRUE(failCall.empty());  // the fault was given
    EXPECT_EQ(result.error, fails ? EIO : 0);
    EXPECT_EQ(result.replacedNotDurable, fails);
    EXPECT_FALSE(result.earlierReplaced);
    EXPECT_EQ(test_files::Slurp(s.first), "new 1\r\n");
    EXPECT_EQ(test_files::Slurp(s.second), "new 2\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(s.dir), fs::directory_iterator()), 2);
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
    EXPECT_EQ(CommitBoth(s, durability, temps).error, EIO);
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
  EXPECT_EQ(CommitBoth(s, Durability::durable, temps).error, EIO);
  EXPECT_FALSE(fs::exists(s.first));
  EXPECT_EQ(test_files::Slurp(s.second), "old 2\r\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(s.dir), fs::directory_iterator()), 1);
}

// Without hard links no second name can be kept: a failed second rename cannot put the
// first file back, and must not delete what the first rename put in place either.
TEST(ReplaceOrder, WithoutHardLinksAFailedSecondRenameKeepsTheFirstNewFile) {
  for (int noLinks : {EPERM, EOPNOTSUPP}) {
    Pair s;
    std::string temps[2];
    linkRefusal = noLinks;  // only a commit makes links
    failCall = "rename";
    failSkip = 1;
    CommitResult result = CommitBoth(s, Durability::durable, temps);
    linkRefusal = 0;
    EXPECT_EQ(result.error, EIO);
    EXPECT_EQ(result.failed, 1u);
    EXPECT_TRUE(result.earlierReplaced);
    EXPECT_EQ(test_files::Slurp(s.first), "new 1\r\n");
    EXPECT_EQ(test_files::Slurp(s.second), "old 2\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(s.dir), fs::directory_iterator()), 2);
  }
}

// A signal the caller had blocked stays blocked after a commit; the ones the commit holds
// back are given back.
TEST(ReplaceOrder, TheCallersSignalMaskIsGivenBackExactly) {
  sigset_t block, before, after;
  sigemptyset(&block);
  sigaddset(&block, SIGUSR1);
  sigaddset(&block, SIGRTMAX);
  sigprocmask(SIG_BLOCK, &block, &before);
  Pair s;
  std::string temps[2];
  ASSERT_EQ(CommitBoth(s, Durability::durable, temps).error, 0);
  sigprocmask(SIG_SETMASK, &before, &after);
  EXPECT_EQ(sigismember(&after, SIGUSR1), 1);
  EXPECT_EQ(sigismember(&after, SIGRTMAX), 1);
  EXPECT_EQ(sigismember(&after, SIGTERM), 0);
}

namespace {
// A whole in-process run's renames and fsyncs, in order, with the file names they touch
// made relative to the folder.
std::vector<std::string> FileCalls(const fs::path& dir) {
  std::vector<std::string> seen;
  const std::string prefix = dir.string() + "/";
  auto shown = [&](std::string path) {
    if (path == dir.string()) return std::string("<folder>");
    if (path.starts_with(prefix)) path.erase(0, prefix.size());
    if (path.starts_with(".")) return std::string("<temporary>");
    return path;
  };
  for (const Call& call : calls) {
    if (call.what == "rename")
      seen.push_back("rename " + shown(call.file) + " " + shown(call.target));
    if (call.what == "fsync") seen.push_back("fsync " + shown(call.file));
    // The whole write phase under one hold: a signal finds the files whole or untouched.
    if (shown(call.file) == "<temporary>" || shown(call.target) == "<temporary>") {
      EXPECT_TRUE(call.signalsHeld) << call.what << " " << call.file;
    }
  }
  sigset_t after;
  sigprocmask(SIG_BLOCK, nullptr, &after);
  EXPECT_NE(sigismember(&after, SIGTERM), 1);  // and let through after
  return seen;
}

std::vector<std::string> NodefitCalls(const Scratch& s, const std::string& typed) {
  calls.clear();
  openFiles.clear();
  recording = true;
  InProcessOutcome o = RunNodefitInProcess(s, typed);
  recording = false;
  EXPECT_EQ(o.status, 0) << o.screen;
  return FileCalls(s.station);
}
}  // namespace

// NODEFIT asks for the durable commit: both temporaries synced, the element file renamed
// before the list, then the folder synced; with no block in the list, the element file
// alone.
TEST(ReplaceOrder, NodefitSyncsBothFilesRenamesInOrderThenSyncsTheFolder) {
  Scratch s("order-nodefit");
  test_files::Put(s.station / "WATCH.DAT", test_files::Fixture("WATCH.before"));
  EXPECT_EQ(NodefitCalls(s, test_files::Fixture("worked.typed")),
            (std::vector<std::string>{"fsync <temporary>", "fsync <temporary>",
                                      "rename <temporary> F8.DAT", "rename <temporary> WATCH.DAT",
                                      "fsync <folder>"}));
  std::string typed = test_files::Fixture("worked.typed");
  typed.replace(0, 2, "N9");  // a designator with no block in the list
  EXPECT_EQ(NodefitCalls(s, typed),
            (std::vector<std::string>{"fsync <temporary>", "rename <temporary> N9.DAT",
                                      "fsync <folder>"}));
}

// NODEFIT --tle saves through the same durable commit.
TEST(ReplaceOrder, NodefitTleSyncsBothFilesRenamesInOrderThenSyncsTheFolder) {
  Scratch s("order-nodefit-tle");
  test_files::Put(s.station / "WATCH.DAT", test_files::Fixture("WATCH.before"));
  test_files::Put(s.station / "weather.tle", test_files::Fixture("weather.tle"));
  std::istringstream in;
  std::ostringstream out;
  Console console{in, out};
  calls.clear();
  openFiles.clear();
  recording = true;
  int status = RunNodefit({"--tle", "weather.tle", "F8", "NOAA 19"}, {2024, 6, 18, 12, 0, 0},
                          console, s.station.string());
  recording = false;
  EXPECT_EQ(status, 0) << out.str();
  EXPECT_EQ(FileCalls(s.station),
            (std::vector<std::string>{"fsync <temporary>", "fsync <temporary>",
                                      "rename <temporary> F8.DAT", "rename <temporary> WATCH.DAT",
                                      "fsync <folder>"}));
}

// VELTA renames the rows file before the header and syncs nothing: a power loss may lose
// a report, never mix one.
TEST(ReplaceOrder, VeltaRenamesTheRowsFileBeforeTheHeaderAndSyncsNothing) {
  Scratch s("order-velta");
  test_files::Put(s.station / "F8.DAT", test_files::WorkedElementFile());
  calls.clear();
  openFiles.clear();
  recording = true;
  InProcessOutcome o = RunVeltaInProcess(s, {"F8"}, "45\n-75\n", {2025, 3, 16, 12, 0, 0});
  recording = false;
  ASSERT_EQ(o.status, 0) << o.screen;
  EXPECT_EQ(FileCalls(s.station), (std::vector<std::string>{"rename <temporary> F8VELTA.TMP",
                                                            "rename <temporary> VELTA.OUT"}));
  // Neither report was there: no second name is tried, before the station or at the commit.
  for (const Call& call : calls) EXPECT_NE(call.what, "link") << call.file;
}

namespace {
// A screen that, at every write, tries the station folder's lock as another run would: a
// write made while the run holds it is counted.
struct LockWatchingScreen : std::streambuf {
  std::string folder, shown;
  int underLock = 0;
  void Probe() {
    int fd = __real_open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) ++underLock;
    __real_close(fd);
  }
  int_type overflow(int_type c) override {
    Probe();
    if (c != traits_type::eof()) shown.push_back(traits_type::to_char_type(c));
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* text, std::streamsize n) override {
    Probe();
    shown.append(text, static_cast<size_t>(n));
    return n;
  }
};
}  // namespace

// Nothing reaches the screen while a run holds the folders' lock: a screen that cannot take
// a line (a terminal held by Ctrl-S, a pipe not read) never holds up a run at another
// station. Each program's screen is watched through a whole run, its ordinary end, a
// satellite not in the list, and a failed rename's report.
TEST(ReplaceOrder, NothingReachesTheScreenWhileTheLockIsHeld) {
  struct Case {
    const char* name;
    bool velta;
    const char* designator;
    bool renameFails;
  } cases[] = {
      {"VELTA", true, "F8", false},
      {"VELTA, rename failed", true, "F8", true},
      {"NODEFIT", false, "F8", false},
      {"NODEFIT, not in the list", false, "N9", false},
      {"NODEFIT, rename failed", false, "F8", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch s("screen-lock");
    test_files::Put(s.station / "F8.DAT", test_files::WorkedElementFile());
    test_files::Put(s.station / "WATCH.DAT", test_files::Fixture("WATCH.before"));
    std::string typed = c.velta ? "45\n-75\n" : test_files::Fixture("worked.typed");
    if (!c.velta) typed.replace(0, 2, c.designator);
    LockWatchingScreen screen;
    screen.folder = s.station.string();
    std::istringstream in(typed);
    std::ostream out(&screen);
    Console console{in, out};
    recording = true;
    if (c.renameFails) {
      failCall = "rename";
      failError = EIO;
      failSkip = 0;
    }
    int status = c.velta ? RunVelta({"F8"}, {2025, 3, 16, 12, 0, 0}, console, s.station.string())
                         : RunNodefit({}, ClockReading{}, console, s.station.string());
    recording = false;
    failCall.clear();
    EXPECT_EQ(status, c.renameFails ? (c.velta ? 1 : EIO) : 0) << screen.shown;
    EXPECT_EQ(screen.underLock, 0) << screen.shown;
    if (!c.velta) {
      EXPECT_NE(screen.shown.find(screen_texts::updatingWatchList), std::string::npos);
    }
  }
}

// Without hard links, a second rename that fails leaves the first file new: each program
// says so, naming both files, and reports the failure with its status.
TEST(ReplaceOrder, WithoutHardLinksEachProgramSaysTheSecondFileWasNotReplaced) {
  Scratch velta("nolinks-velta");
  test_files::Put(velta.station / "F8.DAT", test_files::WorkedElementFile());
  test_files::Put(velta.station / "VELTA.OUT", "old header\r\n");
  test_files::Put(velta.station / "F8VELTA.TMP", "old rows\r\n");
  Scratch nodefit("nolinks-nodefit");
  test_files::Put(nodefit.station / "WATCH.DAT", test_files::Fixture("WATCH.before"));
  test_files::Put(nodefit.station / "F8.DAT", "old elements\r\n");
  recording = true;
  linkRefusal = EPERM;
  GiveFileSystemType(vfatType);
  failCall = "rename";
  failSkip = 1;
  InProcessOutcome v = RunVeltaInProcess(velta, {"F8"}, "45\n-75\n", {2025, 3, 16, 12, 0, 0});
  failCall = "rename";
  failSkip = 1;
  InProcessOutcome n = RunNodefitInProcess(nodefit, test_files::Fixture("worked.typed"));
  GiveFileSystemType(0);
  linkRefusal = 0;
  recording = false;

  EXPECT_EQ(v.status, 1);
  EXPECT_TRUE(
      v.screen.ends_with("Cannot write VELTA.OUT: Input/output error; F8VELTA.TMP was "
                         "replaced, VELTA.OUT\nwas not.\n"))
      << v.screen;
  EXPECT_EQ(test_files::Slurp(velta.station / "VELTA.OUT"), "old header\r\n");
  EXPECT_NE(test_files::Slurp(velta.station / "F8VELTA.TMP"), "old rows\r\n");

  EXPECT_EQ(n.status, EIO);
  EXPECT_TRUE(
      n.screen.ends_with(" F8.DAT was replaced; WATCH.DAT was not and keeps its old "
                         "content.\nRuntime error 005 at WATCH.DAT.\n"))
      << n.screen;
  EXPECT_EQ(test_files::Slurp(nodefit.station / "F8.DAT"), test_files::WorkedElementFile());
  EXPECT_EQ(test_files::Slurp(nodefit.station / "WATCH.DAT"), test_files::Fixture("WATCH.before"));
}

// Where no hard link can be made beside the file renamed first, each program says so before
// the first answer that the files depend on (VELTA's station, NODEFIT's crossings) and goes
// on; a link that fails for another cause, or one made, says nothing. The try leaves no name.
// The folder's file system is one not known to make hard links (vfat), so the link is tried.
TEST(ReplaceOrder, WhereNoHardLinksCanBeMadeEachProgramSaysSoBeforeTheFirstAnswer) {
  const std::string veltaNotice =
      " No hard links can be made where F8VELTA.TMP lives: should VELTA.OUT then fail\n"
      " to be replaced, F8VELTA.TMP keeps its new content.\n";
  const std::string nodefitNotice =
      " No hard links can be made where F8.DAT lives: should WATCH.DAT then fail to be\n"
      " replaced, F8.DAT keeps its new content.\n";
  struct Case {
    int refusal;  // every link fails with this; 0 for none
    bool said;
  } cases[] = {{EPERM, true},  {EXDEV, true}, {EOPNOTSUPP, true},
               {EMLINK, true}, {EIO, false},  {0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refusal ? strerror(c.refusal) : "links made");
    Scratch velta("trylinks-velta");
    test_files::Put(velta.station / "F8.DAT", test_files::WorkedElementFile());
    test_files::Put(velta.station / "F8VELTA.TMP", "old rows\r\n");
    Scratch nodefit("trylinks-nodefit");
    test_files::Put(nodefit.station / "WATCH.DAT", test_files::Fixture("WATCH.before"));
    test_files::Put(nodefit.station / "F8.DAT", "old elements\r\n");
    recording = true;
    linkRefusal = c.refusal;
    GiveFileSystemType(vfatType);  // one not known to make links: the link is tried
    InProcessOutcome v = RunVeltaInProcess(velta, {"F8"}, "45\n-75\n", {2025, 3, 16, 12, 0, 0});
    InProcessOutcome n = RunNodefitInProcess(nodefit, test_files::Fixture("worked.typed"));
    GiveFileSystemType(0);
    linkRefusal = 0;
    recording = false;

    EXPECT_EQ(v.status, 0) << v.screen;
    EXPECT_EQ(n.status, 0) << n.screen;
    size_t veltaAt = v.screen.find(veltaNotice), nodefitAt = n.screen.find(nodefitNotice);
    if (!c.said) {
      EXPECT_EQ(veltaAt, std::string::npos) << v.screen;
      EXPECT_EQ(nodefitAt, std::string::npos) << n.screen;
    } else {
      ASSERT_NE(veltaAt, std::string::npos) << v.screen;
      ASSERT_NE(nodefitAt, std::string::npos) << n.screen;
      EXPECT_LT(veltaAt, v.screen.find(screen_texts::latitudePrompt));
      EXPECT_LT(nodefitAt, n.screen.find(screen_texts::firstOrbit));
      EXPECT_EQ(veltaAt, v.screen.rfind(veltaNotice));
    }
    for (const Scratch* s : {&velta, &nodefit})
      for (const auto& entry : fs::directory_iterator(s->station))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
    EXPECT_EQ(test_files::Slurp(nodefit.station / "F8.DAT"), test_files::WorkedElementFile());
  }
}

// The folder's sync fails after NODEFIT's renames: nothing is undone, and the run says
// which files were replaced and that a power loss may still take them, with the reason.
TEST(ReplaceOrder, NodefitSaysWhatWasReplacedWhenTheFolderSyncFails) {
  struct Case {
    const char* designator;
    int syncsBefore;  // the temporaries' syncs, which go through
    std::string told;
  } cases[] = {
      {"F8", 2,
       screen_texts::NotDurable("F8.DAT and WATCH.DAT", "Input/output error") +
           screen_texts::RuntimeErrorLine(5, "F8.DAT")},
      {"N9", 1,
       screen_texts::NotInWatchList("N9") +
           screen_texts::NotDurable("N9.DAT", "Input/output error") +
           screen_texts::RuntimeErrorLine(5, "N9.DAT")},
  };
  for (const Case& c : cases) {
    Scratch s("nosync-nodefit");
    test_files::Put(s.station / "WATCH.DAT", test_files::Fixture("WATCH.before"));
    std::string typed = test_files::Fixture("worked.typed");
    typed.replace(0, 2, c.designator);
    calls.clear();
    openFiles.clear();
    recording = true;
    failCall = "fsync";
    failSkip = c.syncsBefore;
    InProcessOutcome o = RunNodefitInProcess(s, typed);
    recording = false;
    EXPECT_EQ(o.status, EIO) << c.designator;
    EXPECT_TRUE(o.screen.ends_with(screen_texts::updatingWatchList + c.told)) << o.screen;
    std::string newElements = test_files::WorkedElementFile();  // under its own designator
    newElements.replace(0, 2, c.designator);
    EXPECT_EQ(test_files::Slurp(s.station / (std::string(c.designator) + ".DAT")), newElements);
    EXPECT_EQ(
        test_files::Slurp(s.station / "WATCH.DAT"),
        test_files::Fixture(c.designator == std::string("F8") ? "WATCH.after" : "WATCH.before"));
    EXPECT_EQ(std::distance(fs::directory_iterator(s.station), fs::directory_iterator()), 2);
  }
}

namespace {
// How many file operations of each kind a whole run made, through the seam's trace.
std::map<std::string, int> CallCounts(const std::vector<std::string>& trace) {
  std::map<std::string, int> counts;
  for (const std::string& call : trace) ++counts[call.substr(0, call.find(' '))];
  return counts;
}
}  // namespace

// The file operations of the usual runs, each counted: VELTA beside the reports of an earlier
// run, NODEFIT saving the worked example. Each look serves every step that can take it: the
// check under the lock gives the temporaries their owner and mode, a file unchanged since the
// first look is not asked again whether it may be written or which attributes it has, the
// list opened at the start is the one the designator's block check reads, and its one read
// under the lock both checks the block and streams the update.
TEST(ReplaceOrder, TheUsualRunsMakeTheirFileCallsOnce) {
  GiveFileSystemType(ext4Type);  // the folders on a file system known to make hard links
  Scratch v("count-velta");
  test_files::Put(v.station / "F8.DAT", test_files::WorkedElementFile());
  ASSERT_EQ(RunVeltaInProcess(v, {"F8"}, "45\n-75\n", {2025, 3, 16, 12, 0, 0}).status, 0);
  TraceFileCalls(true);
  InProcessOutcome second = RunVeltaInProcess(v, {"F8"}, "45\n-75\n", {2025, 3, 16, 12, 0, 0});
  std::vector<std::string> veltaTrace = FileCallTrace();
  TraceFileCalls(false);
  ASSERT_EQ(second.status, 0) << second.screen;
  // The element file read (open, fstat, read, close), that fstat its identity in the
  // model; the model: standard input and each report looked at, the folder looked at,
  // asked for writing and opened for its lock (the reports, the runner's own, told
  // writable by their mode, not asked), the folder's file system asked, one that makes
  // hard links, so the rows file's link is not tried; the attributes of both listed; under
  // the lock: the lock, the folder listed for a killed run's leftovers, both reports and
  // their folder looked at again, two temporaries written, given their mode and closed, the
  // second name kept and dropped around the two renames, the lock's folder closed.
  EXPECT_EQ(CallCounts(veltaTrace), (std::map<std::string, int>{{"access", 1},
                                                                {"close", 4},
                                                                {"fchmod", 2},
                                                                {"flock", 1},
                                                                {"fstat", 2},
                                                                {"fstatfs", 1},
                                                                {"getdents", 2},
                                                                {"link", 1},
                                                                {"listxattr", 2},
                                                                {"lstat", 4},
                                                                {"open", 4},
                                                                {"read", 1},
                                                                {"rename", 2},
                                                                {"stat", 2},
                                                                {"unlink", 1},
                                                                {"write", 2}}));

  Scratch n("count-nodefit");
  test_files::Put(n.station / "WATCH.DAT", test_files::Fixture("WATCH.before"));
  test_files::Put(n.station / "F8.DAT", test_files::WorkedElementFile());
  TraceFileCalls(true);
  InProcessOutcome saved = RunNodefitInProcess(n, test_files::Fixture("worked.typed"));
  std::vector<std::string> nodefitTrace = FileCallTrace();
  TraceFileCalls(false);
  ASSERT_EQ(saved.status, 0) << saved.screen;
  // The list looked at and opened at the start; at the designator the model as VELTA's,
  // with two spare descriptors tried beside the list still open, then the block read from
  // that list; the earlier element file read; under the lock as VELTA's, with the list read
  // once while it streams, each temporary synced, and the folder synced after the renames.
  EXPECT_EQ(CallCounts(nodefitTrace), (std::map<std::string, int>{{"access", 1},
                                                                  {"close", 8},
                                                                  {"fchmod", 2},
                                                                  {"flock", 1},
                                                                  {"fstat", 2},
                                                                  {"fstatfs", 1},
                                                                  {"fsync", 3},
                                                                  {"getdents", 2},
                                                                  {"link", 1},
                                                                  {"listxattr", 2},
                                                                  {"lstat", 4},
                                                                  {"open", 8},
                                                                  {"read", 4},
                                                                  {"rename", 2},
                                                                  {"stat", 3},
                                                                  {"unlink", 1},
                                                                  {"write", 2}}));
  GiveFileSystemType(0);
}
