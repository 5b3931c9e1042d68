// Hostile input for both programs, run end to end as the real executables: garbage, NUL
// bytes, lines of megabytes, over-long designators, element files with a line missing,
// strange line ends, absurd magnitudes. Each case states its outcome: the exit status,
// how the screen ends, and what the folder holds afterwards.
#include "common/element_file.h"
#include "tests/support/child.h"
#include "tests/support/element_text.h"
#include "tests/support/files.h"
#include "tests/support/pty_child.h"
#include "tests/support/scratch.h"
#include "tests/support/screen_texts.h"
#include "tests/support/worked_example.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {
namespace fs = std::filesystem;
using test_files::Put;
using test_files::Slurp;
using test_files::Snapshot;

// What a file must be after the run. Anything else is the exact expected content.
const std::string same = "<as before>";
// Accepts what IsReportHeader accepts: the fixed words and column headings are checked, the
// station's own figures are not. normalHeader is stricter and wants the bytes of the reference
// run.
const std::string header = "<a VELTA.OUT>";
// No marker but literal content: a rows file that holds one empty line. Check also takes it as a
// lawful result for boundedRows.
const std::string noRows = "\r\n";
const std::string normalHeader = "<the 45 N 75 W VELTA.OUT>";
const std::string normalRows = "<the 45 N 75 W F8VELTA.TMP>";
// For a run whose rows are not known in advance: Check looks only at how the text ends and at an
// upper limit on its lines.
const std::string boundedRows = "<rows, at most two per orbit of the window>";
const std::string workedElements = "<the worked example's F8.DAT>";
const std::string workedWatch = "<the worked example's WATCH.DAT>";
const std::string elementFile = "<an 18-line element file the predictor reads>";
const std::string updatedWatch = "<the watch list, F8's block rewritten>";
// Works in both directions: Run makes a folder for an entry with this text, and Check wants the
// snapshot to describe a folder by the same text.
const std::string directory = "<directory>";

// One row of the tables: the folder and input a run starts from, and what it must leave. Run uses
// the first half, Check the second.
struct Case {
  // Not owned. A name built at run time needs storage that outlives the table, as `names` gives it
  // in the VELTA test.
  const char* name;
  std::vector<std::string> args;  // VELTA's; NODEFIT takes none
  std::map<std::string, std::string> before;
  std::string typed;
  // The exit status only. Check wants signal 0 besides, so a crash does not pass for a stop with
  // an error.
  int status;
  // An empty string accepts any screen, because every string ends with the empty one.
  std::string screenEnd;  // the screen ends with it, or holds it when it starts with "..."
  std::map<std::string, std::string> after;  // every entry of the folder afterwards
};

// Deterministic bytes of every value, line ends and NULs included.
std::string Garbage(size_t size, std::uint32_t seed, bool withDigits = true) {
  std::string bytes;
  for (size_t i = 0; i < size; ++i) {
    // Unsigned arithmetic wraps at 2^32, so a seed gives the same bytes on each run. Bits 16 to 23
    // are taken because the lowest bits of such a generator repeat after a few steps. Seed 7
    // becomes 3429651764, shifted 52332, whose low byte is 108, the letter l.
    seed = seed * 1103515245u + 12345u;
    char c = static_cast<char>(seed >> 16);
    // Without digits no line of the garbage can hold a decimal number by chance, which would
    // answer a prompt and change how the run ends.
    if (!withDigits && c >= '0' && c <= '9') c = 'x';
    bytes.push_back(c);
  }
  return bytes;
}

// Changes the first match only, and returns the text as it was when there is none. The pattern
// must therefore match the file's text to the blank, or the case runs on undamaged input.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  // The search goes on behind the inserted text. Turning LF into CR LF depends on it: a search
  // from the same place would find the LF just inserted again and never end.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

std::string WithoutLine(const std::string& text, int line) {
  size_t start = 0;
  for (int i = 1; i < line; ++i) start = text.find("\r\n", start) + 2;
  return text.substr(0, start) + text.substr(text.find("\r\n", start) + 2);
}

// Read once, before main, as an intact element file. The cases damage copies of it, so their
// patterns and line numbers depend on its exact layout.
const std::string f8 = Slurp(fs::path(EXAMPLES_DIR) / "F8.DAT");
// Contents unlike any report or element file, so a file that was rewritten cannot pass for one
// left alone.
const std::string oldHeader = "OLD HEADER\r\n", oldRows = "OLD ROWS\r\n",
                  oldElements = "OLD F8\r\n";
// A heading and two blocks of five lines, each led by a name filled up to four characters. F8 is
// the satellite of the worked example; F10 is there so that the comparison also covers a block
// that is not its own.
const std::string watch =
    "SATELLITES\r\nF8  \r\n   12101\r\n  240.10\r\n 57.4583\r\n14.18010\r\n"
    "F10 \r\n   20313\r\n  301.42\r\n 73.9875\r\n14.15370\r\n";
const std::string worked = test_files::WorkedAnswers();
// Latitude, then longitude, one answer a line. West is negative, so this is the 45 N 75 W of the
// reference report.
const std::string station = "45\n-75\n";
// 3145728 blanks, put behind a valid number to make an endless-looking line whose start can still
// be read.
const std::string megabytes(3u << 20, ' ');

