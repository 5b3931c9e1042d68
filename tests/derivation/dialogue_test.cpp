#include "derivation/dialogue.h"

#include "derivation/runtime_error.h"

#include <gtest/gtest.h>

#include "tests/support/screen_texts.h"

#include <sstream>
#include <string>

namespace {
// A console fed from text, its screen kept for comparison.
struct Keyboard {
  std::istringstream in;
  std::ostringstream out;
  Console console{in, out};
  explicit Keyboard(const std::string& typed) : in(typed) {}
  // The screen as the run would leave it: what is held sent, as at the run's end.
  std::string Screen() {
    ShowNow(console);
    return out.str();
  }
};

// The eight answers of a sound crossing, one a line.
const char* const soundAnswers[8] = {"12345", "123.45", "W", "2025", "3", "15", "10", "5"};
const auto& prompts = screen_texts::crossingPromptList;
const char* const places[8] = {"orbit #", "longitude", "E or W", "year",
                               "month",   "day",       "hour",   "minutes"};

// The answers with entry `at` replaced by `answer` (which may hold several lines).
std::string AnswersWith(int at, const std::string& answer) {
  std::string typed;
  for (int i = 0; i < 8; ++i) typed += (i == at ? answer : soundAnswers[i]) + std::string("\n");
  return typed;
}

// Runs the crossing's entries and returns the stop, or status -1 with no stop.
ProgramStop StopOf(const std::string& typed) {
  Keyboard k(typed);
  try {
    TakeCrossing(k.console, "first orbit");
  } catch (const RuntimeStop& stop) {
    return RuntimeErrorReport(stop);
  }
  return {-1, ""};
}

// The report line of a stop, after the line that explains it; "" without an explanation.
std::string ReportOf(const ProgramStop& stop) {
  return stop.message.starts_with(' ') ? stop.reportLine : "";
}
}  // namespace

TEST(Dialogue, PromptsOfOneCrossingStandSideBySideWhenPiped) {
  Keyboard k(AnswersWith(-1, ""));
  CrossingEntry e = TakeCrossing(k.console, "first orbit");
  std::string screen;
  for (const std::string& p : prompts) screen += p;
  EXPECT_EQ(k.Screen(), screen);
  EXPECT_EQ(e.typed.orbit, 12345);
  EXPECT_DOUBLE_EQ(e.typed.longitude, 123.45);
  EXPECT_EQ(e.typed.letter, 'W');
  EXPECT_EQ(e.year, 2025);
  EXPECT_EQ(e.typed.month, 3);
  EXPECT_EQ(e.typed.day, 15);
  EXPECT_EQ(e.typed.hour, 10);
  EXPECT_EQ(e.typed.minute, 5);
}

TEST(Dialogue, OutOfRangeAnswersAreAskedAgainSilently) {
  struct Case {
    int at;
    std::string answers;  // refused values, then the accepted one
    int refused;
    int accepted;
  } cases[] = {
      {3, "1900\n2100\n1901", 2, 1901},
      {3, "2099", 0, 2099},
      {4, "0\n13\n12", 2, 12},
      {4, "1", 0, 1},
      {5, "0\n32\n31", 2, 31},
      {6, "24\n-1\n0", 2, 0},
      {7, "60\n0", 1, 0},
      {7, "59", 0, 59},
  };
  for (const Case& c : cases) {
    Keyboard k(AnswersWith(c.at, c.answers));
    CrossingEntry e = TakeCrossing(k.console, "first orbit");
    int got[8] = {0, 0, 0, e.year, e.typed.month, e.typed.day, e.typed.hour, e.typed.minute};
    EXPECT_EQ(got[c.at], c.accepted) << c.answers;
    std::string screen;
    for (int i = 0; i < 8; ++i) {
      screen += prompts[i];
      if (i == c.at)
        for (int r = 0; r < c.refused; ++r) screen += prompts[i];  // no line end in front
    }
    EXPECT_EQ(k.Screen(), screen) << c.answers;
  }
}

