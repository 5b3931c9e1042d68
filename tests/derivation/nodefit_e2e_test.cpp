// The real NODEFIT executable in a scratch folder with a piped dialogue, its files compared
// byte for byte with the expected ones; then VELTA predicts from the element file it wrote.
#include "common/element_file.h"
#include "predictor/velta_run.h"

#include <gtest/gtest.h>

#include "tests/support/child.h"
#include "tests/support/element_text.h"
#include "tests/support/files.h"
#include "tests/support/in_process.h"
#include "tests/support/pty_child.h"
#include "tests/support/scratch.h"
#include "tests/support/screen_texts.h"
#include "tests/support/worked_example.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <sys/mount.h>
#include <unistd.h>

namespace fs = std::filesystem;
using test_files::Put;
using test_files::Slurp;
using test_files::Snapshot;

namespace {
using test_files::Fixture;

ChildOutcome Nodefit(const Scratch& s, const std::string& typed) {
  return RunChild(NodefitPlan(s.station, typed));
}

// VELTA in process with a fixed clock, for a station at 45 N, 75 W.
int Velta(const Scratch& s, const std::string& designator, const ClockReading& clock) {
  return RunVeltaInProcess(s, {designator}, "45\n-75\n", clock).status;
}
}  // namespace

TEST(NodefitExecutable, WorkedExampleThenVeltaPredictsFromIt) {
  Scratch s("nodefit-e2e");
  Put(s.station / "WATCH.DAT", Fixture("WATCH.before"));
  ChildOutcome o = Nodefit(s, Fixture("worked.typed"));
  ASSERT_EQ(o.status, 0) << o.screen;
  EXPECT_EQ(o.screen, Fixture("worked.screen"));
  EXPECT_EQ(Snapshot(s.station),
            (std::map<std::string, std::string>{{"F8.DAT", test_files::WorkedElementFile()},
                                                {"WATCH.DAT", Fixture("WATCH.after")}}));

  ASSERT_EQ(Velta(s, "F8", {2026, 3, 16, 12, 0, 0}), 0);
  std::string rows = Slurp(s.station / "F8VELTA.TMP");
  // Every pass row names the satellite and starts its orbits from the reference 12345.
  std::istringstream lines(rows);
  int passes = 0;
  for (std::string line; std::getline(lines, line);)
    if (line.size() > 1) {
      EXPECT_TRUE(line.starts_with("  F8 123")) << line;
      ++passes;
    }
  EXPECT_GT(passes, 3);
}

TEST(NodefitExecutable, TwoSatellitesInOneDialogueThenVeltaReadsTheEastNode) {
  Scratch s("nodefit-e2e");
  fs::copy_file(fs::path(EXAMPLES_DIR) / "WATCH.DAT", s.station / "WATCH.DAT");
  ChildOutcome o = Nodefit(s, Fixture("two-satellites.typed"));
  ASSERT_EQ(o.status, 0) << o.screen;
  EXPECT_EQ(o.screen, Fixture("worked.screen") + Fixture("worked.screen"));
  EXPECT_EQ(Slurp(s.station / "F8.DAT"), test_files::WorkedElementFile());
  EXPECT_EQ(Slurp(s.station / "N11.DAT"), Fixture("N11.DAT"));
  EXPECT_EQ(Slurp(s.station / "WATCH.DAT"), Fixture("WATCH.two-satellites"));

  // VELTA reads the East longitude as West-positive 360 - 62.40.
  test_files::ReadBack read;
  EXPECT_EQ(test_files::ReadElementText(Slurp(s.station / "N11.DAT"), read).line, 0);
  EXPECT_EQ(read.designator, "N11");
  EXPECT_EQ(read.elements.first.letter, 'E');
  EXPECT_DOUBLE_EQ(read.elements.first.longitude, 62.40);
  EXPECT_EQ(Velta(s, "N11", {2025, 3, 23, 0, 0, 0}), 0);
  std::string rows = Slurp(s.station / "N11VELTA.TMP");
  EXPECT_NE(rows.find(" N11 31"), std::string::npos) << rows;  // a pass of the new satellite
  // The same node written as 297.60 W gives the same rows, byte for byte.
  Scratch west("nodefit-e2e-west");
  std::string file = Slurp(s.station / "N11.DAT");
  const std::string east = "   62.40  E  Nodal Longitude";
  ASSERT_NE(file.find(east), std::string::npos) << file;
  Put(west.station / "N11.DAT",
      file.replace(file.find(east), east.size(), "  297.60  W  Nodal Longitude"));
  EXPECT_EQ(Velta(west, "N11", {2025, 3, 23, 0, 0, 0}), 0);
  EXPECT_EQ(Slurp(west.station / "N11VELTA.TMP"), rows);
}

