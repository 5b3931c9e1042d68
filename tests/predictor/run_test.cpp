// Whole runs of VELTA in-process: a scratch folder, typed answers and a fixed clock.
#include "common/element_file.h"
#include "common/file_seam.h"
#include "common/files.h"
#include "common/process.h"
#include "predictor/velta_run.h"

#include <gtest/gtest.h>

#include "tests/support/files.h"
#include "tests/support/in_process.h"
#include "tests/support/scratch.h"
#include "tests/support/screen_texts.h"
#include "tests/support/worked_example.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <streambuf>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using test_files::Slurp;

namespace {
ElementSet Sample() { return test_files::WorkedExampleElements(); }

void WriteElements(const Scratch& s, const std::string& name, const ElementSet& e,
                   const char* designator = "F8") {
  std::string text;
  for (const auto& line : ElementFileLines(designator, e)) text += line + "\r\n";
  test_files::Put(s.station / name, text);
}

size_t FileCount(const Scratch& s) { return test_files::Snapshot(s.station).size(); }

using screen_texts::banner;
using screen_texts::latitudeRetry;
using screen_texts::longitudeRetry;
using screen_texts::numberExpected;
const std::string& latPrompt = screen_texts::latitudePrompt;
const std::string& lonPrompt = screen_texts::longitudePrompt;
}  // namespace

TEST(VeltaRun, WithoutArgumentOnlyTheUsageLine) {
  Scratch s("usage");
  for (auto args : {std::vector<std::string>{}, std::vector<std::string>{""}}) {
    InProcessOutcome o = RunVeltaInProcess(s, args, "45\n-75\n");
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.screen, screen_texts::usageLine);
  }
  EXPECT_EQ(FileCount(s), 0u);
}

// A keyboard that fails stops the run with the system's reason, memory that runs out with
// its fixed line, anything unforeseen with what met it; never an exception out of the run,
// and no report file written.
TEST(VeltaRun, AFailingKeyboardOrMemoryStopsWithTheReason) {
  const struct {
    std::string typed;
    FailingKeyboard::Failure failure;
    std::string screenEnd;
  } cases[] = {
      {"", FailingKeyboard::ios,
       latPrompt + "\n" + screen_texts::Cannot("read", "standard input", "Input/output error")},
      {"45\n", FailingKeyboard::ios,
       lonPrompt + "\n" + screen_texts::Cannot("read", "standard input", "Input/output error")},
      {"45\n", FailingKeyboard::memory, "Out of memory: the run stopped.\n"},
      {"", FailingKeyboard::other, "Internal error: basic_string::_M_create; the run stopped.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.screenEnd);
    Scratch s("failing-keyboard");
    WriteElements(s, "F8.DAT", Sample());
    FailingKeyboard typed(c.typed, c.failure);
    InProcessOutcome o = RunVeltaFailing(s, typed);
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(o.screen.ends_with(c.screenEnd)) << o.screen;
    EXPECT_EQ(FileCount(s), 1u);
  }
}

// A path through a plain file (`sub` a file, not a folder) leads to no file either.
TEST(VeltaRun, MissingElementFileHaltsWithTheNameTried) {
  for (const char* name : {"f8", "sub/F8"}) {
    Scratch s("missing");
    test_files::Put(s.station / "sub", "a plain file\r\n");
    InProcessOutcome o = RunVeltaInProcess(s, {name}, "45\n-75\n");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.screen, screen_texts::NotFound(name + std::string(".DAT")));
    EXPECT_EQ(FileCount(s), 1u);
  }
}

// A report name that is a symbolic link whose text cannot be read is no file to replace:
// the run stops, and the link is never renamed over.
TEST(VeltaRun, ALinkThatCannotBeReadIsNeverRenamedOver) {
  Scratch s("unreadable-link");
  WriteElements(s, "F8.DAT", Sample());
  test_files::Put(s.station / "h", "old header\r\n");
  fs::create_symlink("h", s.station / "VELTA.OUT");
  TraceFileCalls(true);
  ASSERT_EQ(RunVeltaInProcess(s, {"F8"}, "45\n-75\n").status, 0);
  std::vector<std::string> trace = FileCallTrace();
  TraceFileCalls(false);
  test_files::Put(s.station / "h", "old header\r\n");
  long step = 0;
  for (size_t i = 0; i < trace.size() && step == 0; ++i)
    if (trace[i].starts_with("readlink ")) step = static_cast<long>(i) + 1;
  ASSERT_GT(step, 0);
  ArmFileFault(step, EIO);
  InProcessOutcome o = RunVeltaInProcess(s, {"F8"}, "45\n-75\n");
  ArmFileFault(0, 0);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.screen, screen_texts::Cannot("write", "VELTA.OUT", "Input/output error"));
  EXPECT_TRUE(fs::is_symlink(s.station / "VELTA.OUT"));
  EXPECT_EQ(Slurp(s.station / "h"), "old header\r\n");
}