// Both report files exist beforehand. A refused run must leave them as they are, and a successful
// one must replace them, so either mistake shows.
std::map<std::string, std::string> VeltaFolder(const std::string& elements) {
  return {{"F8.DAT", elements}, {"VELTA.OUT", oldHeader}, {"F8VELTA.TMP", oldRows}};
}
// Lists the same names with the marker for unchanged content. As Check also reports extra entries,
// a stray temporary file fails the case too.
std::map<std::string, std::string> Unchanged(const std::map<std::string, std::string>& before) {
  std::map<std::string, std::string> after;
  for (const auto& [name, text] : before) after[name] = same;
  return after;
}
// Expected folder after a successful VELTA run: the two reports are new, and the element file is
// only read.
std::map<std::string, std::string> Reported(const std::string& headerFile,
                                            const std::string& rows) {
  return {{"F8.DAT", same}, {"VELTA.OUT", headerFile}, {"F8VELTA.TMP", rows}};
}
// The old F8.DAT shows whether a run that fails has touched the elements. The default is the
// intact watch list; cases with a damaged one pass their own.
std::map<std::string, std::string> NodefitFolder(const std::string& watchList = watch) {
  return {{"WATCH.DAT", watchList}, {"F8.DAT", oldElements}};
}

std::map<std::string, std::string> Written(const std::string& elements,
                                           const std::string& watchList) {
  return {{"F8.DAT", elements}, {"WATCH.DAT", watchList}};
}

// For runs that must stop without writing: whatever the reason, all three files have to survive.
// The designator given is F8, so the damage lies in the file or in the typed answers.
Case VeltaStop(const char* name, const std::string& elements, const std::string& typed, int status,
               const std::string& screenEnd) {
  return {name,   {"F8"},    VeltaFolder(elements),           typed,
          status, screenEnd, Unchanged(VeltaFolder(elements))};
}
// Like VeltaStop, but without arguments, since NODEFIT asks for the designator. In each call the
// status equals the number in the report: status 22 goes with "Runtime error 022".
Case NodefitFatal(const char* name, const std::string& typed, int status, const std::string& report,
                  const std::map<std::string, std::string>& before = NodefitFolder()) {
  return {name, {}, before, typed, status, report, Unchanged(before)};
}

// Line breaks inside `what` are part of the expected screen. They stand where the message is
// broken to fit the screen's width, so a change of wording can move them.
std::string Damaged(int line, const std::string& what) {
  return screen_texts::Damaged("F8.DAT", line, what);
}

// Output of one undamaged run of each program. Cases whose odd input must make no difference are
// compared with it byte for byte.
struct Reference {
  std::string header, rows, elements, watch;
};

// Checks the opening words, the longitude label somewhere behind them, and the column headings to
// the last blank. The values in between are free, so a report for another station passes as well.
bool IsReportHeader(const std::string& text) {
  return text.starts_with("Base Latitude: ") &&
         text.find("        Base Longitude:") != std::string::npos &&
         text.ends_with(
             "  \r\n SAT  ORBIT   NODAL CROSS        JUL    NODAL   OVERHEAD   DEGREES FROM  "
             "SSMI\r\n"
             "        #      LONGITUDE  MONTH  DAY    TIME        TIME        NADIR      ?  "
             "\r\n\r\n");
}

// Counts lines and checks their ends in one pass: a bare LF, or text that does not end in CR LF,
// gives 0. "a\r\nb\r\n" gives 2, "a\nb\r\n" gives 0. A CR without LF is not noticed.
size_t CrLfLineCount(const std::string& text) {
  size_t lines = 0;
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') {
      // The test for i == 0 comes first, because i - 1 would wrap round and index far outside the
      // text.
      if (i == 0 || text[i - 1] != '\r') return 0;
      ++lines;
    }
  return text.ends_with("\r\n") ? lines : 0;
}

bool IsReadableElementFile(const std::string& text) {
  test_files::ReadBack read;
  ElementDamage damage = test_files::ReadElementText(text, read);
  return damage.line == 0 && CrLfLineCount(text) == 18;
}

