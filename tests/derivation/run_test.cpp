// Whole runs in process, in a scratch folder: the dialogue, the files it leaves, and what
// survives every way a run can end early.
#include "derivation/nodefit_run.h"

#include "common/file_seam.h"
#include "common/files.h"

#include <gtest/gtest.h>

#include "tests/support/files.h"
#include "tests/support/in_process.h"
#include "tests/support/scratch.h"
#include "tests/support/screen_texts.h"
#include "tests/support/worked_example.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <streambuf>
#include <string_view>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;
using test_files::Put;
using test_files::Slurp;
using test_files::Snapshot;

namespace {
using test_files::Fixture;

using screen_texts::designatorPrompt;
using screen_texts::noWatchList;
using screen_texts::RuntimeErrorLine;
using screen_texts::wholeDialogue;

using test_files::oldF8Elements;
using test_files::PrepareNodefitFolder;

std::vector<std::string> TypedLines() {
  std::vector<std::string> lines;
  std::istringstream typed(Fixture("worked.typed"));
  for (std::string line; std::getline(typed, line);) lines.push_back(line);
  return lines;
}
std::string Join(const std::vector<std::string>& lines, size_t count) {
  std::string text;
  for (size_t i = 0; i < count && i < lines.size(); ++i) text += lines[i] + "\n";
  return text;
}
}  // namespace

TEST(NodefitRun, WorkedExampleWritesBothFilesByteForByte) {
  Scratch s("worked");
  PrepareNodefitFolder(s.station);
  InProcessOutcome o = RunNodefitInProcess(s, Fixture("worked.typed"));
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.screen, wholeDialogue);
  auto files = Snapshot(s.station);
  EXPECT_EQ(files.size(), 2u);  // no temporary left behind
  EXPECT_EQ(files["F8.DAT"], test_files::WorkedElementFile());
  EXPECT_EQ(files["WATCH.DAT"], Fixture("WATCH.after"));
}

TEST(NodefitRun, ReplacementKeepsTheOldFilesPermissions) {
  Scratch s("mode");
  PrepareNodefitFolder(s.station);
  fs::permissions(s.station / "WATCH.DAT", fs::perms(0640));
  fs::permissions(s.station / "F8.DAT", fs::perms(0600));
  ASSERT_EQ(RunNodefitInProcess(s, Fixture("worked.typed")).status, 0);
  EXPECT_EQ(fs::status(s.station / "WATCH.DAT").permissions(), fs::perms(0640));
  EXPECT_EQ(fs::status(s.station / "F8.DAT").permissions(), fs::perms(0600));
}

TEST(NodefitRun, MissingWatchListEndsBeforeAnythingIsAsked) {
  Scratch s("missing");
  InProcessOutcome o = RunNodefitInProcess(s, Fixture("worked.typed"));
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.screen, noWatchList);
  EXPECT_TRUE(Snapshot(s.station).empty());
}

TEST(NodefitRun, TwoSatellitesInOneRun) {
  Scratch s("two");
  PrepareNodefitFolder(s.station);
  std::string typed = Fixture("worked.typed");
  typed.replace(typed.rfind("\n\n"), 2, "\ny\n");
  typed += "f10\n20400\n5.5\ne\n2025\n3\n20\n23\n50\n20414\n10.25\nE\n2025\n3\n21\n23\n30\n\n";
  InProcessOutcome o = RunNodefitInProcess(s, typed);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.screen, wholeDialogue + wholeDialogue);
  EXPECT_EQ(Slurp(s.station / "F8.DAT"), test_files::WorkedElementFile());
  std::string f10 = Slurp(s.station / "F10.DAT");
  EXPECT_TRUE(f10.starts_with("F10\r\n   20400  First  Orbit\r\n    5.50  E  Nodal Longitude\r\n"))
      << f10;
  std::string watch = Fixture("WATCH.after");
  watch.replace(watch.find("F10 \r\n") + 6, std::string::npos,
                "   20400\r\n    5.50\r\n 79.9931\r\n14.19219\r\n");
  EXPECT_EQ(Slurp(s.station / "WATCH.DAT"), watch);
}

