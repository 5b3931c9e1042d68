// The real programs and the files they replace: never one they read or replace under
// another name (links followed, made before the run or while it asks), never a file with
// other names (hard links), and the owner and group of the old file kept. Every wait has a
// deadline.
#include <gtest/gtest.h>

#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/scratch.h"
#include "tests/support/screen_texts.h"
#include "tests/support/worked_example.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using test_files::oldF8Elements;
using test_files::Put;
using test_files::Slurp;
using test_files::Snapshot;

namespace {
const std::string workedF8 = test_files::WorkedF8Answers();
const std::string oldWatch = test_files::WorkedWatchList();
const std::string oldHeader = "old header\r\n", oldRows = "old rows\r\n";
// After "Cannot write VELTA.OUT" or "Cannot write F8VELTA.TMP", broken where both break.
const char otherNames[] =
    ": it has other names (hard links), which a new report\nwould leave with the old one; a "
    "symbolic link shares a file safely.\n";

ChildPlan Nodefit(const fs::path& folder, const std::string& typed) {
  ChildPlan plan = NodefitPlan(folder, typed);
  plan.timeZone = "America/New_York";
  plan.deadlineSeconds = 30;
  return plan;
}

ChildPlan Velta(const fs::path& folder, const std::string& station,
                const std::string& argument = "F8") {
  ChildPlan plan;
  plan.program = VELTA_PATH;
  plan.args = {argument};
  plan.folder = folder.string();
  plan.typed = station;
  plan.fakeTime = "2025-03-16 12:00:00";
  plan.timeZone = "Pacific/Kiritimati";
  plan.deadlineSeconds = 30;
  return plan;
}

// A VELTA station folder: the element file, the old report files and a watch list.
void PrepareVeltaFolder(const fs::path& folder) {
  Put(folder / "F8.DAT", test_files::WorkedElementFile());
  Put(folder / "WATCH.DAT", oldWatch);
  Put(folder / "VELTA.OUT", oldHeader);
  Put(folder / "F8VELTA.TMP", oldRows);
}

// What a folder holds, a symbolic link told by where it points.
std::map<std::string, std::string> Entries(const fs::path& folder) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::directory_iterator(folder))
    entries[entry.path().filename().string()] =
        entry.is_symlink() ? "-> " + fs::read_symlink(entry.path()).string() : Slurp(entry.path());
  return entries;
}

struct Owner {
  uid_t uid;
  gid_t gid;
  unsigned mode;
};
Owner OwnerOf(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return {st.st_uid, st.st_gid, st.st_mode & 07777u};
}

// An extended attribute's value as the system holds it; "<none>" when the file has none.
std::string Attribute(const fs::path& p, const char* name) {
  char value[4096];
  ssize_t n = ::getxattr(p.c_str(), name, value, sizeof value);
  return n < 0 ? "<none>" : std::string(value, static_cast<size_t>(n));
}
}  // namespace