// Each fatal end says what happened and what to do, its lines fit to the screen, then gives
// its report; the old files stay byte for byte.
TEST(NodefitExecutable, FatalEndsAreExplainedAndLeaveTheOldFilesByteForByte) {
  const std::string crossing1 = "1\n2\nW\n2025\n3\n15\n10\n5\n";
  struct Case {
    const char* name;
    std::string typed;
    int status;
    std::string why, report;
  } cases[] = {
      {"input ends in the second crossing", "f8\n" + crossing1 + "9\n", 100,
       " The typed answers ended at the longitude; nothing was written. Give every\n"
       " answer, one a line.",
       "Runtime error 100 at second orbit, longitude."},
      {"no answer at all", "", 100,
       " The typed answers ended at the designator; nothing was written. Give every\n"
       " answer, one a line.",
       "Runtime error 100 at designator."},
      {"letters for a day", "f8\n1\n2\nW\n2025\n3\nthird\n", 106,
       " The day is not a number: type it in digits; nothing was written.",
       "Runtime error 106 at first orbit, day."},
      {"9:47 at the hour", "f8\n1\n2\nW\n2025\n3\n15\n9:47\n", 106,
       " The hour is not a number: type the hour and the minutes as two answers, as 9\n"
       " and then 47; nothing was written.",
       "Runtime error 106 at first orbit, hour."},
      {"a point in the minutes", "f8\n1\n2\nW\n2025\n3\n15\n9\n4.5\n", 106,
       " The minutes are not a number: type them in digits, 0 to 59; nothing was\n"
       " written.",
       "Runtime error 106 at first orbit, minutes."},
      {"a letter for the orbit number", "f8\nO12345\n", 106,
       " The orbit number is not a number: type it in digits; nothing was written.",
       "Runtime error 106 at first orbit, orbit #."},
      {"an orbit number beyond 16 bits", "f8\n40000\n", 201,
       " The orbit number lies outside -32768 to 32767, which no answer can; nothing was\n"
       " written. Check it and type it again.",
       "Runtime error 201 at first orbit, orbit #."},
      {"an empty designator", "\n" + crossing1, 2,
       " The designator is empty: type the letters and digits of one, such as F8;\n"
       " nothing was written.",
       "Runtime error 002 at .DAT."},
      {"the F8 key at the designator", "\x1b[19~\n" + crossing1, 22,
       " The designator holds a control character: type the letters and digits of one,\n"
       " such as F8; nothing was written.",
       "Runtime error 022 at \\x1b[19~.DAT."},
      {"U+0085 in the designator", "F8\xC2\x85\n" + crossing1, 22,
       " The designator holds a control character: type the letters and digits of one,\n"
       " such as F8; nothing was written.",
       "Runtime error 022 at F8\\xc2\\x85.DAT."},
      {"a raw 0x9B byte in the designator",
       "F\x9B"
       "8\n" +
           crossing1,
       22,
       " The designator holds bytes that are not UTF-8 text: type the letters and digits\n"
       " of one, such as F8; nothing was written.",
       "Runtime error 022 at F\\x9b8.DAT."},
      {"U+202E in the designator",
       "\xE2\x80\xAE"
       "8F\n" +
           crossing1,
       22,
       " The designator holds a mark that changes the direction of the text: type the\n"
       " letters and digits of one, such as F8; nothing was written.",
       "Runtime error 022 at \\xe2\\x80\\xae8F.DAT."},
      {"a byte order mark in the designator",
       "\xEF\xBB\xBF"
       "F8\n" +
           crossing1,
       22,
       " The designator holds a byte order mark: type the letters and digits of one,\n"
       " such as F8; nothing was written.",
       "Runtime error 022 at \\xef\\xbb\\xbfF8.DAT."},
      {"a lead byte above F4",
       std::string("F\xF5\x80\x80\x80"
                   "8\n") +
           crossing1,
       22,
       " The designator holds bytes that are not UTF-8 text: type the letters and digits\n of one, "
       "such as F8; nothing was written.",
       "Runtime error 022 at F\\xf5\\x80\\x80\\x808.DAT."},
      {"a bad continuation byte", std::string("F\xC3(8\n") + crossing1, 22,
       " The designator holds bytes that are not UTF-8 text: type the letters and digits\n of one, "
       "such as F8; nothing was written.",
       "Runtime error 022 at F\\xc3(8.DAT."},
      {"U+200B, a zero-width space: ls shows F8.DAT", std::string("F8\xE2\x80\x8B\n") + crossing1,
       22,
       " The designator holds an invisible format character: type the letters and digits\n of one, "
       "such as F8; nothing was written.",
       "Runtime error 022 at F8\\xe2\\x80\\x8b.DAT."},
      {"U+00AD, a soft hyphen",
       std::string("F\xC2\xAD"
                   "8\n") +
           crossing1,
       22,
       " The designator holds an invisible format character: type the letters and digits\n of one, "
       "such as F8; nothing was written.",
       "Runtime error 022 at F\\xc2\\xad8.DAT."},
      {"U+00A0, a no-break space",
       std::string("F\xC2\xA0"
                   "8\n") +
           crossing1,
       22,
       " The designator holds a blank other than the space: type the letters and digits\n of one, "
       "such as F8; nothing was written.",
       "Runtime error 022 at F\\xc2\\xa08.DAT."},
      {"U+2028, a line separator", std::string("F8\xE2\x80\xA8\n") + crossing1, 22,
       " The designator holds a line or paragraph separator: type the letters and digits\n of one, "
       "such as F8; nothing was written.",
       "Runtime error 022 at F8\\xe2\\x80\\xa8.DAT."},
      {"U+E000, a private-use character", std::string("F8\xEE\x80\x80\n") + crossing1, 22,
       " The designator holds a private-use character: type the letters and digits of\n one, such "
       "as F8; nothing was written.",
       "Runtime error 022 at F8\\xee\\x80\\x80.DAT."},
      {"U+FFFF, a noncharacter", std::string("F8\xEF\xBF\xBF\n") + crossing1, 22,
       " The designator holds a noncharacter: type the letters and digits of one, such\n as F8; "
       "nothing was written.",
       "Runtime error 022 at F8\\xef\\xbf\\xbf.DAT."},
      {"U+FE0F, a variation selector", std::string("F8\xEF\xB8\x8F\n") + crossing1, 22,
       " The designator holds a variation selector: type the letters and digits of one,\n such as "
       "F8; nothing was written.",
       "Runtime error 022 at F8\\xef\\xb8\\x8f.DAT."},
      {"equal orbit numbers", "f8\n7\n2\nW\n2025\n3\n15\n10\n5\n7\n3\nW\n2025\n3\n16\n10\n5\n", 200,
       " The two crossings have the same orbit number; nothing was written. Type each\n"
       " crossing with its own orbit number.",
       "Runtime error 200 at derivation, orbit count."},
  };
  for (const Case& c : cases) {
    Scratch s("nodefit-e2e");
    Put(s.station / "WATCH.DAT", Fixture("WATCH.before"));
    Put(s.station / "F8.DAT", "OLD\r\n");
    auto before = Snapshot(s.station);
    ChildOutcome o = Nodefit(s, c.typed);
    EXPECT_EQ(o.status, c.status) << c.name;
    EXPECT_TRUE(o.screen.ends_with(c.why + "\n" + c.report + "\n")) << o.screen;
    EXPECT_EQ(Snapshot(s.station), before) << c.name;
  }
  // Other UTF-8 is a designator like any other: Cyrillic names its files.
  Scratch s("nodefit-e2e");
  Put(s.station / "WATCH.DAT", Fixture("WATCH.before"));
  std::string typed = Fixture("worked.typed");
  ChildOutcome o = Nodefit(s,
                           "\xD0\xA4"
                           "8" +
                               typed.substr(2));
  EXPECT_EQ(o.status, 0) << o.screen;
  EXPECT_TRUE(Slurp(s.station / "\xD0\xA4"
                                "8.DAT")
                  .starts_with("\xD0\xA4"
                               "8\r\n"));
}