TEST(VeltaRun, WholeRunWritesHeaderAndRows) {
  Scratch s("whole");
  WriteElements(s, "F8.DAT", Sample());
  InProcessOutcome o =
      RunVeltaInProcess(s, {"f8", "ignored"}, "45\n-75\n");  // letter case of the name is ignored
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.screen, banner + latPrompt + lonPrompt);
  EXPECT_EQ(Slurp(s.station / "VELTA.OUT").substr(0, 62),
            "Base Latitude:      45.0 N        Base Longitude:     75.0 W  ");
  std::string rows = Slurp(s.station / "F8VELTA.TMP");
  EXPECT_EQ(rows.substr(0, 77),
            "  F8 12357 A     68.0 W      3     75   16/0623   16/0636        3.6      *\r\n");
  EXPECT_TRUE(rows.ends_with("\r\n\r\n"));
}

// A screen that cannot take the line about waiting for another run's lock stops the run
// there, before any report is replaced, as any other screen failure does, with the reason
// the screen gave (a full disk here), not the one a second try would meet. The lock is let
// go as the line fails, so a run that passed over the failure would go on and write.
TEST(VeltaRun, AScreenFailingAtTheLockWaitStopsBeforeAnyReport) {
  struct LockScreen : std::streambuf {
    std::string shown;
    int lockHolder;
    int_type overflow(int_type c) override {
      shown += traits_type::to_char_type(c);
      if (!shown.ends_with(lockWaitLine)) return c;
      ::close(lockHolder);
      lockHolder = -1;
      errno = ENOSPC;
      return traits_type::eof();
    }
  };
  Scratch s("lock-wait-screen");
  WriteElements(s, "F8.DAT", Sample());
  LockScreen screen;
  screen.lockHolder = ::open(s.station.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(::flock(screen.lockHolder, LOCK_EX), 0);
  std::istringstream in("45\n-75\n");
  std::ostream out(&screen);
  std::ostringstream err;
  Console console{in, out, false, false, -1, &err};
  int status = RunVelta({"F8"}, {2026, 3, 16, 12, 0, 0}, console, s.station.string());
  if (screen.lockHolder >= 0) ::close(screen.lockHolder);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(err.str(), screen_texts::Cannot("write", "the screen", "No space left on device"));
  EXPECT_EQ(FileCount(s), 1u);  // the element file alone
}

TEST(VeltaRun, StationEntryRetriesAndConversions) {
  Scratch s("station");
  WriteElements(s, "F8.DAT", Sample());
  // A word that is not a number is answered and asked again; blank lines are passed over;
  // the rest of a line after the number is dropped; longitudes beyond 180 are asked again.
  InProcessOutcome o = RunVeltaInProcess(s, {"F8"}, "north\n\n45 100\n200\nabc\n-200\n");
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.screen, banner + latPrompt + numberExpected + latPrompt + lonPrompt + longitudeRetry +
                          numberExpected + longitudeRetry);
  EXPECT_EQ(Slurp(s.station / "VELTA.OUT").substr(0, 62),
            "Base Latitude:      45.0 N        Base Longitude:    160.0 E  ");
}

