// The real NODEFIT doubting typed crossings: the typing mistakes it asks about, with and
// without the satellite's earlier element file, the answers to its question, and the earlier
// files it goes by or passes over. Each run is piped, in a time zone far from UTC.
#include "common/element_file.h"
#include "common/numbers.h"

#include <gtest/gtest.h>

#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/pty_child.h"
#include "tests/support/scratch.h"
#include "tests/support/screen_texts.h"
#include "tests/support/worked_example.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

using test_files::Fixture;
using test_files::Put;
using test_files::Slurp;
using test_files::Snapshot;

namespace {
using namespace std::chrono;

// A sun-synchronous satellite: a node every 101.5 minutes, 25.375 degrees further west each
// time, 360 degrees a day as the Sun moves. `time` and `west` are those of orbit `orbit`.
constexpr double periodMinutes = 101.5;
struct Satellite {
  long long orbit;
  sys_seconds time;
  double west;
};
const Satellite f8 = {12345, sys_days{2025y / 3 / 15} + 10h + 5min, 1.20};

// One crossing's eight answers, as an operator reads them off: to the minute and to 0.01
// degree, East or West.
struct Answers {
  long long orbit = 0;
  std::string longitude;
  char letter = 'W';
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
  std::string Text() const {
    return std::to_string(orbit) + "\n" + longitude + "\n" + letter + "\n" + std::to_string(year) +
           "\n" + std::to_string(month) + "\n" + std::to_string(day) + "\n" + std::to_string(hour) +
           "\n" + std::to_string(minute) + "\n";
  }
};

Answers Crossing(const Satellite& satellite, long long orbit, int lateMinutes = 0,
                 double westDegrees = 0) {
  double orbits = static_cast<double>(orbit - satellite.orbit);
  auto exact = satellite.time + seconds(std::llround(orbits * periodMinutes * 60));
  auto time = round<minutes>(exact) + minutes(lateMinutes);
  auto day = floor<days>(time);
  year_month_day date{day};
  hh_mm_ss clock{time - day};
  double west = std::fmod(satellite.west + orbits * periodMinutes / 4 + westDegrees, 360);
  if (west < 0) west += 360;
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", west <= 180 ? west : 360 - west);
  return {orbit,
          text,
          west <= 180 ? 'W' : 'E',
          static_cast<int>(date.year()),
          static_cast<int>(static_cast<unsigned>(date.month())),
          static_cast<int>(static_cast<unsigned>(date.day())),
          static_cast<int>(clock.hours().count()),
          static_cast<int>(clock.minutes().count())};
}

// The element file NODEFIT would have written from two earlier crossings, its period (and
// the precession its quarter) as given.
std::string ElementFileOf(const Answers& first, const Answers& second,
                          double period = periodMinutes) {
  auto crossing = [](const Answers& a) {
    return NodalCrossing{a.orbit, std::stod(a.longitude), a.letter, a.month, a.day, a.hour,
                         a.minute};
  };
  ElementSet e{crossing(first), crossing(second), period, period / 4, 1440 / period};
  std::string text;
  for (const std::string& line : ElementFileLines("F8", e)) text += line + "\r\n";
  return text;
}

// Lines 9 to 14 of the element file written from a second crossing.
std::string SecondCrossingLines(const Answers& a) {
  return IntegerField(a.orbit, 8) + "  Second Orbit\r\n" + PadLeft(a.longitude, 8) + "  " +
         a.letter + "  Nodal Longitude\r\n" + IntegerField(a.month, 5) + "  Month\r\n" +
         IntegerField(a.day, 5) + "  Day\r\n" + IntegerField(a.hour, 5) + "  Hour\r\n" +
         IntegerField(a.minute, 5) + "  Minute\r\n";
}

std::string Pair(const Answers& first, const Answers& second) {
  return first.Text() + second.Text();
}

ChildOutcome Nodefit(const Scratch& s, const std::string& typed) {
  ChildPlan plan = NodefitPlan(s.station, typed);
  plan.timeZone = "Pacific/Kiritimati";
  return RunChild(plan);
}

using screen_texts::crossingPrompts;
using screen_texts::firstOrbit;
const std::string& question = screen_texts::doubtQuestion;
const std::string mistypedLine = " A time, a longitude or an orbit number may be mistyped.\n";
// The input ends at the question: the crossings are asked again, and the run ends there.
const std::string endAtTheFirstOrbit =
    question + firstOrbit + screen_texts::crossingPromptList[0] +
    " The typed answers ended at the orbit number; nothing was written. Give every\n"
    " answer, one a line.\n" +
    screen_texts::RuntimeErrorLine(100, "first orbit, orbit #");

// The typing mistakes, one answer each.
Answers Orbit(Answers a, long long orbit) {
  a.orbit = orbit;
  return a;
}
Answers Longitude(Answers a, const char* longitude) {
  a.longitude = longitude;
  return a;
}
Answers Letter(Answers a, char letter) {
  a.letter = letter;
  return a;
}
Answers Day(Answers a, int day) {
  a.day = day;
  return a;
}
Answers Hour(Answers a, int hour) {
  a.hour = hour;
  return a;
}
Answers Minute(Answers a, int minute) {
  a.minute = minute;
  return a;
}
}  // namespace