TEST(NodefitExecutable, FullDiskIsCode101AndLosesNothing) {
  Scratch s("nodefit-e2e");
  if (::mount("tmpfs", s.station.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a small file system here: " << std::strerror(errno);
  // Fill the disk, then give back `freePages` pages of it.
  auto fill = [&s](int freePages) {
    std::ofstream filler(s.station / "filler", std::ios::binary);
    std::string page(4096, '\0');
    while (filler.write(page.data(), page.size()) && filler.flush()) {
    }
    filler.close();
    auto size = fs::file_size(s.station / "filler");
    fs::resize_file(s.station / "filler", size - std::min<uintmax_t>(size, 4096u * freePages));
  };

  // No room for the element file: the old one stays.
  Put(s.station / "WATCH.DAT", Fixture("WATCH.before"));
  Put(s.station / "F8.DAT", "OLD\r\n");
  fill(0);
  auto before = Snapshot(s.station);
  ChildOutcome o = Nodefit(s, Fixture("worked.typed"));
  EXPECT_EQ(o.status, 101);
  EXPECT_TRUE(o.screen.ends_with("Runtime error 101 at F8.DAT.\n")) << o.screen;
  EXPECT_EQ(Snapshot(s.station), before);

  // Room for the element file only: the watch list's temporary cannot be written, and
  // neither file is replaced.
  fs::remove(s.station / "F8.DAT");
  fs::remove(s.station / "filler");
  fill(1);
  o = Nodefit(s, Fixture("worked.typed"));
  EXPECT_EQ(o.status, 101);
  EXPECT_TRUE(o.screen.ends_with("Runtime error 101 at WATCH.DAT.\n")) << o.screen;
  EXPECT_EQ(Slurp(s.station / "WATCH.DAT"), Fixture("WATCH.before"));
  EXPECT_FALSE(fs::exists(s.station / "F8.DAT"));
  EXPECT_EQ(Snapshot(s.station).size(), 2u);  // no temporary left
}

// Each refusal says what is wrong and what to do, then gives its report.
TEST(NodefitExecutable, AnUnwritableFolderOrFileEndsWithCode13AndChangesNothing) {
  const std::string elementWhy =
      " F8.DAT cannot be replaced here: Permission denied; nothing was written. Give\n"
      " this user write permission to it and its folder.\n";
  const std::string watchWhy =
      " WATCH.DAT cannot be read and replaced here: Permission denied; nothing was\n"
      " written. Give this user read and write permission to it and its folder.\n";
  struct Case {
    const char* name;
    fs::perms folder, watch, elements;
    int status;
    std::string report;
    bool own = false;  // the files are the runner's: their mode alone tells
  } cases[] = {
      {"unwritable folder", fs::perms(0555), fs::perms(0644), fs::perms(0644), EACCES,
       elementWhy + "Runtime error 013 at F8.DAT.\n"},
      {"write-protected element file", fs::perms(0777), fs::perms(0644), fs::perms(0444), EACCES,
       elementWhy + "Runtime error 013 at F8.DAT.\n"},
      {"write-protected watch list", fs::perms(0777), fs::perms(0444), fs::perms(0666), EACCES,
       watchWhy + "Runtime error 013 at WATCH.DAT.\n"},
      {"the runner's write-protected element file", fs::perms(0777), fs::perms(0644),
       fs::perms(0444), EACCES, elementWhy + "Runtime error 013 at F8.DAT.\n", true},
      {"the runner's write-protected watch list", fs::perms(0777), fs::perms(0444), fs::perms(0666),
       EACCES, watchWhy + "Runtime error 013 at WATCH.DAT.\n", true},
      {"unreadable watch list", fs::perms(0777), fs::perms(0000), fs::perms(0666), EACCES,
       watchWhy + "Runtime error 013 at WATCH.DAT.\n"},
      // Writable and searchable, but it can be neither listed nor opened for its lock.
      {"folder that cannot be listed", fs::perms(0333), fs::perms(0666), fs::perms(0666), EACCES,
       " The folder of the files cannot be opened and locked: Permission denied; nothing\n"
       " was written. Give this user read permission to the folder, or close some files.\n"
       "Runtime error 013 at WATCH.DAT, lock.\n"},
  };
  for (const Case& c : cases) {
    Scratch s("nodefit-e2e");
    Put(s.station / "WATCH.DAT", Fixture("WATCH.before"));
    Put(s.station / "F8.DAT", "OLD\r\n");
    // Taken while the test may read them all: an ordinary user running the tests can no
    // more list the folder or read the list than the program can.
    auto before = Snapshot(s.station);
    if (c.own && ::geteuid() == 0) {
      ASSERT_EQ(::chown((s.station / "WATCH.DAT").c_str(), 65534, 65534), 0);
      ASSERT_EQ(::chown((s.station / "F8.DAT").c_str(), 65534, 65534), 0);
    }
    fs::permissions(s.station / "WATCH.DAT", c.watch);
    fs::permissions(s.station / "F8.DAT", c.elements);
    fs::permissions(s.station, c.folder);
    ChildPlan plan = NodefitPlan(s.station, Fixture("worked.typed"));
    plan.unprivileged = true;  // as root, the permissions would not hold
    if (std::string why = WhyChildCannotRun(plan); !why.empty()) GTEST_SKIP() << why;
    ChildOutcome o = RunChild(plan);
    fs::permissions(s.station, fs::perms(0755));
    EXPECT_EQ(fs::status(s.station / "WATCH.DAT").permissions(), c.watch) << c.name;
    EXPECT_EQ(fs::status(s.station / "F8.DAT").permissions(), c.elements) << c.name;
    fs::permissions(s.station / "WATCH.DAT", fs::perms(0644));
    fs::permissions(s.station / "F8.DAT", fs::perms(0644));
    EXPECT_EQ(o.status, c.status) << c.name;
    if (std::string(c.name) == "unreadable watch list") {
      EXPECT_EQ(o.screen, c.report);  // nothing is asked
    } else {
      // Refused at the designator, before a single crossing is typed.
      EXPECT_EQ(o.screen, screen_texts::designatorPrompt + c.report) << c.name;
    }
    EXPECT_EQ(Snapshot(s.station), before) << c.name;
  }
}

// Where permission is not what is missing, the explanation does not send the operator to
// give it: a link into a folder that does not exist, a loop of links, a file-size limit.
TEST(NodefitExecutable, AFileThatPermissionWouldNotMendIsNotExplainedAsOne) {
  struct Case {
    const char* name;
    const char* elementLink;  // F8.DAT a symbolic link to this; nullptr: no F8.DAT
    const char* watchLink;    // WATCH.DAT a symbolic link to this; nullptr: a plain list
    long long fileSizeLimit;
    std::string report;
  } cases[] = {
      {"link into a missing folder", "nowhere/F8.DAT", nullptr, -1,
       " F8.DAT cannot be replaced here: No such file or directory; nothing was written.\n"
       " Put that right, then run NODEFIT again.\nRuntime error 002 at F8.DAT.\n"},
      {"element file a loop of links", "F8.DAT", nullptr, -1,
       " F8.DAT cannot be replaced here: Too many levels of symbolic links; nothing was\n"
       " written. Put that right, then run NODEFIT again.\nRuntime error 040 at F8.DAT.\n"},
      {"watch list a loop of links", nullptr, "WATCH.DAT", -1,
       " WATCH.DAT cannot be read and replaced here: Too many levels of symbolic links;\n"
       " nothing was written. Put that right, then run NODEFIT again.\n"
       "Runtime error 040 at WATCH.DAT.\n"},
      {"file-size limit", nullptr, nullptr, 0,
       " F8.DAT cannot be replaced here: File too large; nothing was written. Put that\n"
       " right, then run NODEFIT again.\nRuntime error 027 at F8.DAT.\n"},
  };
  for (const Case& c : cases) {
    Scratch s("nodefit-e2e");
    if (c.watchLink)
      fs::create_symlink(c.watchLink, s.station / "WATCH.DAT");
    else
      Put(s.station / "WATCH.DAT", Fixture("WATCH.before"));
    if (c.elementLink) fs::create_symlink(c.elementLink, s.station / "F8.DAT");
    // Names only: a loop of links has no content to compare.
    auto names = [&s] {
      std::set<std::string> found;
      for (const auto& entry : fs::directory_iterator(s.station))
        found.insert(entry.path().filename().string());
      return found;
    };
    auto before = names();
    ChildPlan plan = NodefitPlan(s.station, Fixture("worked.typed"));
    plan.fileSizeLimit = c.fileSizeLimit;
    ChildOutcome o = RunChild(plan);
    EXPECT_TRUE(o.screen.ends_with(c.report)) << c.name << ": " << o.screen;
    EXPECT_EQ(names(), before) << c.name;
    if (!c.watchLink) {
      EXPECT_EQ(Slurp(s.station / "WATCH.DAT"), Fixture("WATCH.before")) << c.name;
    }
  }
}

// A watch list with an end-of-file mark inside: the block before the mark is updated, and
// everything from the mark on, a block after it included, comes back byte for byte.
TEST(NodefitExecutable, WhatFollowsAnEndOfFileMarkInTheWatchListIsKept) {
  Scratch s("nodefit-mark");
  const std::string before = Fixture("WATCH.before");
  const std::string tail =
      std::string("\x1a") + "F11 \r\n   20001\r\n   10.00\r\n 12.0000\r\n14.10000\r\n";
  Put(s.station / "WATCH.DAT", before + tail);
  ChildOutcome o = RunChild(NodefitPlan(s.station, Fixture("worked.typed")));
  EXPECT_EQ(o.status, 0) << o.screen;
  EXPECT_EQ(Slurp(s.station / "WATCH.DAT"), Fixture("WATCH.after") + tail);
}

// The four lines after the designator line are what the update replaces: a block whose
// lines there hold text that is not a number has lost a value line, and is refused at the
// designator, before a crossing is asked, with nothing written. Empty lines there, a block
// cut short by the end of the list, and another block's damage are updated as ever.
TEST(NodefitExecutable, AWatchListBlockWithFewerThanFourValueLinesIsRefused) {
  const std::string header = "SATELLITES\r\nF8  \r\n";
  const std::string f10 = "F10 \r\n   20313\r\n  301.42\r\n 73.9875\r\n14.15370\r\n";
  const std::string newValues = "   12345\r\n  236.55\r\n 74.4201\r\n14.18220\r\n";
  const std::string refusal =
      "; nothing was written. Put the block's four value lines back under its\n"
      " designator line, or remove the block.\nRuntime error 022 at WATCH.DAT.\n";
  struct Case {
    const char* name;
    std::string watch;
    std::string oddLine;  // to the report's end, as the screen breaks it; empty: updated
    std::string after;
  } cases[] = {
      {"two value lines, then the next block", header + "   12101\r\n  240.10\r\n" + f10,
       "line 5 holds\n \"F10 \"" + refusal, ""},
      {"a word among the values", header + "   12101\r\n  240.10\r\nabc\r\n14.18010\r\n" + f10,
       "line 5 holds\n \"abc\"" + refusal, ""},
      {"a number with a letter behind",
       header + "   12101\r\n  240.10 W\r\n 57.4583\r\n14.18010\r\n",
       "line 4 holds\n \"  240.10 W\"; nothing was written. Put the block's four value lines "
       "back under\n its designator line, or remove the block.\nRuntime error 022 at WATCH.DAT.\n",
       ""},
      {"a digit designator line after a short block",
       header + "   12101\r\n  240.10\r\n 57.4583\r\n19  \r\n   30001\r\n",
       "line 6 holds\n \"19  \"" + refusal, ""},
      {"the same with its padding stripped",
       header + "   12101\r\n  240.10\r\n 57.4583\r\n19\r\n   30001\r\n",
       "line 6 holds\n \"19\"" + refusal, ""},
      {"a value line of 70 digits", header + "   12101\r\n" + std::string(70, '1') + "\r\n",
       "line 4 holds\n \"" + std::string(60, '1') +
           "...\"; nothing was\n written. Put the block's four value lines back under its "
           "designator line, or\n remove the block.\nRuntime error 022 at WATCH.DAT.\n",
       ""},
      {"an empty line among the values", header + "   12101\r\n\r\n 57.4583\r\n14.18010\r\n" + f10,
       "", header + newValues + f10},
      {"blanks for a value", header + "   12101\r\n    \r\n 57.4583\r\n14.18010\r\n" + f10, "",
       header + newValues + f10},
      {"the block cut short by the end of the list", header + "   12101\r\n  240.10\r\n", "",
       header + newValues},
      {"another block short",
       header + "   12101\r\n  240.10\r\n 57.4583\r\n14.18010\r\nF10 \r\nX\r\n", "",
       header + newValues + "F10 \r\nX\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch s("nodefit-block");
    Put(s.station / "WATCH.DAT", c.watch);
    Put(s.station / "F8.DAT", "OLD\r\n");
    auto before = Snapshot(s.station);
    ChildOutcome o = Nodefit(s, Fixture("worked.typed"));
    if (!c.oddLine.empty()) {
      EXPECT_EQ(o.status, EINVAL);
      EXPECT_EQ(o.screen,
                screen_texts::designatorPrompt +
                    " The block of F8 in WATCH.DAT has fewer than four value lines: " + c.oddLine);
      EXPECT_EQ(Snapshot(s.station), before);
      continue;
    }
    EXPECT_EQ(o.status, 0) << o.screen;
    EXPECT_EQ(Slurp(s.station / "WATCH.DAT"), c.after);
  }
}

// A designator line as an editor leaves it, its padding blanks stripped or more of them,
// is the satellite's line: written back as it was, its four value lines replaced, in a
// time zone far from UTC.
TEST(NodefitExecutable, ADesignatorLineWithItsPaddingStrippedOrGrownIsTheSatellites) {
  const std::string header = "SATELLITES\r\n";
  const std::string oldValues = "   12101\r\n  240.10\r\n 57.4583\r\n14.18010\r\n";
  const std::string newValues = "   12345\r\n  236.55\r\n 74.4201\r\n14.18220\r\n";
  const std::string f10 = "F10\r\n   20313\r\n  301.42\r\n 73.9875\r\n14.15370\r\n";
  for (const std::string line : {"F8", "F8   ", "F8 "}) {
    SCOPED_TRACE("\"" + line + "\"");
    Scratch s("nodefit-padding");
    Put(s.station / "WATCH.DAT", header + line + "\r\n" + oldValues + f10);
    ChildPlan plan = NodefitPlan(s.station, Fixture("worked.typed"));
    plan.timeZone = "Pacific/Kiritimati";
    ChildOutcome o = RunChild(plan);
    EXPECT_EQ(o.status, 0) << o.screen;
    EXPECT_EQ(o.screen.find("is not in"), std::string::npos) << o.screen;
    EXPECT_EQ(Slurp(s.station / "WATCH.DAT"), header + line + "\r\n" + newValues + f10);
    EXPECT_EQ(Slurp(s.station / "F8.DAT"), test_files::WorkedElementFile());
  }
}

// A watch list that is a symbolic link to a file that is not there (a shared list moved,
// a drive not mounted) is named as one, its target shown as every name is, and nothing is
// asked or written; the link stays.
TEST(NodefitExecutable, AWatchListLinkToAMissingFileIsNamedAsOne) {
  struct Case {
    std::string target, why;
  } cases[] = {
      {"../shared/WATCH.DAT",
       " WATCH.DAT is a symbolic link to ../shared/WATCH.DAT, which is not there;\n nothing was "
       "written. Put the watch list where the link leads, or the list in\n place of the "
       "link.\n"},
      {"/media/usb/WATCH\x1b[2J.DAT",
       " WATCH.DAT is a symbolic link to /media/usb/WATCH\\x1b[2J.DAT, which is not\n there; "
       "nothing was written. Put the watch list where the link leads, or the\n list in place "
       "of the link.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    Scratch s("nodefit-dangling");
    fs::create_symlink(c.target, s.station / "WATCH.DAT");
    ChildOutcome o = Nodefit(s, Fixture("worked.typed"));
    EXPECT_EQ(o.status, ENOENT);
    EXPECT_EQ(o.screen, c.why + screen_texts::RuntimeErrorLine(ENOENT, "WATCH.DAT"));
    EXPECT_EQ(fs::read_symlink(s.station / "WATCH.DAT"), c.target);
    EXPECT_EQ(std::distance(fs::directory_iterator(s.station), fs::directory_iterator()), 1);
  }
  // A list that is simply not there ends the run as ever, with status 0.
  Scratch s("nodefit-dangling");
  ChildOutcome o = Nodefit(s, Fixture("worked.typed"));
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.screen, screen_texts::noWatchList);
}

// Every line the operator reads fits 80 columns: a name too long for a line has one of its
// own, at the first column, and one wider than the screen is broken at its last column.
TEST(NodefitExecutable, ALongDesignatorNotInTheListTakesALineOfItsOwn) {
  const std::string rest = " is not in WATCH.DAT; the watch list is left unchanged.\n";
  struct Case {
    std::string designator, shown;  // the lines after " Satellite"
  } cases[] = {
      {std::string(80, 'N'), std::string(80, 'N') + "\n" + rest},
      {std::string(79, 'N'), " " + std::string(79, 'N') + "\n" + rest},
      {std::string(200, 'N'), std::string(80, 'N') + "\n" + std::string(80, 'N') + "\n" +
                                  std::string(40, 'N') +
                                  " is not in WATCH.DAT; the watch list is\n left unchanged.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.designator.size());
    Scratch s("nodefit-long");
    Put(s.station / "WATCH.DAT", Fixture("WATCH.before"));
    const std::string typed = Fixture("worked.typed");
    ChildOutcome o = Nodefit(s, c.designator + typed.substr(typed.find('\n')));
    EXPECT_EQ(o.status, 0) << o.screen;
    EXPECT_NE(o.screen.find(" Satellite\n" + c.shown), std::string::npos) << o.screen;
    EXPECT_EQ(Slurp(s.station / "WATCH.DAT"), Fixture("WATCH.before"));
  }
}

// The save holds descriptors for the folder's lock, two temporaries and the list it reads:
// with too few of them the run stops at the designator, before a crossing is asked, and
// never after the crossings; with enough it goes through.
TEST(NodefitExecutable, ALackOfDescriptorsIsFoundAtTheDesignator) {
  bool refusedAtDesignator = false, saved = false;
  for (long long limit = 4; limit <= 16 && !saved; ++limit) {
    SCOPED_TRACE("descriptors: " + std::to_string(limit));
    Scratch s("nodefit-fds");
    Put(s.station / "WATCH.DAT", Fixture("WATCH.before"));
    Put(s.station / "F8.DAT", "OLD\r\n");
    auto before = Snapshot(s.station);
    ChildPlan plan = NodefitPlan(s.station, Fixture("worked.typed"));
    plan.openFileLimit = limit;
    ChildOutcome o = RunChild(plan);
    if (o.status == 0) {
      saved = true;
      EXPECT_EQ(Slurp(s.station / "WATCH.DAT"), Fixture("WATCH.after"));
      continue;
    }
    EXPECT_EQ(o.screen.find(screen_texts::firstOrbit), std::string::npos) << o.screen;
    EXPECT_EQ(Snapshot(s.station), before);
    if (o.screen.starts_with(screen_texts::designatorPrompt)) {
      refusedAtDesignator = true;
      EXPECT_EQ(o.status, EMFILE) << o.screen;
      EXPECT_TRUE(o.screen.ends_with("Runtime error 024 at WATCH.DAT, lock.\n")) << o.screen;
    }
  }
  EXPECT_TRUE(refusedAtDesignator);
  EXPECT_TRUE(saved);
}

// As the operator meets it on a terminal, answers echoed: with a designator of 80
// characters that has no block in the list, no line of the screen is wider than 80
// columns, and the name stands whole on a line of its own.
TEST(NodefitExecutable, OnATerminalEveryLineOfALongDesignatorsRunFits80Columns) {
  Scratch s("nodefit-long-tty");
  Put(s.station / "WATCH.DAT", Fixture("WATCH.before"));
  ChildPlan plan = NodefitPlan(s.station, "");
  plan.timeZone = "Asia/Kolkata";
  plan.deadlineSeconds = 30;
  const std::string designator(80, 'N');
  std::vector<std::pair<std::string, std::string>> steps = {
      {screen_texts::OnTerminal(screen_texts::designatorPrompt), designator}};
  const auto& prompts = screen_texts::crossingPromptList;
  for (const auto& answers :
       {std::vector<std::string>{"12345", "123.45", "W", "2025", "3", "15", "10", "5"},
        std::vector<std::string>{"12359", "118.70", "W", "2025", "3", "16", "9", "47"}})
    for (size_t i = 0; i < answers.size(); ++i) steps.push_back({prompts[i], answers[i]});
  steps.push_back({screen_texts::OnTerminal(screen_texts::repeatQuestion), ""});

  PtyChild t;
  ASSERT_TRUE(StartPty(plan, t));
  size_t from = 0;
  for (const auto& [prompt, answer] : steps) {
    if (!AwaitScreen(t, prompt, from)) {
      EndPty(t);
      FAIL() << prompt << "\n" << t.screen;
    }
    from = t.screen.find(prompt, from) + prompt.size();
    TypeKeys(t, answer + "\r");
  }
  PtyOutcome end = FinishPty(t);
  EndPty(t);
  EXPECT_EQ(end.status, 0) << end.screen;
  EXPECT_NE(end.screen.find(" Satellite\r\n" + designator +
                            "\r\n is not in WATCH.DAT; the watch list is left unchanged.\r\n"),
            std::string::npos)
      << end.screen;
  for (size_t at = 0; at < end.screen.size();) {
    size_t next = end.screen.find("\r\n", at);
    if (next == std::string::npos) next = end.screen.size();
    EXPECT_LE(next - at, 80u) << end.screen.substr(at, next - at);
    at = next + 2;
  }
  EXPECT_EQ(Slurp(s.station / "WATCH.DAT"), Fixture("WATCH.before"));
  EXPECT_TRUE(fs::exists(s.station / (designator + ".DAT")));
}

// On a terminal each prompt is on the screen before its answer is read: the test types an
// answer only once its prompt shows, and then nothing follows the prompt, the program
// waiting on the keyboard. The whole screen, the echoed answers included, and both files
// are those of the worked example byte for byte.
TEST(NodefitExecutable, OnATerminalEachPromptIsShownBeforeItsAnswerIsRead) {
  using screen_texts::OnTerminal;
  Scratch s("nodefit-prompts-tty");
  test_files::PrepareNodefitFolder(s.station);
  ChildPlan plan = NodefitPlan(s.station, "");
  plan.timeZone = "America/New_York";
  plan.deadlineSeconds = 30;
  std::vector<std::pair<std::string, std::string>> steps = {{screen_texts::designatorPrompt, "f8"}};
  const auto& prompts = screen_texts::crossingPromptList;
  const std::vector<std::string> answers[2] = {
      {"12345", "123.45", "W", "2025", "3", "15", "10", "5"},
      {"12359", "118.70", "W", "2025", "3", "16", "9", "47"}};
  for (int orbit = 0; orbit < 2; ++orbit)
    for (size_t i = 0; i < 8; ++i) {
      const std::string& header = orbit == 0 ? screen_texts::firstOrbit : screen_texts::secondOrbit;
      steps.push_back({(i == 0 ? header : "") + prompts[i], answers[orbit][i]});
    }
  steps.push_back({screen_texts::updatingWatchList + screen_texts::repeatQuestion, ""});

  PtyChild t;
  ASSERT_TRUE(StartPty(plan, t));
  std::string expected;
  for (const auto& [prompt, answer] : steps) {
    expected += OnTerminal(prompt);
    if (!AwaitScreen(t, OnTerminal(prompt), expected.size() - OnTerminal(prompt).size())) {
      EndPty(t);
      FAIL() << "not shown before its answer: " << prompt << "\n" << t.screen;
    }
    EXPECT_EQ(t.screen, expected);  // the prompt shown, nothing behind it: the run waits
    TypeKeys(t, answer + "\r");
    expected += answer + "\r\n";  // the terminal's echo
  }
  PtyOutcome end = FinishPty(t);
  EndPty(t);
  EXPECT_EQ(end.status, 0) << end.screen;
  EXPECT_EQ(end.screen, expected);
  EXPECT_EQ(Slurp(s.station / "F8.DAT"), test_files::WorkedElementFile());
  EXPECT_EQ(Slurp(s.station / "WATCH.DAT"), Fixture("WATCH.after"));
}