TEST(Dialogue, NumericAnswerIsTheFirstWordAfterBlankLines) {
  // Blank lines are waited through without the prompt again; the rest of the line is dropped.
  Keyboard k(AnswersWith(6, "\n   \n\t12 30"));
  CrossingEntry e = TakeCrossing(k.console, "first orbit");
  EXPECT_EQ(e.typed.hour, 12);
  EXPECT_EQ(e.typed.minute, 5);
  std::string screen;
  for (const std::string& p : prompts) screen += p;
  EXPECT_EQ(k.Screen(), screen);

  // "80 W" as a longitude: the letter goes with the rest of the line, the E/W prompt follows.
  std::string typed = AnswersWith(1, "80 W");
  typed.replace(typed.find("\nW\n") + 1, 1, "E");
  Keyboard k2(typed);
  CrossingEntry e2 = TakeCrossing(k2.console, "first orbit");
  EXPECT_DOUBLE_EQ(e2.typed.longitude, 80);
  EXPECT_EQ(e2.typed.letter, 'E');
}

TEST(Dialogue, LetterIsTheFirstCharacterAndAnythingButEOrWIsAskedAgain) {
  struct Case {
    std::string answers;
    char letter;
    int refused;
  } cases[] = {
      {"e", 'E', 0},
      {"east", 'E', 0},
      {"w", 'W', 0},
      {"West of here", 'W', 0},
      {"\nx\n E\nN\nE", 'E', 4},  // empty, another letter, a leading blank, N
  };
  for (const Case& c : cases) {
    Keyboard k(AnswersWith(2, c.answers));
    EXPECT_EQ(TakeCrossing(k.console, "first orbit").typed.letter, c.letter) << c.answers;
    std::string screen = std::string(prompts[0]) + prompts[1];
    for (int r = 0; r <= c.refused; ++r) screen += prompts[2];
    for (int i = 3; i < 8; ++i) screen += prompts[i];
    EXPECT_EQ(k.Screen(), screen) << c.answers;
  }
}

TEST(Dialogue, LongitudeConventions) {
  struct Case {
    const char* longitude;
    const char* letter;
    double west, watch;
  } cases[] = {
      {"80", "W", 80, 280}, {"80", "e", 280, 80}, {"0", "E", 360, 0},
      {"0", "W", 0, 360},   {"360", "W", 360, 0}, {"360", "E", 0, 360},
  };
  for (const Case& c : cases) {
    std::string typed = AnswersWith(1, c.longitude);
    typed.replace(typed.find("\nW\n") + 1, 1, c.letter);
    Keyboard k(typed);
    CrossingEntry e = TakeCrossing(k.console, "first orbit");
    EXPECT_DOUBLE_EQ(e.typed.longitude, std::stod(c.longitude));
    EXPECT_DOUBLE_EQ(e.westLongitude, c.west) << c.longitude << c.letter;
    EXPECT_DOUBLE_EQ(WatchLongitude(e), c.watch) << c.longitude << c.letter;
  }
}

// A longitude outside 0 to 360 is asked again with the same prompt and no message.
TEST(Dialogue, LongitudeOutsideATurnIsAskedAgain) {
  Keyboard k(AnswersWith(1, "-123.45\n9999\n360.0001\n-0.0001\n359.99"));
  CrossingEntry e = TakeCrossing(k.console, "first orbit");
  EXPECT_DOUBLE_EQ(e.typed.longitude, 359.99);
  std::string screen = prompts[0];
  for (int i = 0; i < 5; ++i) screen += prompts[1];
  for (int i = 2; i < 8; ++i) screen += prompts[i];
  EXPECT_EQ(k.Screen(), screen);
  for (const char* edge : {"0", "360"}) {  // both ends of the turn are taken
    Keyboard at(AnswersWith(1, edge));
    EXPECT_DOUBLE_EQ(TakeCrossing(at.console, "first orbit").typed.longitude, std::stod(edge));
  }
  EXPECT_EQ(StopOf("12345\n-5\n").status, 100);
  EXPECT_EQ(ReportOf(StopOf("12345\n-5\n")), "Runtime error 100 at first orbit, longitude.\n");
}