// A stop in the second satellite's dialogue says that the first was saved, never that
// nothing was written: the typed answers ending at its designator, and a second orbit
// number equal to the first.
TEST(NodefitRun, AStopAfterASavedSatelliteSaysItWasSaved) {
  std::string again = Fixture("worked.typed");
  again.replace(again.rfind("\n\n"), 2, "\ny\n");
  const std::string sameOrbit =
      "f10\n20400\n5.5\ne\n2025\n3\n20\n23\n50\n20400\n10.25\nE\n2025\n3\n21\n23\n30\n";
  const struct {
    std::string typed;
    int status;
    std::string explanation;
  } cases[] = {
      {again, 100,
       " The typed answers ended at the designator; nothing more was written, the\n"
       " satellites before were saved. Give every answer, one a line.\n"},
      {again + sameOrbit, 200,
       " The two crossings have the same orbit number; nothing more was written, the\n"
       " satellites before were saved. Type each crossing with its own orbit number.\n"},
  };
  for (const auto& c : cases) {
    Scratch s("after-saved");
    PrepareNodefitFolder(s.station);
    InProcessOutcome o = RunNodefitInProcess(s, c.typed);
    EXPECT_EQ(o.status, c.status);
    EXPECT_NE(o.screen.find(c.explanation), std::string::npos) << o.screen;
    EXPECT_EQ(o.screen.find("nothing was written"), std::string::npos) << o.screen;
    EXPECT_EQ(Slurp(s.station / "F8.DAT"), test_files::WorkedElementFile());
    EXPECT_EQ(Slurp(s.station / "WATCH.DAT"), Fixture("WATCH.after"));
  }
}

// A keyboard that removes a file once a given number of lines has been typed.
struct RemovingKeyboard : std::streambuf {
  std::string text;
  size_t at = 0, lines = 0, removeAfter;
  fs::path path;
  RemovingKeyboard(std::string t, size_t n, fs::path p)
      : text(std::move(t)), removeAfter(n), path(std::move(p)) {}
  int underflow() override {
    return at < text.size() ? traits_type::to_int_type(text[at]) : traits_type::eof();
  }
  int uflow() override {
    int c = underflow();
    if (c == traits_type::eof()) return c;
    if (text[at++] == '\n' && ++lines == removeAfter) fs::remove(path);
    return c;
  }
};

TEST(NodefitRun, WatchListThatDisappearsEndsTheNextDialogue) {
  Scratch s("gone");
  PrepareNodefitFolder(s.station);
  std::string typed = Fixture("worked.typed");
  typed.replace(typed.rfind("\n\n"), 2, "\ny\n");
  RemovingKeyboard keyboard(typed + Fixture("worked.typed"), 18, s.station / "WATCH.DAT");
  std::istream in(&keyboard);
  std::ostringstream out;
  Console console{in, out};
  EXPECT_EQ(RunNodefit({}, ClockReading{}, console, s.station.string()), 0);
  EXPECT_EQ(out.str(), wholeDialogue + noWatchList);
  EXPECT_EQ(Snapshot(s.station).size(), 1u);  // F8.DAT alone
}

TEST(NodefitRun, EndOfInputAtAnyPromptLeavesTheOldFilesAsTheyWere) {
  std::vector<std::string> lines = TypedLines();  // 17 answers, then the repeat answer
  const char* places[] = {"designator",
                          "first orbit, orbit #",
                          "first orbit, longitude",
                          "first orbit, E or W",
                          "first orbit, year",
                          "first orbit, month",
                          "first orbit, day",
                          "first orbit, hour",
                          "first orbit, minutes",
                          "second orbit, orbit #",
                          "second orbit, longitude",
                          "second orbit, E or W",
                          "second orbit, year",
                          "second orbit, month",
                          "second orbit, day",
                          "second orbit, hour",
                          "second orbit, minutes"};
  for (size_t cut = 0; cut < 17; ++cut) {
    Scratch s("eof");
    PrepareNodefitFolder(s.station);
    auto before = Snapshot(s.station);
    InProcessOutcome o = RunNodefitInProcess(s, Join(lines, cut));
    EXPECT_EQ(o.status, 100) << cut;
    EXPECT_TRUE(o.screen.ends_with(RuntimeErrorLine(100, places[cut]))) << o.screen;
    EXPECT_EQ(Snapshot(s.station), before) << cut;
  }
  // At the repeat question the end of the input is the normal end.
  Scratch s("eof-repeat");
  PrepareNodefitFolder(s.station);
  InProcessOutcome o = RunNodefitInProcess(s, Join(lines, 17));
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.screen, wholeDialogue);
  EXPECT_EQ(Slurp(s.station / "WATCH.DAT"), Fixture("WATCH.after"));
}

