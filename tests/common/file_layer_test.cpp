#include "common/file_seam.h"
#include "common/files.h"

#include <gtest/gtest.h>

#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/scratch.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using test_files::Slurp;

namespace {
// An extended attribute's value as the system holds it; "<none>" when the file has none.
std::string Attribute(const fs::path& p, const char* name) {
  char value[4096];
  ssize_t n = ::getxattr(p.c_str(), name, value, sizeof value);
  return n < 0 ? "<none>" : std::string(value, static_cast<size_t>(n));
}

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
    ASSERT_EQ(BeginReplace(r, LookAtFile(target), ".test-"), 0);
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

namespace {
// What UnkeptAttributes tells of each file, and each file's mode after a replacement of the
// files marked, as the process sees them: "name: entry, entry; mode" lines.
std::string AttributesSeen(const fs::path& dir,
                           const std::vector<std::pair<std::string, bool>>& files) {
  std::string seen;
  for (const auto& [name, replace] : files) {
    std::string path = (dir / name).string();
    seen += name + ":";
    const FileLook look = LookAtFile(path);
    for (const std::string& entry : UnkeptAttributes(look.file, look.status))
      seen += " " + entry + ",";
    if (replace) {
      Replacement r;
      int error = BeginReplace(r, LookAtFile(path), ".test-");
      if (!error) error = WriteReplace(r, "new\r\n");
      if (!error) error = CommitReplace({&r}, Durability::renameOnly).error;
      struct stat st {};
      ::stat(path.c_str(), &st);
      seen +=
          " " + (error ? std::string(std::strerror(error)) : std::to_string(st.st_mode & 07777));
    }
    seen += "\n";
  }
  return seen;
}

// The same, seen by nobody in a child; "" when the child could not tell.
std::string AttributesSeenByNobody(const fs::path& dir,
                                   const std::vector<std::pair<std::string, bool>>& files) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return "";
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipeEnds[0]);
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    std::string seen = AttributesSeen(dir, files);
    ::_exit(::write(pipeEnds[1], seen.data(), seen.size()) == static_cast<ssize_t>(seen.size())
                ? 0
                : 3);
  }
  ::close(pipeEnds[1]);
  std::string seen;
  char buffer[4096];
  for (ssize_t n; pid > 0 && (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
    seen.append(buffer, static_cast<size_t>(n));
  ::close(pipeEnds[0]);
  int status = 0;
  if (pid < 0 || !ReapBy(pid, SteadyMs() + 10000, status) || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0)
    return "";
  return seen;
}
}  // namespace

// What a replacement cannot keep is told beforehand, and what it can is kept: root keeps
// everything; an ordinary user keeps a file's set-ID bits only where the new file keeps its
// owner and group (a file given to its replacer never gains the replacer's rights), and no
// attribute only root may set. Modes in decimal: 4095 is 07777, 511 0777.
TEST(Replace, WhatAReplacementCannotKeepIsToldBeforehand) {
  Scratch scratch("unkept");
  fs::path dir = scratch.station;
  bool root = ::geteuid() == 0;
  uid_t user = root ? 65534 : ::geteuid();
  gid_t group = root ? 65534 : ::getegid();
  struct File {
    const char* name;
    uid_t owner;
    gid_t group;
    mode_t mode;
    const char* attribute;  // set as root: a security.* one only root may set
  } files[] = {
      {"own", user, group, 07777, "user.station"},
      {"other-owner", 4242, group, 04777, nullptr},
      {"other-group", user, 4343, 02777, nullptr},
      {"secured", user, group, 0666, "security.station"},
  };
  std::vector<std::pair<std::string, bool>> seen = {{"missing", false}};
  for (const File& f : files) {
    bool made = root || (f.owner == user && f.group == group &&
                         f.attribute != std::string("security.station"));
    if (!made) continue;
    test_files::Put(dir / f.name, "old\r\n");
    if (f.attribute && ::setxattr((dir / f.name).c_str(), f.attribute, "north", 5, 0) != 0)
      GTEST_SKIP() << f.attribute << ": " << std::strerror(errno);
    ASSERT_EQ(::chown((dir / f.name).c_str(), f.owner, f.group), 0);
    ASSERT_EQ(::chmod((dir / f.name).c_str(), f.mode), 0);
    seen.push_back({f.name, false});
  }
  const std::string all =
      root ? "missing:\nown:\nother-owner:\nother-group:\nsecured:\n" : "missing:\nown:\n";
  EXPECT_EQ(AttributesSeen(dir, seen), all);
  if (!root) return;
  EXPECT_EQ(AttributesSeenByNobody(dir, seen),
            "missing:\n"
            "own:\n"
            "other-owner: the set-user-ID bit,\n"
            "other-group: the set-group-ID bit,\n"
            "secured: the extended attribute security.station,\n");
  for (auto& file : seen) file.second = file.first != "missing";
  EXPECT_EQ(AttributesSeenByNobody(dir, seen),
            "missing:\n"
            "own: 4095\n"
            "other-owner: the set-user-ID bit, 511\n"
            "other-group: the set-group-ID bit, 511\n"
            "secured: the extended attribute security.station, 438\n");
  EXPECT_EQ(Slurp(dir / "own"), "new\r\n");
  EXPECT_EQ(Attribute(dir / "own", "user.station"), "north");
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
    ASSERT_EQ(BeginReplace(r, LookAtFile((dir / "N.DAT").string()), ".test-"), 0);
    ASSERT_EQ(CommitReplace({&r}, Durability::renameOnly).error, 0);
    ::umask(old);
    struct stat st {};
    ::stat((dir / "N.DAT").c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, c.mode) << std::oct << c.mask;
  }
}