void Check(const Case& c, const ChildOutcome& o, const std::map<std::string, std::string>& files,
           const Reference& ref) {
  // Adds the case's name to each failure reported below, which otherwise would not tell which row
  // of the table it belongs to.
  SCOPED_TRACE(c.name);
  EXPECT_FALSE(o.hung) << "the run did not end";
  EXPECT_EQ(o.signal, 0);
  // Shows the last 400 characters. The min keeps the unsigned subtraction from wrapping when the
  // screen is shorter: with 50 characters it starts at 0.
  EXPECT_EQ(o.status, c.status) << o.screen.substr(o.screen.size() -
                                                   std::min<size_t>(o.screen.size(), 400));
  // The three dots only choose the kind of search and are cut off before it; they are not expected
  // on the screen.
  if (c.screenEnd.starts_with("..."))
    EXPECT_NE(o.screen.find(c.screenEnd.substr(3)), std::string::npos) << o.screen.substr(0, 2000);
  else
    EXPECT_TRUE(o.screen.ends_with(c.screenEnd))
        << o.screen.substr(o.screen.size() - std::min<size_t>(o.screen.size(), 400));

  // A working copy of the expected folder. Names are struck off as they are found, so what is left
  // at the end was never written or has been deleted.
  std::map<std::string, std::string> want;
  for (const auto& [name, text] : c.after) want[name] = text;
  for (const auto& [name, text] : files) {
    auto expected = want.find(name);
    // The folder must hold exactly the listed names. An extra file is a failure in itself, and
    // having no expected content it is not compared.
    if (expected == want.end()) {
      ADD_FAILURE() << "unexpected file " << name;
      continue;
    }
    const std::string& e = expected->second;
    auto before = c.before.find(name);
    // "As before" needs an entry in c.before. The test against end() comes first so that a case
    // without one fails instead of reading through an invalid iterator.
    if (e == same)
      EXPECT_TRUE(before != c.before.end() && text == before->second) << name << " changed";
    else if (e == header)
      EXPECT_TRUE(IsReportHeader(text)) << text.substr(0, 300);
    else if (e == normalHeader)
      EXPECT_EQ(text, ref.header);
    else if (e == normalRows)
      EXPECT_EQ(text, ref.rows);
    else if (e == boundedRows) {
      // Rows close with an empty line; a report without rows is that empty line alone.
      EXPECT_TRUE(text.ends_with("\r\n\r\n") || text == noRows);
      // With a period of one minute, 5 * 1440 minutes hold 7200 orbits. With 4 to spare, two rows
      // each and the closing empty line, the limit is 2 * 7204 + 1 = 14409 lines.
      EXPECT_LE(CrLfLineCount(text), 2u * (5 * 1440 + 4) + 1);
    } else if (e == workedElements)
      EXPECT_EQ(text, ref.elements);
    else if (e == workedWatch)
      EXPECT_EQ(text, ref.watch);
    else if (e == elementFile)
      EXPECT_TRUE(IsReadableElementFile(text)) << text.substr(0, 600);
    else if (e == updatedWatch) {
      EXPECT_EQ(CrLfLineCount(text), CrLfLineCount(before->second));
      EXPECT_TRUE(text.starts_with("SATELLITES\r\nF8  \r\n   12345\r\n")) << text;
    } else if (e == directory)
      EXPECT_EQ(text, directory);
    else
      EXPECT_EQ(text, e) << name;
    want.erase(name);
  }
  for (const auto& [name, text] : want) ADD_FAILURE() << name << " is missing";
}

// Gives each run a fresh folder, fills it from c.before, runs the program to its end and hands the
// folder's contents back through `files`. The snapshot is taken while the scratch folder is still
// in scope.
ChildOutcome Run(const Case& c, bool velta, std::map<std::string, std::string>& files) {
  Scratch s(velta ? "velta" : "nodefit");
  for (const auto& [name, text] : c.before) {
    if (text == directory)
      fs::create_directory(s.station / name);
    else
      Put(s.station / name, text);
  }
  ChildPlan plan;
  plan.program = velta ? VELTA_PATH : NODEFIT_PATH;
  plan.args = c.args;
  plan.folder = s.station.string();
  plan.typed = c.typed;
  // Holds the clock at one moment for the reference run and for each case. Without it, reports
  // made on two sides of a minute or of midnight could differ though the input had no effect.
  if (velta) plan.fakeTime = "2026-03-16 12:00:00";
  ChildOutcome o = RunChild(plan);
  files = Snapshot(s.station);
  return o;
}

// Runs both programs on undamaged input. Its checks do not stop the test: if a run fails to write
// a file, the map yields an empty string, and the comparisons made with it fail later.
Reference MakeReference() {
  Reference ref;
  std::map<std::string, std::string> files;
  // The empty screen end and folder are placeholders: only the status is looked at here, as Check
  // is not called for the reference.
  Case velta{"reference", {"F8"}, VeltaFolder(f8), station, 0, "", {}};
  EXPECT_EQ(Run(velta, true, files).status, 0);
  ref.header = files["VELTA.OUT"];
  ref.rows = files["F8VELTA.TMP"];
  Case nodefit{"reference", {}, NodefitFolder(), worked, 0, "", {}};
  EXPECT_EQ(Run(nodefit, false, files).status, 0);
  ref.elements = files["F8.DAT"];
  ref.watch = files["WATCH.DAT"];
  return ref;
}

// Runs the table in order. The cases share nothing but the reference, each having its own folder,
// and a failed one does not keep the rest from running.
void RunTable(const std::vector<Case>& cases, bool velta) {
  Reference ref = MakeReference();
  for (const Case& c : cases) {
    std::map<std::string, std::string> files;
    ChildOutcome o = Run(c, velta, files);
    Check(c, o, files, ref);
  }
  std::printf("%zu hostile inputs to %s\n", cases.size(), velta ? "VELTA" : "NODEFIT");
}
}  // namespace

