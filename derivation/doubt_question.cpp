/*
 * Turns the findings of the crossing checks into plain sentences for the operator and asks whether
 * to keep the crossings. Nothing is judged here: DoubtNote reads the flags already set in Doubts
 * and appends a passage for those that apply, using the small formatters above it for durations,
 * dates and longitudes. KeepDoubtedCrossings shows that note and reads one line. A no makes
 * TakeCrossings in nodefit_run.cpp loop and take both crossings afresh.
 */
#include "derivation/doubt_question.h"

#include "common/number_text.h"
#include "derivation/screen.h"

#include <cmath>
#include <cstdio>

namespace {
// Date indexes this with month - 1, so a month must be 1 to 12 by the time it gets here.
const char* const monthNames[] = {"January",   "February", "March",    "April",
                                  "May",       "June",     "July",     "August",
                                  "September", "October",  "November", "December"};

std::string Count(long long n, const char* unit) {
  return std::to_string(n) + " " + unit + (n == 1 ? "" : "s");
}

// "10 days 23 hours 42 minutes", the parts that are not 0.
std::string Duration(double minutes) {
  // Rounding comes before the split, so 59.6 minutes becomes 60 and reads "1 hour", never "60
  // minutes". The sign is dropped; a caller that needs it says before or after itself.
  long long whole = std::llround(std::fabs(minutes));
  std::string text;
  auto add = [&](long long n, const char* unit) {
    if (n == 0) return;
    if (!text.empty()) text += " ";
    text += Count(n, unit);
  };
  // 15822 minutes: 15822 / 1440 is 10 days, 263 whole hours % 24 is 23, and 15822 % 60 is 42.
  add(whole / 1440, "day");
  add(whole / 60 % 24, "hour");
  add(whole % 60, "minute");
  // Less than half a minute rounds to 0 and leaves no parts, yet the sentence still needs a
  // duration.
  return text.empty() ? Count(0, "minute") : text;
}

std::string Clock(int hour, int minute) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d", hour, minute);
  return text;
}

std::string Date(int year, int month, int day, bool withYear) {
  std::string text = std::to_string(day) + " " + monthNames[month - 1];
  return withYear ? text + " " + std::to_string(year) : text;
}

// A West-positive longitude as the operator types one: up to 180 West, beyond it East.
std::string Place(double west) {
  // 241.30 West shows as 118.70 E; exactly 180 stays West.
  return west <= 180 ? FixedText(west, 2) + " W" : FixedText(360 - west, 2) + " E";
}

// The longitude keeps the side the operator gave, not the West-positive form, so that the answer
// is recognised.
std::string Typed(const CrossingEntry& c) {
  return FixedText(c.typed.longitude, 2) + " " + c.typed.letter;
}

// "F8.DAT puts orbit 12346 at 16 March 09:47 at 118.70 W; you typed 11:29 at 144.10 W."
// The typed date is named where it is not the one the file gives, the years where they differ.
std::string OffEarlier(const CrossingOff& off, const std::string& elementName) {
  const CrossingEntry& typed = off.typed;
  const NodalCrossing& t = typed.typed;
  bool years = typed.year != off.year;
  // The years must agree too, or a date wrong only in its year would pass as the same day and go
  // unnamed.
  bool sameDay = !years && t.month == off.month && t.day == off.day;
  std::string when = sameDay ? "" : Date(typed.year, t.month, t.day, years) + " ";
  return " " + elementName + " puts orbit " + std::to_string(t.orbit) + " at " +
         Date(off.year, off.month, off.day, years) + " " + Clock(off.hour, off.minute) + " at " +
         Place(off.west) + ";\n you typed " + when + Clock(t.hour, t.minute) + " at " +
         Typed(typed) + ".\n";
}

}  // namespace

std::string DoubtNote(const Doubts& doubts, const std::string& elementName) {
  std::string note;
  const PaceCheck& pace = doubts.pace;
  if (doubts.farApart)
    note += " The two crossings are " + Duration(doubts.spacingDays * 1440) +
            " apart;\n the elements are best from crossings 1 to 14 days apart.\n";
  // An orbit too long is told first and alone: the pace sentence is left out even when doubted is
  // set as well.
  if (pace.tooLong)
    note += " The orbit numbers and the times do not fit each other:\n " +
            Count(pace.orbitCount, "orbit") + " in " + Duration(pace.elapsedMinutes) +
            " make each " + FixedText(pace.periodMinutes, 2) + " minutes long,\n but no orbit " +
            "longer than " + FixedText(sunPaceLongestPeriod, 0) +
            " minutes keeps its node moving west with the Sun.\n";
  else if (pace.doubted)
    note += " The times and the longitudes of orbits " + std::to_string(doubts.first.typed.orbit) +
            " and " + std::to_string(doubts.second.typed.orbit) +
            " do not fit each other.\n The node moves west with the Sun: " +
            Duration(pace.elapsedMinutes) + (pace.elapsedMinutes < 0 ? " before " : " after ") +
            Typed(doubts.first) + "\n it crosses at " + Place(pace.paceWest) + "; you typed " +
            Typed(doubts.second) + ".\n";
  for (const CrossingOff& off : doubts.offEarlier) note += OffEarlier(off, elementName);
  // A crossing off the file already names the answer; the period speaks when none is.
  if (const PeriodCheck& period = doubts.earlierPeriod; period.doubted && doubts.offEarlier.empty())
    note += " The times of orbits " + std::to_string(doubts.first.typed.orbit) + " and " +
            std::to_string(doubts.second.typed.orbit) + " make each orbit " +
            FixedText(period.pairPeriod, 3) + " minutes long;\n " + elementName + " from orbit " +
            std::to_string(period.fromOrbit) + " to orbit " + std::to_string(period.toOrbit) +
            " makes it " + FixedText(period.earlierPeriod, 3) + ".\n";
  note += " A time, a longitude or an orbit number may be mistyped.\n";
  return note;
}

bool KeepDoubtedCrossings(Console& console, const Doubts& doubts, const std::string& elementName) {
  ShowOrStop(console, "\n" + DoubtNote(doubts, elementName) +
                          " Keep these crossings? (Y) or (RETURN) to type them again \n");
  std::string answer;
  // A failed read counts as a no; if the input is still at its end, the next crossing's first
  // prompt stops the run through AnswersEnded.
  if (!ReadLine(console, answer)) return false;
  return answer == "Y" || answer == "y";
}