// Orbits 12345 at 1.20 W, 10:05 on 15 March 2025, and 12359 at 3.55 E, 09:46 on 16 March; the
// earlier file is derived from orbits 12302 and 12316, three days before. Each case changes
// one answer. Without the earlier file an orbit number or a second day one off cannot be
// told from a real pair: period and precession change together, as for a real orbit.
TEST(NodefitDoubts, TypingMistakesAreDoubtedWithAndWithoutTheEarlierFile) {
  const Answers first = Crossing(f8, 12345), second = Crossing(f8, 12359);
  ASSERT_EQ(Pair(first, second),
            "12345\n1.20\nW\n2025\n3\n15\n10\n5\n12359\n3.55\nE\n2025\n3\n16\n9\n46\n");
  const std::string earlier = ElementFileOf(Crossing(f8, 12302), Crossing(f8, 12316));
  const char* pace = " do not fit each other.\n";
  struct Case {
    const char* name;
    Answers first, second;
    const char* without;  // what the note says without the earlier file; nullptr: written
    const char* with;     // and with it
  } cases[] = {
      {"first hour", Hour(first, 11), second, pace, " F8.DAT puts orbit 12345 at "},
      {"second hour", first, Hour(second, 8), pace, " F8.DAT puts orbit 12359 at "},
      {"first minute", Minute(first, 0), second, pace, pace},
      {"second minute", first, Minute(second, 40), pace, pace},
      {"first longitude", Longitude(first, "2.20"), second, pace, pace},
      {"second longitude", first, Longitude(second, "4.55"), pace, pace},
      {"first E or W", Letter(first, 'E'), second, pace, pace},
      {"second E or W", first, Letter(second, 'W'), pace, " F8.DAT puts orbit 12359 at "},
      {"first orbit", Orbit(first, 12346), second, nullptr, " F8.DAT puts orbit 12346 at "},
      {"second orbit", first, Orbit(second, 12358), nullptr, " F8.DAT puts orbit 12358 at "},
      {"second day", first, Day(second, 17), nullptr, " F8.DAT puts orbit 12359 at "},
      {"first day ten days early", Day(first, 5), second,
       " The orbit numbers and the times do not fit each other:\n", " F8.DAT puts orbit 12345 at "},
  };
  for (const Case& c : cases)
    for (bool withFile : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (withFile ? ", with the earlier file" : ", without it"));
      Scratch s("nodefit-doubt");
      Put(s.station / "WATCH.DAT", Fixture("WATCH.before"));
      if (withFile) Put(s.station / "F8.DAT", earlier);
      auto before = Snapshot(s.station);
      const char* note = withFile ? c.with : c.without;
      ChildOutcome o = Nodefit(s, "f8\n" + Pair(c.first, c.second));
      if (!note) {
        EXPECT_EQ(o.status, 0) << o.screen;
        EXPECT_EQ(o.screen.find(question), std::string::npos) << o.screen;
        EXPECT_NE(Slurp(s.station / "F8.DAT").find(SecondCrossingLines(c.second)),
                  std::string::npos);
        EXPECT_NE(Slurp(s.station / "WATCH.DAT"), before["WATCH.DAT"]);
        continue;
      }
      EXPECT_EQ(o.status, 100);
      EXPECT_NE(o.screen.find(note), std::string::npos) << o.screen;
      EXPECT_TRUE(o.screen.ends_with(mistypedLine + endAtTheFirstOrbit)) << o.screen;
      EXPECT_EQ(Snapshot(s.station), before);
    }

  // The real pair itself, either way.
  for (bool withFile : {false, true}) {
    Scratch s("nodefit-doubt");
    Put(s.station / "WATCH.DAT", Fixture("WATCH.before"));
    if (withFile) Put(s.station / "F8.DAT", earlier);
    ChildOutcome o = Nodefit(s, "f8\n" + Pair(first, second) + "\n");
    EXPECT_EQ(o.status, 0) << o.screen;
    EXPECT_EQ(o.screen.find(question), std::string::npos) << o.screen;
  }
}

