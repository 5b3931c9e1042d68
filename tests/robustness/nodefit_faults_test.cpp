// NODEFIT's writes under real faults, with the real executable: every line of the element
// file and of the watch list failing in turn, the process killed at random moments, a
// watch list that is a directory and linked files. After each the element
// file and the watch list are each the old file or the complete new one, never a mixture
// or a truncated file, and a failure ends with its documented report and status.
#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/scratch.h"
#include "tests/support/screen_texts.h"
#include "tests/support/worked_example.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <random>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {
using test_files::Put;
using test_files::Slurp;
using test_files::Snapshot;

using test_files::oldF8Elements;
using test_files::PrepareNodefitFolder;

// The worked example's answers: F8, orbits 12345 and 12359.
const std::string workedTyped = test_files::WorkedAnswers();

// The worked example's blocks under a header longer than the whole element file, so that
// every line of the new list lies beyond the element file's size (the size limit below
// fails one file at a time).
const std::string oldWatch = [] {
  std::string blocks = test_files::WorkedWatchList();
  return "STATION WATCH LIST " + std::string(400, '=') + blocks.substr(blocks.find("\r\n"));
}();

struct NewFiles {
  std::string elements, watch;
};

// What a run without faults writes.
NewFiles Reference() {
  Scratch s("reference");
  PrepareNodefitFolder(s.station, oldWatch);
  ChildOutcome o = RunChild(NodefitPlan(s.station, workedTyped));
  EXPECT_EQ(o.status, 0) << o.screen;
  NewFiles files{Slurp(s.station / "F8.DAT"), Slurp(s.station / "WATCH.DAT")};
  return files;
}

// The offset just past each line end of a CR LF text.
std::vector<size_t> LineEnds(const std::string& text) {
  std::vector<size_t> ends;
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
    ends.push_back(at + 2);
  return ends;
}
}  // namespace

// RLIMIT_FSIZE makes the write that crosses the limit fail part-way with EFBIG (code 27),
// a real short write of the operating system. Each limit below stops one line of the new
// element file or of the new watch list one byte short.
TEST(NodefitFaults, AFailedWriteOfAnyLineLeavesBothOldFiles) {
  NewFiles fresh = Reference();
  ASSERT_EQ(LineEnds(fresh.elements).size(), 18u);
  ASSERT_GT(LineEnds(fresh.watch).front(), fresh.elements.size());

  struct Limit {
    long long bytes;
    const char* failingFile;  // nullptr: every write fits
  };
  std::vector<Limit> limits{{0, "F8.DAT"}};
  for (size_t end : LineEnds(fresh.elements))
    limits.push_back({static_cast<long long>(end) - 1, "F8.DAT"});
  for (size_t end : LineEnds(fresh.watch))
    limits.push_back({static_cast<long long>(end) - 1, "WATCH.DAT"});
  limits.push_back({static_cast<long long>(fresh.watch.size()), nullptr});

  for (const Limit& limit : limits) {
    Scratch s("line-fault");
    PrepareNodefitFolder(s.station, oldWatch);
    ChildPlan plan = NodefitPlan(s.station, workedTyped);
    plan.fileSizeLimit = limit.bytes;
    ChildOutcome o = RunChild(plan);
    auto after = Snapshot(s.station);
    if (!limit.failingFile) {
      EXPECT_EQ(o.status, 0) << o.screen;
      EXPECT_EQ(after, (std::map<std::string, std::string>{{"F8.DAT", fresh.elements},
                                                           {"WATCH.DAT", fresh.watch}}));
    } else {
      std::string report = std::string("Runtime error 027 at ") + limit.failingFile + ".\n";
      EXPECT_EQ(o.status, 27) << limit.bytes;
      EXPECT_TRUE(o.screen.ends_with(report)) << limit.bytes << ": " << o.screen;
      // Both files are replaced together or not at all.
      EXPECT_EQ(after, (std::map<std::string, std::string>{{"F8.DAT", oldF8Elements},
                                                           {"WATCH.DAT", oldWatch}}))
          << "limit " << limit.bytes;
    }
  }
}

// SIGKILL cannot be caught: whatever instant it lands, the files must still be whole. A
// temporary may be left behind then; it is never one of the two files.
TEST(NodefitFaults, AKillAtAnyMomentLeavesEachFileOldOrNew) {
  NewFiles fresh = Reference();
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 5; ++i) Reference();
  auto runTime = (std::chrono::steady_clock::now() - start) / 5;

  std::mt19937 random(20261223);
  std::uniform_int_distribution<long long> delay(
      0, std::chrono::duration_cast<std::chrono::microseconds>(runTime).count() * 3 / 2);
  int killed = 0, midRewrite = 0, elementsOnly = 0, both = 0, neither = 0;
  const int kills = 150;
  for (int i = 0; i < kills; ++i) {
    Scratch s("kill");
    PrepareNodefitFolder(s.station, oldWatch);
    Child child = StartChild(NodefitPlan(s.station, workedTyped));
    ASSERT_GT(child.pid, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
    ::kill(child.pid, SIGKILL);
    ChildOutcome o = FinishChild(child);
    if (o.signal == SIGKILL)
      ++killed;
    else
      EXPECT_EQ(o.status, 0) << o.screen;

    bool temporaryLeft = false;
    for (const auto& [name, text] : Snapshot(s.station)) {
      if (name == "F8.DAT" || name == "WATCH.DAT") continue;
      EXPECT_TRUE(name.starts_with(".nodefit-")) << name;
      temporaryLeft = true;
    }
    std::string elements = Slurp(s.station / "F8.DAT"), watch = Slurp(s.station / "WATCH.DAT");
    bool newElements = elements == fresh.elements, newWatch = watch == fresh.watch;
    EXPECT_TRUE(newElements || elements == oldF8Elements) << "kill " << i << ": torn element file";
    EXPECT_TRUE(newWatch || watch == oldWatch) << "kill " << i << ": torn watch list";
    EXPECT_FALSE(newWatch && !newElements) << "kill " << i << ": list ahead of the element file";
    midRewrite += temporaryLeft;
    both += newElements && newWatch;
    elementsOnly += newElements && !newWatch;
    neither += !newElements && !newWatch;
  }
  std::printf(
      "%d kills: %d landed before the end (%d during a rewrite); files after: "
      "%d old, %d new element file with the old list, %d both new\n",
      kills, killed, midRewrite, neither, elementsOnly, both);
  EXPECT_GT(killed, 0);
}