// Longitudes above 180 or below -360 are asked again; West ones down to -360 are taken.
TEST(VeltaRun, StationLongitudesOutsideTheirRangeAreAskedAgain) {
  struct Case {
    const char* typed;  // the longitude answers
    int retries;
    const char* header;  // the header's longitude
  } cases[] = {
      {"-750\n-75\n", 1, "   75.0 W"},   {"-360.5\n400\n-200\n", 2, "  160.0 E"},
      {"-360\n", 0, "    0.0 E"},        {"-180\n", 0, "  180.0 W"},
      {"180.01\n180\n", 1, "  180.0 W"}, {"-75\n", 0, "   75.0 W"},
  };
  Scratch s("longitude");
  WriteElements(s, "F8.DAT", Sample());
  for (const Case& c : cases) {
    InProcessOutcome o = RunVeltaInProcess(s, {"F8"}, std::string("45\n") + c.typed);
    EXPECT_EQ(o.status, 0) << c.typed;
    std::string retries;
    for (int i = 0; i < c.retries; ++i) retries += longitudeRetry;
    EXPECT_EQ(o.screen, banner + latPrompt + lonPrompt + retries) << c.typed;
    EXPECT_EQ(Slurp(s.station / "VELTA.OUT").substr(51, 9), c.header) << c.typed;
  }
}

TEST(VeltaRun, EndOfInputAtAPromptStopsWithoutReports) {
  Scratch s("eof");
  WriteElements(s, "F8.DAT", Sample());
  for (const char* typed : {"", "45\n", "45\n500\n"}) {
    InProcessOutcome o = RunVeltaInProcess(s, {"F8"}, typed);
    EXPECT_EQ(o.status, 1) << typed;
    EXPECT_TRUE(o.screen.ends_with(screen_texts::stationNotEntered)) << typed;
    EXPECT_EQ(FileCount(s), 1u) << typed;
  }
}

TEST(VeltaRun, LatitudeBeyondTheOrbitStopsWithTheArcsinWarning) {
  Scratch s("arcsin");
  WriteElements(s, "F8.DAT", Sample());
  test_files::Put(s.station / "VELTA.OUT", "old");
  InProcessOutcome o = RunVeltaInProcess(s, {"F8"}, "85\n10\n");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.screen, banner + latPrompt + lonPrompt +
                          "\nWARNING *** ARCSIN error, trying ARCSIN of   1.7756\n");
  EXPECT_EQ(Slurp(s.station / "VELTA.OUT"), "old");
  EXPECT_FALSE(fs::exists(s.station / "F8VELTA.TMP"));
  // The poles themselves are taken as latitudes, and lie beyond the orbit's reach.
  for (const char* pole : {"90\n10\n", "-90\n10\n"}) {
    o = RunVeltaInProcess(s, {"F8"}, pole);
    EXPECT_EQ(o.status, 1) << pole;
    EXPECT_NE(o.screen.find("\nWARNING *** ARCSIN error, trying ARCSIN of "), std::string::npos)
        << o.screen;
  }
  EXPECT_EQ(Slurp(s.station / "VELTA.OUT"), "old");
  // At the edge of the orbit the arcsine is taken as 90 degrees and the run goes on.
  EXPECT_EQ(RunVeltaInProcess(s, {"F8"}, "81.17\n10\n").status, 0);
  EXPECT_TRUE(fs::exists(s.station / "F8VELTA.TMP"));
}

TEST(VeltaRun, LatitudeBeyondThePoleIsAskedAgain) {
  Scratch s("latitude");
  WriteElements(s, "F8.DAT", Sample());
  const std::string& retry = latitudeRetry;
  // 100 for 10.0, then a word, then -90.5, then 45: the prompts, then the longitude.
  InProcessOutcome o = RunVeltaInProcess(s, {"F8"}, "100\nten\n-90.5\n45\n-75\n");
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.screen, banner + latPrompt + retry + numberExpected + retry + retry + lonPrompt);
  EXPECT_EQ(Slurp(s.station / "VELTA.OUT").substr(0, 26), "Base Latitude:      45.0 N");
  // The end of the input there ends the run as at the prompts.
  o = RunVeltaInProcess(s, {"F8"}, "100\n");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.screen, banner + latPrompt + retry + screen_texts::stationNotEntered);
  // The poles themselves are taken (the orbit does not reach them: the run stops after).
  for (const char* pole : {"90\n-75\n", "-90\n-75\n"}) {
    o = RunVeltaInProcess(s, {"F8"}, pole);
    EXPECT_TRUE(o.screen.starts_with(banner + latPrompt + lonPrompt)) << pole << o.screen;
  }
}