namespace {
// Checks A.DAT and B.DAT for replacing them together, turns B.DAT into a folder or makes it
// read-only, then begins the write phase: 0 when the check under the lock refused B.DAT with
// `expected` before any temporary was made and A.DAT stayed as it was, else the number of
// the check that failed.
int ChangedTargetOutcome(const fs::path& dir, bool toFolder, FileRefusal expected) {
  test_files::Put(dir / "A.DAT", "old a");
  test_files::Put(dir / "B.DAT", "old b");
  RunFiles files;
  files.files = {ReplacedRunFile("A.DAT", (dir / "A.DAT").string()),
                 ReplacedRunFile("B.DAT", (dir / "B.DAT").string())};
  if (CheckRunFiles(files).cause != FileRefusal::none) return 1;
  std::istringstream in;
  std::ostringstream out;
  Console console{in, out};
  if (toFolder) {
    fs::remove(dir / "B.DAT");
    fs::create_directory(dir / "B.DAT");
  } else {
    ::chmod((dir / "B.DAT").c_str(), 0444);
  }
  RunWrite write;
  WriteStop stop = BeginRunWrite(write, files, ".test-", console, "");
  if (stop.step != WriteStep::refused || stop.refusal.cause != expected) return 3;
  if (stop.file != 1) return 4;
  if (Slurp(dir / "A.DAT") != "old a") return 5;
  if (Entries(dir) != 2) return 6;
  return 0;
}
}  // namespace

