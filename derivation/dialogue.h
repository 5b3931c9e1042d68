// The operator dialogue: the prompts, the reading and checking of each answer, and the
// longitude conventions. Answers that cannot be used end the run with the fatal report;
// answers out of range are asked again, silently.
#pragma once

#include "common/console.h"
#include "common/element_file.h"

#include <string>
#include <string_view>

// The designator answer: its first 255 characters, letters a to z made capitals, blanks
// and tabs around it taken off (DesignatorOfLine). One longer than designatorFileLength
// (files.h) ends the run (code 36); one that breaks the designator rule is refused by
// CheckDesignatorText right after, and what else cannot name an element file by
// CheckSaveFiles.
std::string TakeDesignator(Console& console);

// The same of a designator given otherwise (NODEFIT --tle's): the line as the answer.
std::string DesignatorOfAnswer(std::string_view line);

// One crossing as the operator gave it.
struct CrossingEntry {
  NodalCrossing typed;  // longitude as typed, letter made a capital
  int year = 0;
  double westLongitude = 0;
};

// The eight entries of one crossing; `which` names it in a fatal report ("first orbit").
CrossingEntry TakeCrossing(Console& console, const std::string& which);

// The East-positive longitude the watch list keeps; formed for the first crossing only.
double WatchLongitude(const CrossingEntry& entry);

// The repeat question: true for an answer of exactly Y or y. The end of the input is a no.
bool AskAnother(Console& console);