// A report name that leads, through a symbolic link, to the element file, to the watch list
// or to the other report (a missing file reached by both included) is refused before the
// station is asked, naming both; nothing is replaced. The accepted side: links to files of
// their own.
TEST(ReplacedFiles, VeltaNeverWritesAReportOverAFileItReadsOrTheOtherReport) {
  SKIP_WITHOUT_FAKETIME();
  struct Case {
    const char* name;
    const char* argument;
    std::vector<std::pair<const char*, const char*>> links;  // name, where it points
    std::string told;                                        // "" for a normal report
  } cases[] = {
      {"header to elements",
       "F8",
       {{"VELTA.OUT", "F8.DAT"}},
       screen_texts::Cannot("write", "VELTA.OUT", "it is F8.DAT, the element file")},
      {"rows to elements",
       "F8",
       {{"F8VELTA.TMP", "F8.DAT"}},
       screen_texts::Cannot("write", "F8VELTA.TMP", "it is F8.DAT, the element file")},
      {"elements found in another letter case",
       "f8",
       {{"VELTA.OUT", "./F8.DAT"}},
       screen_texts::Cannot("write", "VELTA.OUT", "it is F8.DAT, the element file")},
      {"header to the file the element file's link leads to",
       "F8",
       {{"F8.DAT", "../e"}, {"VELTA.OUT", "../e"}},
       screen_texts::Cannot("write", "VELTA.OUT", "it is F8.DAT, the element file")},
      {"header to the watch list",
       "F8",
       {{"VELTA.OUT", "WATCH.DAT"}},
       screen_texts::Cannot("write", "VELTA.OUT", "it is WATCH.DAT, the watch list")},
      {"rows to the watch list",
       "F8",
       {{"F8VELTA.TMP", "../station/WATCH.DAT"}},
       screen_texts::Cannot("write", "F8VELTA.TMP", "it is WATCH.DAT, the watch list")},
      {"rows to the header",
       "F8",
       {{"F8VELTA.TMP", "VELTA.OUT"}},
       screen_texts::Cannot("write", "VELTA.OUT", "it is F8VELTA.TMP, the rows file")},
      {"header to the rows",
       "F8",
       {{"VELTA.OUT", "F8VELTA.TMP"}},
       screen_texts::Cannot("write", "VELTA.OUT", "it is F8VELTA.TMP, the rows file")},
      {"both to one missing file",
       "F8",
       {{"VELTA.OUT", "gone"}, {"F8VELTA.TMP", "./gone"}},
       screen_texts::Cannot("write", "VELTA.OUT", "it is F8VELTA.TMP, the rows file")},
      {"both to files of their own", "F8", {{"VELTA.OUT", "../h"}, {"F8VELTA.TMP", "../r"}}, ""},
      {"both to missing files of their own", "F8", {{"VELTA.OUT", "h"}, {"F8VELTA.TMP", "r"}}, ""},
      {"a watch list that is a loop of links", "F8", {{"WATCH.DAT", "WATCH.DAT"}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch s("velta-same-file");
    PrepareVeltaFolder(s.station);
    Put(s.root / "h", oldHeader);
    Put(s.root / "r", oldRows);
    Put(s.root / "e", test_files::WorkedElementFile());
    for (auto [name, to] : c.links) {
      fs::remove(s.station / name);
      fs::create_symlink(to, s.station / name);
    }
    const auto before = Entries(s.station);
    ChildOutcome o = RunChild(Velta(s.station, "45\n-75\n", c.argument));
    if (!c.told.empty()) {
      EXPECT_EQ(o.status, 1);
      EXPECT_EQ(o.screen, c.told);  // the station is never asked
      EXPECT_EQ(Entries(s.station), before);
      EXPECT_EQ(Slurp(s.root / "h"), oldHeader);
      continue;
    }
    EXPECT_EQ(o.status, 0) << o.screen;
    for (auto [name, to] : c.links) EXPECT_TRUE(fs::is_symlink(s.station / name)) << name;
    EXPECT_NE(Slurp(s.station / "VELTA.OUT"), oldHeader);
    EXPECT_NE(Slurp(s.station / "F8VELTA.TMP"), oldRows);
    EXPECT_EQ(Slurp(s.station / "F8.DAT"), test_files::WorkedElementFile());
    if (!fs::is_symlink(s.station / "WATCH.DAT")) {
      EXPECT_EQ(Slurp(s.station / "WATCH.DAT"), oldWatch);
    }
  }
}

// A file with other names is never parted from them: a report, the watch list or the
// element file hard-linked elsewhere is refused (VELTA before the station, NODEFIT at the
// designator), saying so and that a symbolic link shares it safely; nothing is written.
// The accepted side: the second name a killed run's commit left beside the old file.
TEST(ReplacedFiles, AFileWithOtherNamesIsNeverSplit) {
  SKIP_WITHOUT_FAKETIME();
  const std::string& prompt = screen_texts::designatorPrompt;
  // A second name as a killed run's commit leaves it.
  const std::string gone = std::to_string(EndedProcessId());
  const std::string leftVelta = ".velta-VELTA.OUT.tmp-" + gone + "-AbC123~";
  const std::string leftNodefit = ".nodefit-WATCH.DAT.tmp-" + gone + "-AbC123~";
  struct Case {
    const char* program;
    const char* linked;     // the file given a second name
    const char* otherName;  // that name, from the station folder
    int status;
    std::string told;  // the whole screen, or its end for a normal run
  } cases[] = {
      {"VELTA", "VELTA.OUT", "../VELTA.OUT", 1, "Cannot write VELTA.OUT" + std::string(otherNames)},
      {"VELTA", "F8VELTA.TMP", "../kept", 1, "Cannot write F8VELTA.TMP" + std::string(otherNames)},
      {"VELTA", "VELTA.OUT", leftVelta.c_str(), 0, ""},
      {"NODEFIT", "WATCH.DAT", "../shared", 31,
       prompt + " WATCH.DAT has other names (hard links), which a replacement would leave with\n"
                " the old content; nothing was written. A symbolic link shares a file safely.\n"
                "Runtime error 031 at WATCH.DAT.\n"},
      {"NODEFIT", "F8.DAT", "../F8.DAT", 31,
       prompt + " F8.DAT has other names (hard links), which a replacement would leave with the\n"
                " old content; nothing was written. A symbolic link shares a file safely.\n"
                "Runtime error 031 at F8.DAT.\n"},
      {"NODEFIT", "WATCH.DAT", leftNodefit.c_str(), 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.linked + " " + c.otherName);
    Scratch s("hard-links");
    bool velta = std::string(c.program) == "VELTA";
    if (velta)
      PrepareVeltaFolder(s.station);
    else
      test_files::PrepareNodefitFolder(s.station);
    const std::string old = Slurp(s.station / c.linked);
    fs::create_hard_link(s.station / c.linked, s.station / c.otherName);
    const auto before = Snapshot(s.station);
    ChildOutcome o =
        RunChild(velta ? Velta(s.station, "45\n-75\n") : Nodefit(s.station, workedF8 + "\n"));
    EXPECT_EQ(o.status, c.status) << o.screen;
    if (c.status != 0) {
      EXPECT_EQ(o.screen, c.told);
      EXPECT_EQ(Snapshot(s.station), before);
      EXPECT_EQ(Slurp(s.station / c.otherName), old);
      continue;
    }
    // The killed run's leftover is removed under the lock; the file is replaced.
    EXPECT_FALSE(fs::exists(s.station / c.otherName));
    EXPECT_NE(Slurp(s.station / c.linked), old);
  }
}

// The watch list swapped for a link to the element file while the crossings are typed, or
// a report name swapped for a link to the element file while the station is asked: the
// same-file test is made again under the lock before anything is written, so nothing is
// written over the element file, and the old files stay as they were.
TEST(ReplacedFiles, ALinkMadeWhileTheRunAsksIsFoundBeforeTheRenames) {
  SKIP_WITHOUT_FAKETIME();
  for (bool symbolic : {true, false}) {
    SCOPED_TRACE(symbolic ? "symbolic" : "hard");
    Scratch s("swapped-list");
    test_files::PrepareNodefitFolder(s.station);
    ChildPlan plan = Nodefit(s.station, "");
    plan.keyboardStaysOpen = true;
    Child c = StartChild(plan);
    ASSERT_TRUE(TypeOn(c, "f8\n12345\n"));
    ASSERT_TRUE(AwaitShown(c, screen_texts::crossingPromptList[1]));
    fs::rename(s.station / "WATCH.DAT", s.root / "WATCH.kept");
    if (symbolic)
      fs::create_symlink("F8.DAT", s.station / "WATCH.DAT");
    else
      fs::create_hard_link(s.station / "F8.DAT", s.station / "WATCH.DAT");
    ASSERT_TRUE(TypeOn(c, workedF8.substr(std::string("f8\n12345\n").size()) + "\n"));
    ChildOutcome o = FinishChild(c);
    // Either link is refused as at the designator: the element file would be the list.
    const std::string told = "\nRuntime error 016 at F8.DAT.\n";
    EXPECT_EQ(o.status, 16);
    EXPECT_TRUE(o.screen.ends_with(told)) << o.screen;
    EXPECT_EQ(Slurp(s.station / "F8.DAT"), oldF8Elements);
    EXPECT_EQ(Snapshot(s.station).size(), 2u);  // no temporary left
    EXPECT_EQ(fs::is_symlink(s.station / "WATCH.DAT"), symbolic);
    EXPECT_EQ(Slurp(s.root / "WATCH.kept"), oldWatch);
  }
  {
    SCOPED_TRACE("VELTA");
    Scratch s("swapped-report");
    PrepareVeltaFolder(s.station);
    ChildPlan plan = Velta(s.station, "");
    plan.keyboardStaysOpen = true;
    Child c = StartChild(plan);
    ASSERT_TRUE(AwaitShown(c, screen_texts::latitudePrompt));
    fs::remove(s.station / "VELTA.OUT");
    fs::create_symlink("F8.DAT", s.station / "VELTA.OUT");
    ASSERT_TRUE(TypeOn(c, "45\n-75\n"));
    CloseKeyboard(c);
    ChildOutcome o = FinishChild(c);
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(o.screen.ends_with(
        screen_texts::Cannot("write", "VELTA.OUT", "it is F8.DAT, the element file")))
        << o.screen;
    EXPECT_EQ(Slurp(s.station / "F8.DAT"), test_files::WorkedElementFile());
    EXPECT_EQ(Slurp(s.station / "F8VELTA.TMP"), oldRows);
    EXPECT_EQ(Snapshot(s.station).size(), 4u);  // no temporary left
  }
}

// The files changed while the run asks are checked again under the lock, before anything is
// replaced, by the check made at the start (the block as the update reads the list): the F8
// block of the watch list cut to three lines while NODEFIT waits at a prompt (the update
// would take the F10 line for a value),
// or a report name linked to another element file while VELTA asks the station. Each is
// refused as it would have been at the start, and nothing is replaced.
TEST(ReplacedFiles, AFileChangedWhileTheRunAsksIsRefusedUnderTheLock) {
  SKIP_WITHOUT_FAKETIME();
  {
    SCOPED_TRACE("list cut");
    Scratch s("cut-list");
    test_files::PrepareNodefitFolder(s.station);
    const std::string cut =
        "SATELLITES\r\nF8  \r\n   12101\r\n  240.10\r\n 57.4583\r\nF10 \r\n"
        "   20313\r\n  301.42\r\n 73.9875\r\n14.15370\r\n";
    ChildPlan plan = Nodefit(s.station, "");
    plan.keyboardStaysOpen = true;
    Child c = StartChild(plan);
    ASSERT_TRUE(TypeOn(c, "f8\n12345\n"));
    ASSERT_TRUE(AwaitShown(c, screen_texts::crossingPromptList[1]));
    Put(s.station / "WATCH.DAT", cut);
    const auto before = Snapshot(s.station);
    ASSERT_TRUE(TypeOn(c, workedF8.substr(std::string("f8\n12345\n").size()) + "\n"));
    ChildOutcome o = FinishChild(c);
    EXPECT_EQ(o.status, 22) << o.screen;
    EXPECT_TRUE(o.screen.ends_with("Runtime error 022 at WATCH.DAT.\n")) << o.screen;
    EXPECT_EQ(Snapshot(s.station), before);
  }
  {
    SCOPED_TRACE("report linked");
    Scratch s("relinked-report");
    PrepareVeltaFolder(s.station);
    Put(s.station / "F10.DAT", "F10 elements\r\n");
    ChildPlan plan = Velta(s.station, "");
    plan.keyboardStaysOpen = true;
    Child c = StartChild(plan);
    ASSERT_TRUE(AwaitShown(c, screen_texts::latitudePrompt));
    fs::remove(s.station / "F8VELTA.TMP");
    fs::create_symlink("F10.DAT", s.station / "F8VELTA.TMP");
    const auto before = Snapshot(s.station);
    ASSERT_TRUE(TypeOn(c, "45\n-75\n"));
    CloseKeyboard(c);
    ChildOutcome o = FinishChild(c);
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(o.screen.ends_with("Cannot write F8VELTA.TMP: it is F10.DAT, an element file.\n"))
        << o.screen;
    EXPECT_EQ(Snapshot(s.station), before);
  }
  {
    // Refused by its own name and cause, not as a rows file that could not be written.
    SCOPED_TRACE("report made a folder");
    Scratch s("folder-report");
    PrepareVeltaFolder(s.station);
    ChildPlan plan = Velta(s.station, "");
    plan.keyboardStaysOpen = true;
    Child c = StartChild(plan);
    ASSERT_TRUE(AwaitShown(c, screen_texts::latitudePrompt));
    fs::remove(s.station / "VELTA.OUT");
    fs::create_directory(s.station / "VELTA.OUT");
    const auto before = Snapshot(s.station);
    ASSERT_TRUE(TypeOn(c, "45\n-75\n"));
    CloseKeyboard(c);
    ChildOutcome o = FinishChild(c);
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(o.screen.ends_with("Cannot write VELTA.OUT: Is a directory.\n")) << o.screen;
    EXPECT_EQ(Snapshot(s.station), before);
  }
  {
    // The lock is taken on the folders opened when the files were checked: a report whose
    // link now leads to another folder is written under no lock of its own, and refused.
    SCOPED_TRACE("report's folder changed");
    Scratch s("refoldered-report");
    PrepareVeltaFolder(s.station);
    for (const char* folder : {"one", "two"}) {
      fs::create_directory(s.station / folder);
      Put(s.station / folder / "VELTA.OUT", std::string(folder) + " header\r\n");
    }
    fs::remove(s.station / "VELTA.OUT");
    fs::create_symlink("one/VELTA.OUT", s.station / "VELTA.OUT");
    ChildPlan plan = Velta(s.station, "");
    plan.keyboardStaysOpen = true;
    Child c = StartChild(plan);
    ASSERT_TRUE(AwaitShown(c, screen_texts::latitudePrompt));
    fs::remove(s.station / "VELTA.OUT");
    fs::create_symlink("two/VELTA.OUT", s.station / "VELTA.OUT");
    const auto before = Snapshot(s.station), one = Snapshot(s.station / "one"),
               two = Snapshot(s.station / "two");
    ASSERT_TRUE(TypeOn(c, "45\n-75\n"));
    CloseKeyboard(c);
    ChildOutcome o = FinishChild(c);
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(
        o.screen.ends_with("Cannot write VELTA.OUT: it was moved or linked elsewhere "
                           "while the station was\nasked.\n"))
        << o.screen;
    EXPECT_EQ(Snapshot(s.station), before);
    EXPECT_EQ(Snapshot(s.station / "one"), one);
    EXPECT_EQ(Snapshot(s.station / "two"), two);
  }
}

// As root a replaced file keeps its owner and group (and its mode, set-ID bits included,
// which a change of owner would clear); a new file is the runner's. A user who may not
// give a file away makes the new file their own, with the old mode, and in the old file's
// group when the user belongs to it: operators sharing a list through a group keep it.
TEST(ReplacedFiles, AReplacedFileKeepsItsOwnerAndGroup) {
  SKIP_WITHOUT_FAKETIME();
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give files to other users";
  struct Case {
    const char* program;
    bool unprivileged;
    std::vector<std::pair<const char*, Owner>> old;  // the files there before and theirs
    std::vector<std::pair<const char*, Owner>> after;
  } cases[] = {
      {"NODEFIT",
       false,
       {{"WATCH.DAT", {4242, 4343, 0640}}, {"F8.DAT", {4444, 4545, 02604}}},
       {{"WATCH.DAT", {4242, 4343, 0640}}, {"F8.DAT", {4444, 4545, 02604}}}},
      {"NODEFIT",
       false,
       {{"WATCH.DAT", {4242, 4343, 0640}}},
       {{"WATCH.DAT", {4242, 4343, 0640}}, {"F8.DAT", {0, 0, 0644}}}},
      {"VELTA",
       false,
       {{"VELTA.OUT", {4242, 4343, 0604}}, {"F8VELTA.TMP", {4444, 4545, 04640}}},
       {{"VELTA.OUT", {4242, 4343, 0604}}, {"F8VELTA.TMP", {4444, 4545, 04640}}}},
      {"NODEFIT",
       true,
       {{"WATCH.DAT", {0, 0, 0666}}, {"F8.DAT", {0, 0, 0666}}},
       {{"WATCH.DAT", {65534, 65534, 0666}}, {"F8.DAT", {65534, 65534, 0666}}}},
      {"VELTA",
       true,
       {{"VELTA.OUT", {0, 0, 0666}}, {"F8VELTA.TMP", {0, 0, 0666}}},
       {{"VELTA.OUT", {65534, 65534, 0666}}, {"F8VELTA.TMP", {65534, 65534, 0666}}}},
      // nobody belongs to group 4343 (below), not to 4545.
      {"NODEFIT",
       true,
       {{"WATCH.DAT", {0, 4343, 0666}}, {"F8.DAT", {0, 4545, 0666}}},
       {{"WATCH.DAT", {65534, 4343, 0666}}, {"F8.DAT", {65534, 65534, 0666}}}},
      {"VELTA",
       true,
       {{"VELTA.OUT", {0, 4343, 0666}}, {"F8VELTA.TMP", {0, 4545, 0666}}},
       {{"VELTA.OUT", {65534, 4343, 0666}}, {"F8VELTA.TMP", {65534, 65534, 0666}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + (c.unprivileged ? " unprivileged" : " as root"));
    Scratch s("owners");
    bool velta = std::string(c.program) == "VELTA";
    if (velta)
      PrepareVeltaFolder(s.station);
    else
      test_files::PrepareNodefitFolder(s.station);
    for (const char* name : {"VELTA.OUT", "F8VELTA.TMP", "F8.DAT"})
      if (!velta || std::string(name) != "F8.DAT") fs::remove(s.station / name);
    for (const auto& [name, owner] : c.old) {
      if (!fs::exists(s.station / name)) Put(s.station / name, "old\r\n");
      ASSERT_EQ(::chown((s.station / name).c_str(), owner.uid, owner.gid), 0);
      ASSERT_EQ(::chmod((s.station / name).c_str(), owner.mode), 0);
    }
    if (!velta && !fs::exists(s.station / "WATCH.DAT")) Put(s.station / "WATCH.DAT", oldWatch);
    ChildPlan plan = velta ? Velta(s.station, "45\n-75\n") : Nodefit(s.station, workedF8 + "\n");
    if (c.unprivileged) {
      plan.unprivileged = true;
      plan.nobodysGroups = {4343};
      if (std::string why = WhyChildCannotRun(plan); !why.empty()) GTEST_SKIP() << why;
    }
    ChildOutcome o = RunChild(plan);
    ASSERT_EQ(o.status, 0) << o.screen;
    for (const auto& [name, owner] : c.after) {
      SCOPED_TRACE(name);
      EXPECT_NE(Slurp(s.station / name), "old\r\n");
      Owner now = OwnerOf(s.station / name);
      EXPECT_EQ(now.uid, owner.uid);
      EXPECT_EQ(now.gid, owner.gid);
      EXPECT_EQ(now.mode, owner.mode);
    }
  }
}

// A replaced file keeps what it carries, for root and for an ordinary user alike: its mode,
// set-ID bits included (a write by anyone but root clears them, so the mode is given after
// the last one), its access control list (a list shared by two users and a group) and its
// user.* attributes.
TEST(ReplacedFiles, AReplacedFileKeepsItsModeAccessListAndAttributes) {
  SKIP_WITHOUT_FAKETIME();
  if (std::system("command -v setfacl >/dev/null") != 0) GTEST_SKIP() << "setfacl (acl) missing";
  struct Case {
    const char* program;
    const char* file;
    unsigned mode;
    const char* acl;  // setfacl -m entries, or none
    bool attribute;   // user.station set
  } cases[] = {
      {"NODEFIT", "WATCH.DAT", 02775, nullptr, false},
      {"VELTA", "VELTA.OUT", 04775, nullptr, false},
      {"NODEFIT", "WATCH.DAT", 0660, "u:4242:rw-,g:4343:r--", true},
      {"NODEFIT", "F8.DAT", 06770, "u:4242:rw-", true},
      {"VELTA", "F8VELTA.TMP", 01640, "u:4242:r--", true},
  };
  for (bool unprivileged : {false, true}) {
    if (unprivileged && ::geteuid() != 0) continue;  // the suite's own user is one already
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.program) + " " + c.file + (unprivileged ? " as nobody" : ""));
      Scratch s("attributes");
      bool velta = std::string(c.program) == "VELTA";
      if (velta)
        PrepareVeltaFolder(s.station);
      else
        test_files::PrepareNodefitFolder(s.station);
      fs::path file = s.station / c.file;
      const std::string old = Slurp(file);
      if (unprivileged) {
        for (const auto& entry : fs::directory_iterator(s.station))
          ASSERT_EQ(::chown(entry.path().c_str(), 65534, 65534), 0);
      }
      if (c.acl) {
        std::string command = "setfacl -m " + std::string(c.acl) + " '" + file.string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
      }
      if (c.attribute && ::setxattr(file.c_str(), "user.station", "north", 5, 0) != 0) {
        GTEST_SKIP() << "no user.* attributes here: " << std::strerror(errno);
      }
      ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
      const std::string acl = Attribute(file, "system.posix_acl_access");
      ASSERT_EQ(acl == "<none>", c.acl == nullptr);

      ChildPlan plan = velta ? Velta(s.station, "45\n-75\n") : Nodefit(s.station, workedF8 + "\n");
      plan.unprivileged = unprivileged;
      if (std::string why = WhyChildCannotRun(plan); !why.empty()) GTEST_SKIP() << why;
      ChildOutcome o = RunChild(plan);
      ASSERT_EQ(o.status, 0) << o.screen;
      EXPECT_NE(Slurp(file), old);
      EXPECT_EQ(OwnerOf(file).mode, c.mode) << std::oct << OwnerOf(file).mode;
      EXPECT_EQ(Attribute(file, "system.posix_acl_access"), acl);
      EXPECT_EQ(Attribute(file, "user.station"), c.attribute ? "north" : "<none>");
    }
  }
}

namespace {
// Sets a file's flag (a for append-only, i for immutable), or clears it; false where the
// file system refuses it.
bool Flagged(const fs::path& file, char flag, bool on) {
  std::string command =
      std::string("chattr ") + (on ? "+" : "-") + flag + " '" + file.string() + "' 2>/dev/null";
  return std::system(command.c_str()) == 0;
}
}  // namespace

// Every file a run touches is looked at once, before the first answer that would be typed in
// vain (VELTA before the station, NODEFIT at the designator), and each refusal says its
// cause; nothing is replaced. A report never goes to an element file or a watch list (any
// .DAT, any letter case, any folder), nor to the answers being read; neither program
// replaces the file its answers come from, another user's file in a shared (sticky) folder,
// or an append-only or immutable file. The accepted sides: the runner's own file in a sticky
// folder, and a report linked to a file of another name.
TEST(ReplacedFiles, EveryRefusalComesBeforeTheFirstAnswerAndSaysItsCause) {
  SKIP_WITHOUT_FAKETIME();
  enum Setup { none, stickyOther, stickyOwn, appendOnly, immutable };
  struct Case {
    const char* name;
    bool velta;
    std::vector<std::pair<const char*, const char*>> links;  // name, where it points
    Setup setup;
    const char* flagged;   // the file the setup applies to
    bool answersFromFile;  // standard input is answers.txt in the station
    int status;
    std::string told;  // the whole screen of a refused run
  } cases[] = {
      {"report to another element file",
       true,
       {{"VELTA.OUT", "F10.dat"}},
       none,
       "",
       false,
       1,
       "Cannot write VELTA.OUT: it is F10.dat, an element file.\n"},
      {"report to another folder's watch list",
       true,
       {{"F8VELTA.TMP", "../other/WATCH.DAT"}},
       none,
       "",
       false,
       1,
       "Cannot write F8VELTA.TMP: it is WATCH.DAT, the watch list.\n"},
      {"report to the answers being read",
       true,
       {{"VELTA.OUT", "answers.txt"}},
       none,
       "",
       true,
       1,
       "Cannot write VELTA.OUT: it is the file the answers are read from (standard\n"
       "input).\n"},
      {"report to a file of another name",
       true,
       {{"VELTA.OUT", "answers.txt"}},
       none,
       "",
       false,
       0,
       ""},
      {"element file to the answers being read",
       false,
       {{"F8.DAT", "answers.txt"}},
       none,
       "",
       true,
       16,
       screen_texts::designatorPrompt +
           " F8.DAT is the file the answers are read from (standard input); nothing was\n"
           " written. Type the answers from another file.\n" +
           screen_texts::RuntimeErrorLine(16, "F8.DAT")},
      {"another user's watch list in a sticky folder",
       false,
       {},
       stickyOther,
       "WATCH.DAT",
       false,
       1,
       screen_texts::designatorPrompt +
           " WATCH.DAT belongs to root in a shared folder (sticky), where only its owner may\n"
           " replace it; nothing was written.\n" +
           screen_texts::RuntimeErrorLine(1, "WATCH.DAT")},
      {"another user's report in a sticky folder",
       true,
       {},
       stickyOther,
       "VELTA.OUT",
       false,
       1,
       "Cannot write VELTA.OUT: it belongs to root in a shared folder (sticky), where\n"
       "only its owner may replace it.\n"},
      {"one's own watch list in a sticky folder", false, {}, stickyOwn, "WATCH.DAT", false, 0, ""},
      {"an append-only watch list",
       false,
       {},
       appendOnly,
       "WATCH.DAT",
       false,
       1,
       screen_texts::designatorPrompt +
           " WATCH.DAT is append-only or immutable (chattr), so it cannot be replaced;\n"
           " nothing was written. Clear the flag, then run NODEFIT again.\n" +
           screen_texts::RuntimeErrorLine(1, "WATCH.DAT")},
      {"an append-only report",
       true,
       {},
       appendOnly,
       "F8VELTA.TMP",
       false,
       1,
       "Cannot write F8VELTA.TMP: it is append-only or immutable (chattr), so it cannot\n"
       "be replaced.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool sticky = c.setup == stickyOther || c.setup == stickyOwn;
    if (sticky && ::geteuid() != 0) {
      std::cout << "[  SKIPPED ] " << c.name << ": files of another user need root\n";
      continue;
    }
    Scratch s("refused-at-start");
    if (c.velta)
      PrepareVeltaFolder(s.station);
    else
      test_files::PrepareNodefitFolder(s.station);
    const std::string typed = c.velta ? "45\n-75\n" : workedF8 + "\n";
    Put(s.station / "answers.txt", typed);
    Put(s.station / "F10.dat", "F10 elements\r\n");
    fs::create_directory(s.root / "other");
    Put(s.root / "other" / "WATCH.DAT", oldWatch);
    for (auto [name, to] : c.links) {
      fs::remove(s.station / name);
      fs::create_symlink(to, s.station / name);
    }
    ChildPlan plan = c.velta ? Velta(s.station, typed) : Nodefit(s.station, typed);
    if (c.answersFromFile) plan.typedPath = (s.station / "answers.txt").string();
    const fs::path flagged = s.station / c.flagged;
    if (sticky) {
      fs::permissions(s.station, fs::perms::all | fs::perms::sticky_bit);
      for (const auto& entry : fs::directory_iterator(s.station)) {
        uid_t owner = c.setup == stickyOwn || entry.path() != flagged ? 65534 : 0;
        ASSERT_EQ(::lchown(entry.path().c_str(), owner, 65534), 0);
        ::chmod(entry.path().c_str(), 0666);
      }
      plan.unprivileged = true;
    }
    const char flag = c.setup == appendOnly ? 'a' : 'i';
    bool flags = c.setup == appendOnly || c.setup == immutable;
    if (flags && !Flagged(flagged, flag, true)) {
      std::cout << "[  SKIPPED ] " << c.name << ": the file system refuses chattr +" << flag
                << "\n";
      continue;
    }
    const auto before = Snapshot(s.station);
    ChildOutcome o = RunChild(plan);
    if (flags) Flagged(flagged, flag, false);
    EXPECT_EQ(o.status, c.status) << o.screen;
    EXPECT_EQ(Slurp(s.station / "F10.dat"), "F10 elements\r\n");
    EXPECT_EQ(Slurp(s.root / "other" / "WATCH.DAT"), oldWatch);
    if (c.status == 0) {
      EXPECT_NE(Snapshot(s.station), before);
      // A report linked to a file that is not the answers writes there.
      bool linked = !c.links.empty();
      EXPECT_EQ(Slurp(s.station / "answers.txt").starts_with("Base Latitude:"), linked);
      continue;
    }
    EXPECT_EQ(Slurp(s.station / "answers.txt"), typed);
    EXPECT_EQ(o.screen, c.told);
    EXPECT_EQ(Snapshot(s.station), before);  // nothing replaced, no temporary, no second name
  }
}

// What a replacement cannot keep is said before the first answer: an ordinary user who
// replaces another user's set-user-ID report, or a list of a group the user is not in with
// its set-group-ID bit, is told, and the run goes on. The accepted side: root is told nothing.
TEST(ReplacedFiles, WhatCannotBeKeptIsSaidBeforeTheFirstAnswer) {
  SKIP_WITHOUT_FAKETIME();
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make files of another user";
  struct Case {
    const char* program;
    const char* file;
    unsigned mode;
    bool unprivileged;
    std::string told;  // before the first prompt
  } cases[] = {
      {"VELTA", "VELTA.OUT", 04666, true,
       " VELTA.OUT will be replaced without the set-user-ID bit.\n"},
      {"NODEFIT", "WATCH.DAT", 02666, true,
       " WATCH.DAT will be replaced without the set-group-ID bit.\n"},
      {"VELTA", "VELTA.OUT", 04666, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.file + (c.unprivileged ? " as nobody" : ""));
    Scratch s("unkept");
    bool velta = std::string(c.program) == "VELTA";
    if (velta)
      PrepareVeltaFolder(s.station);
    else
      test_files::PrepareNodefitFolder(s.station);
    fs::path file = s.station / c.file;
    if (c.unprivileged) {
      for (const auto& entry : fs::directory_iterator(s.station))
        if (entry.path() != file) {
          ASSERT_EQ(::chown(entry.path().c_str(), 65534, 65534), 0);
        }
      ASSERT_EQ(::chown(s.station.c_str(), 65534, 65534), 0);
      ASSERT_EQ(::chown(file.c_str(), 0, 0), 0);
    }
    ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
    ChildPlan plan = velta ? Velta(s.station, "45\n-75\n") : Nodefit(s.station, workedF8 + "\n");
    plan.unprivileged = c.unprivileged;
    if (std::string why = WhyChildCannotRun(plan); !why.empty()) GTEST_SKIP() << why;
    ChildOutcome o = RunChild(plan);
    ASSERT_EQ(o.status, 0) << o.screen;
    const std::string first = velta ? screen_texts::latitudePrompt : screen_texts::firstOrbit;
    size_t prompt = o.screen.find(first);
    ASSERT_NE(prompt, std::string::npos) << o.screen;
    if (c.told.empty())
      EXPECT_EQ(o.screen.find("will be replaced without"), std::string::npos) << o.screen;
    else
      EXPECT_LT(o.screen.find(c.told), prompt) << o.screen;
  }
}
