// The real programs where files are shared: a watch list reached through links from two
// station folders, several VELTAs at once in one folder, what a killed run leaves and the
// operator's own files beside it, an element file that is the watch list, and a file-size
// limit. Every wait has a deadline.
#include <gtest/gtest.h>

#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/scratch.h"
#include "tests/support/screen_texts.h"
#include "tests/support/worked_example.h"

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using test_files::Put;
using test_files::Slurp;
using test_files::Snapshot;
using test_files::WatchListBlock;

namespace {
const std::string workedF8 = test_files::WorkedF8Answers();
const std::string workedF10 = test_files::WorkedF10Answers();
const std::string oldWatch = test_files::WorkedWatchList();

// The typed answers, then the end at "another satellite?", in a time zone other than UTC.
ChildPlan Nodefit(const fs::path& folder, const std::string& typed) {
  ChildPlan plan = NodefitPlan(folder, typed + "\n");
  plan.timeZone = "America/New_York";
  plan.deadlineSeconds = 30;
  return plan;
}

ChildPlan Velta(const fs::path& folder, const std::string& station) {
  ChildPlan plan;
  plan.program = VELTA_PATH;
  plan.args = {"F8"};
  plan.folder = folder.string();
  plan.typed = station;
  plan.fakeTime = "2025-03-16 12:00:00";
  plan.timeZone = "Europe/Helsinki";
  plan.deadlineSeconds = 30;
  return plan;
}

}  // namespace

// Two station folders whose watch lists are links to one shared list: two NODEFITs at once
// lock the folder the list really lives in, so neither update is ever lost.
TEST(SharedFiles, TwoRunsThroughLinksToOneListLoseNoUpdate) {
  Scratch reference("linked-reference");
  Put(reference.station / "WATCH.DAT", oldWatch);
  ASSERT_EQ(RunChild(Nodefit(reference.station, workedF8)).status, 0);
  ASSERT_EQ(RunChild(Nodefit(reference.station, workedF10)).status, 0);
  const std::string both = Slurp(reference.station / "WATCH.DAT");

  for (int round = 0; round < 15; ++round) {
    Scratch s("linked");
    fs::path shared = s.root / "shared", a = s.root / "a", b = s.root / "b";
    fs::create_directories(shared);
    fs::create_directories(a);
    fs::create_directories(b);
    Put(shared / "WATCH.DAT", oldWatch);
    fs::create_symlink(shared / "WATCH.DAT", a / "WATCH.DAT");
    fs::create_symlink("../shared/WATCH.DAT", b / "WATCH.DAT");
    Child one = StartChild(Nodefit(a, workedF8)), two = StartChild(Nodefit(b, workedF10));
    ChildOutcome first = FinishChild(one), second = FinishChild(two);
    ASSERT_EQ(first.status, 0) << first.screen;
    ASSERT_EQ(second.status, 0) << second.screen;
    EXPECT_EQ(Slurp(shared / "WATCH.DAT"), both) << round;
    EXPECT_TRUE(fs::is_symlink(a / "WATCH.DAT"));
    EXPECT_TRUE(fs::is_symlink(b / "WATCH.DAT"));
    EXPECT_EQ(Snapshot(shared).size(), 1u);  // no temporary left in the list's folder
  }
}

// Six VELTAs at once in one folder, each for another station, eight times: they write one
// after the other, so the header and the rows always come from one run, every run ends
// normally and no temporary is left. The first round makes the reports, each later one
// replaces the last round's.
TEST(SharedFiles, VeltasAtOnceLeaveAHeaderAndRowsOfOneRun) {
  const std::vector<std::string> stations = {"45\n-75\n",  "10\n20\n", "-30\n150\n",
                                             "60\n-120\n", "0\n0\n",   "35\n100\n"};
  std::map<std::string, std::string> rowsOf;  // header -> rows, run alone
  for (const std::string& station : stations) {
    Scratch alone("velta-alone");
    Put(alone.station / "F8.DAT", test_files::WorkedElementFile());
    ASSERT_EQ(RunChild(Velta(alone.station, station)).status, 0);
    rowsOf[Slurp(alone.station / "VELTA.OUT")] = Slurp(alone.station / "F8VELTA.TMP");
  }
  ASSERT_EQ(rowsOf.size(), stations.size());
  Scratch s("veltas");
  Put(s.station / "F8.DAT", test_files::WorkedElementFile());
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<Child> runs;
    for (const std::string& station : stations) {
      runs.push_back(StartChild(Velta(s.station, station)));
      ASSERT_GT(runs.back().pid, 0);
    }
    for (Child& run : runs) {
      ChildOutcome o = FinishChild(run);
      EXPECT_EQ(o.status, 0) << o.screen;
    }
    auto files = Snapshot(s.station);
    EXPECT_EQ(files.size(), 3u);  // no temporary left behind
    auto found = rowsOf.find(files["VELTA.OUT"]);
    ASSERT_NE(found, rowsOf.end()) << files["VELTA.OUT"];
    EXPECT_EQ(files["F8VELTA.TMP"], found->second);
  }
}