// An old file turned into a folder, or made read-only, after the files were checked: the
// check under the lock refuses before any temporary is made, and both old files stay. Root may
// write a read-only file, so that case runs as nobody, in a child.
TEST(Replace, ATargetChangedAfterTheCheckIsRefusedUnderTheLock) {
  Scratch scratch("changed");
  fs::path dir = scratch.station;
  EXPECT_EQ(ChangedTargetOutcome(dir, true, FileRefusal::notRegular), 0);
  fs::remove_all(dir / "A.DAT");
  fs::remove_all(dir / "B.DAT");
  if (::geteuid() != 0) {
    EXPECT_EQ(ChangedTargetOutcome(dir, false, FileRefusal::unwritable), 0);
    return;
  }
  pid_t pid = ::fork();
  if (pid == 0) {
    const uid_t nobody = 65534;
    if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
      ::_exit(100);
    ::_exit(ChangedTargetOutcome(dir, false, FileRefusal::unwritable));
  }
  ASSERT_GT(pid, 0);
  int status = -1;
  ASSERT_TRUE(ReapBy(pid, SteadyMs() + 10000, status));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A folder put in the place of the one the files were checked in, the same files in it, is
// refused under the lock as moved: its lock was never taken, so another run could be writing
// there. Nothing is made in either folder, and the folder moved away keeps its files.
TEST(RunWrite, AFolderSwappedAfterTheCheckIsRefusedAsMoved) {
  Scratch scratch("swapped");
  fs::path dir = scratch.station / "sub", away = scratch.station / "away";
  fs::create_directory(dir);
  for (const char* name : {"A.DAT", "B.DAT"}) test_files::Put(dir / name, "old");
  RunFiles files;
  files.files = {ReplacedRunFile("A.DAT", (dir / "A.DAT").string()),
                 ReplacedRunFile("B.DAT", (dir / "B.DAT").string())};
  ASSERT_EQ(CheckRunFiles(files).cause, FileRefusal::none);
  fs::rename(dir, away);
  fs::create_directory(dir);
  for (const char* name : {"A.DAT", "B.DAT"}) test_files::Put(dir / name, "old");
  std::istringstream in;
  std::ostringstream out;
  Console console{in, out};
  RunWrite write;
  WriteStop stop = BeginRunWrite(write, files, ".test-", console, "");
  EXPECT_EQ(stop.step, WriteStep::refused);
  EXPECT_EQ(stop.refusal.cause, FileRefusal::moved);
  EXPECT_EQ(stop.file, 0u);
  EXPECT_EQ(stop.error, ESTALE);
  EXPECT_EQ(Entries(dir), 2u);
  EXPECT_EQ(Entries(away), 2u);
  EXPECT_EQ(Slurp(dir / "A.DAT"), "old");
}

// A file changed while the run asks keeps what it carries then, though the check under the
// lock skips what an unchanged file needs asked no more: an attribute given to A.DAT, whose
// first look found none, and the mode and set-group-ID bit given to B.DAT, whose first look
// found it writable, go to the new files; C.DAT, untouched, keeps its own. A hard link made
// and removed beside A.DAT (the run's try of one) changes nothing of this.
TEST(RunWrite, AChangeAfterTheFirstLookIsKept) {
  Scratch scratch("changed-kept");
  fs::path dir = scratch.station;
  for (const char* name : {"A.DAT", "B.DAT", "C.DAT"}) test_files::Put(dir / name, "old");
  ::chmod((dir / "C.DAT").c_str(), 0604);
  RunFiles files;
  files.files = {ReplacedRunFile("A.DAT", (dir / "A.DAT").string()),
                 ReplacedRunFile("B.DAT", (dir / "B.DAT").string()),
                 ReplacedRunFile("C.DAT", (dir / "C.DAT").string())};
  files.files[0].putBack = true;
  files.kind = ".test-";
  ASSERT_EQ(CheckRunFiles(files).cause, FileRefusal::none);
  ASSERT_EQ(UnkeptText(files), "");
  if (::setxattr((dir / "A.DAT").c_str(), "user.station", "north", 5, 0) != 0)
    GTEST_SKIP() << "no user.* attributes here: " << std::strerror(errno);
  ::chmod((dir / "B.DAT").c_str(), 02640);
  std::istringstream in;
  std::ostringstream out;
  Console console{in, out};
  RunWrite write;
  ASSERT_EQ(BeginRunWrite(write, files, ".test-", console, "").step, WriteStep::none);
  for (Replacement& r : write.files) WriteReplace(r, "new");
  ASSERT_EQ(CommitRunWrite(write, {0, 1, 2}, Durability::renameOnly).step, WriteStep::none);
  char value[16] = {};
  EXPECT_EQ(::getxattr((dir / "A.DAT").c_str(), "user.station", value, sizeof value), 5);
  EXPECT_STREQ(value, "north");
  struct stat b {
  }, c{};
  ASSERT_EQ(::stat((dir / "B.DAT").c_str(), &b), 0);
  ASSERT_EQ(::stat((dir / "C.DAT").c_str(), &c), 0);
  EXPECT_EQ(b.st_mode & 07777, 02640u);
  EXPECT_EQ(c.st_mode & 07777, 0604u);
  for (const char* name : {"A.DAT", "B.DAT", "C.DAT"}) EXPECT_EQ(Slurp(dir / name), "new");
}

// A folder that gives new files its own group (set-group-ID) makes a temporary in that
// group: a file of the runner's own user and group there still gets its group back, and a
// file of the folder's group keeps it. Root alone may give a folder another group here.
TEST(RunWrite, AFolderThatGivesItsGroupLeavesEachFileItsOwn) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give the folder another group here";
  Scratch scratch("group-folder");
  fs::path dir = scratch.station / "shared";
  fs::create_directory(dir);
  const gid_t folderGroup = 65534, ownGroup = ::getegid();
  ASSERT_NE(folderGroup, ownGroup);
  ASSERT_EQ(::chown(dir.c_str(), 0, folderGroup), 0);
  ASSERT_EQ(::chmod(dir.c_str(), 02775), 0);
  test_files::Put(dir / "OWN.DAT", "old");
  test_files::Put(dir / "SHARED.DAT", "old");
  ASSERT_EQ(::chown((dir / "OWN.DAT").c_str(), 0, ownGroup), 0);
  ASSERT_EQ(::chown((dir / "SHARED.DAT").c_str(), 0, folderGroup), 0);
  RunFiles files;
  files.files = {ReplacedRunFile("OWN.DAT", (dir / "OWN.DAT").string()),
                 ReplacedRunFile("SHARED.DAT", (dir / "SHARED.DAT").string())};
  ASSERT_EQ(CheckRunFiles(files).cause, FileRefusal::none);
  std::istringstream in;
  std::ostringstream out;
  Console console{in, out};
  RunWrite write;
  ASSERT_EQ(BeginRunWrite(write, files, ".test-", console, "").step, WriteStep::none);
  for (Replacement& r : write.files) WriteReplace(r, "new");
  ASSERT_EQ(CommitRunWrite(write, {0, 1}, Durability::renameOnly).step, WriteStep::none);
  struct stat own {
  }, shared{};
  ASSERT_EQ(::stat((dir / "OWN.DAT").c_str(), &own), 0);
  ASSERT_EQ(::stat((dir / "SHARED.DAT").c_str(), &shared), 0);
  EXPECT_EQ(own.st_gid, ownGroup);
  EXPECT_EQ(shared.st_gid, folderGroup);
  EXPECT_EQ(Slurp(dir / "OWN.DAT"), "new");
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
      err = BeginReplace(one, LookAtFile(first), ".test-");
      if (!err) err = WriteReplace(one, "new 1\r\n");
      if (!err) err = BeginReplace(two, LookAtFile(second), ".test-");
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
        EXPECT_NE(TemporaryMaker(name, ".test-"), 0) << name;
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

// The run's files checked before a dialogue writes anything: they refuse what a
// replacement would, and create nothing. A path through a plain file (`sub/F8.DAT` with
// `sub` a file) is a file not there, and a chain of three links is followed.
TEST(RunFiles, CheckRunFilesRefusesWithoutCreatingAFile) {
  Scratch scratch("textfile-check");
  fs::path dir = scratch.station;
  fs::create_directory(dir / "D.DAT");
  test_files::Put(dir / "sub", "a plain file");
  test_files::Put(dir / "end.DAT", "old");
  fs::create_symlink("end.DAT", dir / "L3");
  fs::create_symlink("L3", dir / "L2");
  fs::create_symlink("L2", dir / "L1");
  struct Case {
    const char* name;
    FileRefusal cause;
    int error;
  } cases[] = {
      {"D.DAT", FileRefusal::notRegular, EISDIR},
      {"new.DAT", FileRefusal::none, 0},
      {"nofolder/X.DAT", FileRefusal::folderUnwritable, ENOENT},
      {"L1", FileRefusal::none, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunFiles files;
    files.files = {ReplacedRunFile(c.name, (dir / c.name).string())};
    Refusal r = CheckRunFiles(files);
    EXPECT_EQ(r.cause, c.cause);
    EXPECT_EQ(r.error, c.error);
  }
  FileLook sub = LookAtFile((dir / "sub" / "F8.DAT").string());
  EXPECT_FALSE(sub.there);
  EXPECT_EQ(sub.error, 0);
  EXPECT_EQ(LookAtFile((dir / "L1").string()).file, (dir / "end.DAT").string());
  EXPECT_EQ(Entries(dir), 6u);
  Replacement r;
  EXPECT_EQ(BeginReplace(r, LookAtFile((dir / "D.DAT").string()), ".test-"), EISDIR);
  EXPECT_EQ(Entries(dir), 6u);
}

// Whether the runner may write a file it owns is told by the file's mode, as the kernel
// tells it (the owner's write bit; the superuser may write any), without asking the system;
// a file of another owner is asked (access). The refusal keeps its error, EACCES.
TEST(RunFiles, TheRunnersOwnFileIsToldWritableByItsMode) {
  Scratch scratch("own-file");
  fs::path dir = scratch.station;
  const bool root = ::geteuid() == 0;
  struct Case {
    const char* name;
    mode_t mode;
    bool other;  // given to another owner (as root only)
    FileRefusal cause;
    bool asked;  // access() asked of the file
  } cases[] = {
      {"own.DAT", 0644, false, FileRefusal::none, false},
      {"own-protected.DAT", 0444, false, root ? FileRefusal::none : FileRefusal::unwritable, false},
      {"other.DAT", 0644, true, FileRefusal::none, true},
      {"other-protected.DAT", 0444, true, FileRefusal::none, true},  // root may write it
  };
  for (const Case& c : cases) {
    if (c.other && !root) continue;
    SCOPED_TRACE(c.name);
    const std::string path = (dir / c.name).string();
    test_files::Put(dir / c.name, "old");
    if (c.other) {
      ASSERT_EQ(::chown(path.c_str(), 4242, 4242), 0);
    }
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    RunFiles files;
    files.files = {ReplacedRunFile(c.name, path)};
    TraceFileCalls(true);
    Refusal r = CheckRunFiles(files);
    std::vector<std::string> calls = FileCallTrace();
    TraceFileCalls(false);
    EXPECT_EQ(r.cause, c.cause);
    EXPECT_EQ(r.error, c.cause == FileRefusal::none ? 0 : EACCES);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "access " + path), c.asked ? 1 : 0);
  }
}