TEST(HostileInput, VeltaEndsEachHostileInputAsStated) {
  SKIP_WITHOUT_FAKETIME();
  // The period line's text with its blanks. The values that replace it keep the number flush right
  // in 11 columns, so that only its size is at fault and not its place.
  const std::string period = "  101.57143  Period";
  // Strings with NUL bytes are built with a length, since a plain literal would end at the first
  // one: the typed answers count 12 bytes. Messages are spelled as an 80-column screen breaks
  // them. For the command-line designator, "Warning...." takes 11 columns and 69 of the 300
  // letters fill the row; rows of 80, 80 and 71 follow.
  std::vector<Case> cases = {
      VeltaStop("binary garbage for an element file", Garbage(4096, 7), station, 1,
                "...Damaged element file F8.DAT, line "),
      VeltaStop("a NUL byte in the designator line", "F" + std::string(1, '\0') + f8.substr(1),
                station, 1,
                Damaged(1,
                        "a designator that can name a file\n(no '/', control, invisible or "
                        "private-use character, direction mark, byte order\nmark or bytes that "
                        "are not UTF-8), found \"F\\x008\"")),
      VeltaStop("NUL bytes in the typed answers: no number, asked again", f8,
                std::string("45\0\0 x\n-75\0\n", 12), 1,
                screen_texts::numberExpected + screen_texts::latitudePrompt +
                    screen_texts::stationNotEntered),
      VeltaStop("a designator line of 3 MB", std::string(3u << 20, 'D') + f8.substr(2), station, 1,
                Damaged(1, "the designator line, found a line\nof more than 4096 characters")),
      VeltaStop("a designator of 300 characters", std::string(300, 'D') + f8.substr(2), station, 1,
                std::string(15, 'D') + "VELTA.TMP: File name too long.\n"),  // 80 a line
      VeltaStop(
          "a longitude line of 3 MB", Replace(f8, "  123.45", std::string(3u << 20, '1')), station,
          1,
          Damaged(3,
                  "the nodal longitude in degrees (0\nto 360), found a line of more than 4096 "
                  "characters")),
      {"a typed line of 3 MB",
       {"F8"},
       VeltaFolder(f8),
       "45" + megabytes + "junk\n-75\n",
       0,
       "",
       Reported(normalHeader, normalRows)},
      {"a typed number of 1 MB digits",
       {"F8"},
       VeltaFolder(f8),
       std::string(1u << 20, '9') + "\n" + station,
       0,
       "",
       Reported(normalHeader, normalRows)},
      {"a command-line designator of 300 characters",
       {std::string(300, 'F')},
       VeltaFolder(f8),
       station,
       1,
       // The name is broken at the screen's last column, as the terminal would show it.
       "Warning...." + std::string(69, 'F') + "\n" + std::string(80, 'F') + "\n" +
           std::string(80, 'F') + "\n" + std::string(71, 'F') +
           ".DAT not\nfound!  ** Program Halted **\n"
           "Be sure to update file by running NODEFIT\n"
           "before attempting to run the program again.\n",
       Unchanged(VeltaFolder(f8))},
      // Only the exact words answer with the usage or the release: any other is a name.
      {"--helpx, no --help",
       {"--helpx"},
       VeltaFolder(f8),
       station,
       1,
       screen_texts::NotFound("--helpx.DAT"),
       Unchanged(VeltaFolder(f8))},
      {"--versions, no --version",
       {"--versions"},
       VeltaFolder(f8),
       station,
       1,
       screen_texts::NotFound("--versions.DAT"),
       Unchanged(VeltaFolder(f8))},
      VeltaStop("CR-only line ends", ReplaceAll(f8, "\r\n", "\r"), station, 1,
                Damaged(1, "the designator line, found the end\nof the file inside the line")),
      {"LF-only line ends",
       {"F8"},
       VeltaFolder(ReplaceAll(f8, "\r\n", "\n")),
       station,
       0,
       "",
       Reported(normalHeader, normalRows)},
      VeltaStop("a period of 1e-300", Replace(f8, period, "     1e-300  Period"), station, 1,
                Damaged(16, "the period in minutes (at least\n1, at most 1440), found \"1e-300\"")),
      VeltaStop("a period of 1e300", Replace(f8, period, "      1e300  Period"), station, 1,
                Damaged(16, "the period in minutes (at least\n1, at most 1440), found \"1e300\"")),
      {"a period of 1 minute, the longest catch-up",
       {"F8"},
       VeltaFolder(Replace(f8, period, "    1.00000  Period")),
       "0\n-75\n",
       0,
       "",
       Reported(header, boundedRows)},
      VeltaStop("a nodal longitude of 1e308", Replace(f8, "  123.45", "1e308"), station, 1,
                Damaged(3, "the nodal longitude in degrees (0\nto 360), found \"1e308\"")),
      VeltaStop("a station longitude of 1e308", f8, "45\n1e308\n", 1,
                screen_texts::longitudeRetry + screen_texts::stationNotEntered),
      VeltaStop("a station longitude of -1e308", f8, "45\n-1e308\n", 1,
                screen_texts::longitudeRetry + screen_texts::stationNotEntered),
      VeltaStop("a station latitude of 1e308", f8, "1e308\n", 1,
                screen_texts::latitudeRetry + screen_texts::stationNotEntered),
      {"a latitude of 99999999999999999999, then 45",
       {"F8"},
       VeltaFolder(f8),
       "99999999999999999999\n45\n-75\n",
       0,
       "..." + screen_texts::latitudeRetry,
       Reported(normalHeader, normalRows)},
      {"a longitude of 99999999999999999999, then -75",
       {"F8"},
       VeltaFolder(f8),
       "45\n99999999999999999999\n-75\n",
       0,
       "..." + screen_texts::longitudeRetry,
       Reported(normalHeader, normalRows)},
      VeltaStop("binary garbage for the answers", f8, Garbage(4096, 11, false), 1,
                screen_texts::stationNotEntered),
      VeltaStop("a latitude beyond the orbit's reach", f8, "85\n-75\n", 1,
                "WARNING *** ARCSIN error, trying ARCSIN of   1.7756\n"),
      {"an element file that is a directory",
       {"F8"},
       {{"F8.DAT", directory}},
       station,
       1,
       screen_texts::Cannot("read", "F8.DAT", "it is a folder, not a regular file"),
       {{"F8.DAT", directory}}},
  };

  // Every line of the element file missing in turn: each loss is told by the line where
  // the layout first fails, a value under another line's label included; only the mean
  // motion, which is not read, may go.
  const char* month = "a month from 1 to 12, found \"15\"";
  const char* orbit =
      "an orbit number from -32768 to\n32767 in the first 8 characters, found \"  123.45\"";
  const char* minute = "a minute from 0 to 59, found an\nempty line";
  const char* period16 = "an empty line, found\n\"  101.57143  Period\"";
  struct Missing {
    int line, damagedLine;
    std::string what;
  } missing[] = {
      {1, 2, orbit},
      {2, 2, orbit},
      {3, 3, "the letter E or W behind the nodal\nlongitude, found \"  Month\""},
      {4, 4, month},
      {5, 5, "a day from 1 to 31, labelled Day,\nfound \"   10  Hour\""},
      {6, 6, "an hour from 0 to 23, labelled\nHour, found \"    5  Minute\""},
      {7, 7, minute},
      {8, 8, "an empty line, found\n\"   12359  Second Orbit\""},
      {9, 15, period16},
      {10, 15, period16},
      {11, 15, period16},
      {12, 15, period16},
      {13, 15, period16},
      {14, 15, period16},
      {15, 15, period16},
      {16, 16,
       "the period in minutes (at least\n1, at most 1440), labelled Period, found \"   25.37500  "
       "Precession\""},
      {17, 17,
       "the precession in degrees per\norbit (-360 to 360), labelled Precession, found \"   "
       "14.18220  Mean Motion\""},
  };
  // Owns the text that Case::name only points to. All names are added before the first c_str() is
  // taken, because a growing vector moves its strings, and a short string keeps its characters
  // inside itself, which would leave earlier pointers dangling.
  std::vector<std::string> names;
  for (const Missing& m : missing) names.push_back("line " + std::to_string(m.line) + " missing");
  for (size_t i = 0; i < std::size(missing); ++i)
    cases.push_back(VeltaStop(names[i].c_str(), WithoutLine(f8, missing[i].line), station, 1,
                              Damaged(missing[i].damagedLine, missing[i].what)));
  // Success alone would not be enough: comparing with the reference reports shows that the missing
  // line changes nothing in the output.
  cases.push_back({"line 18 missing",
                   {"F8"},
                   VeltaFolder(WithoutLine(f8, 18)),
                   station,
                   0,
                   "",
                   Reported(normalHeader, normalRows)});
  RunTable(cases, true);
}