// What a killed run leaves (a temporary, a second name: the kind, the target's name, the tag
// ".tmp-", its process id and six letters or digits) the next run of either program removes
// under its lock; names that only look like them (an operator's, of the shape names had
// before the target's name and the tag were in them, among them), a living process's, a
// symbolic link named like one, and the other program's, stay.
TEST(SharedFiles, TheNextRunRemovesAKilledRunsLeftoversAndNothingElse) {
  const std::string gone = std::to_string(EndedProcessId()), alive = std::to_string(::getpid());
  ASSERT_NE(gone, "-1");
  const std::string operators[] = {".velta-",
                                   ".velta-my.data",
                                   ".velta-AbC12",
                                   ".velta-notes1",
                                   ".velta-AbC123",
                                   ".velta-2026-review",
                                   ".velta-1-report~",
                                   ".nodefit-mydata.txt",
                                   ".nodefitrc",
                                   ".nodefit-2024-backup",
                                   ".nodefit-1-config",
                                   ".nodefit-BACKUP~",
                                   ".velta-0-AbC123",
                                   "F8VELTA.TMP~",
                                   ".nodefit-4242-AbC12",
                                   ".velta-" + gone + "-abcdef",
                                   ".nodefit-" + gone + "-abcdef",
                                   ".velta-F8VELTA.TMP.tmp-" + alive + "-abcdef",
                                   ".nodefit-WATCH.DAT.tmp-" + alive + "-abcdef~",
                                   ".nodefit-F8.DAT.tmp-1-abcdef"};
  struct Case {
    const char* program;
    std::vector<std::string> removed, kept;
    std::string link;  // a symbolic link named like a temporary, to an operator's file
  } cases[] = {
      {"VELTA",
       {".velta-VELTA.OUT.tmp-" + gone + "-AbC123", ".velta-F8VELTA.TMP.tmp-" + gone + "-zzZZ99~",
        ".velta-F10VELTA.TMP.tmp-" + gone + "-000000"},
       {".nodefit-WATCH.DAT.tmp-" + gone + "-AbC123"},
       ".velta-VELTA.OUT.tmp-" + gone + "-Link01"},
      {"NODEFIT",
       {".nodefit-WATCH.DAT.tmp-" + gone + "-AbC123", ".nodefit-F8.DAT.tmp-" + gone + "-zzZZ99~"},
       {".velta-VELTA.OUT.tmp-" + gone + "-AbC123"},
       ".nodefit-F8.DAT.tmp-" + gone + "-Link01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    Scratch s("leftovers");
    Put(s.station / "F8.DAT", test_files::WorkedElementFile());
    Put(s.station / "WATCH.DAT", oldWatch);
    std::vector<std::string> kept = c.kept;
    for (const std::string& name : operators) kept.push_back(name);
    for (const std::string& name : c.removed) Put(s.station / name, "left by a killed run");
    for (const std::string& name : kept) Put(s.station / name, "the operator's");
    Put(s.station / "NOTES", "the operator's");
    fs::create_symlink("NOTES", s.station / c.link);
    ChildPlan plan = std::string(c.program) == "VELTA" ? Velta(s.station, "45\n-75\n")
                                                       : Nodefit(s.station, workedF8);
    ChildOutcome o = RunChild(plan);
    ASSERT_EQ(o.status, 0) << o.screen;
    for (const std::string& name : c.removed) EXPECT_FALSE(fs::exists(s.station / name)) << name;
    for (const std::string& name : kept)
      EXPECT_EQ(Slurp(s.station / name), "the operator's") << name;
    EXPECT_TRUE(fs::is_symlink(s.station / c.link));
    EXPECT_EQ(Slurp(s.station / "NOTES"), "the operator's");
  }
}

// An element file that is the watch list, through a symbolic or a hard link, is refused at
// the designator, before any crossing is asked: writing one would lose the other.
TEST(SharedFiles, AnElementFileThatIsTheWatchListIsRefused) {
  for (bool symbolic : {true, false}) {
    Scratch s("same-file");
    Put(s.station / "WATCH.DAT", oldWatch);
    if (symbolic)
      fs::create_symlink("WATCH.DAT", s.station / "F8.DAT");
    else
      fs::create_hard_link(s.station / "WATCH.DAT", s.station / "F8.DAT");
    ChildOutcome o = RunChild(Nodefit(s.station, workedF8));
    EXPECT_EQ(o.status, 16) << o.screen;
    EXPECT_EQ(o.screen, screen_texts::designatorPrompt +
                            " The element file would be the watch list itself; nothing was "
                            "written. Type\n another designator.\n" +
                            screen_texts::RuntimeErrorLine(16, "F8.DAT"));
    EXPECT_EQ(Slurp(s.station / "WATCH.DAT"), oldWatch);
    EXPECT_EQ(fs::is_symlink(s.station / "F8.DAT"), symbolic);
  }
}

// Under a file-size limit a write past it fails with its error and is reported; the old
// report files stay and no temporary is left. The accepted side: a limit the report fits.
TEST(SharedFiles, VeltaUnderAFileSizeLimitReportsTheFileTooLarge) {
  Scratch reference("fsize-reference");
  Put(reference.station / "F8.DAT", test_files::WorkedElementFile());
  ASSERT_EQ(RunChild(Velta(reference.station, "45\n-75\n")).status, 0);
  const auto rowsSize = static_cast<long long>(Slurp(reference.station / "F8VELTA.TMP").size());
  const auto headerSize = static_cast<long long>(Slurp(reference.station / "VELTA.OUT").size());
  struct Case {
    long long limit;
    int status;
    std::string screenEnd;
  } cases[] = {
      {rowsSize - 1, 1, screen_texts::Cannot("write", "F8VELTA.TMP", "File too large")},
      {std::max(rowsSize, headerSize), 0, ""},
  };
  for (const Case& c : cases) {
    Scratch s("fsize");
    Put(s.station / "F8.DAT", test_files::WorkedElementFile());
    Put(s.station / "VELTA.OUT", "old header\r\n");
    Put(s.station / "F8VELTA.TMP", "old rows\r\n");
    ChildPlan plan = Velta(s.station, "45\n-75\n");
    plan.fileSizeLimit = c.limit;
    ChildOutcome o = RunChild(plan);
    EXPECT_EQ(o.signal, 0);
    EXPECT_EQ(o.status, c.status) << o.screen;
    EXPECT_TRUE(o.screen.ends_with(c.screenEnd)) << o.screen;
    EXPECT_EQ(Snapshot(s.station).size(), 3u);
    if (c.status != 0) {
      EXPECT_EQ(Slurp(s.station / "VELTA.OUT"), "old header\r\n");
      EXPECT_EQ(Slurp(s.station / "F8VELTA.TMP"), "old rows\r\n");
    }
  }
}

// Either program finding the folder locked by a run of either kind says so in the same one
// line, writes nothing while it waits, and goes on once the lock is free.
TEST(SharedFiles, EitherProgramWaitingForTheLockSaysSoInOneLine) {
  SKIP_WITHOUT_FAKETIME();
  const std::string waitLine = "Another run is updating these files; waiting for it to finish.\n";
  for (bool velta : {true, false}) {
    SCOPED_TRACE(velta ? "VELTA" : "NODEFIT");
    Scratch s("lock-wait");
    Put(s.station / "F8.DAT", test_files::WorkedElementFile());
    Put(s.station / "WATCH.DAT", oldWatch);
    int folder = ::open(s.station.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(::flock(folder, LOCK_EX), 0);
    Child c = StartChild(velta ? Velta(s.station, "45\n-75\n") : Nodefit(s.station, workedF8));
    ASSERT_GT(c.pid, 0);
    EXPECT_TRUE(AwaitShown(c, waitLine));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(Snapshot(s.station).size(), 2u);  // nothing written, no temporary, while it waits
    ::close(folder);
    ChildOutcome o = FinishChild(c);
    EXPECT_EQ(o.status, 0) << o.screen;
    EXPECT_EQ(o.screen.find(waitLine), o.screen.rfind(waitLine));
    EXPECT_EQ(Snapshot(s.station).size(), velta ? 4u : 2u);
    if (!velta) {
      EXPECT_NE(Slurp(s.station / "WATCH.DAT"), oldWatch);
    }
  }
}