// A keyboard that fails gives its error number as the code at the answer asked, the
// repeat question included (after the files were written); memory that runs out is 203,
// anything unforeseen 217 with what met it; never an exception out of the run.
TEST(NodefitRun, AFailingKeyboardOrMemoryEndsWithItsCode) {
  std::vector<std::string> lines = TypedLines();
  const struct {
    size_t answers;  // typed before the failure
    FailingKeyboard::Failure failure;
    int status;
    std::string report;
    bool written;
  } cases[] = {
      {0, FailingKeyboard::ios, 5,
       " The keyboard could not be read at the designator: Input/output error; nothing\n"
       " was written. Run NODEFIT where it can read the typed answers.\n"
       "Runtime error 005 at designator.\n",
       false},
      {8, FailingKeyboard::ios, 5,
       " The keyboard could not be read at the minutes: Input/output error; nothing was\n"
       " written. Run NODEFIT where it can read the typed answers.\n"
       "Runtime error 005 at first orbit, minutes.\n",
       false},
      {3, FailingKeyboard::ios, 5,
       " The keyboard could not be read at the E or W: Input/output error; nothing was\n"
       " written. Run NODEFIT where it can read the typed answers.\n"
       "Runtime error 005 at first orbit, E or W.\n",
       false},
      {17, FailingKeyboard::ios, 5,
       " The keyboard could not be read at the repeat question: Input/output error; the\n"
       " satellite before it was saved. Run NODEFIT where it can read the typed answers.\n"
       "Runtime error 005 at repeat question.\n",
       true},
      {4, FailingKeyboard::memory, 203, "Runtime error 203 at memory.\n", false},
      {12, FailingKeyboard::other, 217, "Runtime error 217 at basic_string::_M_create.\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.report);
    Scratch s("failing-keyboard");
    PrepareNodefitFolder(s.station);
    FailingKeyboard typed(Join(lines, c.answers), c.failure);
    InProcessOutcome o = RunNodefitFailing(s, typed);
    EXPECT_EQ(o.status, c.status);
    EXPECT_TRUE(o.screen.ends_with(c.report)) << o.screen;
    EXPECT_EQ(Slurp(s.station / "F8.DAT"),
              c.written ? test_files::WorkedElementFile() : oldF8Elements);
    EXPECT_EQ(Snapshot(s.station).size(), 2u);
  }
}

TEST(NodefitRun, FatalAnswersAndDerivationsLeaveTheOldFilesAsTheyWere) {
  const std::string implausible =
      " These two crossings give no orbit a satellite can have; nothing was written.\n"
      " Check the orbit numbers, the longitudes with their E or W, the dates and times.\n";
  struct Case {
    size_t line;  // the answer replaced, 0 = designator
    const char* answer;
    int status;
    std::string report;
    size_t line2 = 0;  // a second answer replaced, when not 0
    const char* answer2 = "";
  } cases[] = {
      {1, "twelve", 106, "Runtime error 106 at first orbit, orbit #.\n"},
      {10, "1e400", 106, "Runtime error 106 at second orbit, longitude.\n"},
      {13, "40000", 201, "Runtime error 201 at second orbit, month.\n"},
      {9, "12345", 200, "Runtime error 200 at derivation, orbit count.\n"},
      // No node advance: equal longitudes less than half a day apart.
      {10, "123.45", 200, "Runtime error 200 at derivation, precession.\n", 14, "15"},
      // One wrong answer that leaves elements no satellite has.
      {9, "12344", 201, implausible + "Runtime error 201 at derivation, period.\n"},
      {11, "E", 201, implausible + "Runtime error 201 at derivation, precession.\n"},
      {12, "2024", 201, implausible + "Runtime error 201 at derivation, period.\n"},
  };
  for (const Case& c : cases) {
    Scratch s("fatal");
    PrepareNodefitFolder(s.station);
    auto before = Snapshot(s.station);
    std::vector<std::string> lines = TypedLines();
    lines[c.line] = c.answer;
    if (c.line2) lines[c.line2] = c.answer2;
    InProcessOutcome o = RunNodefitInProcess(s, Join(lines, lines.size()));
    EXPECT_EQ(o.status, c.status) << c.answer;
    EXPECT_TRUE(o.screen.ends_with(c.report)) << o.screen;
    EXPECT_EQ(Snapshot(s.station), before) << c.answer;
  }
}

// Each refusal says what is wrong with the designator before its report.
TEST(NodefitRun, DesignatorThatCannotNameAFileEndsAtTheDesignatorStep) {
  // Each line broken where the screen breaks it.
  const std::string empty =
      " The designator is empty: type the letters and digits of one, such as F8;\n"
      " nothing was written.";
  const std::string folderName =
      " The designator is a folder's name: type the letters and digits of one, such as\n"
      " F8; nothing was written.";
  const std::string control =
      " The designator holds a control character: type the letters and digits of one,\n"
      " such as F8; nothing was written.";
  const std::string tooLong =
      " The designator is too long to name the files of the satellite; nothing was\n"
      " written. Type a shorter one.";
  struct Case {
    std::string typed;
    int status;
    std::string place, why;
  } cases[] = {
      {"", ENOENT, ".DAT", empty},
      {" \t ", ENOENT, ".DAT", empty},
      {std::string(247, 'x'), ENAMETOOLONG, std::string(247, 'X') + ".DAT", tooLong},
      {".", EISDIR, "..DAT", folderName},
      {"..", EISDIR, "...DAT", folderName},
      {"a/b", EINVAL, "A/B.DAT",
       " The designator holds a '/': type the letters and digits of one, such as F8;\n"
       " nothing was written."},
      {std::string("a\0b", 3), EINVAL, "A\\x00B.DAT", control},
      {"\x1b[19~", EINVAL, "\\x1b[19~.DAT", control},  // the F8 key
      {"f\t8", EINVAL, "F\\x098.DAT", control},        // a tab inside is kept by the trimming
      {"f\r8", EINVAL, "F\\x0d8.DAT", control},
      {"f8\x7f", EINVAL, "F8\\x7f.DAT", control},
      {std::string(252, 'x'), ENAMETOOLONG, std::string(252, 'X') + ".DAT", tooLong},
      {"watch", EBUSY, "WATCH.DAT",
       " The element file would be the watch list itself; nothing was written. Type\n"
       " another designator."},
      {"sub", EISDIR, "SUB.DAT",  // a folder stands under that name
       " SUB.DAT is a folder, not a regular file; nothing was written. Put a plain file\n"
       " there or remove it, then run NODEFIT again."},
  };
  for (const Case& c : cases) {
    Scratch s("designator");
    PrepareNodefitFolder(s.station);
    fs::create_directory(s.station / "SUB.DAT");
    auto before = Snapshot(s.station);
    std::vector<std::string> lines = TypedLines();
    lines[0] = c.typed;
    InProcessOutcome o = RunNodefitInProcess(s, Join(lines, lines.size()));
    EXPECT_EQ(o.status, c.status) << c.place;
    EXPECT_EQ(o.screen, designatorPrompt + c.why + "\n" + RuntimeErrorLine(c.status, c.place));
    EXPECT_EQ(Snapshot(s.station), before) << c.place;
  }
  // The longest designator VELTA can name a rows file after is taken, and the blanks
  // around a designator never reach the file name.
  for (const std::string& typed : {std::string(246, 'x'), std::string("f8 ")}) {
    Scratch s("designator-long");
    PrepareNodefitFolder(s.station);
    std::vector<std::string> lines = TypedLines();
    lines[0] = typed;
    EXPECT_EQ(RunNodefitInProcess(s, Join(lines, lines.size())).status, 0);
    std::string name = typed == "f8 " ? "F8" : std::string(246, 'X');
    EXPECT_EQ(Slurp(s.station / (name + ".DAT")).substr(0, name.size() + 2), name + "\r\n");
    EXPECT_EQ(Snapshot(s.station).size(), typed == "f8 " ? 2u : 3u);
  }
}

TEST(NodefitRun, SatelliteMissingFromTheListKeepsTheListAndGoesOn) {
  Scratch s("not-listed");
  PrepareNodefitFolder(s.station);
  std::vector<std::string> lines = TypedLines();
  lines[0] = "n11";
  InProcessOutcome o = RunNodefitInProcess(s, Join(lines, lines.size()));
  EXPECT_EQ(o.status, 0);
  std::string expected = wholeDialogue;
  expected.insert(expected.find(screen_texts::repeatQuestion), screen_texts::NotInWatchList("N11"));
  EXPECT_EQ(o.screen, expected);
  EXPECT_EQ(Slurp(s.station / "WATCH.DAT"), Fixture("WATCH.before"));
  std::string elements = test_files::WorkedElementFile();
  elements.replace(0, 2, "N11");
  EXPECT_EQ(Slurp(s.station / "N11.DAT"), elements);
  EXPECT_EQ(Slurp(s.station / "F8.DAT"), oldF8Elements);
}

// Fails each file operation of a whole dialogue in turn and holds the run to its promise at
// every step. A failure reported (the system's code, 101 for a full disk) leaves both old
// files and no temporary, unless a line before the report names exactly what was replaced;
// a run that ends well has both new files, and only a step the file layer marks as
// clean-up may fail that quietly, leaving at most temporaries the next run removes.
TEST(NodefitRun, AFailureAtAnyFileStepLosesNothing) {
  for (int error : {EIO, ENOSPC}) {
    const int code = error == ENOSPC ? 101 : error;
    const std::string bothReplaced =
        screen_texts::NotDurable("F8.DAT and WATCH.DAT", std::strerror(error));
    std::set<std::string> reported;  // the files the failures were reported at
    bool toldNotDurable = false;
    for (long step = 1;; ++step) {
      SCOPED_TRACE(std::to_string(error) + " at step " + std::to_string(step));
      Scratch s("fault");
      PrepareNodefitFolder(s.station);
      ArmFileFault(step, error);
      InProcessOutcome o = RunNodefitInProcess(s, Fixture("worked.typed"));
      bool reached = FileFaultSprung(), benign = FileFaultBenign();
      ArmFileFault(0, 0);
      auto files = Snapshot(s.station);
      std::vector<std::string> left;  // beside the two files
      for (const auto& [name, content] : files)
        if (name != "F8.DAT" && name != "WATCH.DAT") left.push_back(name);
      bool newBoth = files["F8.DAT"] == test_files::WorkedElementFile() &&
                     files["WATCH.DAT"] == Fixture("WATCH.after");
      bool oldBoth =
          files["F8.DAT"] == oldF8Elements && files["WATCH.DAT"] == Fixture("WATCH.before");
      if (!reached) {
        EXPECT_EQ(o.status, 0);
        EXPECT_TRUE(newBoth);
        EXPECT_TRUE(left.empty());
        break;
      }
      if (o.status == 0) {
        EXPECT_TRUE(benign) << "a failed step that is no clean-up went unreported";
        EXPECT_TRUE(newBoth);
        for (const std::string& name : left)
          EXPECT_NE(TemporaryMaker(name, nodefitTemporaries), 0) << name;
        continue;
      }
      EXPECT_FALSE(benign) << o.screen;
      EXPECT_EQ(o.status, code) << o.screen;
      EXPECT_TRUE(left.empty()) << left.front();
      if (o.screen.find(bothReplaced) != std::string::npos) {
        EXPECT_TRUE(newBoth) << o.screen;
        toldNotDurable = true;
      } else {
        EXPECT_TRUE(oldBoth) << o.screen;
      }
      char report[40];
      std::snprintf(report, sizeof report, "Runtime error %03d at ", code);
      size_t at = o.screen.rfind(report);
      ASSERT_NE(at, std::string::npos) << o.screen;
      std::string place = o.screen.substr(at + std::strlen(report));
      EXPECT_TRUE(place == "F8.DAT.\n" || place == "WATCH.DAT.\n" || place == "WATCH.DAT, lock.\n")
          << o.screen;
      reported.insert(place);
      // Before the report, the lines that say what happened, joined again where the screen
      // broke them (each following line begins with a blank): a file named, and nothing
      // written unless they say what was.
      std::string before = o.screen.substr(0, o.screen.rfind("Runtime error "));
      for (size_t at = 0; (at = before.find("\n ", at)) != std::string::npos;)
        before.replace(at, 2, " ");
      std::string why = before.substr(before.rfind('\n', before.size() - 2) + 1);
      if (oldBoth) {
        EXPECT_NE(why.find("; nothing was written."), std::string::npos) << step << ": " << why;
      }
      EXPECT_EQ(why.find("The run cannot go on"), std::string::npos) << step << ": " << why;
      ASSERT_LT(step, 200);
    }
    // Both files' steps were reached, and the folder's sync after the renames.
    EXPECT_EQ(reported, (std::set<std::string>{"F8.DAT.\n", "WATCH.DAT.\n", "WATCH.DAT, lock.\n"}));
    EXPECT_TRUE(toldNotDurable);
  }
}

// A satellite with no block in the list still has the list read through the update, to
// know that: a failure there is the run's stop, never taken for "not in WATCH.DAT". Every
// step failed in turn ends with the stop and nothing written (but for the folder's sync
// after the element file's rename, which says so), or, where the step was a clean-up,
// with the element file saved and the list as it was.
TEST(NodefitRun, AFailureWhileTheListIsReadForASatelliteNotInItIsAStop) {
  const std::string typed = "n12\n" + Fixture("worked.typed").substr(3);
  bool listReadFailed = false;
  for (long step = 1;; ++step) {
    SCOPED_TRACE("EIO at step " + std::to_string(step));
    Scratch s("fault-n12");
    PrepareNodefitFolder(s.station);
    const auto before = Snapshot(s.station);
    ArmFileFault(step, EIO);
    InProcessOutcome o = RunNodefitInProcess(s, typed);
    bool reached = FileFaultSprung(), benign = FileFaultBenign();
    ArmFileFault(0, 0);
    auto files = Snapshot(s.station);
    EXPECT_EQ(files["WATCH.DAT"], before.at("WATCH.DAT"));
    if (!reached || o.status == 0) {
      EXPECT_TRUE(!reached || benign) << "a failed step that is no clean-up went unreported";
      EXPECT_NE(o.screen.find(screen_texts::NotInWatchList("N12")), std::string::npos) << o.screen;
      EXPECT_TRUE(files.count("N12.DAT"));
      if (!reached) break;
      continue;
    }
    EXPECT_EQ(o.status, EIO) << o.screen;
    if (o.screen.find(screen_texts::NotDurable("N12.DAT", std::strerror(EIO))) !=
        std::string::npos) {
      EXPECT_TRUE(files.count("N12.DAT"));  // replaced, only the folder's sync failed
      continue;
    }
    EXPECT_EQ(o.screen.find("is not in WATCH.DAT"), std::string::npos) << o.screen;
    EXPECT_EQ(files, before) << o.screen;
    listReadFailed = listReadFailed || o.screen.ends_with(RuntimeErrorLine(EIO, "WATCH.DAT"));
    ASSERT_LT(step, 200);
  }
  EXPECT_TRUE(listReadFailed);
}

// A temporary's write cut short by a full disk, and then its close failing too: the run is
// told the disk is full (101), the first failure, and both old files stay.
TEST(NodefitRun, AFullDiskThenAFailedCloseIsAFullDisk) {
  Scratch traced("two-faults-trace");
  PrepareNodefitFolder(traced.station);
  TraceFileCalls(true);
  ASSERT_EQ(RunNodefitInProcess(traced, Fixture("worked.typed")).status, 0);
  std::vector<std::string> trace = FileCallTrace();
  TraceFileCalls(false);
  long write = 0;  // the first write of a temporary; once it fails, its close comes next
  for (size_t i = 0; i < trace.size() && write == 0; ++i)
    if (trace[i].starts_with("write ") && trace[i].find(nodefitTemporaries) != std::string::npos)
      write = static_cast<long>(i) + 1;
  ASSERT_GT(write, 0);

  Scratch s("two-faults");
  PrepareNodefitFolder(s.station);
  const auto before = Snapshot(s.station);
  ArmFileFault(write, ENOSPC, EIO);
  InProcessOutcome o = RunNodefitInProcess(s, Fixture("worked.typed"));
  EXPECT_TRUE(FileFaultSprung());
  ArmFileFault(0, 0);
  EXPECT_EQ(o.status, 101) << o.screen;
  EXPECT_TRUE(o.screen.ends_with(RuntimeErrorLine(101, "F8.DAT"))) << o.screen;
  EXPECT_EQ(Snapshot(s.station), before);
}

namespace {
// The number of the nth file operation of the worked example's run that is `call` on a path
// holding `name`, counted as the fault hook counts them.
long StepOf(const std::vector<std::string>& trace, const std::string& call, const std::string& name,
            int nth = 1) {
  for (size_t i = 0; i < trace.size(); ++i)
    if (trace[i].starts_with(call + " ") && trace[i].find(name) != std::string::npos && --nth == 0)
      return static_cast<long>(i + 1);
  ADD_FAILURE() << "no " << call << " of " << name;
  return 0;
}

// The explanation and the report, with the lines the screen broke joined again.
std::string Unbroken(std::string text) {
  for (size_t at = 0; (at = text.find("\n ", at)) != std::string::npos;) text.replace(at, 2, " ");
  return text;
}

// A screen that takes nothing, failing as the system would with `error`.
struct FailingScreen : std::streambuf {
  int error;
  explicit FailingScreen(int e) : error(e) {}
  int overflow(int) override {
    errno = error;
    return traits_type::eof();
  }
};
}  // namespace

// Every error the system gives is told in its own words wherever the operator meets it,
// whatever its number: a quota (EDQUOT) and a stale network file handle (ESTALE) as much
// as a full disk, and an errno that shares its number with a run-time code (ENETDOWN 100,
// the end of the answers; ENETUNREACH 101, a full disk) is never told as that code. The
// old files stay as they were.
TEST(NodefitRun, ASystemErrorIsToldInTheSystemsWordsWhateverItsNumber) {
  std::vector<std::string> trace;
  {
    Scratch s("trace");
    PrepareNodefitFolder(s.station);
    TraceFileCalls(true);
    ASSERT_EQ(RunNodefitInProcess(s, Fixture("worked.typed")).status, 0);
    trace = FileCallTrace();
    TraceFileCalls(false);
  }
  const std::string tryAgain = "; nothing was written. Put that right, then run NODEFIT again.";
  const struct {
    int error;
    long step;  // the file operation that fails
    std::string said;
  } files[] = {
      {ESTALE, StepOf(trace, "open", "WATCH.DAT"),
       " WATCH.DAT cannot be read and replaced here: Stale file handle" + tryAgain +
           "\nRuntime error 116 at WATCH.DAT.\n"},
      {EDQUOT, StepOf(trace, "write", ".nodefit-"),
       " F8.DAT cannot be replaced here: Disk quota exceeded" + tryAgain +
           "\nRuntime error 122 at F8.DAT.\n"},
      {EDQUOT, StepOf(trace, "fsync", ".nodefit-", 2),
       " WATCH.DAT cannot be read and replaced here: Disk quota exceeded" + tryAgain +
           "\nRuntime error 122 at WATCH.DAT.\n"},
      {ESTALE, StepOf(trace, "flock", ""),
       " The folder of the files cannot be opened and locked: Stale file handle; nothing was "
       "written. Put that right, then run NODEFIT again.\n"
       "Runtime error 116 at WATCH.DAT, lock.\n"},
      {ENETUNREACH, StepOf(trace, "write", ".nodefit-"),
       " F8.DAT cannot be replaced here: Network is unreachable" + tryAgain +
           "\nRuntime error 101 at F8.DAT.\n"},
      {ENOSPC, StepOf(trace, "write", ".nodefit-"),
       " The disk is full: F8.DAT could not be written; nothing was written. Make room and run "
       "NODEFIT again.\nRuntime error 101 at F8.DAT.\n"},
  };
  for (const auto& c : files) {
    SCOPED_TRACE(c.said);
    Scratch s("system-words");
    PrepareNodefitFolder(s.station);
    auto before = Snapshot(s.station);
    ArmFileFault(c.step, c.error);
    InProcessOutcome o = RunNodefitInProcess(s, Fixture("worked.typed"));
    EXPECT_TRUE(FileFaultSprung());
    ArmFileFault(0, 0);
    EXPECT_EQ(o.status, c.error == ENOSPC ? 101 : c.error);
    EXPECT_TRUE(Unbroken(o.screen).ends_with(c.said)) << o.screen;
    EXPECT_EQ(Snapshot(s.station), before);
  }

  // The keyboard (standard input a file on a stale mount, or a network connection that
  // went down) and a screen written to a file beyond the quota, where the stop then goes
  // to standard error.
  std::vector<std::string> lines = TypedLines();
  const struct {
    size_t answers;  // typed before the failure
    int error;
    bool screen;  // the screen fails, not the keyboard
    std::string said;
  } console[] = {
      {0, ESTALE, false,
       " The keyboard could not be read at the designator: Stale file handle; nothing was "
       "written. Run NODEFIT where it can read the typed answers.\n"
       "Runtime error 116 at designator.\n"},
      {7, ENETDOWN, false,
       " The keyboard could not be read at the hour: Network is down; nothing was written. Run "
       "NODEFIT where it can read the typed answers.\nRuntime error 100 at first orbit, hour.\n"},
      {0, EDQUOT, true,
       " The screen could not be written: Disk quota exceeded. Run NODEFIT where its screen can "
       "take the dialogue.\nRuntime error 122 at screen.\n"},
  };
  for (const auto& c : console) {
    SCOPED_TRACE(c.said);
    Scratch s("system-words-console");
    PrepareNodefitFolder(s.station);
    auto before = Snapshot(s.station);
    FailingKeyboard typed(Join(lines, c.screen ? lines.size() : c.answers), FailingKeyboard::ios,
                          c.error);
    std::istream in(&typed);
    FailingScreen full(c.error);
    std::ostringstream screen, errors;
    std::ostream fullScreen(&full);
    Console console{in, c.screen ? fullScreen : screen, false, false, -1, &errors};
    EXPECT_EQ(RunNodefit({}, ClockReading{}, console, s.station.string()), c.error);
    const std::string& shown = c.screen ? errors.str() : screen.str();
    EXPECT_TRUE(Unbroken(shown).ends_with(c.said)) << shown;
    EXPECT_EQ(Snapshot(s.station), before);
  }
}

namespace {
// A screen that tells its writes apart: the console sends each piece of text it holds in
// one insertion, so each is one write here.
struct WriteCountingScreen : std::streambuf {
  std::string shown;
  int writes = 0;
  int lockHolder = -1;     // a descriptor holding the station's lock, let go at the wait line
  std::string beforeWait;  // what was shown before the lock's wait line
  int failWith = 0;        // the errno value every write fails with; 0 while it takes them
  std::streamsize xsputn(const char* text, std::streamsize n) override {
    if (failWith) {
      errno = failWith;
      return 0;
    }
    ++writes;
    std::string_view piece(text, static_cast<size_t>(n));
    if (lockHolder >= 0 && piece.find(lockWaitLine) != std::string_view::npos) {
      beforeWait = shown;
      ::close(lockHolder);
      lockHolder = -1;
    }
    shown.append(piece);
    return n;
  }
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    char one = traits_type::to_char_type(c);
    xsputn(&one, 1);
    return c;
  }
};

// Typed answers that come in pieces, as a pipe or a terminal gives them: each read of the
// keyboard takes the next piece, and notes what the screen had been shown by then.
struct PieceKeyboard : std::streambuf {
  std::vector<std::string> pieces;
  size_t next = 0;
  const WriteCountingScreen* screen = nullptr;
  std::vector<std::string> shownAtRead;
  int_type underflow() override {
    shownAtRead.push_back(screen->shown);
    if (next == pieces.size()) return traits_type::eof();
    std::string& piece = pieces[next++];
    setg(piece.data(), piece.data(), piece.data() + piece.size());
    return traits_type::to_int_type(piece[0]);
  }
};

// What the screen shows before each answer of the worked example is read.
std::vector<std::string> ShownBeforeEachAnswer() {
  using screen_texts::crossingPromptList;
  std::vector<std::string> before = {designatorPrompt};
  for (const std::string* header : {&screen_texts::firstOrbit, &screen_texts::secondOrbit})
    for (size_t i = 0; i < 8; ++i)
      before.push_back(before.back() + (i == 0 ? *header : "") + crossingPromptList[i]);
  before.push_back(wholeDialogue);
  return before;
}
}  // namespace