// The hard link beside the file to put back is tried only where it is not known to be
// makeable: on a file system known to make hard links (ext4 here) the runner's own file
// needs no try; one not known (vfat), a file system that cannot be asked, or a file of
// another owner (as root only) is tried as before, and the try leaves no name.
TEST(RunFiles, TheHardLinkIsTriedOnlyWhereItIsNotKnownToBeMakeable) {
  Scratch scratch("link-try");
  fs::path dir = scratch.station;
  struct Case {
    const char* name;
    long type;      // the file system's type as fstatfs gives it
    bool askFails;  // fstatfs fails
    bool other;     // the file is another user's
    bool tried;
  } cases[] = {
      {"a known file system", 0xEF53, false, false, false},
      {"one not known", 0x4d44, false, false, true},
      {"one that cannot be asked", 0xEF53, true, false, true},
      {"another user's file", 0xEF53, false, true, true},
  };
  for (const Case& c : cases) {
    if (c.other && ::geteuid() != 0) continue;
    SCOPED_TRACE(c.name);
    const std::string path = (dir / "F8.DAT").string();
    test_files::Put(dir / "F8.DAT", "old");
    if (c.other) {
      ASSERT_EQ(::chown(path.c_str(), 4242, 4242), 0);
    }
    RunFiles files;
    files.files = {ReplacedRunFile("F8.DAT", path)};
    files.files[0].putBack = true;
    files.kind = ".test-";
    GiveFileSystemType(c.type);
    TraceFileCalls(true);
    // The fstatfs is the call after the folder is opened for its lock.
    if (c.askFails) ArmFileFault(5, EIO);
    Refusal r = CheckRunFiles(files);
    ArmFileFault(0, 0);
    std::vector<std::string> calls = FileCallTrace();
    TraceFileCalls(false);
    GiveFileSystemType(0);
    EXPECT_EQ(r.cause, FileRefusal::none);
    auto called = [&](const std::string& call) {
      return std::count_if(calls.begin(), calls.end(),
                           [&](const std::string& made) { return made.starts_with(call + " "); });
    };
    EXPECT_EQ(called("fstatfs"), c.other ? 0 : 1);
    if (c.askFails) {
      ASSERT_GE(calls.size(), 5u);
      EXPECT_TRUE(calls[4].starts_with("fstatfs ")) << calls[4];
    }
    EXPECT_EQ(called("link"), c.tried ? 1 : 0);
    EXPECT_EQ(called("unlink"), c.tried ? 1 : 0);
    EXPECT_FALSE(files.files[0].noSecondName);
    EXPECT_EQ(Entries(dir), 1u);
    UnlockFolders(files.folders);
    fs::remove(dir / "F8.DAT");
  }
}