TEST(VeltaRun, StaleElementsAreWarnedAboutOnlyWhenOverTwoWeeksOld) {
  Scratch s("stale");
  ElementSet e = Sample();  // epoch 15 March 10:05, day 74.42
  WriteElements(s, "F8.DAT", e);
  const std::string warning = screen_texts::staleWarning + screen_texts::pressAnyKey;
  struct Case {
    ClockReading clock;
    bool warned;
  } cases[] = {
      {{2026, 3, 30, 0, 0, 0}, true},    // 89 - 74 = 15
      {{2026, 3, 29, 12, 0, 0}, true},   // 88.5 rounds up to 89
      {{2026, 3, 29, 11, 0, 0}, false},  // 88 - 74 = 14
      {{2026, 3, 14, 10, 5, 0}, false},  // a day ahead: this year's, a negative age
      {{2026, 1, 5, 0, 0, 0}, true},     // more than a day ahead: last year's, 296 days old
  };
  for (const auto& c : cases) {
    InProcessOutcome o = RunVeltaInProcess(s, {"F8"}, "45\n-75\n", c.clock);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.screen.starts_with(warning), c.warned) << c.clock.day;
    EXPECT_EQ(o.screen.find(screen_texts::pressAnyKey) != std::string::npos, c.warned);
  }
}

TEST(VeltaRun, DamagedElementFileStopsBeforeTheScreenIsCleared) {
  Scratch s("damaged");
  ElementSet e = Sample();
  e.periodMinutes = 0;
  WriteElements(s, "F8.DAT", e);
  test_files::Put(s.station / "VELTA.OUT", "old");
  InProcessOutcome o = RunVeltaInProcess(s, {"F8"}, "45\n-75\n");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.screen,
            screen_texts::Damaged("F8.DAT", 16,
                                  "the period in minutes (at least\n1, at most 1440), found "
                                  "\"0.00000\""));
  EXPECT_EQ(Slurp(s.station / "VELTA.OUT"), "old");
  EXPECT_EQ(FileCount(s), 2u);
}

// A report name taken by a folder or by anything but a regular file is refused before the
// station is asked, the header file's name first; the other old file stays as it was.
TEST(VeltaRun, AReportFileThatCannotBeWrittenIsReported) {
  struct Case {
    const char* header;  // "dir", "fifo" or an old file's text
    const char* rows;
    std::string told;
  } cases[] = {
      {"dir", "old rows", screen_texts::Cannot("write", "VELTA.OUT", "Is a directory")},
      {"old header", "dir", screen_texts::Cannot("write", "F8VELTA.TMP", "Is a directory")},
      {"dir", "dir", screen_texts::Cannot("write", "VELTA.OUT", "Is a directory")},
      {"old header", "fifo", screen_texts::Cannot("write", "F8VELTA.TMP", "not a regular file")},
  };
  for (const auto& c : cases) {
    Scratch s("unwritable");
    WriteElements(s, "F8.DAT", Sample());
    for (auto [name, what] : {std::pair{"VELTA.OUT", c.header}, std::pair{"F8VELTA.TMP", c.rows}}) {
      if (std::string(what) == "dir")
        fs::create_directory(s.station / name);
      else if (std::string(what) == "fifo")
        ASSERT_EQ(::mkfifo((s.station / name).c_str(), 0666), 0);
      else
        test_files::Put(s.station / name, what);
    }
    InProcessOutcome o = RunVeltaInProcess(s, {"F8"}, "45\n-75\n");
    EXPECT_EQ(o.status, 1) << c.told;
    EXPECT_EQ(o.screen, c.told);
    if (!fs::is_directory(s.station / "VELTA.OUT")) {
      EXPECT_EQ(Slurp(s.station / "VELTA.OUT"), c.header);
    }
    if (fs::is_regular_file(s.station / "F8VELTA.TMP")) {
      EXPECT_EQ(Slurp(s.station / "F8VELTA.TMP"), c.rows);
    }
    EXPECT_EQ(FileCount(s), 3u);
  }
}