// The screen is sent when the run must wait: answers that wait in a pipe let the prompts go
// together, in a few writes, while answers typed one at a time each find their prompt on
// the screen before they are read. The screen and the files are the same either way.
TEST(NodefitRun, TheScreenIsSentWhenTheRunMustWaitForTheKeyboard) {
  std::vector<std::string> lines = TypedLines();
  std::vector<std::string> asTyped;
  for (const std::string& line : lines) asTyped.push_back(line + "\n");
  const struct {
    const char* name;
    std::vector<std::string> pieces;
    int writes;
  } cases[] = {
      // The first prompt before the pipe is read, the rest before the lock is tried, the
      // repeat question at the end.
      {"a pipe that holds every answer", {Fixture("worked.typed")}, 3},
      // Each prompt before its read, and the update's line before the lock.
      {"one answer at a time, as typed", asTyped, 19},
  };
  const std::vector<std::string> shownBefore = ShownBeforeEachAnswer();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch s("held-screen");
    PrepareNodefitFolder(s.station);
    WriteCountingScreen screen;
    PieceKeyboard keyboard;
    keyboard.pieces = c.pieces;
    keyboard.screen = &screen;
    std::istream in(&keyboard);
    std::ostream out(&screen);
    Console console{in, out};
    EXPECT_EQ(RunNodefit({}, ClockReading{}, console, s.station.string()), 0);
    EXPECT_EQ(screen.shown, wholeDialogue);
    EXPECT_EQ(screen.writes, c.writes);
    EXPECT_EQ(Slurp(s.station / "WATCH.DAT"), Fixture("WATCH.after"));
    if (c.pieces.size() > 1) {
      ASSERT_GE(keyboard.shownAtRead.size(), shownBefore.size());
      for (size_t i = 0; i < shownBefore.size(); ++i)
        EXPECT_EQ(keyboard.shownAtRead[i], shownBefore[i]) << "before answer " << i;
    }
  }
}