TEST(HostileInput, NodefitEndsEachHostileInputAsStated) {
  // Three characters are the two of the designator and its LF. Worked answers with a longer
  // designator would need another offset.
  const std::string crossings = worked.substr(3);  // the answers after the designator
  // Without any LF the CR-only answers are one single line, so all of them end up in the
  // designator, the first thing asked for.
  std::string crLf = ReplaceAll(worked, "\n", "\r\n"), crOnly = ReplaceAll(worked, "\n", "\r");
  // Its case expects the same bytes as the reference, so the list must come out with CR LF ends
  // even when it was read with LF alone.
  std::string lfWatch = ReplaceAll(watch, "\r\n", "\n");
  const std::string bigHeader(3u << 20, 'H');
  // The length 9 counts both NULs; without it the string would stop after SAT.
  const std::string nulHeader("SAT\0LIST\0", 9);
  // Starts with the line end of the heading, so another heading can be set in front of it as it
  // is.
  std::string tailOfWatch = watch.substr(watch.find("\r\n"));
  // Whole numbers too large to hold, such as an orbit of 99999999999999999999, end the run with
  // 201, while a longitude out of range is asked again. Designators of 300 characters and of 3 MB
  // give the same report, as the name is cut to 255 characters. The two bracketed header texts are
  // filled in below.
  std::vector<Case> cases = {
      NodefitFatal("binary garbage for the answers", "f8\n" + Garbage(4096, 5), 106,
                   "Runtime error 106 at first orbit, orbit #.\n"),
      NodefitFatal("a NUL byte in the designator",
                   std::string("F\0"
                               "8\n",
                               4) +
                       crossings,
                   22, "Runtime error 022 at F\\x008.DAT.\n"),
      NodefitFatal("a designator of 300 characters", std::string(300, 'D') + "\n" + crossings, 36,
                   "Runtime error 036 at " + std::string(255, 'D') + ".DAT.\n"),
      NodefitFatal("a designator line of 3 MB", std::string(3u << 20, 'D') + "\n" + crossings, 36,
                   "Runtime error 036 at " + std::string(255, 'D') + ".DAT.\n"),
      {"an answer line of 3 MB",
       {},
       NodefitFolder(),
       Replace(worked, "12345\n", "12345" + megabytes + "junk\n"),
       0,
       "",
       Written(workedElements, workedWatch)},
      NodefitFatal("an orbit number of 99999999999999999999", "f8\n99999999999999999999\n", 201,
                   "Runtime error 201 at first orbit, orbit #.\n"),
      NodefitFatal("a year of 99999999999999999999", "f8\n12345\n123.45\nW\n99999999999999999999\n",
                   201, "Runtime error 201 at first orbit, year.\n"),
      {"longitudes of 1e308 and -1e308, asked again",
       {},
       NodefitFolder(),
       Replace(worked, "123.45", "1e308\n-1e308\n123.45"),
       0,
       "",
       Written(workedElements, workedWatch)},
      NodefitFatal(
          "a node advance of 1e-320 degrees",
          "f8\n1\n0\nW\n2025\n3\n15\n10\n5\n15\n1e-320\nW\n2025\n3\n15\n12\n5\n\n", 201,
          " These two crossings give no orbit a satellite can have; nothing was written.\n"
          " Check the orbit numbers, the longitudes with their E or W, the dates and times.\n"
          "Runtime error 201 at derivation, period.\n"),
      {"a longitude of 99999999999999999999, asked again",
       {},
       NodefitFolder(),
       Replace(worked, "123.45", "99999999999999999999\n123.45"),
       0,
       "",
       Written(workedElements, workedWatch)},
      {"a watch list with CR-only line ends",
       {},
       NodefitFolder(Replace(watch, "\r\n", "\r")),
       worked,
       0,
       screen_texts::NotInWatchList("F8") + screen_texts::repeatQuestion,
       Written(workedElements, same)},
      {"binary garbage for a watch list",
       {},
       NodefitFolder(Garbage(4096, 3)),
       worked,
       0,
       "..." + screen_texts::NotInWatchList("F8"),
       Written(workedElements, same)},
      {"a watch list with LF-only line ends",
       {},
       NodefitFolder(lfWatch),
       worked,
       0,
       "",
       Written(workedElements, workedWatch)},
      {"a watch list header of 3 MB",
       {},
       NodefitFolder(bigHeader + tailOfWatch),
       worked,
       0,
       "",
       Written(workedElements, "<big header>")},
      {"NUL bytes in the watch list header",
       {},
       NodefitFolder(nulHeader + tailOfWatch),
       worked,
       0,
       "",
       Written(workedElements, "<nul header>")},
      NodefitFatal("an element file name taken by a directory", worked, 21,
                   "Runtime error 021 at F8.DAT.\n", {{"WATCH.DAT", watch}, {"F8.DAT", directory}}),
      {"answers with CR LF line ends",
       {},
       NodefitFolder(),
       crLf,
       0,
       "",
       Written(workedElements, workedWatch)},
      // One line whose CRs make the designator one no file can be named by.
      NodefitFatal("answers with CR-only line ends", crOnly, 22,
                   "...holds a control character: type the letters and digits of one,\n such as "
                   "F8; nothing was written.\nRuntime error 022 at "
                   "F8\\x0d12345\\x0d123.45\\x0dW\\x0d2025\\x0d3\\x0d15\\x0d10\\x0d5\\x0d"),
      NodefitFatal("no answers at all", "", 100, "Runtime error 100 at designator.\n"),
      // Any argument but the exact --help and --version is passed over: the dialogue runs.
      {"--helpx, no --help",
       {"--helpx"},
       NodefitFolder(),
       worked,
       0,
       "EXIT \n",
       Written(workedElements, workedWatch)},
      {"--versions, no --version",
       {"--versions"},
       NodefitFolder(),
       worked,
       0,
       "EXIT \n",
       Written(workedElements, workedWatch)},
  };
  Reference ref = MakeReference();
  std::string workedTail = ref.watch.substr(ref.watch.find("\r\n"));
  for (Case& c : cases) {
    // Each row lists WATCH.DAT, so this only looks it up. For a row without it, the lookup would
    // add an empty entry, and Check would then demand that file.
    auto& w = c.after["WATCH.DAT"];
    if (w == "<big header>") w = bigHeader + workedTail;
    if (w == "<nul header>") w = nulHeader + workedTail;
  }
  RunTable(cases, false);
}