TEST(Replace, AReplacementOutOfScopeRemovesItsTemporary) {
  Scratch scratch("textfile-scope");
  fs::path dir = scratch.station;
  test_files::Put(dir / "W.DAT", "old\r\n");
  {
    Replacement r;
    ASSERT_EQ(BeginReplace(r, LookAtFile((dir / "W.DAT").string()), ".test-"), 0);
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
    ASSERT_EQ(BeginReplace(r, LookAtFile((dir / "F8.DAT").string()), ".test-"), 0);
    ASSERT_EQ(WriteReplace(r, content), 0);
    ASSERT_EQ(CommitReplace({&r}, Durability::durable).error, 0);
    EXPECT_TRUE(fs::is_symlink(dir / "F8.DAT"));
    EXPECT_EQ(Slurp(dir / "store" / "real.DAT"), content);
    EXPECT_EQ(Entries(dir / "store"), 1u);
  }
}

// Exactly the names the programs make, of the kind asked for, with or without their "~",
// and only once the process that made them is gone: an operator's look-alikes (the old
// shape of a dead process's names among them), a living process's name, a folder and a
// symbolic link so named are never touched, nor what the link names.
TEST(Temporaries, CleanUpRemovesExactlyTheNamesOfItsKindWhoseMakerIsGone) {
  Scratch scratch("stale");
  fs::path dir = scratch.station;
  pid_t gone = EndedProcessId();
  ASSERT_GT(gone, 0);
  const std::string dead = std::to_string(gone), alive = std::to_string(::getpid());
  const std::string removed[] = {".nodefit-WATCH.DAT.tmp-" + dead + "-AbC123",
                                 ".nodefit-F8.DAT.tmp-" + dead + "-zz9ZZ0~",
                                 ".nodefit-a-b.tmp-7.tmp-" + dead + "-000000",
                                 ".nodefit-W.tmp-2147483647-AbC123"};  // the greatest id
  const std::string kept[] = {".nodefit-2024-backup",
                              ".nodefit-1-config",
                              ".nodefit-" + dead + "-abcdef",  // the old shape
                              ".nodefit-" + dead + "-abcdef~",
                              ".nodefit-WATCH.DAT.tmp-" + alive + "-abcdef",  // a living maker
                              ".nodefit-WATCH.DAT.tmp-1-abcdef~",
                              ".nodefit-.tmp-" + dead + "-AbC123",  // no target's name
                              ".nodefit-W.tmp" + dead + "-AbC123",
                              ".nodefit-W-tmp-" + dead + "-AbC123",
                              ".nodefit-W.tmp-" + dead + "-AbC12",
                              ".nodefit-W.tmp-" + dead + "-AbC1234",
                              ".nodefit-W.tmp-" + dead + "-AbC12-",
                              ".nodefit-W.tmp-" + dead + "-AbC123~~",
                              ".nodefit-W.tmp-0-AbC123",
                              ".nodefit-W.tmp-0" + dead + "-AbC123",
                              ".nodefit-W.tmp--AbC123",
                              ".nodefit-W.tmp-12345678901-AbC123",
                              ".nodefit-W.tmp-2147483648-AbC123",
                              ".nodefit-W.tmp-4294967295-AbC123",
                              ".nodefit-W.tmp-" + dead + "_AbC123",
                              ".nodefit-W.tmp-" + dead + "-AbC.23",
                              ".nodefit-",
                              ".nodefitrc",
                              ".nodefiu-WATCH.DAT.tmp-" + dead + "-AbC123",  // a kind's look-alike
                              ".velta-WATCH.DAT.tmp-" + dead + "-AbC123",
                              "W.DAT"};
  for (const std::string& name : removed) test_files::Put(dir / name, "left by a killed run");
  for (const std::string& name : kept) test_files::Put(dir / name, "the operator's");
  fs::create_directory(dir / (".nodefit-W.tmp-" + dead + "-Folder"));
  fs::create_symlink("W.DAT", dir / (".nodefit-W.tmp-" + dead + "-Link01"));
  int folder = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);  // as the lock opens it
  ASSERT_GE(folder, 0);
  RemoveStaleTemporaries(folder, dir.string(), nodefitTemporaries);
  ::close(folder);
  for (const std::string& name : removed) EXPECT_FALSE(fs::exists(dir / name)) << name;
  for (const std::string& name : kept) EXPECT_EQ(Slurp(dir / name), "the operator's") << name;
  EXPECT_TRUE(fs::is_directory(dir / (".nodefit-W.tmp-" + dead + "-Folder")));
  EXPECT_TRUE(fs::is_symlink(dir / (".nodefit-W.tmp-" + dead + "-Link01")));
}