// The worked examples, and the sample's crossings on the dates the sample script gives them
// (yesterday and today), typed twice in one folder: neither run asks, the second beside the
// element file the first wrote.
TEST(NodefitDoubts, TheWorkedExamplesAreNotQuestioned) {
  auto worked = [](const char* first, const char* second) {
    return "12345\n123.45\nW\n" + std::string(first) + "\n10\n5\n12359\n118.70\nW\n" + second +
           "\n9\n47\n";
  };
  struct Case {
    const char* name;
    std::string typed;
  } cases[] = {
      {"the layout's", worked("2025\n3\n15", "2025\n3\n16")},
      {"A", "200\n100.00\nW\n2025\n3\n10\n12\n0\n214\n96.30\nW\n2025\n3\n11\n11\n45\n"},
      {"B", "500\n10.00\nE\n2025\n1\n31\n23\n10\n515\n11.75\nW\n2025\n2\n2\n0\n37\n"},
      {"across a month's end", worked("2025\n2\n28", "2025\n3\n1")},
      {"across the leap day", worked("2024\n2\n29", "2024\n3\n1")},
      {"across the year's end", worked("2025\n12\n31", "2026\n1\n1")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch s("nodefit-doubt");
    Put(s.station / "WATCH.DAT", Fixture("WATCH.before"));
    for (int run = 0; run < 2; ++run) {
      ChildOutcome o = Nodefit(s, "f8\n" + c.typed + "\n");
      EXPECT_EQ(o.status, 0) << o.screen;
      EXPECT_EQ(o.screen.find(question), std::string::npos) << o.screen;
    }
  }
}

// The worked example with its own element file beside it, the second orbit typed 12358.
TEST(NodefitDoubts, TheAnswerKeepsTheCrossingsOrTypesBothAgain) {
  const std::string right = test_files::WorkedF8Answers().substr(3);  // without "f8\n"
  const std::string orbitTypo = [&] {
    std::string typed = right;
    typed.replace(typed.find("12359"), 5, "12358");
    return typed;
  }();
  const std::string hourTypo = [&] {
    std::string typed = right;
    typed.replace(typed.find("\n9\n47"), 5, "\n8\n47");
    return typed;
  }();
  const std::string n11 = [] {
    std::string both = Fixture("two-satellites.typed");
    return both.substr(both.find("y\nn11\n") + 2);
  }();

  const std::string& screenStart = screen_texts::designatorPrompt;
  const std::string crossings =
      firstOrbit + crossingPrompts + screen_texts::secondOrbit + crossingPrompts;
  const std::string orbitNote =
      "\n F8.DAT puts orbit 12358 at 16 March 08:05 at 93.32 W;\n"
      " you typed 09:47 at 118.70 W.\n" +
      mistypedLine + question;
  const std::string hourNote =
      "\n The times and the longitudes of orbits 12345 and 12359 do not fit each other.\n"
      " The node moves west with the Sun: 22 hours 42 minutes after 123.45 W\n"
      " it crosses at 103.95 W; you typed 118.70 W.\n"
      " F8.DAT puts orbit 12359 at 16 March 09:47 at 118.70 W;\n"
      " you typed 08:47 at 118.70 W.\n" +
      mistypedLine + question;
  const std::string saved = screen_texts::updatingWatchList + screen_texts::repeatQuestion;

  struct Case {
    const char* name;
    std::string typed;
    int status;
    std::string screen;
    const char* elementLine;  // a line of F8.DAT as written; nullptr: the earlier one stays
    const char* watch;        // the watch list left; nullptr: one updated from other crossings
  } cases[] = {
      {"Y keeps them", orbitTypo + "Y\n\n", 0, crossings + orbitNote + saved,
       "   12358  Second Orbit", nullptr},
      {"y keeps them", orbitTypo + "y\n\n", 0, crossings + orbitNote + saved,
       "   12358  Second Orbit", nullptr},
      {"RETURN types both again", orbitTypo + "\n" + right + "\n", 0,
       crossings + orbitNote + crossings + saved, "   12359  Second Orbit", "WATCH.after"},
      {"yes types both again", orbitTypo + "yes\n" + right + "\n", 0,
       crossings + orbitNote + crossings + saved, "   12359  Second Orbit", "WATCH.after"},
      {"doubted twice, then kept", orbitTypo + "\n" + hourTypo + "Y\n\n", 0,
       crossings + orbitNote + crossings + hourNote + saved, "    8  Hour", nullptr},
      {"the input ends at the question", orbitTypo, 100,
       crossings + orbitNote.substr(0, orbitNote.size() - question.size()) + endAtTheFirstOrbit,
       nullptr, "WATCH.before"},
      {"the input ends after it", orbitTypo + "\n12345\n", 100,
       crossings + orbitNote + firstOrbit + screen_texts::crossingPromptList[0] +
           screen_texts::crossingPromptList[1] +
           " The typed answers ended at the longitude; nothing was written. Give every\n"
           " answer, one a line.\n" +
           screen_texts::RuntimeErrorLine(100, "first orbit, longitude"),
       nullptr, "WATCH.before"},
      {"a second satellite after a doubted first", orbitTypo + "\n" + right + "y\n" + n11, 0,
       crossings + orbitNote + crossings + saved + screenStart + crossings + saved,
       "   12359  Second Orbit", "WATCH.two-satellites"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch s("nodefit-doubt");
    // The two-satellite list is the sample's, with N11's block.
    const bool n11Too = c.watch && c.watch == std::string("WATCH.two-satellites");
    const std::string watch =
        n11Too ? Slurp(std::filesystem::path(EXAMPLES_DIR) / "WATCH.DAT") : Fixture("WATCH.before");
    Put(s.station / "WATCH.DAT", watch);
    const std::string earlier = test_files::WorkedElementFile();
    Put(s.station / "F8.DAT", earlier);
    ChildOutcome o = Nodefit(s, "f8\n" + c.typed);
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.screen, screenStart + c.screen);
    std::string elements = Slurp(s.station / "F8.DAT");
    if (c.elementLine)
      EXPECT_NE(elements.find(std::string("\r\n") + c.elementLine + "\r\n"), std::string::npos)
          << elements;
    else
      EXPECT_EQ(elements, earlier);
    if (c.watch)
      EXPECT_EQ(Slurp(s.station / "WATCH.DAT"), Fixture(c.watch));
    else
      EXPECT_NE(Slurp(s.station / "WATCH.DAT"), watch);
    EXPECT_EQ(Snapshot(s.station).size(), n11Too ? 3u : 2u);
  }
  // Kept as typed: the file the program writes from the mistyped pair whatever was there.
  Scratch s("nodefit-doubt");
  Put(s.station / "WATCH.DAT", Fixture("WATCH.before"));
  Put(s.station / "F8.DAT", test_files::WorkedElementFile());
  ASSERT_EQ(Nodefit(s, "f8\n" + orbitTypo + "Y\n\n").status, 0);
  const std::string kept = Slurp(s.station / "F8.DAT");
  Scratch bare("nodefit-doubt");
  Put(bare.station / "WATCH.DAT", Fixture("WATCH.before"));
  ASSERT_EQ(Nodefit(bare, "f8\n" + orbitTypo + "\n").status, 0);  // no earlier file: no question
  EXPECT_EQ(kept, Slurp(bare.station / "F8.DAT"));
}

// The earlier file as it may stand: each case types either the real pair or the second
// orbit as 12358, which only the earlier file can show.
TEST(NodefitDoubts, TheEarlierFileIsUsedOnlyWhenSoundAndRecent) {
  const Answers first = Crossing(f8, 12345), second = Crossing(f8, 12359);
  const std::string real = Pair(first, second);
  const std::string orbitTypo = Pair(first, Orbit(second, 12358));
  auto fileFrom = [](const Satellite& satellite, long long orbit) {
    return ElementFileOf(Crossing(satellite, orbit), Crossing(satellite, orbit + 14));
  };
  const std::string threeDays = fileFrom(f8, 12302);
  const std::string weekShort =
      ElementFileOf(Crossing(f8, 12345 - 99), Crossing(f8, 12345 - 85), periodMinutes - 8.0 / 99);
  auto lineStart = [](const std::string& text, int line) {
    size_t at = 0;
    for (int n = 1; n < line; ++n) at = text.find("\r\n", at) + 2;
    return at;
  };
  auto withLine = [&](std::string text, int line, const std::string& replacement) {
    size_t at = lineStart(text, line);
    return text.replace(at, text.find("\r\n", at) - at, replacement);
  };

  // Crossings of 2 January 2026 beside a file of 31 December: last year's, two days before.
  const Satellite january = {30001, sys_days{2026y / 1 / 2} + 6h + 10min, 170.0};
  const std::string januaryReal = Pair(Crossing(january, 30001), Crossing(january, 30015));
  const std::string januaryTypo =
      Pair(Crossing(january, 30001), Orbit(Crossing(january, 30015), 30014));
  const std::string december = fileFrom(january, 29973);
  ASSERT_NE(december.find("   12  Month\r\n   31  Day"), std::string::npos);

  struct Case {
    const char* name;
    std::string earlier, typed;
    bool doubted;
  } cases[] = {
      {"three days before", threeDays, orbitTypo, true},
      {"three days before, the real pair", threeDays, real, false},
      // A file that cannot be trusted is refused: the real pair is written. Read as it
      // stands (the precession as 0, the spacing negative), each would doubt it.
      {"damaged at its precession", withLine(threeDays, 17, "   25.37x  Precession"), real, false},
      {"cut after line 16", threeDays.substr(0, lineStart(threeDays, 17)), real, false},
      {"line 9's orbit below line 2's", withLine(threeDays, 9, "   12290  Second Orbit"), real,
       false},
      {"line 9 with no orbit number", withLine(threeDays, 9, "  Second Orbit"), real, false},
      // 411 orbits are 28.97 days: the second crossing is 29.95 days from the file's. At
      // 610 orbits the first lies 42.99 days on, out of its reach, and the second 43.98,
      // within its own; at 611 both are out of reach.
      {"29 days before", fileFrom(f8, 12345 - 411), orbitTypo, true},
      {"the second 44 days on", fileFrom(f8, 12345 - 610), orbitTypo, true},
      {"the second beyond 44 days", fileFrom(f8, 12345 - 611), orbitTypo, false},
      {"last year's December, the real pair", december, januaryReal, false},
      {"last year's December, an orbit one off", december, januaryTypo, true},
      // At 7 and 8 days from a file whose crossings are a day apart the slack is 17 to 19
      // minutes and 4.75 to 5.25 degrees: a file whose period is 8/99 minute short puts the
      // real pair 8 minutes and 2 degrees from where it is.
      {"a week old, 8 minutes and 2 degrees off", weekShort, real, false},
      {"a week old, 8 minutes and 2 degrees off, an orbit one off", weekShort, orbitTypo, true},
      // Three days on, the slack is 2.8 to 3.3 degrees.
      {"both longitudes 5 degrees off, the times right", threeDays,
       Pair(Crossing(f8, 12345, 0, 5), Crossing(f8, 12359, 0, 5)), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch s("nodefit-doubt");
    Put(s.station / "WATCH.DAT", Fixture("WATCH.before"));
    Put(s.station / "F8.DAT", c.earlier);
    auto before = Snapshot(s.station);
    ChildOutcome o = Nodefit(s, "f8\n" + c.typed);
    if (c.doubted) {
      EXPECT_EQ(o.status, 100);
      EXPECT_NE(o.screen.find(" F8.DAT puts orbit "), std::string::npos) << o.screen;
      EXPECT_TRUE(o.screen.ends_with(endAtTheFirstOrbit)) << o.screen;
      EXPECT_EQ(Snapshot(s.station), before);
    } else {
      EXPECT_EQ(o.status, 0) << o.screen;
      EXPECT_EQ(o.screen.find(question), std::string::npos) << o.screen;
      EXPECT_NE(Slurp(s.station / "F8.DAT"), c.earlier);
    }
  }
}

// Crossings a week apart, 13 and 20 March 2024, beside F8.DAT derived from crossings of 22
// and 29 February: a day typed 23 for 20 carries the second crossing past 30 days from the
// file's, and the first, 20 days from it, still makes the check. The period would be
// 145.2 minutes and the precession its quarter, so the Sun's pace alone cannot tell.
TEST(NodefitDoubts, ADayThatCarriesTheSecondCrossingPast30DaysIsStillChecked) {
  const Satellite leap = {26528, sys_days{2024y / 3 / 13} + 9h + 49min, 40.0};
  const Answers first = Crossing(leap, 26528), second = Crossing(leap, 26627);
  const Answers february = Crossing(leap, 26244), week = Crossing(leap, 26343);
  ASSERT_EQ(std::vector<int>({february.month, february.day, week.month, week.day, second.day}),
            std::vector<int>({2, 22, 2, 29, 20}));
  const std::string earlier = ElementFileOf(february, week);

  Scratch s("nodefit-doubt");
  Put(s.station / "WATCH.DAT", Fixture("WATCH.before"));
  Put(s.station / "F8.DAT", earlier);
  auto before = Snapshot(s.station);
  ChildOutcome o = Nodefit(s, "f8\n" + Pair(first, Day(second, 23)));
  EXPECT_EQ(o.status, 100);
  const std::string at = screen_texts::Clock(second.hour, second.minute);
  EXPECT_NE(o.screen.find("\n F8.DAT puts orbit 26627 at 20 March " + at + " at "),
            std::string::npos)
      << o.screen;
  EXPECT_NE(o.screen.find(";\n you typed 23 March " + at + " at " + second.longitude + " W.\n"),
            std::string::npos)
      << o.screen;
  EXPECT_TRUE(o.screen.ends_with(mistypedLine + endAtTheFirstOrbit)) << o.screen;
  EXPECT_EQ(Snapshot(s.station), before);

  ChildOutcome real = Nodefit(s, "f8\n" + Pair(first, second) + "\n");
  EXPECT_EQ(real.status, 0) << real.screen;
  EXPECT_EQ(real.screen.find(question), std::string::npos) << real.screen;
}

// The same week-apart crossings beside an earlier file derived from crossings a day apart,
// its first that many days before the first typed one: the real pair is written at every
// age, and each mistake that only the file can show is doubted up to 30 days, whichever
// crossing it moves; at 38 days both crossings are out of reach (the second beyond 44
// days), the file is not asked, and the mistake is written.
TEST(NodefitDoubts, TypingMistakesAreDoubtedByAFileUpTo30DaysOld) {
  const Satellite leap = {26528, sys_days{2024y / 3 / 13} + 9h + 49min, 40.0};
  const Answers first = Crossing(leap, 26528), second = Crossing(leap, 26627);
  struct Mistake {
    const char* name;
    Answers first, second;
  } mistakes[] = {
      {"the real pair", first, second},
      {"the second's day 3 on", first, Day(second, second.day + 3)},
      {"the second's orbit one on", first, Orbit(second, 26628)},
      {"the first's orbit one on", Orbit(first, 26529), second},
  };
  for (int age : {1, 7, 14, 20, 22, 25, 30, 38}) {
    // The whole orbits within the age: 30 days hold 425, 29.96 days.
    long long orbit = 26528 - static_cast<long long>(age * 1440 / periodMinutes);
    const std::string earlier = ElementFileOf(Crossing(leap, orbit), Crossing(leap, orbit + 14));
    for (const Mistake& m : mistakes) {
      SCOPED_TRACE(std::string(m.name) + ", the file " + std::to_string(age) + " days old");
      const bool doubted = m.name != mistakes[0].name && age <= 30;
      Scratch s("nodefit-doubt");
      Put(s.station / "WATCH.DAT", Fixture("WATCH.before"));
      Put(s.station / "F8.DAT", earlier);
      ChildOutcome o = Nodefit(s, "f8\n" + Pair(m.first, m.second) + "\n");
      EXPECT_EQ(o.screen.find(question) != std::string::npos, doubted) << o.screen;
      EXPECT_EQ(o.status, doubted ? 100 : 0) << o.screen;
      EXPECT_EQ(Slurp(s.station / "F8.DAT") == earlier, doubted);
    }
  }
}

// The week-apart crossings with the second's minutes slipped, beside a file derived from
// crossings 3 days apart, its first a week, two weeks or 30 days before the first typed one:
// the pair's period is held to the one from the file's crossing to the pair's first, within
// a typed minute over each span's orbits. A slip of 4 moves it by 0.04 minute, where the
// Sun's pace (0.013 degrees an orbit beside the 0.010 it moves period/4) and the second's own
// slack let it pass: doubted at every age, the real pair at none. Beside a file a day old the
// span is the file's own 14 orbits, too coarse to see it: written.
TEST(NodefitDoubts, AMinuteSlipOnAWeekApartPairIsDoubtedByTheFilesPeriod) {
  const Satellite leap = {26528, sys_days{2024y / 3 / 13} + 9h + 49min, 40.0};
  const Answers first = Crossing(leap, 26528), second = Crossing(leap, 26627);
  const Answers slipped = Minute(second, second.minute + 4);
  struct Case {
    int age;
    Answers second;
    bool doubted;
  } cases[] = {{7, second, false},  {7, slipped, true},  {14, second, false}, {14, slipped, true},
               {30, second, false}, {30, slipped, true}, {1, slipped, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.age) + " days, the second at minute " +
                 std::to_string(c.second.minute));
    long long orbit = 26528 - static_cast<long long>(c.age * 1440 / periodMinutes);
    long long spacing = c.age == 1 ? 14 : 43;
    const std::string earlier =
        ElementFileOf(Crossing(leap, orbit), Crossing(leap, orbit + spacing));
    Scratch s("nodefit-doubt");
    Put(s.station / "WATCH.DAT", Fixture("WATCH.before"));
    Put(s.station / "F8.DAT", earlier);
    ChildOutcome o = Nodefit(s, "f8\n" + Pair(first, c.second) + "\n");
    EXPECT_EQ(o.screen.find(question) != std::string::npos, c.doubted) << o.screen;
    EXPECT_EQ(o.status, c.doubted ? 100 : 0) << o.screen;
    EXPECT_EQ(Slurp(s.station / "F8.DAT") == earlier, c.doubted);
    if (c.doubted) {
      EXPECT_NE(o.screen.find(" The times of orbits 26528 and 26627 make each orbit "),
                std::string::npos)
          << o.screen;
    }
  }
}

// On a terminal the operator types the mistyped pair, reads the note, presses Enter at the
// question and types the right pair: the files are those of the worked example.
TEST(NodefitDoubts, OnATerminalEnterAtTheQuestionTypesBothAgain) {
  Scratch s("nodefit-doubt");
  Put(s.station / "WATCH.DAT", Fixture("WATCH.before"));
  Put(s.station / "F8.DAT", test_files::WorkedElementFile());
  ChildPlan plan = NodefitPlan(s.station, "");
  plan.timeZone = "America/St_Johns";
  plan.deadlineSeconds = 30;

  const auto& prompts = screen_texts::crossingPromptList;
  auto crossing = [&](std::vector<std::pair<std::string, std::string>>& steps,
                      std::vector<std::string> answers) {
    for (size_t i = 0; i < answers.size(); ++i) steps.push_back({prompts[i], answers[i]});
  };
  std::vector<std::pair<std::string, std::string>> steps = {
      {screen_texts::OnTerminal(screen_texts::designatorPrompt), "f8"}};
  for (const char* second : {"12358", "12359"}) {
    crossing(steps, {"12345", "123.45", "W", "2025", "3", "15", "10", "5"});
    crossing(steps, {second, "118.70", "W", "2025", "3", "16", "9", "47"});
    if (second == std::string("12358"))
      steps.push_back({screen_texts::OnTerminal(screen_texts::doubtQuestion), ""});
  }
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
  EXPECT_NE(end.screen.find(" F8.DAT puts orbit 12358 at 16 March 08:05 at 93.32 W;\r\n"
                            " you typed 09:47 at 118.70 W.\r\n"),
            std::string::npos)
      << end.screen;
  EXPECT_EQ(Slurp(s.station / "F8.DAT"), test_files::WorkedElementFile());
  EXPECT_EQ(Slurp(s.station / "WATCH.DAT"), Fixture("WATCH.after"));
}