// A watch list or an element file that is no regular file is named for what it is, before
// a crossing is asked, never waited on, and nothing is written.
TEST(NodefitFaults, OddFilesAreNamedForWhatTheyAre) {
  enum Kind { folder, fifo, socketFile, nullLink };
  const char* kindText[] = {"a folder", "a named pipe", "a socket", "a character device"};
  // The explanation, its line broken where the names put the break.
  struct Case {
    const char* file;
    Kind kind;
    const char* told;
  } cases[] = {
      {"WATCH.DAT", folder,
       " WATCH.DAT is a folder, not a regular file; nothing was written. Put a plain\n"
       " file there or remove it, then run NODEFIT again.\n"},
      {"WATCH.DAT", fifo,
       " WATCH.DAT is a named pipe, not a regular file; nothing was written. Put a plain\n"
       " file there or remove it, then run NODEFIT again.\n"},
      {"WATCH.DAT", socketFile,
       " WATCH.DAT is a socket, not a regular file; nothing was written. Put a plain\n"
       " file there or remove it, then run NODEFIT again.\n"},
      {"WATCH.DAT", nullLink,
       " WATCH.DAT is a character device, not a regular file; nothing was written. Put a\n"
       " plain file there or remove it, then run NODEFIT again.\n"},
      {"F8.DAT", folder,
       " F8.DAT is a folder, not a regular file; nothing was written. Put a plain file\n"
       " there or remove it, then run NODEFIT again.\n"},
      {"F8.DAT", fifo,
       " F8.DAT is a named pipe, not a regular file; nothing was written. Put a plain\n"
       " file there or remove it, then run NODEFIT again.\n"},
      {"F8.DAT", socketFile,
       " F8.DAT is a socket, not a regular file; nothing was written. Put a plain file\n"
       " there or remove it, then run NODEFIT again.\n"},
      {"F8.DAT", nullLink,
       " F8.DAT is a character device, not a regular file; nothing was written. Put a\n"
       " plain file there or remove it, then run NODEFIT again.\n"},
  };
  for (const Case& c : cases) {
    std::string name = std::string(c.file) + " as " + kindText[c.kind];
    SCOPED_TRACE(name);
    Scratch s("odd");
    std::filesystem::path path = s.station / c.file;
    PrepareNodefitFolder(s.station, oldWatch);
    std::filesystem::remove(path);
    if (c.kind == folder) std::filesystem::create_directory(path);
    if (c.kind == fifo) {
      ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0);
    }
    if (c.kind == nullLink) std::filesystem::create_symlink("/dev/null", path);
    if (c.kind == socketFile) {
      ASSERT_TRUE(test_files::MakeSocketFile(path));
    }
    auto before = Snapshot(s.station);
    ChildPlan plan = NodefitPlan(s.station, workedTyped);
    plan.deadlineSeconds = 10;
    ChildOutcome o = RunChild(plan);
    int code = c.kind == folder ? EISDIR : EINVAL;
    EXPECT_FALSE(o.hung);
    EXPECT_EQ(o.status, code) << o.screen;
    // The watch list is looked at before anything is asked, the element file at the designator.
    EXPECT_EQ(o.screen, (c.file == std::string("F8.DAT") ? screen_texts::designatorPrompt : "") +
                            c.told + screen_texts::RuntimeErrorLine(code, c.file));
    EXPECT_EQ(Snapshot(s.station), before);
  }
}

// A station that keeps its lists elsewhere and links them in: the files linked to get the
// new content and the links stay links, so no copy is silently left behind.
TEST(NodefitFaults, LinkedFilesGetTheNewContentAndStayLinks) {
  NewFiles fresh = Reference();
  Scratch s("linked");
  std::filesystem::path shared = s.root / "shared";
  std::filesystem::create_directory(shared);
  Put(shared / "WATCH.DAT", oldWatch);
  Put(shared / "F8.DAT", oldF8Elements);
  std::filesystem::create_symlink("../shared/WATCH.DAT", s.station / "WATCH.DAT");
  std::filesystem::create_symlink("../shared/F8.DAT", s.station / "F8.DAT");
  ChildOutcome o = RunChild(NodefitPlan(s.station, workedTyped));
  EXPECT_EQ(o.status, 0) << o.screen;
  EXPECT_TRUE(std::filesystem::is_symlink(s.station / "WATCH.DAT"));
  EXPECT_TRUE(std::filesystem::is_symlink(s.station / "F8.DAT"));
  EXPECT_EQ(Slurp(shared / "WATCH.DAT"), fresh.watch);
  EXPECT_EQ(Slurp(shared / "F8.DAT"), fresh.elements);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(shared),
                          std::filesystem::directory_iterator()),
            2);  // no temporary left
}