// A fresh name carries the target's name, the tag and this process; one for the longest
// file name is cut to fit a file name, and never inside a character.
TEST(Temporaries, AFreshNameNamesItsTargetAndItsMaker) {
  std::string ours =
      std::string(veltaTemporaries) + "F8VELTA.TMP.tmp-" + std::to_string(::getpid()) + "-";
  for (int i = 0; i < 100; ++i) {
    std::string name = TemporaryName(veltaTemporaries, "F8VELTA.TMP");
    EXPECT_TRUE(name.starts_with(ours)) << name;
    EXPECT_EQ(name.size(), ours.size() + temporarySuffixLength) << name;
    EXPECT_EQ(TemporaryMaker(name, veltaTemporaries), ::getpid()) << name;
    EXPECT_EQ(TemporaryMaker(name + "~", veltaTemporaries), ::getpid()) << name;
    EXPECT_EQ(TemporaryMaker(name, nodefitTemporaries), 0) << name;
  }
  // Two-byte characters: the room left (223 bytes) ends inside one.
  std::string accented;
  for (int i = 0; i < 127; ++i) accented += "\xc3\xa9";
  for (const std::string& target : {std::string(255, 'A'), accented + "A"}) {
    std::string name = TemporaryName(nodefitTemporaries, target) + "~";
    EXPECT_LE(name.size(), 255u);
    EXPECT_NE(TemporaryMaker(name, nodefitTemporaries), 0) << name;
    std::string kept =
        name.substr(nodefitTemporaries.size(), name.find(temporaryTag) - nodefitTemporaries.size());
    EXPECT_TRUE(target.starts_with(kept));
    EXPECT_NE(static_cast<unsigned char>(target[kept.size()]) & 0xC0, 0x80) << kept.size();
  }
  // Made and removed for real: the longest name is a name the folder takes.
  Scratch scratch("long-target");
  fs::path dir = scratch.station;
  std::string target = (dir / std::string(255, 'L')).string();
  Replacement r;
  ASSERT_EQ(BeginReplace(r, LookAtFile(target), nodefitTemporaries), 0);
  ASSERT_EQ(CommitReplace({&r}, Durability::renameOnly).error, 0);
  EXPECT_EQ(Entries(dir), 1u);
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
    ASSERT_EQ(BeginReplace(one, LookAtFile((far / "F8.DAT").string()), ".test-"), 0);
    ASSERT_EQ(BeginReplace(two, LookAtFile((dir / "W.DAT").string()), ".test-"), 0);
    ASSERT_EQ(CommitReplace({&one, &two}, Durability::renameOnly).error, 0);
  }
  Replacement one, two;
  ASSERT_EQ(BeginReplace(one, LookAtFile((dir / "F10.DAT").string()), ".test-"), 0);
  ASSERT_EQ(BeginReplace(two, LookAtFile((dir / "W.DAT").string()), ".test-"), 0);
  EXPECT_EQ(Entries(dir), 4u);  // the folder, W.DAT and the two temporaries
  RemoveNotedTemporaries();     // as the handler does
  EXPECT_FALSE(fs::exists(one.temp));
  EXPECT_FALSE(fs::exists(two.temp));
  EXPECT_EQ(Entries(dir), 2u);
  EXPECT_EQ(Entries(far), 1u);
}