// Element files that are no regular file, or that cannot be told apart, or read: refused
// at once with the reason, never waited on, and nothing written.
TEST(HostileInput, VeltaElementFileThatIsNoPlainFile) {
  // What to create under a name. Pipes, sockets and links cannot be described by a content string,
  // so the table above does not serve for them.
  enum Kind { regular, fifo, zeroLink, folder, unreadable, socketFile };
  // Hides the outer Case inside this test. Together the rows fix the choice among names that match
  // but for letter case: a folder gives way to a regular file or a pipe, and two regular files
  // stop the run.
  struct Case {
    const char* name;
    // Names that differ only in letter case must become separate entries, so the scratch folder
    // has to lie on a file system that tells them apart.
    std::vector<std::pair<std::string, Kind>> files;
    // Root may read a file whatever its permissions, so the refusal can be seen only when the
    // child runs without that privilege.
    bool unprivileged;
    int status;
    std::string screenEnd;
  } cases[] = {
      {"a named pipe",
       {{"F8.DAT", fifo}},
       false,
       1,
       screen_texts::Cannot("read", "F8.DAT", "it is a named pipe, not a regular file")},
      {"a link to /dev/zero",
       {{"F8.DAT", zeroLink}},
       false,
       1,
       screen_texts::Cannot("read", "F8.DAT", "it is a character device, not a regular file")},
      {"a socket",
       {{"F8.DAT", socketFile}},
       false,
       1,
       screen_texts::Cannot("read", "F8.DAT", "it is a socket, not a regular file")},
      {"a named pipe found in another letter case",
       {{"f8.dat", fifo}},
       false,
       1,
       screen_texts::Cannot("read", "f8.dat", "it is a named pipe, not a regular file")},
      {"two files that differ in letter case only",
       {{"f8.dat", regular}, {"F8.dat", regular}},
       false,
       1,
       screen_texts::Cannot("read", "F8.DAT",
                            "more than one file matches it when letter case is ignored")},
      {"a folder of the name, a file in another letter case",
       {{"F8.DAT", folder}, {"f8.DAT", regular}},
       false,
       0,
       ""},
      {"a folder in another letter case, and nothing else",
       {{"f8.dat", folder}},
       false,
       1,
       screen_texts::Cannot("read", "f8.dat", "it is a folder, not a regular file")},
      // A folder is no candidate beside a file, even when its name sorts first.
      {"a folder and a named pipe in other letter cases",
       {{"F8.Dat", folder}, {"f8.dat", fifo}},
       false,
       1,
       screen_texts::Cannot("read", "f8.dat", "it is a named pipe, not a regular file")},
      // Of several that are no regular file, the least name is told, the same every run.
      {"two named pipes in other letter cases",
       {{"f8.dat", fifo}, {"F8.dat", fifo}},
       false,
       1,
       screen_texts::Cannot("read", "F8.dat", "it is a named pipe, not a regular file")},
      {"a name that only begins with the element file's",
       {{"f8.dat.bak", regular}},
       false,
       1,
       screen_texts::NotFound("F8.DAT")},
      {"a file the user may not read",
       {{"F8.DAT", unreadable}},
       true,
       1,
       screen_texts::Cannot("read", "F8.DAT", "Permission denied")},
  };
  // GTEST_SKIP leaves the test function at once. The reasons are collected and told after the
  // loop, so that one case that cannot run does not drop those behind it.
  std::string skipped;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch s("velta-kind");
    Put(s.station / "VELTA.OUT", oldHeader);
    for (const auto& [name, kind] : c.files) {
      fs::path path = s.station / name;
      // The unreadable file is written first and loses its permissions on the next line; the other
      // way round, the write itself could be refused.
      if (kind == regular || kind == unreadable) Put(path, f8);
      if (kind == unreadable) fs::permissions(path, fs::perms::none);
      if (kind == fifo) {
        // Stops the test, since without the pipe VELTA would report a missing file and the failure
        // would point at the wrong cause.
        ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0);
      }
      // /dev/zero has no end, so a program that read it in search of a line end would not come
      // back by itself.
      if (kind == zeroLink) fs::create_symlink("/dev/zero", path);
      if (kind == socketFile) {
        ASSERT_TRUE(test_files::MakeSocketFile(path));
      }
      if (kind == folder) fs::create_directory(path);
    }
    ChildPlan plan;
    plan.program = VELTA_PATH;
    plan.args = {"F8"};
    plan.folder = s.station.string();
    plan.typed = station;
    plan.unprivileged = c.unprivileged;
    // Opening a pipe that has no writer blocks. The deadline turns such a wait into a failed check
    // instead of a test that stands still.
    plan.deadlineSeconds = 10;
    if (std::string why = WhyChildCannotRun(plan); !why.empty()) {
      skipped += std::string(c.name) + ": " + why + "\n";
      continue;
    }
    ChildOutcome o = RunChild(plan);
    EXPECT_FALSE(o.hung);
    EXPECT_EQ(o.status, c.status) << o.screen;
    EXPECT_TRUE(o.screen.ends_with(c.screenEnd)) << o.screen;
    // Compares two truths and so checks both directions: a failed run must leave the old header,
    // and a successful one must have replaced it.
    EXPECT_EQ(Slurp(s.station / "VELTA.OUT") == oldHeader, c.status != 0);
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(s.station)) ++entries;
    // Besides the case's own files there is the old VELTA.OUT; success adds the rows file. The
    // folder beside a regular file gives 2 + 2 = 4 entries, the lone pipe 1 + 1 = 2.
    EXPECT_EQ(entries, c.files.size() + (c.status == 0 ? 2 : 1));
  }
  if (!skipped.empty()) GTEST_SKIP() << skipped;
}

