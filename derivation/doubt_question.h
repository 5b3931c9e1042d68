// The question put to the operator when the crossings do not fit the satellite: what does
// not fit, and whether to keep them or type them again.
#pragma once

#include "common/console.h"
#include "derivation/crossing_checks.h"

#include <string>

// The lines that say what does not fit, in the dialogue's words, each with its line end:
// which answers do not fit each other (the times and the longitudes, or the orbit numbers
// and the times), how far apart the crossings are, and where the earlier element file puts
// an orbit beside what was typed for it. elementName is that file's name as it may be shown.
std::string DoubtNote(const Doubts& doubts, const std::string& elementName);

// Shows the note and asks; true for an answer of exactly Y or y. Any other answer, the
// end of the input included, is a no: the crossings are typed again.
bool KeepDoubtedCrossings(Console& console, const Doubts& doubts, const std::string& elementName);