TEST(Dialogue, UnusableAnswersEndTheRunWithTheirCodeAndPlace) {
  struct Case {
    int at;
    std::string answer;
    int code;
  } cases[] = {
      {0, "abc", 106},
      {0, "12.5", 106},
      {0, "32768", 201},
      {0, "-32769", 201},
      {1, "east", 106},
      {1, "1e999", 106},
      {1, "0x10", 106},
      {3, "two", 106},
      {3, "99999", 201},
      {4, "-40000", 201},
      {5, "3rd", 106},
      {6, "1e1", 106},
      {7, "70000", 201},
      {0, std::string(4097, '1'), 106},
      {1, std::string(4097, '1'), 106},
  };
  for (const Case& c : cases) {
    ProgramStop stop = StopOf(AnswersWith(c.at, c.answer));
    EXPECT_EQ(stop.status, c.code) << c.answer;
    char code[4];
    std::snprintf(code, sizeof code, "%03d", c.code);
    EXPECT_EQ(ReportOf(stop),
              std::string("Runtime error ") + code + " at first orbit, " + places[c.at] + ".\n");
  }
  // Whole numbers at the edges of 16 bits are taken (the orbit number has no range of its
  // own), and so is a word as long as a word may be.
  Keyboard k(AnswersWith(0, "-32768"));
  EXPECT_EQ(TakeCrossing(k.console, "x").typed.orbit, -32768);
  Keyboard top(AnswersWith(0, "32767"));
  EXPECT_EQ(TakeCrossing(top.console, "x").typed.orbit, 32767);
  Keyboard longest(AnswersWith(0, std::string(4091, '0') + "32767"));
  EXPECT_EQ(TakeCrossing(longest.console, "x").typed.orbit, 32767);
}

TEST(Dialogue, EndOfInputAtAnyEntryIsCode100) {
  for (int at = 0; at < 8; ++at) {
    std::string typed;
    for (int i = 0; i < at; ++i) typed += soundAnswers[i] + std::string("\n");
    if (at >= 3) typed += "\n\n";  // blank lines first: the wait must still end
    ProgramStop stop = StopOf(typed);
    EXPECT_EQ(stop.status, 100) << at;
    EXPECT_EQ(ReportOf(stop),
              "Runtime error 100 at first orbit, " + std::string(places[at]) + ".\n");
  }
  // An exhausted input after refused values must not loop.
  EXPECT_EQ(StopOf("12345\n123.45\nW\n1900\n2100\n").status, 100);
}

// Cut to 255 characters, made capitals, then the blanks and tabs around it taken off.
TEST(Dialogue, DesignatorIsCutMadeCapitalsAndTrimmed) {
  struct Case {
    std::string typed, designator;
  } cases[] = {
      {"f10\n", "F10"},
      {" f8\n", "F8"},
      {"F8 \n", "F8"},
      {"\t n11 x\t\n", "N11 X"},
      {"f8\r\n", "F8"},
      {"\xc3\xa4z\n", "\xc3\xa4Z"},
      {"\n", ""},
      {" \t \n", ""},
      {std::string(246, 'a') + "\n", std::string(246, 'A')},
      {std::string(10, ' ') + std::string(246, 'a') + std::string(300, ' ') + "\n",
       std::string(245, 'A')},  // the cut comes first
  };
  for (const Case& c : cases) {
    Keyboard k(c.typed);
    EXPECT_EQ(TakeDesignator(k.console), c.designator) << c.typed.size();
    EXPECT_EQ(k.Screen(), screen_texts::designatorPrompt);
  }
  struct Stop {
    std::string typed;
    int status;
  } stops[] = {{"", 100}, {std::string(247, 'a') + "\n", 36}, {std::string(300, 'a') + "\n", 36}};
  for (const Stop& c : stops) {
    Keyboard k(c.typed);
    try {
      TakeDesignator(k.console);
      ADD_FAILURE() << "no stop";
    } catch (const RuntimeStop& stop) {
      EXPECT_EQ(stop.code, c.status);
      if (c.status == 100) {
        EXPECT_EQ(ReportOf(RuntimeErrorReport(stop)), "Runtime error 100 at designator.\n");
      }
    }
  }
}

TEST(Dialogue, RepeatQuestionTakesExactlyYOrY) {
  struct Case {
    const char* typed;
    bool another;
  } cases[] = {{"y\n", true},    {"Y\n", true},  {"Y\r\n", true}, {"Y \n", false},
               {"yes\n", false}, {"N\n", false}, {"\n", false},   {"", false}};
  for (const Case& c : cases) {
    Keyboard k(c.typed);
    EXPECT_EQ(AskAnother(k.console), c.another) << c.typed;
    EXPECT_EQ(k.Screen(), screen_texts::repeatQuestion);
  }
}