// A designator of 250 characters gives a rows file name of 259, beyond the system's limit.
TEST(VeltaRun, ADesignatorTooLongToNameTheRowsFileStopsAndKeepsTheOldHeader) {
  Scratch s("toolong");
  WriteElements(s, "F8.DAT", Sample(), std::string(250, 'X').c_str());
  test_files::Put(s.station / "VELTA.OUT", "old");
  InProcessOutcome o = RunVeltaInProcess(s, {"F8"}, "45\n-75\n");
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.screen.find("File name too long"), std::string::npos) << o.screen;
  EXPECT_EQ(Slurp(s.station / "VELTA.OUT"), "old");
}

// Every file operation of a whole run failed in turn, held to the promise at each step: a
// failure reported (status 1) leaves the old report files exactly as they were and no
// temporary, its message naming the file whose operation failed and the reason; a run that
// ends well has both new files, and only a step the file layer marks as clean-up may fail
// that quietly, leaving at most temporaries the next run removes. The folder's file system
// is one not known to make hard links, so that the link's try is among the steps.
TEST(VeltaRun, AFailureAtAnyFileStepLeavesBothOldFilesAndNamesTheFile) {
  GiveFileSystemType(0x4d44);  // vfat
  Scratch reference("reference");
  WriteElements(reference, "F8.DAT", Sample());
  test_files::Put(reference.station / "VELTA.OUT", "old header\r\n");
  test_files::Put(reference.station / "F8VELTA.TMP", "old rows\r\n");
  TraceFileCalls(true);
  ASSERT_EQ(RunVeltaInProcess(reference, {"F8"}, "45\n-75\n").status, 0);
  const std::vector<std::string> trace = FileCallTrace();
  TraceFileCalls(false);
  const std::string newHeader = Slurp(reference.station / "VELTA.OUT");
  const std::string newRows = Slurp(reference.station / "F8VELTA.TMP");

  // The file a call touches: a temporary, or a second name ("~", the hard links' try before
  // the station is asked and the commit's), stands for the report it replaces, named in it.
  std::set<std::string> temporaries;
  auto fileOf = [&](const std::string& call) -> std::string {
    std::string name = call.substr(call.rfind('/') + 1);
    if (name.ends_with('~')) name.pop_back();
    if (TemporaryMaker(name, veltaTemporaries) == 0) return name;
    temporaries.insert(name);
    size_t from = veltaTemporaries.size();
    return name.substr(from, name.find(temporaryTag) - from);
  };
  std::vector<std::string> files;
  for (const std::string& call : trace) files.push_back(fileOf(call));
  ASSERT_EQ(temporaries.size(), 3u);  // the try's, then the two temporaries

  std::set<std::string> named;
  for (size_t step = 1; step <= trace.size(); ++step) {
    const std::string& call = trace[step - 1];
    SCOPED_TRACE(std::to_string(step) + ": " + call);
    Scratch s("reportfault");
    WriteElements(s, "F8.DAT", Sample());
    test_files::Put(s.station / "VELTA.OUT", "old header\r\n");
    test_files::Put(s.station / "F8VELTA.TMP", "old rows\r\n");
    ArmFileFault(static_cast<long>(step), EIO);
    InProcessOutcome o = RunVeltaInProcess(s, {"F8"}, "45\n-75\n");
    EXPECT_TRUE(FileFaultSprung());
    bool benign = FileFaultBenign();
    ArmFileFault(0, 0);
    std::string header = Slurp(s.station / "VELTA.OUT"), rows = Slurp(s.station / "F8VELTA.TMP");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(s.station)) {
      std::string name = entry.path().filename();
      if (name != "F8.DAT" && name != "VELTA.OUT" && name != "F8VELTA.TMP") left.push_back(name);
    }
    if (o.status == 0) {
      EXPECT_TRUE(benign) << "a failed step that is no clean-up went unreported";
      EXPECT_EQ(header, newHeader);
      EXPECT_EQ(rows, newRows);
      for (const std::string& name : left)
        EXPECT_NE(TemporaryMaker(name, veltaTemporaries), 0) << name;
      continue;
    }
    EXPECT_FALSE(benign) << o.screen;
    EXPECT_EQ(o.status, 1) << o.screen;
    EXPECT_EQ(header, "old header\r\n");
    EXPECT_EQ(rows, "old rows\r\n");
    EXPECT_TRUE(left.empty()) << left.front();
    const std::string& file = files[step - 1];
    if (file == s.station.filename().string() || file == reference.station.filename().string()) {
      // A step on the folder itself: the lock's, or a test of one of the two files.
      EXPECT_TRUE(o.screen.ends_with(" VELTA.OUT: Input/output error.\n") ||
                  o.screen.ends_with(" F8VELTA.TMP: Input/output error.\n"))
          << o.screen;
      continue;
    }
    EXPECT_TRUE(o.screen.ends_with(" " + file + ": Input/output error.\n")) << o.screen;
    named.insert(file);
  }
  // The element file is looked at so that no report is written over it; no watch list is
  // looked at: a report never goes to a .DAT file.
  EXPECT_EQ(named, (std::set<std::string>{"F8.DAT", "F8VELTA.TMP", "VELTA.OUT"}));
  GiveFileSystemType(0);
}

