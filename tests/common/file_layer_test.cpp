#include "common/file_names.h"
#include "common/file_seam.h"
#include "common/folder_lock.h"
#include "common/line_reader.h"
#include "common/replace.h"
#include "common/stale_temporaries.h"
#include "common/temporary_names.h"
#include "common/temporary_registry.h"

#include <gtest/gtest.h>

#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/scratch.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using test_files::Slurp;

namespace {
size_t Entries(const fs::path& dir) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

// The lines a whole text gives, read the simple way: cut at the mark, then split at each
// LF, a CR before it (or at the very end) belonging to the line end.
std::vector<std::string> LinesInMemory(std::string text, int endMark) {
  if (endMark >= 0) text = text.substr(0, text.find(static_cast<char>(endMark)));
  std::vector<std::string> lines;
  while (!text.empty()) {
    size_t lf = text.find('\n');
    std::string line = text.substr(0, lf);
    text.erase(0, lf == std::string::npos ? text.size() : lf + 1);
    if (line.ends_with('\r')) line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> LinesFrom(LineReader& reader, size_t& longestPiece);

std::vector<std::string> LinesInPieces(const std::string& path, int endMark, size_t& longestPiece) {
  LineReader reader;
  EXPECT_EQ(OpenLineReader(reader, path, endMark), 0);
  return LinesFrom(reader, longestPiece);
}

std::vector<std::string> LinesFrom(LineReader& reader, size_t& longestPiece) {
  std::vector<std::string> lines;
  std::string line;
  std::string_view piece;
  LineEnd end = LineEnd::none;
  longestPiece = 0;
  while (NextLinePiece(reader, piece, end)) {
    longestPiece = std::max(longestPiece, piece.size());
    line.append(piece);
    if (end != LineEnd::none) lines.push_back(std::exchange(line, {}));
  }
  EXPECT_TRUE(line.empty());
  EXPECT_EQ(CloseLineReader(reader), 0);
  return lines;
}
}  // namespace

// Pieces put together give the lines that reading the whole text gives, with line ends and
// end-of-file marks falling on and beside the reader's buffer boundary.
TEST(LineReader, LinesReadInPiecesMatchTheWholeText) {
  Scratch scratch("textfile-pieces");
  fs::path dir = scratch.station;
  const size_t edge = sizeof(LineReader::buffer);
  std::string longLine(edge - 1, 'a');
  const std::string texts[] = {
      "",
      "\r\n",
      "\r",
      "one",
      "one\r",
      "h\r\nF8  \nx\r\r\n\r\nlast",
      "h\r\nF8  \r\n\x1a tail\r\n",
      "h\r\nmid\x1a tail",
      "h\r\nmid\r\x1a",
      "\x1a",
      longLine + "\r\nnext\r\n",  // the CR is the buffer's last character
      longLine + "\r\x1a",        // the mark right behind it
      longLine + "\r",            // the CR at the very end
      longLine + "\x1a",          // the mark the buffer's last character
      longLine + "b\x1a tail",    // the mark the next buffer's first, inside a line
      longLine + "\n\x1a",        // and right after a line end
      longLine + "b\nnext",
      std::string(3 * edge + 17, 'z') + "\r\n" + std::string(edge, 'y'),
      "a\rb\r\n",  // a CR inside a line is a character
  };
  for (int endMark : {-1, 26}) {
    for (const std::string& text : texts) {
      test_files::Put(dir / "W", text);
      size_t longest = 0;
      EXPECT_EQ(LinesInPieces((dir / "W").string(), endMark, longest), LinesInMemory(text, endMark))
          << endMark << " " << text.size();
      EXPECT_LE(longest, edge);
    }
  }
  LineReader reader;
  EXPECT_EQ(OpenLineReader(reader, (dir / "missing").string()), ENOENT);
}

// A text held in memory reads as the same text in a file would, and makes no file call;
// one longer than the buffer is refused.
TEST(LineReader, ATextInMemoryReadsAsAFileWithoutAFileCall) {
  const size_t edge = sizeof(LineReader::buffer);
  const std::string texts[] = {"",         "\r",
                               "one",      "h\r\nF8  \nx\r\r\n\r\nlast",
                               "a\rb\r\n", std::string(edge - 2, 'a') + "\r\n"};
  TraceFileCalls(true);
  for (const std::string& text : texts) {
    LineReader reader;
    ASSERT_EQ(OpenTextReader(reader, text), 0);
    size_t longest = 0;
    EXPECT_EQ(LinesFrom(reader, longest), LinesInMemory(text, -1)) << text.size();
  }
  EXPECT_TRUE(FileCallTrace().empty());
  TraceFileCalls(false);
  LineReader reader;
  EXPECT_EQ(OpenTextReader(reader, std::string(edge + 1, 'a')), EFBIG);
  std::string_view piece;
  LineEnd end = LineEnd::none;
  EXPECT_FALSE(NextLinePiece(reader, piece, end));
}

// A bounded line stops the reading at once when it outgrows its limit; shorter lines tell
// a line ended by LF from one the file ends inside.
TEST(LineReader, ABoundedLineStopsAtItsLimitAndTellsHowItEnded) {
  Scratch scratch("bounded");
  const std::string path = (scratch.station / "E").string();
  test_files::Put(path, "abc\r\n" + std::string(5000, 'x') + "\nnever read\n");
  LineReader reader;
  ASSERT_EQ(OpenLineReader(reader, path), 0);
  BoundedLine line;
  ASSERT_TRUE(NextBoundedLine(reader, line, 4096));
  EXPECT_EQ(line.text, "abc");
  EXPECT_EQ(line.end, LineEnd::newline);
  ASSERT_TRUE(NextBoundedLine(reader, line, 4096));
  EXPECT_TRUE(line.cut);
  EXPECT_EQ(line.text.size(), 4096u);
  EXPECT_FALSE(NextBoundedLine(reader, line, 4096));
  for (const char* text : {"last", "last\r"}) {  // no LF: the file ends inside the line
    test_files::Put(path, text);
    ASSERT_EQ(OpenLineReader(reader, path), 0);
    ASSERT_TRUE(NextBoundedLine(reader, line, 4096));
    EXPECT_EQ(line.text, "last");
    EXPECT_EQ(line.end, LineEnd::endOfText) << text;
  }
}

// Behind an end-of-file mark, the bytes are given back raw, the mark first.
TEST(LineReader, TheBytesFromTheMarkOnAreGivenAsTheyStand) {
  Scratch scratch("raw");
  const std::string path = (scratch.station / "W").string();
  const std::string tail =
      "\x1a"
      "after\r\n" +
      std::string(70000, 't') + "\n";
  test_files::Put(path, "h\r\nF1" + tail);
  LineReader reader;
  ASSERT_EQ(OpenLineReader(reader, path, 26), 0);
  std::string_view piece;
  LineEnd end = LineEnd::none;
  std::string lines, raw;
  while (NextLinePiece(reader, piece, end))
    lines += std::string(piece) + (end != LineEnd::none ? "|" : "");
  EXPECT_EQ(lines, "h|F1|");
  while (NextRawPiece(reader, piece)) raw += piece;
  EXPECT_EQ(raw, tail);
  EXPECT_EQ(CloseLineReader(reader), 0);
}

// The whole mode is kept: the set-user-ID, set-group-ID and sticky bits as well.
TEST(Replace, ReplaceKeepsTheOldFileUntilCommitAndItsPermissions) {
  Scratch scratch("textfile-replace");
  fs::path dir = scratch.station;
  std::string target = (dir / "W.DAT").string();
  for (mode_t mode : {0640, 04755, 02750, 01644, 07600}) {
    std::ofstream(target, std::ios::binary) << "old\r\n";
    ::chmod(target.c_str(), mode);

    Replacement r;
    ASSERT_EQ(BeginReplace(r, target, ".test-"), 0);
    ASSERT_EQ(WriteReplace(r, "new\r\n"), 0);
    EXPECT_EQ(Slurp(target), "old\r\n");
    ASSERT_EQ(CommitReplace({&r}, Durability::durable).error, 0);
    EXPECT_EQ(Slurp(target), "new\r\n");
    struct stat st {};
    ::stat(target.c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << mode;
    EXPECT_EQ(Entries(dir), 1u);
  }
}

// 002 tells 0666 from 0644 (027 cannot): the umask alone decides a new file's mode.
TEST(Replace, ANewFileHasMode0666LessTheUmask) {
  Scratch scratch("textfile-umask");
  fs::path dir = scratch.station;
  struct Case {
    mode_t mask, mode;
  } cases[] = {{002, 0664}, {027, 0640}, {0, 0666}};
  for (const Case& c : cases) {
    fs::remove(dir / "N.DAT");
    mode_t old = ::umask(c.mask);
    Replacement r;
    ASSERT_EQ(BeginReplace(r, (dir / "N.DAT").string(), ".test-"), 0);
    ASSERT_EQ(CommitReplace({&r}, Durability::renameOnly).error, 0);
    ::umask(old);
    struct stat st {};
    ::stat((dir / "N.DAT").c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, c.mode) << std::oct << c.mask;
  }
}

namespace {
// Begins replacing A.DAT and B.DAT, turns B.DAT into a folder or makes it read-only, then
// commits both: 0 when the commit refused at B.DAT with `expected` and A.DAT stayed as it
// was, else the number of the check that failed.
int ChangedTargetOutcome(const fs::path& dir, bool toFolder, int expected) {
  test_files::Put(dir / "A.DAT", "old a");
  test_files::Put(dir / "B.DAT", "old b");
  Replacement a, b;
  if (BeginReplace(a, (dir / "A.DAT").string(), ".test-") != 0) return 1;
  if (BeginReplace(b, (dir / "B.DAT").string(), ".test-") != 0) return 2;
  WriteReplace(a, "new a");
  WriteReplace(b, "new b");
  if (toFolder) {
    fs::remove(dir / "B.DAT");
    fs::create_directory(dir / "B.DAT");
  } else {
    ::chmod((dir / "B.DAT").c_str(), 0444);
  }
  CommitResult result = CommitReplace({&a, &b}, Durability::durable);
  if (result.error != expected) return 3;
  if (result.failed != 1 || result.earlierReplaced || result.replacedNotDurable) return 4;
  if (Slurp(dir / "A.DAT") != "old a") return 5;
  if (Entries(dir) != 2) return 6;
  return 0;
}
}  // namespace

// An old file turned into a folder, or made read-only, after its replacement began: the
// commit refuses before any rename, and both old files stay. Root may write a read-only
// file, so that case runs as nobody, in a child.
TEST(Replace, ATargetChangedAfterBeginIsRefusedWithNoRename) {
  Scratch scratch("changed");
  fs::path dir = scratch.station;
  EXPECT_EQ(ChangedTargetOutcome(dir, true, EISDIR), 0);
  fs::remove_all(dir / "A.DAT");
  fs::remove_all(dir / "B.DAT");
  if (::geteuid() != 0) {
    EXPECT_EQ(ChangedTargetOutcome(dir, false, EACCES), 0);
    return;
  }
  pid_t pid = ::fork();
  if (pid == 0) {
    const uid_t nobody = 65534;
    if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
      ::_exit(100);
    ::_exit(ChangedTargetOutcome(dir, false, EACCES));
  }
  ASSERT_GT(pid, 0);
  int status = -1;
  ASSERT_TRUE(ReapBy(pid, SteadyMs() + 10000, status));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Two files committed together: every step failed in turn leaves both old files as they
// were until the first rename, and never the second file new beside the first one old; a
// failure reported after every rename says both are new, and only a clean-up step may
// fail without a failure reported.
TEST(Replace, EveryFailingStepOfACommitOfTwoLeavesBothOldFiles) {
  Scratch scratch("textfile-faults");
  fs::path dir = scratch.station;
  std::string first = (dir / "F8.DAT").string(), second = (dir / "W.DAT").string();
  int beforeCommit = 0, inCommit = 0, cleanUp = 0;  // failed steps of each kind
  for (long step = 1;; ++step) {
    test_files::Put(first, "old 1\r\n");
    test_files::Put(second, "old 2\r\n");
    ArmFileFault(step, EIO);
    int err = 0;
    bool committing = false, replacedNotDurable = false;
    {
      Replacement one, two;
      err = BeginReplace(one, first, ".test-");
      if (!err) err = WriteReplace(one, "new 1\r\n");
      if (!err) err = BeginReplace(two, second, ".test-");
      if (!err)
        err = WriteReplace(two, std::string(100000, 'n'));  // flushed once before the commit
      if (!err) {
        committing = true;
        CommitResult result = CommitReplace({&one, &two}, Durability::durable);
        err = result.error;
        replacedNotDurable = result.replacedNotDurable;
      }
    }
    bool faulted = FileFaultSprung(), benign = FileFaultBenign();
    ArmFileFault(0, 0);
    std::string now1 = Slurp(first), now2 = Slurp(second);
    std::vector<std::string> left;  // anything beside the two files
    for (const auto& entry : fs::directory_iterator(dir))
      if (entry.path() != first && entry.path() != second) left.push_back(entry.path().filename());
    if (!faulted) {
      EXPECT_EQ(err, 0);
      EXPECT_EQ(now1, "new 1\r\n");
      EXPECT_TRUE(left.empty());
      break;
    }
    if (err == 0) {
      // A clean-up step failed (a second name or a temporary not removed) or a link could
      // not be made: the commit held, and what is left is a name the next run removes.
      ++cleanUp;
      EXPECT_TRUE(benign) << step;
      EXPECT_EQ(now1, "new 1\r\n") << step;
      EXPECT_EQ(now2.size(), 100000u) << step;
      for (const std::string& name : left) {
        EXPECT_TRUE(IsTemporaryName(name, ".test-")) << name;
        fs::remove(dir / name);
      }
      continue;
    }
    EXPECT_TRUE(left.empty()) << step << " " << left.front();  // no temporary left
    ++(committing ? inCommit : beforeCommit);
    EXPECT_FALSE(benign) << step;
    EXPECT_EQ(err, EIO) << step;
    if (replacedNotDurable) {
      EXPECT_EQ(now1, "new 1\r\n") << step;
      EXPECT_EQ(now2.size(), 100000u) << step;
    }
    EXPECT_TRUE(now1 == "old 1\r\n" || now1 == "new 1\r\n") << step;
    EXPECT_TRUE(now2 == "old 2\r\n" || now2.size() == 100000) << step;
    EXPECT_TRUE(now1 == "new 1\r\n" || now2 == "old 2\r\n") << step;
    ASSERT_LT(step, 50);
  }
  EXPECT_GT(beforeCommit, 0);
  EXPECT_GT(inCommit, 0);
  EXPECT_GT(cleanUp, 0);
}

// Checks made before a dialogue writes anything: they refuse what a replacement would, and
// create nothing.
TEST(Replace, CheckReplaceRefusesWithoutCreatingAFile) {
  Scratch scratch("textfile-check");
  fs::path dir = scratch.station;
  fs::create_directory(dir / "D.DAT");
  EXPECT_EQ(CheckReplace((dir / "D.DAT").string()), EISDIR);
  EXPECT_EQ(CheckReplace((dir / "new.DAT").string()), 0);
  EXPECT_EQ(CheckReplace((dir / "nofolder" / "X.DAT").string()), ENOENT);
  EXPECT_EQ(Entries(dir), 1u);
  Replacement r;
  EXPECT_EQ(BeginReplace(r, (dir / "D.DAT").string(), ".test-"), EISDIR);
  EXPECT_EQ(Entries(dir), 1u);
}

TEST(Replace, AReplacementOutOfScopeRemovesItsTemporary) {
  Scratch scratch("textfile-scope");
  fs::path dir = scratch.station;
  test_files::Put(dir / "W.DAT", "old\r\n");
  {
    Replacement r;
    ASSERT_EQ(BeginReplace(r, (dir / "W.DAT").string(), ".test-"), 0);
    ASSERT_EQ(WriteReplace(r, "new\r\n"), 0);
    EXPECT_EQ(Entries(dir), 2u);
  }
  EXPECT_EQ(Entries(dir), 1u);
  EXPECT_EQ(Slurp(dir / "W.DAT"), "old\r\n");
}

// A linked file is replaced through its link; a dangling link gets the file it names.
TEST(Replace, ReplacingThroughASymbolicLinkKeepsTheLink) {
  Scratch scratch("textfile-link");
  fs::path dir = scratch.station;
  fs::create_directory(dir / "store");
  fs::create_symlink("store/real.DAT", dir / "F8.DAT");  // dangling
  for (const char* content : {"first\r\n", "second\r\n"}) {
    Replacement r;
    ASSERT_EQ(BeginReplace(r, (dir / "F8.DAT").string(), ".test-"), 0);
    ASSERT_EQ(WriteReplace(r, content), 0);
    ASSERT_EQ(CommitReplace({&r}, Durability::durable).error, 0);
    EXPECT_TRUE(fs::is_symlink(dir / "F8.DAT"));
    EXPECT_EQ(Slurp(dir / "store" / "real.DAT"), content);
    EXPECT_EQ(Entries(dir / "store"), 1u);
  }
}

// Exactly the names the programs make, of the kind asked for, with or without their "~":
// an operator's look-alikes (the six letters of the names without a process id among
// them), a folder and a symbolic link so named are never touched, nor what the link names.
TEST(Temporaries, CleanUpRemovesExactlyTheNamesOfItsKind) {
  Scratch scratch("stale");
  fs::path dir = scratch.station;
  const char* removed[] = {".nodefit-4242-AbC123", ".nodefit-1-zz9ZZ0~",
                           ".nodefit-4294967295-000000"};
  const char* kept[] = {".nodefit-mydata.txt",
                        ".nodefit-",
                        ".nodefitrc",
                        ".nodefit-backup",
                        ".nodefit-BACKUP~",
                        ".nodefit-AbC123",
                        ".nodefit-4242-AbC12",
                        ".nodefit-4242-AbC1234",
                        ".nodefit-4242-AbC12-",
                        ".nodefit-4242-AbC123~~",
                        ".nodefit-0-AbC123",
                        ".nodefit--AbC123",
                        ".nodefit-42a-AbC123",
                        ".nodefit-4242_AbC123",
                        ".nodefit-12345678901-AbC123",
                        ".velta-4242-AbC123",
                        "W.DAT"};
  for (const char* name : removed) test_files::Put(dir / name, "left by a killed run");
  for (const char* name : kept) test_files::Put(dir / name, "the operator's");
  fs::create_directory(dir / ".nodefit-4242-Folder");
  fs::create_symlink("W.DAT", dir / ".nodefit-4242-Link01");
  RemoveStaleTemporaries(dir.string(), nodefitTemporaries);
  for (const char* name : removed) EXPECT_FALSE(fs::exists(dir / name)) << name;
  for (const char* name : kept) EXPECT_EQ(Slurp(dir / name), "the operator's") << name;
  EXPECT_TRUE(fs::is_directory(dir / ".nodefit-4242-Folder"));
  EXPECT_TRUE(fs::is_symlink(dir / ".nodefit-4242-Link01"));

  std::string ours = std::string(veltaTemporaries) + std::to_string(::getpid()) + "-";
  for (int i = 0; i < 100; ++i) {
    std::string name = TemporaryName(veltaTemporaries);
    EXPECT_TRUE(name.starts_with(ours)) << name;
    EXPECT_TRUE(IsTemporaryName(name, veltaTemporaries)) << name;
    EXPECT_TRUE(IsTemporaryName(name + "~", veltaTemporaries)) << name;
    EXPECT_FALSE(IsTemporaryName(name, nodefitTemporaries)) << name;
  }
}

// What an ending signal removes is exactly the temporaries that exist: after three commits
// of two files each (one in a folder of a longer name), the fourth save's two temporaries
// are both noted, each under its whole name.
TEST(Temporaries, TheSignalRegistryHoldsTheTemporariesThatExistNow) {
  Scratch scratch("registry");
  fs::path dir = scratch.station, far = dir / "a-folder-of-a-longer-name";
  fs::create_directory(far);
  for (int save = 0; save < 3; ++save) {
    Replacement one, two;
    ASSERT_EQ(BeginReplace(one, (far / "F8.DAT").string(), ".test-"), 0);
    ASSERT_EQ(BeginReplace(two, (dir / "W.DAT").string(), ".test-"), 0);
    ASSERT_EQ(CommitReplace({&one, &two}, Durability::renameOnly).error, 0);
  }
  Replacement one, two;
  ASSERT_EQ(BeginReplace(one, (dir / "F10.DAT").string(), ".test-"), 0);
  ASSERT_EQ(BeginReplace(two, (dir / "W.DAT").string(), ".test-"), 0);
  EXPECT_EQ(Entries(dir), 4u);  // the folder, W.DAT and the two temporaries
  RemoveNotedTemporaries();     // as the handler does
  EXPECT_FALSE(fs::exists(one.temp));
  EXPECT_FALSE(fs::exists(two.temp));
  EXPECT_EQ(Entries(dir), 2u);
  EXPECT_EQ(Entries(far), 1u);
}

// One folder reached by two paths is locked once; a lock held elsewhere makes a try take
// nothing, and a wait for several folders takes them all, in one order whatever the order
// given, so that two runs never each hold one and wait for the other.
TEST(FolderLock, LocksAreExclusiveTakenOnceAndAllOrNone) {
  Scratch scratch("lock");
  fs::path dir = scratch.station, other = scratch.root / "other";
  fs::create_directory(other);
  fs::create_directory_symlink(dir, scratch.root / "alias");
  // Told by device and inode, not by the paths' text.
  EXPECT_EQ(DistinctFolders((dir / "F8.DAT").string(), (scratch.root / "alias/W.DAT").string()),
            std::vector<std::string>{dir.string()});
  EXPECT_EQ(DistinctFolders((dir / "F8.DAT").string(), (other / "W.DAT").string()).size(), 2u);
  FolderLocks a, b;
  ASSERT_EQ(LockFolders(a, {dir.string(), (scratch.root / "alias").string()}, false), 0);
  EXPECT_EQ(a.fds.size(), 1u);
  EXPECT_EQ(LockFolders(b, {other.string(), dir.string()}, false), EWOULDBLOCK);
  EXPECT_TRUE(b.fds.empty());
  FolderLocks c;  // the other folder was not kept by the failed try
  EXPECT_EQ(LockFolders(c, {other.string()}, false), 0);
  UnlockFolders(c);
  UnlockFolders(a);
  EXPECT_EQ(LockFolders(b, {other.string(), dir.string()}, true), 0);
  EXPECT_EQ(b.fds.size(), 2u);
  auto lockOrder = [](const FolderLocks& locks) {
    std::vector<std::pair<dev_t, ino_t>> order;
    for (int fd : locks.fds) {
      struct stat st {};
      ::fstat(fd, &st);
      order.emplace_back(st.st_dev, st.st_ino);
    }
    return order;
  };
  auto taken = lockOrder(b);
  UnlockFolders(b);
  ASSERT_EQ(LockFolders(b, {dir.string(), other.string()}, true), 0);
  EXPECT_EQ(lockOrder(b), taken);
  EXPECT_EQ(Entries(dir), 0u);  // the folder itself is locked: no lock file
}

TEST(FileNames, OneWayToJoinAFolderAndAName) {
  EXPECT_EQ(InFolder(".", "F8.DAT"), "F8.DAT");
  EXPECT_EQ(InFolder("", "F8.DAT"), "F8.DAT");
  EXPECT_EQ(InFolder("/srv/st", "F8.DAT"), "/srv/st/F8.DAT");
  EXPECT_EQ(InFolder("/srv/st/", "F8.DAT"), "/srv/st/F8.DAT");
  EXPECT_EQ(InFolder("/srv", "/abs/F8.DAT"), "/abs/F8.DAT");
  EXPECT_EQ(FolderOf("F8.DAT"), ".");
  EXPECT_EQ(FolderOf("/F8.DAT"), "/");
  EXPECT_EQ(FolderOf("a/b/F8.DAT"), "a/b");
  EXPECT_EQ(RowsFileName("F8"), "F8VELTA.TMP");
  EXPECT_EQ(ElementFileName("F8"), "F8.DAT");
}