namespace {
// The folders recorded for files in each folder given (a file a folder, none there yet), as a
// run's check records them, each folder once.
FolderLocks FoldersOf(const std::vector<fs::path>& folders) {
  RunFiles files;
  for (size_t i = 0; i < folders.size(); ++i) {
    std::string name = "W" + std::to_string(i) + ".DAT";
    files.files.push_back(ReplacedRunFile(name, (folders[i] / name).string()));
  }
  EXPECT_EQ(CheckRunFiles(files).cause, FileRefusal::none);
  return std::move(files.folders);
}

std::vector<std::string> PathsOf(const FolderLocks& locks) {
  std::vector<std::string> paths;
  for (const RunFolder& f : locks.folders) paths.push_back(f.path);
  return paths;
}

size_t OpenCount(const FolderLocks& locks) {
  size_t open = 0;
  for (const RunFolder& f : locks.folders) open += f.fd >= 0;
  return open;
}
}  // namespace

// One folder reached by two paths is locked once; a lock held elsewhere makes a try take
// nothing, and a wait for several folders takes them all, in one order whatever the order
// given, so that two runs never each hold one and wait for the other.
TEST(FolderLock, LocksAreExclusiveTakenOnceAndAllOrNone) {
  Scratch scratch("lock");
  fs::path dir = scratch.station, other = scratch.root / "other";
  fs::create_directory(other);
  fs::create_directory_symlink(dir, scratch.root / "alias");
  // Told by device and inode, not by the paths' text.
  RunFiles files;
  files.files = {ReplacedRunFile("F8.DAT", (dir / "F8.DAT").string()),
                 ReplacedRunFile("W.DAT", (scratch.root / "alias/W.DAT").string())};
  ASSERT_EQ(CheckRunFiles(files).cause, FileRefusal::none);
  EXPECT_EQ(PathsOf(files.folders), std::vector<std::string>{dir.string()});
  files.files[1].path = (other / "W.DAT").string();
  ASSERT_EQ(CheckRunFiles(files).cause, FileRefusal::none);
  EXPECT_EQ(PathsOf(files.folders).size(), 2u);
  FolderLocks a = FoldersOf({dir, scratch.root / "alias"}), b = FoldersOf({other, dir});
  ASSERT_EQ(LockFolders(a, false), 0);
  EXPECT_EQ(OpenCount(a), 1u);
  EXPECT_EQ(LockFolders(b, false), EWOULDBLOCK);
  EXPECT_EQ(OpenCount(b), 2u);         // kept open for the wait, but none of them held
  FolderLocks c = FoldersOf({other});  // the other folder was not kept by the failed try
  EXPECT_EQ(LockFolders(c, false), 0);
  UnlockFolders(c);
  UnlockFolders(a);
  EXPECT_EQ(LockFolders(b, true), 0);
  EXPECT_EQ(OpenCount(b), 2u);
  auto lockOrder = [](const FolderLocks& locks) {
    std::vector<std::pair<dev_t, ino_t>> order;
    for (const RunFolder& f : locks.folders) {
      struct stat st {};
      ::fstat(f.fd, &st);
      order.emplace_back(st.st_dev, st.st_ino);
    }
    return order;
  };
  auto taken = lockOrder(b);
  UnlockFolders(b);
  FolderLocks d = FoldersOf({dir, other});
  ASSERT_EQ(LockFolders(d, true), 0);
  EXPECT_EQ(lockOrder(d), taken);
  EXPECT_EQ(Entries(dir), 0u);  // the folder itself is locked: no lock file
}