// A word of 4096 characters is still a number; one longer is not, and is asked again.
TEST(VeltaRun, AnAnswerIsReadInBoundedPieces) {
  Scratch s("bounded");
  WriteElements(s, "F8.DAT", Sample());
  const std::string fits = std::string(4094, '0') + "45";
  const std::string over = "0" + fits;
  InProcessOutcome o = RunVeltaInProcess(s, {"F8"}, fits + "\n-75\n");
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.screen, banner + latPrompt + lonPrompt);
  o = RunVeltaInProcess(s, {"F8"}, over + "\n45 " + std::string(5u << 20, 'x') + "\n-75\n");
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.screen, banner + latPrompt + numberExpected + latPrompt + lonPrompt);
  EXPECT_EQ(Slurp(s.station / "VELTA.OUT").substr(0, 26), "Base Latitude:      45.0 N");
}

// Longitudes 0 and 180 are taken at once, East or West, at either latitude.
TEST(VeltaRun, TheLongitudeBounds0And180AreTakenAtOnce) {
  Scratch s("bounds");
  WriteElements(s, "F8.DAT", Sample());
  struct Case {
    const char* typed;
    const char* line1;
  } cases[] = {
      {"45\n180\n", "Base Latitude:      45.0 N        Base Longitude:    180.0 W  "},
      {"45\n0\n", "Base Latitude:      45.0 N        Base Longitude:      0.0 W  "},
      {"-45\n-180\n", "Base Latitude:      45.0 S        Base Longitude:    180.0 W  "},
  };
  for (const auto& c : cases) {
    InProcessOutcome o = RunVeltaInProcess(s, {"F8"}, c.typed);
    EXPECT_EQ(o.status, 0) << c.typed;
    EXPECT_EQ(o.screen, banner + latPrompt + lonPrompt) << c.typed;
    EXPECT_EQ(Slurp(s.station / "VELTA.OUT").substr(0, 62), c.line1);
  }
}

// 246 characters and VELTA.TMP make 255, the longest file name the system takes.
TEST(VeltaRun, ADesignatorOf246CharactersStillNamesARowsFile) {
  Scratch s("longest");
  const std::string longest(246, 'X');
  WriteElements(s, "F8.DAT", Sample(), longest.c_str());
  EXPECT_EQ(RunVeltaInProcess(s, {"F8"}, "45\n-75\n").status, 0);
  EXPECT_TRUE(Slurp(s.station / (longest + "VELTA.TMP")).starts_with(longest + " 12357 A"));
}

// The turn of the year. One orbit a day and no precession put one ascending node a day
// over the node's longitude at the same time of day, so every row follows from the
// calendar alone: the epoch (last year's when it lies more than a day ahead), the window
// of three days around today reaching across the year's end, the catch-up counted by
// floors, and each time shown in the year it falls in.
namespace {
ElementSet OrbitADay(int month, int day, int hour, int minute, double westLongitude = 75) {
  ElementSet e;
  e.first = {1000, westLongitude, 'W', month, day, hour, minute};
  e.second = {1001, westLongitude, 'W', month, day, hour, minute};
  e.periodMinutes = 1440;
  e.precessionPerOrbit = 0;
  e.meanMotion = 1;
  return e;
}

// A row of the station on the equator at 75 W, straight under every node.
std::string Row(int orbit, int month, int dayOfYear, const char* time) {
  char row[100];
  std::snprintf(row, sizeof row, "  F8%6d A     75.0 W  %5d%7d   %s   %s        0.0      *\r\n",
                orbit, month, dayOfYear, time, time);
  return row;
}
}  // namespace