// Answers that never end (/dev/zero: NUL bytes without a line end) are passed over in
// pieces: the run keeps waiting for a number in bounded memory.
TEST(HostileInput, VeltaEndlessAnswersInBoundedMemory) {
  Scratch s("velta-endless");
  Put(s.station / "F8.DAT", f8);
  ChildPlan plan;
  plan.program = VELTA_PATH;
  plan.args = {"F8"};
  plan.folder = s.station.string();
  plan.typedPath = "/dev/zero";
  plan.deadlineSeconds = 10;
  // Started without waiting for its end, because the input never runs out and the memory has to be
  // measured while the program is reading.
  Child child = StartChild(plan);
  // Must hold before the kill below: a pid of 0 or -1 would send the signal to the test's own
  // process group or to every process it may reach.
  ASSERT_GT(child.pid, 0);
  ::usleep(1500 * 1000);  // long enough to read over a gigabyte
  // Read while the child is alive. Once it is killed, its status has no VmRSS line any more, and
  // after it is collected the entry is gone.
  std::string status = Slurp("/proc/" + std::to_string(child.pid) + "/status");
  ::kill(child.pid, SIGKILL);
  ChildOutcome o = FinishChild(child);
  EXPECT_EQ(o.signal, SIGKILL);  // still waiting for a number when it was stopped
  size_t at = status.find("VmRSS:");
  ASSERT_NE(at, std::string::npos) << status;
  // Skips the six characters of "VmRSS:"; strtol passes over the blanks and stops before the unit,
  // so "VmRSS:   3456 kB" gives 3456.
  long residentKb = std::strtol(status.c_str() + at + 6, nullptr, 10);
  // 65536 kB, or 64 MB, is far below the amount read by then, so a program that kept the
  // unfinished line in memory would exceed it.
  EXPECT_LT(residentKb, 64 * 1024) << status.substr(at, 40);
  // Shows that the program had come as far as reading answers; a child still starting up would be
  // small as well.
  EXPECT_NE(o.screen.find(screen_texts::latitudePrompt), std::string::npos) << o.screen;
}

