// The real NODEFIT --tle in a scratch folder, its clock held by libfaketime in a time zone
// other than UTC: the element file, the watch list and the screen byte for byte, VELTA on
// what it wrote, and the earlier element file's check by time and place.
#include <gtest/gtest.h>

#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/in_process.h"
#include "tests/support/pty_child.h"
#include "tests/support/scratch.h"
#include "tests/support/worked_example.h"

#include <sstream>
#include <string>
#include <vector>

namespace {
using test_files::Fixture;
using test_files::Put;
using test_files::Slurp;
using test_files::Snapshot;

// 18 June 2024, 12:00 UTC, given as the local time of a zone five and a half hours east of
// it: a day after the epochs of the study's sets.
constexpr char zone[] = "Asia/Kolkata";
constexpr char dayAfterEpochs[] = "2024-06-18 17:30:00";
constexpr char twoDaysLater[] = "2024-06-20 17:30:00";

ChildOutcome Tle(const Scratch& s, const std::vector<std::string>& args,
                 const std::string& clock = dayAfterEpochs) {
  ChildPlan plan = NodefitPlan(s.station, "");
  plan.args = args;
  plan.fakeTime = clock;
  plan.timeZone = zone;
  return RunChild(plan);
}

void Station(const Scratch& s) {
  Put(s.station / "WATCH.DAT", Fixture("WATCH.before"));
  Put(s.station / "weather.tle", Fixture("weather.tle"));
}

// The element file with both crossings' orbit numbers (lines 2 and 9, eight columns) moved.
std::string Renumbered(const std::string& file, long long by) {
  std::istringstream in(file);
  std::string out, line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (number == 2 || number == 9) {
      long long orbit = std::stoll(line.substr(0, 8)) + by;
      std::string field = std::to_string(orbit);
      line = std::string(8 - field.size(), ' ') + field + line.substr(8);
    }
    out += line + "\n";
  }
  return out;
}

bool Says(const std::string& screen, const std::string& words) {
  std::string flat;  // the words as one text, wherever the screen's width broke them
  for (size_t i = 0; i < screen.size(); ++i)
    if (screen[i] != '\n')
      flat += screen[i];
    else if (i + 1 < screen.size() && screen[i + 1] != ' ')
      flat += ' ';
  return flat.find(words) != std::string::npos;
}
}  // namespace

TEST(NodefitTle, WritesBothFilesFromTheSetThenVeltaListsItsPasses) {
  SKIP_WITHOUT_FAKETIME();
  Scratch s("nodefit-tle");
  Station(s);
  ChildOutcome o = Tle(s, {"--tle", "weather.tle", "f8", " noaa 19 "});
  ASSERT_EQ(o.status, 0) << o.screen;
  EXPECT_EQ(o.screen, Fixture("tle.screen"));
  EXPECT_EQ(Snapshot(s.station),
            (std::map<std::string, std::string>{{"F8.DAT", Fixture("tle-F8.DAT")},
                                                {"WATCH.DAT", Fixture("tle-WATCH.after")},
                                                {"weather.tle", Fixture("weather.tle")}}));
  for (size_t at = 0, end; at < o.screen.size(); at = end + 1) {
    end = o.screen.find('\n', at);
    EXPECT_LE(end - at, 80u) << o.screen;
  }

  // The catalogue number with leading zeros and a CR LF file give the same set.
  Scratch again("nodefit-tle");
  Station(again);
  std::string crlf;
  for (char c : Fixture("weather.tle")) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  Put(again.station / "weather.tle", crlf);
  ChildOutcome o2 = Tle(again, {"--tle", "weather.tle", "F8", "0033591"});
  ASSERT_EQ(o2.status, 0) << o2.screen;
  EXPECT_EQ(Slurp(again.station / "F8.DAT"), Fixture("tle-F8.DAT"));

  // VELTA at the same instant lists the passes of 17 to 19 June from it, without a warning.
  InProcessOutcome velta = RunVeltaInProcess(s, {"F8"}, "45\n-75\n", {2024, 6, 18, 12, 0, 0});
  ASSERT_EQ(velta.status, 0) << velta.screen;
  EXPECT_EQ(velta.screen.find("WARNING"), std::string::npos);
  std::istringstream rows(Slurp(s.station / "F8VELTA.TMP"));
  int passes = 0;
  for (std::string line; std::getline(rows, line);)
    if (line.size() > 1) ++passes;
  EXPECT_GT(passes, 3);
}

