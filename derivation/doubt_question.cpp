/*
 * Builds the lines that tell the operator why two crossings look wrong, then puts them above one
 * yes-or-no question whose answer tells the caller to keep the crossings or take both again.
 */
#include "derivation/doubt_question.h"

#include "common/number_text.h"
#include "derivation/screen.h"

std::string DoubtNote(const Doubts& doubts, const std::string& elementName) {
  std::string note;
  const PaceCheck& pace = doubts.pace;
  if (pace.tooLong)
    note += " No orbit of " + FixedText(pace.periodMinutes, 2) +
            " minutes keeps its node at the Sun's pace.\n";
  else if (pace.doubted)
    note += " These crossings move the node " + FixedText(pace.offPace, 2) +
            " degrees an orbit off the Sun's pace.\n";
  for (const CrossingOff& off : doubts.offEarlier) {
    // The rounded text, not the number, picks the word below: 1.2 minutes shows as 1 and so reads
    // "1 minute".
    std::string minutes = FixedText(off.minutes, 0);
    note += " Orbit " + std::to_string(off.orbit) + " crosses " + minutes +
            (minutes == "1" ? " minute" : " minutes") + " and " + FixedText(off.degrees, 1) +
            " degrees from where " + elementName + " puts it.\n";
  }
  note += " A time, a longitude or an orbit number may be mistyped.\n";
  return note;
}

bool KeepDoubtedCrossings(Console& console, const Doubts& doubts, const std::string& elementName) {
  ShowOrStop(console, "\n" + DoubtNote(doubts, elementName) +
                          " Keep these crossings? (Y) or (RETURN) to type them again \n");
  std::string answer;
  // A failed read is not reported here; it counts as a no.
  if (!ReadLine(console, answer)) return false;
  return answer == "Y" || answer == "y";
}
