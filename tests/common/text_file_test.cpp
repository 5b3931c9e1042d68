#include "common/text_file.h"

#include <gtest/gtest.h>

#include "tests/support/files.h"
#include "tests/support/scratch.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using test_files::Slurp;


TEST(TextFile, LinesEndAtLfWithOrWithoutCr) {
  LineCursor cursor{"one\r\ntwo\nthree\r\n\r\nlast"};
  std::string_view line;
  std::vector<std::string> got;
  while (NextLine(cursor, line)) got.emplace_back(line);
  EXPECT_EQ(got, (std::vector<std::string>{"one", "two", "three", "", "last"}));
}

TEST(TextFile, CappedLineReadingKeepsTheStartAndSkipsTheRest) {
  Scratch scratch("textfile-capped");
  fs::path dir = scratch.station;
  std::ofstream(dir / "f", std::ios::binary) << std::string(1000, 'x') << "\r\nnext\n";
  std::FILE* f = std::fopen((dir / "f").c_str(), "rb");
  std::string line;
  bool cut = false;
  ASSERT_TRUE(ReadLineCapped(f, line, 255, cut));
  EXPECT_EQ(line.size(), 255u);
  EXPECT_TRUE(cut);
  ASSERT_TRUE(ReadLineCapped(f, line, 255, cut));
  EXPECT_EQ(line, "next");
  EXPECT_FALSE(cut);
  EXPECT_FALSE(ReadLineCapped(f, line, 255, cut));
  std::fclose(f);
}

// A report file is written over in place: a longer old file must not leave its tail, and a
// failed write must not leave old rows behind new ones.
TEST(TextFile, OutFileReplacesAnOldFileWhole) {
  Scratch scratch("textfile-outfile");
  fs::path dir = scratch.station;
  std::string path = (dir / "VELTA.OUT").string();
  test_files::Put(path, std::string(5000, 'o'));
  OutFile out;
  ASSERT_EQ(CreateOutFile(out, path), 0);
  ASSERT_EQ(OutWrite(out, "new\r\n"), 0);
  ASSERT_EQ(CloseOutFile(out), 0);
  EXPECT_EQ(Slurp(path), "new\r\n");

  test_files::Put(path, std::string(5000, 'o'));
  ASSERT_EQ(CreateOutFile(out, path), 0);
  ArmFileFault(1, ENOSPC);
  EXPECT_EQ(OutWrite(out, "new\r\n"), ENOSPC);
  EXPECT_EQ(CloseOutFile(out), ENOSPC);
  EXPECT_EQ(Slurp(path), "");

  ASSERT_EQ(CreateOutFile(out, "/dev/null"), 0);  // not a regular file: nothing to cut
  ASSERT_EQ(OutWrite(out, "new\r\n"), 0);
  EXPECT_EQ(CloseOutFile(out), 0);
}

namespace {
size_t Entries(const fs::path& dir) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

// The lines a whole text gives, read the simple way: cut at the mark, then walked in memory.
std::vector<std::string> LinesInMemory(std::string text, int endMark) {
  if (endMark >= 0) text = text.substr(0, text.find(static_cast<char>(endMark)));
  LineCursor cursor{text};
  std::string_view line;
  std::vector<std::string> lines;
  while (NextLine(cursor, line)) lines.emplace_back(line);
  return lines;
}

std::vector<std::string> LinesInPieces(const std::string& path, int endMark, size_t& longestPiece) {
  LineReader reader;
  EXPECT_EQ(OpenLineReader(reader, path, endMark), 0);
  std::vector<std::string> lines;
  std::string line;
  std::string_view piece;
  bool lineEnds = false;
  longestPiece = 0;
  while (NextLinePiece(reader, piece, lineEnds)) {
    longestPiece = std::max(longestPiece, piece.size());
    line.append(piece);
    if (lineEnds) lines.push_back(std::exchange(line, {}));
  }
  EXPECT_TRUE(line.empty());
  EXPECT_EQ(CloseLineReader(reader), 0);
  return lines;
}
}  // namespace

// Pieces put together give the lines that reading the whole text gives, with line ends and
// end-of-file marks falling on and beside the reader's buffer boundary.
TEST(TextFile, LinesReadInPiecesMatchTheWholeText) {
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
      longLine + "\r\nnext\r\n",        // the CR is the buffer's last character
      longLine + "\r\x1a",              // the mark right behind it
      longLine + "\r",                  // the CR at the very end
      longLine + "b\nnext",
      std::string(3 * edge + 17, 'z') + "\r\n" + std::string(edge, 'y'),
      "a\rb\r\n",                       // a CR inside a line is a character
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
  EXPECT_EQ(CheckReadable((dir / "missing").string()), ENOENT);
}

TEST(TextFile, ReplaceKeepsTheOldFileUntilCommitAndItsPermissions) {
  Scratch scratch("textfile-replace");
  fs::path dir = scratch.station;
  std::string target = (dir / "W.DAT").string();
  std::ofstream(target, std::ios::binary) << "old\r\n";
  ::chmod(target.c_str(), 0640);

  Replacement r;
  ASSERT_EQ(BeginReplace(r, target, ".test-"), 0);
  ASSERT_EQ(WriteReplace(r, "new\r\n"), 0);
  EXPECT_EQ(Slurp(target), "old\r\n");
  ASSERT_EQ(CommitReplace({&r}, Durability::durable), 0);
  EXPECT_EQ(Slurp(target), "new\r\n");
  struct stat st {};
  ::stat(target.c_str(), &st);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(Entries(dir), 1u);
}