TEST(NodefitTle, TheEarlierElementFileIsMetByTimeAndPlace) {
  SKIP_WITHOUT_FAKETIME();
  // Two days before, the same satellite's set gave the earlier file.
  auto earlier = [](const Scratch& s) {
    Station(s);
    ASSERT_EQ(Tle(s, {"--tle", "weather.tle", "F8", "NOAA 19"}).status, 0);
  };

  {  // The same satellite again: written, and nothing said about the earlier file.
    Scratch s("nodefit-tle");
    earlier(s);
    ChildOutcome o = Tle(s, {"--tle", "weather.tle", "F8", "NOAA 19"}, twoDaysLater);
    ASSERT_EQ(o.status, 0) << o.screen;
    EXPECT_FALSE(Says(o.screen, "numbered")) << o.screen;
    EXPECT_FALSE(Says(o.screen, "drifted")) << o.screen;
  }
  {  // The same satellite numbered by the operator otherwise: written, and said.
    Scratch s("nodefit-tle");
    earlier(s);
    Put(s.station / "F8.DAT", Renumbered(Slurp(s.station / "F8.DAT"), 500));
    ChildOutcome o = Tle(s, {"--tle", "weather.tle", "F8", "NOAA 19"}, twoDaysLater);
    ASSERT_EQ(o.status, 0) << o.screen;
    EXPECT_TRUE(Says(o.screen, "; the numbering is now the set's,")) << o.screen;
    EXPECT_NE(Slurp(s.station / "F8.DAT"), Fixture("tle-F8.DAT"));
  }
  {  // Earlier elements two minutes late, within their slack: written, and the drift said
     // (1.9: the two files aim their minutes half a minute after the nodes a tenth apart).
    Scratch s("nodefit-tle");
    earlier(s);
    std::string file = Slurp(s.station / "F8.DAT");
    size_t minuteLine = file.find("  Minute");  // line 7, the reference crossing's
    int minute = std::stoi(file.substr(minuteLine - 5, 5));
    std::string later = std::to_string(minute + 2);
    file.replace(minuteLine - 5, 5, std::string(5 - later.size(), ' ') + later);
    Put(s.station / "F8.DAT", file);
    ChildOutcome o = Tle(s, {"--tle", "weather.tle", "F8", "NOAA 19"}, twoDaysLater);
    ASSERT_EQ(o.status, 0) << o.screen;
    EXPECT_TRUE(Says(o.screen, "The elements of F8.DAT had drifted 1.9 minutes")) << o.screen;
    EXPECT_FALSE(Says(o.screen, "numbered")) << o.screen;
  }
  {  // Another satellite's set for F8: refused, naming both files' crossings; then forced.
    Scratch s("nodefit-tle");
    earlier(s);
    auto before = Snapshot(s.station);
    ChildOutcome o = Tle(s, {"--tle", "weather.tle", "F8", "METOP-B"}, twoDaysLater);
    EXPECT_EQ(o.status, 22) << o.screen;
    EXPECT_TRUE(Says(o.screen, "No orbit of F8.DAT crosses near the set's reference crossing"))
        << o.screen;
    EXPECT_TRUE(Says(o.screen, "Most likely the set is another satellite's")) << o.screen;
    EXPECT_TRUE(Says(o.screen, "Runtime error 022 at F8.DAT.")) << o.screen;
    EXPECT_EQ(Snapshot(s.station), before);

    ChildOutcome forced =
        Tle(s, {"--tle", "weather.tle", "F8", "METOP-B", "--force"}, twoDaysLater);
    ASSERT_EQ(forced.status, 0) << forced.screen;
    EXPECT_TRUE(Says(forced.screen, "Written all the same (--force).")) << forced.screen;
    EXPECT_NE(Slurp(s.station / "F8.DAT"), before["F8.DAT"]);
  }
}

// On a terminal the run shows the same lines, each ended as a terminal ends it.
TEST(NodefitTle, OnATerminalTheScreenIsTheSame) {
  SKIP_WITHOUT_FAKETIME();
  Scratch s("nodefit-tle");
  Station(s);
  ChildPlan plan = NodefitPlan(s.station, "");
  plan.args = {"--tle", "weather.tle", "f8", " noaa 19 "};
  plan.fakeTime = dayAfterEpochs;
  plan.timeZone = zone;
  PtyChild child;
  ASSERT_TRUE(StartPty(plan, child));
  PtyOutcome o = FinishPty(child);
  EndPty(child);
  ASSERT_EQ(o.status, 0) << o.screen;
  std::string expected;
  for (char c : Fixture("tle.screen"))
    expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(o.screen, expected);
  EXPECT_EQ(Slurp(s.station / "F8.DAT"), Fixture("tle-F8.DAT"));
}