// What the screen holds reaches it before a stop's words, in the order it was shown, and
// before the line that says the run waits for another run's lock: no prompt is lost behind
// a stop, and none is written once the lock is held.
TEST(NodefitRun, HeldTextReachesTheScreenBeforeAStopAndTheLockWaitLine) {
  const std::string prompts = designatorPrompt + screen_texts::firstOrbit +
                              screen_texts::crossingPrompts + screen_texts::secondOrbit +
                              screen_texts::crossingPrompts;
  {
    SCOPED_TRACE("a stop");
    Scratch s("held-stop");
    PrepareNodefitFolder(s.station);
    std::vector<std::string> lines = TypedLines();
    lines[9] = lines[1];  // the second crossing with the first one's orbit number
    WriteCountingScreen screen;
    std::istringstream in(Join(lines, 17));
    std::ostream out(&screen);
    Console console{in, out};
    EXPECT_EQ(RunNodefit({}, ClockReading{}, console, s.station.string()), 200);
    EXPECT_TRUE(screen.shown.starts_with(prompts + " The two crossings")) << screen.shown;
    EXPECT_TRUE(screen.shown.ends_with(RuntimeErrorLine(200, "derivation, orbit count")))
        << screen.shown;
    EXPECT_EQ(screen.writes, 1);  // prompts and stop in one write
  }
  {
    SCOPED_TRACE("the lock's wait");
    Scratch s("held-lock");
    PrepareNodefitFolder(s.station);
    WriteCountingScreen screen;
    screen.lockHolder = ::open(s.station.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(::flock(screen.lockHolder, LOCK_EX), 0);
    std::istringstream in(Fixture("worked.typed"));
    std::ostream out(&screen);
    Console console{in, out};
    int status = RunNodefit({}, ClockReading{}, console, s.station.string());
    if (screen.lockHolder >= 0) ::close(screen.lockHolder);
    EXPECT_EQ(status, 0) << screen.shown;
    EXPECT_EQ(screen.beforeWait, prompts + screen_texts::updatingWatchList);
    EXPECT_EQ(screen.shown, prompts + screen_texts::updatingWatchList + " " +
                                std::string(lockWaitLine) + screen_texts::repeatQuestion);
    EXPECT_EQ(Slurp(s.station / "WATCH.DAT"), Fixture("WATCH.after"));
  }
}

// A screen that cannot take the prompts held before a read stops the run there, as the
// screen's failure, with its error: the answer is not read, and nothing is written.
TEST(NodefitRun, AScreenThatFailsBeforeAReadIsTheScreensStop) {
  Scratch s("held-screen-fails");
  PrepareNodefitFolder(s.station);
  auto before = Snapshot(s.station);
  WriteCountingScreen screen;
  screen.failWith = ENOSPC;
  PieceKeyboard keyboard;
  keyboard.pieces = {Fixture("worked.typed")};
  keyboard.screen = &screen;
  std::istream in(&keyboard);
  std::ostream out(&screen);
  std::ostringstream err;
  Console console{in, out, false, false, -1, &err};
  EXPECT_EQ(RunNodefit({}, ClockReading{}, console, s.station.string()), 101);
  EXPECT_TRUE(keyboard.shownAtRead.empty());  // the designator was never read
  EXPECT_TRUE(err.str().ends_with(RuntimeErrorLine(101, "screen"))) << err.str();
  EXPECT_EQ(Snapshot(s.station), before);
}