TEST(TextFile, ANewFileHasMode0666LessTheUmask) {
  Scratch scratch("textfile-umask");
  fs::path dir = scratch.station;
  mode_t old = ::umask(027);
  Replacement r;
  ASSERT_EQ(BeginReplace(r, (dir / "N.DAT").string(), ".test-"), 0);
  ASSERT_EQ(CommitReplace({&r}, Durability::renameOnly), 0);
  ::umask(old);
  struct stat st {};
  ::stat((dir / "N.DAT").c_str(), &st);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Two files committed together: every step failed in turn leaves both old files as they
// were until the first rename, and never the second file new beside the first one old.
TEST(TextFile, EveryFailingStepOfACommitOfTwoLeavesBothOldFiles) {
  Scratch scratch("textfile-faults");
  fs::path dir = scratch.station;
  std::string first = (dir / "F8.DAT").string(), second = (dir / "W.DAT").string();
  int beforeCommit = 0, inCommit = 0;  // failed steps of the writes and of the commit
  for (long step = 1;; ++step) {
    test_files::Put(first, "old 1\r\n");
    test_files::Put(second, "old 2\r\n");
    ArmFileFault(step, EIO);
    int err = 0;
    bool committing = false;
    {
      Replacement one, two;
      err = BeginReplace(one, first, ".test-");
      if (!err) err = WriteReplace(one, "new 1\r\n");
      if (!err) err = BeginReplace(two, second, ".test-");
      if (!err) err = WriteReplace(two, std::string(100000, 'n'));  // flushed once before the commit
      if (!err) {
        committing = true;
        err = CommitReplace({&one, &two}, Durability::durable);
      }
    }
    bool faulted = FileFaultSprung();
    ArmFileFault(0, 0);
    std::string now1 = Slurp(first), now2 = Slurp(second);
    EXPECT_EQ(Entries(dir), 2u) << step;  // no temporary left, committed or not
    if (!faulted) {
      EXPECT_EQ(err, 0);
      EXPECT_EQ(now1, "new 1\r\n");
      break;
    }
    ++(committing ? inCommit : beforeCommit);
    EXPECT_EQ(err, EIO) << step;
    EXPECT_TRUE(now1 == "old 1\r\n" || now1 == "new 1\r\n") << step;
    EXPECT_TRUE(now2 == "old 2\r\n" || now2.size() == 100000) << step;
    EXPECT_TRUE(now1 == "new 1\r\n" || now2 == "old 2\r\n") << step;
    ASSERT_LT(step, 50);
  }
  EXPECT_GT(beforeCommit, 0);
  EXPECT_GT(inCommit, 0);
}

// Checks made before a dialogue writes anything: they refuse what a replacement would, and
// create nothing.
TEST(TextFile, CheckReplaceRefusesWithoutCreatingAFile) {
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

TEST(TextFile, AReplacementOutOfScopeRemovesItsTemporary) {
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
TEST(TextFile, ReplacingThroughASymbolicLinkKeepsTheLink) {
  Scratch scratch("textfile-link");
  fs::path dir = scratch.station;
  fs::create_directory(dir / "store");
  fs::create_symlink("store/real.DAT", dir / "F8.DAT");  // dangling
  for (const char* content : {"first\r\n", "second\r\n"}) {
    Replacement r;
    ASSERT_EQ(BeginReplace(r, (dir / "F8.DAT").string(), ".test-"), 0);
    ASSERT_EQ(WriteReplace(r, content), 0);
    ASSERT_EQ(CommitReplace({&r}, Durability::durable), 0);
    EXPECT_TRUE(fs::is_symlink(dir / "F8.DAT"));
    EXPECT_EQ(Slurp(dir / "store" / "real.DAT"), content);
    EXPECT_EQ(Entries(dir / "store"), 1u);
  }
}

TEST(TextFile, StaleTemporariesAreRemovedAndNothingElse) {
  Scratch scratch("textfile-stale");
  fs::path dir = scratch.station;
  test_files::Put(dir / ".test-AbC123", "left by a killed run");
  test_files::Put(dir / "W.DAT", "kept");
  fs::create_directory(dir / ".test-folder");
  RemoveStaleTemporaries(dir.string(), ".test-");
  EXPECT_FALSE(fs::exists(dir / ".test-AbC123"));
  EXPECT_TRUE(fs::exists(dir / "W.DAT"));
  EXPECT_TRUE(fs::exists(dir / ".test-folder"));
}

TEST(TextFile, AFolderLockIsExclusiveUntilReleased) {
  Scratch scratch("textfile-lock");
  fs::path dir = scratch.station;
  FolderLock a, b;
  ASSERT_EQ(TryLockFolder(a, dir.string()), 0);
  EXPECT_EQ(TryLockFolder(b, dir.string()), EWOULDBLOCK);
  UnlockFolder(a);
  EXPECT_EQ(TryLockFolder(b, dir.string()), 0);
  EXPECT_EQ(Entries(dir), 0u);  // the folder itself is locked: no lock file
}
