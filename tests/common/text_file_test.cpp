#include "text_file.h"

#include <gtest/gtest.h>

#include "files.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace fs = std::filesystem;
using test_files::Slurp;

static fs::path ScratchDir(const char* name) {
  fs::path dir = fs::temp_directory_path() / (std::string("textfile-") + name + "-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

TEST(TextFile, LinesEndAtLfWithOrWithoutCr) {
  LineCursor cursor{"one\r\ntwo\nthree\r\n\r\nlast"};
  std::string_view line;
  std::vector<std::string> got;
  while (NextLine(cursor, line)) got.emplace_back(line);
  EXPECT_EQ(got, (std::vector<std::string>{"one", "two", "three", "", "last"}));
}

TEST(TextFile, CappedLineReadingKeepsTheStartAndSkipsTheRest) {
  fs::path dir = ScratchDir("capped");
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
  fs::remove_all(dir);
}

// A report file is written over in place: a longer old file must not leave its tail, and a
// failed write must not leave old rows behind new ones.
TEST(TextFile, OutFileReplacesAnOldFileWhole) {
  fs::path dir = ScratchDir("outfile");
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
  fs::remove_all(dir);
}

TEST(TextFile, ReplaceKeepsTheOldFileUntilCommitAndItsPermissions) {
  fs::path dir = ScratchDir("replace");
  std::string target = (dir / "W.DAT").string();
  std::ofstream(target, std::ios::binary) << "old\r\n";
  ::chmod(target.c_str(), 0640);

  ReplaceFile r;
  ASSERT_EQ(BeginReplace(r, target), 0);
  ASSERT_EQ(ReplaceWrite(r, "new\r\n"), 0);
  EXPECT_EQ(Slurp(target), "old\r\n");
  ASSERT_EQ(CommitReplace(r), 0);
  EXPECT_EQ(Slurp(target), "new\r\n");
  struct stat st {};
  ::stat(target.c_str(), &st);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  fs::remove_all(dir);
}

TEST(TextFile, EveryFailingStepOfAReplaceLeavesTheOldFile) {
  fs::path dir = ScratchDir("faults");
  std::string target = (dir / "W.DAT").string();
  for (long step = 1; step <= 8; ++step) {
    std::ofstream(target, std::ios::binary | std::ios::trunc) << "old\r\n";
    ArmFileFault(step, ENOSPC);
    ReplaceFile r;
    int err = BeginReplace(r, target);
    if (!err) err = ReplaceWrite(r, "new\r\n");
    if (!err) err = CommitReplace(r);
    AbortReplace(r);
    bool faulted = fileFaults.failAt == 0;
    ArmFileFault(0, 0);
    if (!faulted) break;  // every step has been failed once
    EXPECT_EQ(err, ENOSPC) << step;
    std::string now = Slurp(target);
    // The directory sync comes after the rename: the new file is whole by then.
    EXPECT_TRUE(now == "old\r\n" || (step >= 6 && now == "new\r\n")) << step << now;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << step;
  }
  fs::remove_all(dir);
}

TEST(TextFile, ReplacingADirectoryIsRefused) {
  fs::path dir = ScratchDir("isdir");
  fs::create_directory(dir / "W.DAT");
  ReplaceFile r;
  EXPECT_EQ(BeginReplace(r, (dir / "W.DAT").string()), EISDIR);
  fs::remove_all(dir);
}