TEST(VeltaRun, NoPassListedLeavesOneEmptyLine) {
  Scratch s("nopass");
  // One orbit a day with its nodes at 75 W and 105 E: none comes near 15 E.
  WriteElements(s, "F8.DAT", OrbitADay(3, 15, 12, 0));
  InProcessOutcome o = RunVeltaInProcess(s, {"F8"}, "0\n15\n", {2026, 3, 16, 0, 0, 0});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(Slurp(s.station / "F8VELTA.TMP"), "\r\n");
  // The header is whole: the one of a run at the same station that lists passes.
  Scratch listed("listed");
  WriteElements(listed, "F8.DAT", Sample());
  ASSERT_EQ(RunVeltaInProcess(listed, {"F8"}, "0\n15\n").status, 0);
  ASSERT_NE(Slurp(listed.station / "F8VELTA.TMP"), "\r\n");
  EXPECT_EQ(Slurp(s.station / "VELTA.OUT"), Slurp(listed.station / "VELTA.OUT"));
}

TEST(VeltaRun, TheTurnOfTheYear) {
  const std::string& warning = screen_texts::staleWarning;
  struct Case {
    const char* name;
    ClockReading clock;
    ElementSet elements;
    const char* station;
    bool warned;
    std::string rows;
  } cases[] = {
      {"1 January, elements of 28 December",
       {2027, 1, 1, 6, 0, 0},
       OrbitADay(12, 28, 22, 30),
       "0\n-75\n",
       false,
       Row(1003, 12, 365, "31/2230") + Row(1004, 1, 1, "01/2230") + Row(1005, 1, 2, "02/2230") +
           Row(1006, 1, 3, "03/2230") + "\r\n"},
      {"1 January after a leap year",
       {2025, 1, 1, 6, 0, 0},
       OrbitADay(12, 28, 22, 30),
       "0\n-75\n",
       false,
       Row(1003, 12, 366, "31/2230") + Row(1004, 1, 1, "01/2230") + Row(1005, 1, 2, "02/2230") +
           Row(1006, 1, 3, "03/2230") + "\r\n"},
      {"2 January, elements of 28 December",
       {2027, 1, 2, 6, 0, 0},
       OrbitADay(12, 28, 22, 30),
       "0\n-75\n",
       false,
       Row(1004, 1, 1, "01/2230") + Row(1005, 1, 2, "02/2230") + Row(1006, 1, 3, "03/2230") +
           Row(1007, 1, 4, "04/2230") + "\r\n"},
      {"31 December of a leap year",
       {2024, 12, 31, 12, 0, 0},
       OrbitADay(12, 30, 22, 30),
       "0\n-75\n",
       false,
       Row(1001, 12, 366, "31/2230") + Row(1002, 1, 1, "01/2230") + Row(1003, 1, 2, "02/2230") +
           Row(1004, 1, 3, "03/2230") + "\r\n"},
      {"31 December of a common year",
       {2026, 12, 31, 12, 0, 0},
       OrbitADay(12, 30, 22, 30),
       "0\n-75\n",
       false,
       Row(1001, 12, 365, "31/2230") + Row(1002, 1, 1, "01/2230") + Row(1003, 1, 2, "02/2230") +
           Row(1004, 1, 3, "03/2230") + "\r\n"},
      // At 45 N the track reaches the station's latitude three hours after the node.
      {"an overhead time past midnight",
       {2026, 12, 31, 12, 0, 0},
       OrbitADay(12, 30, 22, 30, 25),
       "45\n-75\n",
       false,
       "  F8  1001 A     25.0 W     12    365   31/2230   01/0130        2.8      *\r\n"
       "  F8  1002 A     25.0 W      1      1   01/2230   02/0130        2.8      *\r\n"
       "  F8  1003 A     25.0 W      1      2   02/2230   03/0130        2.8      *\r\n"
       "  F8  1004 A     25.0 W      1      3   03/2230   04/0130        2.8      *\r\n"
       "\r\n"},
      // No crossing is observed in the future: one more than a day ahead was last year's.
      {"an epoch a day ahead is this year's",
       {2027, 1, 10, 22, 30, 0},
       OrbitADay(1, 11, 22, 30),
       "0\n-75\n",
       false,
       Row(1000, 1, 11, "11/2230") + Row(1001, 1, 12, "12/2230") + Row(1002, 1, 13, "13/2230") +
           "\r\n"},
      {"an epoch a day and a minute ahead is last year's",
       {2027, 1, 10, 22, 29, 0},
       OrbitADay(1, 11, 22, 30),
       "0\n-75\n",
       true,
       Row(1364, 1, 10, "10/2230") + Row(1365, 1, 11, "11/2230") + Row(1366, 1, 12, "12/2230") +
           Row(1367, 1, 13, "13/2230") + "\r\n"},
      {"elements of 20 June on 2 January are 196 days old",
       {2027, 1, 2, 12, 0, 0},
       OrbitADay(6, 20, 22, 30),
       "0\n-75\n",
       true,
       Row(1196, 1, 2, "02/2230") + Row(1197, 1, 3, "03/2230") + Row(1198, 1, 4, "04/2230") +
           Row(1199, 1, 5, "05/2230") + "\r\n"},
      // Epoch day -2.5 rounds to -3: the age is 12 + 3 = 15 days at noon of 11 January.
      {"elements of last year over two weeks old",
       {2027, 1, 11, 12, 0, 0},
       OrbitADay(12, 28, 12, 0),
       "0\n-75\n",
       true,
       Row(1014, 1, 11, "11/1200") + Row(1015, 1, 12, "12/1200") + Row(1016, 1, 13, "13/1200") +
           Row(1017, 1, 14, "14/1200") + "\r\n"},
      {"elements of last year two weeks old",
       {2027, 1, 11, 11, 0, 0},
       OrbitADay(12, 28, 12, 0),
       "0\n-75\n",
       false,
       Row(1013, 1, 10, "10/1200") + Row(1014, 1, 11, "11/1200") + Row(1015, 1, 12, "12/1200") +
           Row(1016, 1, 13, "13/1200") + "\r\n"},
  };
  for (const auto& c : cases) {
    Scratch s("year");
    WriteElements(s, "F8.DAT", c.elements);
    InProcessOutcome o = RunVeltaInProcess(s, {"F8"}, c.station, c.clock);
    EXPECT_EQ(o.status, 0) << c.name;
    EXPECT_EQ(o.screen.starts_with(warning), c.warned) << c.name;
    EXPECT_EQ(Slurp(s.station / "F8VELTA.TMP"), c.rows) << c.name;
  }
}