// A name VELTA shows is escaped, whichever message shows it: a terminal never takes a byte
// of it for a command.
TEST(HostileInput, VeltaEscapesEveryNameItShows) {
  // Holds the escape sequence that clears a terminal's screen, between two harmless letters. The
  // bracket is no hex digit, so the \x1b ends before it.
  const std::string argument = "F\x1b[2J8";
  const std::string shown = "F\\x1b[2J8.DAT";
  struct Case {
    const char* name;
    int kind;  // 0 none, 1 a damaged file, 2 a named pipe
    // The whole screen, not just its end, so an unescaped copy of the name anywhere fails the
    // case. The break falls earlier than in the table for F8 because the escaped name is longer.
    std::string screen;
  } cases[] = {
      {"missing", 0, screen_texts::NotFound(shown)},
      {"damaged", 1,
       screen_texts::Damaged(shown, 2,
                             "an orbit number from -32768\nto 32767 in the first 8 characters, "
                             "found \"junk\"")},
      {"a named pipe", 2, "Cannot read " + shown + ": it is a named pipe, not a regular file.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch s("velta-names");
    // On disk the name has the raw escape byte; only what is shown is escaped. Kind 0 creates
    // nothing, so the name is not found.
    fs::path path = s.station / (argument + ".DAT");
    if (c.kind == 1) Put(path, "F8\r\njunk\r\n");
    if (c.kind == 2) {
      ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0);
    }
    ChildPlan plan;
    plan.program = VELTA_PATH;
    plan.args = {argument};
    plan.folder = s.station.string();
    plan.typed = station;
    plan.deadlineSeconds = 10;
    ChildOutcome o = RunChild(plan);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.screen, c.screen);
  }
}

// On a terminal of 80 columns no line the programs show is wider: a long name in a
// message, through a prompt's screen write or a stop, breaks the line at its blanks. Each
// name here fits a line of its own, so every line fits. Each answer is typed at its
// prompt, as the operator types it, and the terminal echoes it with its line end.
TEST(HostileInput, OnATerminalEveryLineFitsEightyColumns) {
  // Chosen to come close to the edge: "Warning...." has 11 characters, the name 60 and ".DAT not"
  // 8, which makes 79, so the next word must go to a new line.
  const std::string name(60, 'D');
  std::vector<std::pair<std::string, std::string>> dialogue = {
      {screen_texts::designatorPrompt, name}};
  std::string crossings = worked.substr(worked.find('\n') + 1);
  // Two crossings of eight answers each. The prompts repeat, so i % 8 starts again with the first
  // one at i = 8, while the answers are taken off the front one by one.
  for (int i = 0; i < 16; ++i) {
    size_t lineEnd = crossings.find('\n');
    dialogue.push_back({screen_texts::crossingPromptList[i % 8], crossings.substr(0, lineEnd)});
    crossings.erase(0, lineEnd + 1);
  }
  // An empty answer, just the Enter key, declines another round and lets the run end.
  dialogue.push_back({screen_texts::repeatQuestion, ""});
  const struct {
    const char* name;
    bool velta;
    std::vector<std::pair<std::string, std::string>> answers;  // each prompt, and its answer
    std::string shown;  // the screen holds it: the long line, broken
  } cases[] = {
      {"VELTA, an element file of a long name not found",
       true,
       {},
       "Warning...." + name + ".DAT not\r\nfound!"},
      {"NODEFIT, a long designator not in the watch list", false, dialogue,
       " Satellite " + name + " is not\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch s("fit");
    ChildPlan plan;
    if (c.velta) {
      Put(s.station / "F8.DAT", f8);
      plan.program = VELTA_PATH;
      plan.args = {name};
      plan.folder = s.station.string();
    } else {
      test_files::PrepareNodefitFolder(s.station);
      // Nothing is typed ahead: the answers are sent one at a time below, each when its prompt has
      // appeared.
      plan = NodefitPlan(s.station, "");
    }
    plan.deadlineSeconds = 15;
    PtyChild child;
    ASSERT_TRUE(StartPty(plan, child));
    // Where the search for the next prompt begins. The second crossing asks with the same words as
    // the first, so a search from the start would find an old prompt and type too early.
    size_t from = 0;
    for (const auto& [prompt, answer] : c.answers) {
      ASSERT_TRUE(AwaitScreen(child, screen_texts::OnTerminal(prompt), from)) << child.screen;
      // Taken before the keys are sent, so the echo and the next prompt lie behind it.
      from = child.screen.size();
      // Enter sends CR on a terminal, not LF.
      TypeKeys(child, answer + "\r");
    }
    PtyOutcome end = FinishPty(child);
    EndPty(child);
    EXPECT_FALSE(end.hung);
    EXPECT_NE(end.screen.find(c.shown), std::string::npos) << end.screen;
    // Walks the screen line by line, stepping over each CR LF. A last line without one is measured
    // up to the end of the text, and the step of 2 then ends the loop. A line of exactly 80 is
    // allowed.
    for (size_t start = 0, stop; start < end.screen.size(); start = stop + 2) {
      stop = end.screen.find("\r\n", start);
      if (stop == std::string::npos) stop = end.screen.size();
      EXPECT_LE(stop - start, 80u) << end.screen.substr(start, stop - start);
    }
  }
}