// A folder recorded and then moved away, another put in its place before it is opened, is
// refused (ESTALE) and nothing stays open: one folder is never opened, nor locked, twice.
TEST(FolderLock, AFolderMovedBeforeItIsOpenedIsRefused) {
  Scratch scratch("lock-moved");
  fs::path dir = scratch.station, other = scratch.root / "other";
  fs::create_directory(other);
  FolderLocks locks = FoldersOf({dir, other});
  UnlockFolders(locks);
  ASSERT_EQ(locks.folders.size(), 2u);
  fs::rename(other, scratch.root / "moved");
  fs::create_directory_symlink(dir, other);  // the same path now leads to the first folder
  EXPECT_EQ(OpenFolders(locks), ESTALE);
  EXPECT_EQ(OpenCount(locks), 0u);
  fs::remove(other);
  fs::rename(scratch.root / "moved", other);
  EXPECT_EQ(LockFolders(locks, false), 0);
  EXPECT_EQ(OpenCount(locks), 2u);
}

// A file is told by its device and its inode together; and a file's other names are counted
// as they are when the count ends: a second name that a run at once dropped while the
// folder was listed (the status given still counts it) is no other name.
TEST(SameFile, TheDeviceAndInodeTellAFileAndOtherNamesAreCountedAgain) {
  struct stat one {
  }, other{};
  one.st_dev = 1;
  one.st_ino = 7;
  other = one;
  EXPECT_TRUE(SameInode(one, other));
  other.st_dev = 2;
  EXPECT_FALSE(SameInode(one, other));

  Scratch scratch("other-names");
  fs::path file = scratch.station / "VELTA.OUT", second = scratch.root / "kept";
  test_files::Put(file, "report\r\n");
  fs::create_hard_link(file, second);
  struct stat linked {};
  ASSERT_EQ(::stat(file.c_str(), &linked), 0);
  EXPECT_EQ(OtherNames(file.string(), linked), 1u);
  fs::remove(second);  // dropped after the status was taken
  EXPECT_EQ(OtherNames(file.string(), linked), 0u);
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

// A folder's names come whole in one pass, however many buffers they fill, "." and ".."
// left out; a read that fails ends the listing and says so, and a folder open already stays
// open.
TEST(FileNames, AFolderIsListedWholeInOnePassAndItsFailureTold) {
  Scratch scratch("listing");
  fs::path dir = scratch.station;
  auto listed = [](FolderListing& listing) {
    std::vector<std::string> names;
    for (std::string_view name; NextFolderName(listing, name);) names.emplace_back(name);
    std::sort(names.begin(), names.end());
    return names;
  };
  FolderListing empty;
  ASSERT_EQ(ListFolder(empty, dir.string()), 0);
  EXPECT_TRUE(listed(empty).empty());
  std::vector<std::string> expected;
  for (int i = 0; i < 5000; ++i) {  // some seven of the listing's buffers
    expected.push_back("a-name-of-some-length-" + std::to_string(i));
    test_files::Put(dir / expected.back(), "");
  }
  std::sort(expected.begin(), expected.end());
  FolderListing whole;
  ASSERT_EQ(ListFolder(whole, dir.string()), 0);
  EXPECT_EQ(listed(whole), expected);
  EXPECT_EQ(whole.error, 0);

  int folder = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  {
    FolderListing cut;
    cut.fd = folder;
    ArmFileFault(2, EIO);  // the second buffer's read
    size_t given = listed(cut).size();
    EXPECT_EQ(cut.error, EIO);
    EXPECT_GT(given, 0u);
    EXPECT_LT(given, expected.size());
  }
  EXPECT_EQ(::fcntl(folder, F_GETFD), FD_CLOEXEC);  // still open
  ::close(folder);
  FolderListing missing, file;
  EXPECT_EQ(ListFolder(missing, (dir / "missing").string()), ENOENT);
  EXPECT_TRUE(listed(missing).empty());
  EXPECT_EQ(ListFolder(file, (dir / expected[0]).string()), ENOTDIR);
}