// Only the exact words --help and --version, as the first argument, change its meaning: they
// answer before any file is looked at. Every other spelling names an element file.
TEST(VeltaRun, HelpAndVersionAnswerAndEndBeforeAnyFile) {
  const std::string usage =
      "Usage: VELTA DESIGNATOR    the passes near the station, from DESIGNATOR.DAT\n"
      "       VELTA --help        this text\n"
      "       VELTA --version     the program's name and release number\n"
      "The dialogue, the files and the exit statuses: man VELTA\n";
  const std::string version = std::string("VELTA ") + programVersion + "\n";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string screen;
  } cases[] = {
      {{"--help"}, 0, usage},
      {{"--version"}, 0, version},
      {{"--help", "F8"}, 0, usage},
      {{"--version", "--help"}, 0, version},
      {{"--Help"}, 1, screen_texts::NotFound("--Help.DAT")},
      {{"-h"}, 1, screen_texts::NotFound("-h.DAT")},
      {{"--version "}, 1, screen_texts::NotFound("--version .DAT")},
      {{"--helpx"}, 1, screen_texts::NotFound("--helpx.DAT")},
      {{"--versions"}, 1, screen_texts::NotFound("--versions.DAT")},
  };
  for (const auto& c : cases) {
    Scratch s("help");
    WriteElements(s, "F8.DAT", Sample());
    InProcessOutcome o = RunVeltaInProcess(s, c.args, "45\n-75\n");
    EXPECT_EQ(o.status, c.status) << c.args[0];
    EXPECT_EQ(o.screen, c.screen) << c.args[0];
    EXPECT_EQ(FileCount(s), 1u) << c.args[0];
  }
}
