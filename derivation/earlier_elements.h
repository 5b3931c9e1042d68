// The satellite's last elements: the element file a new derivation is about to replace.
#pragma once

#include "common/element_file.h"

#include <optional>
#include <string>

struct EarlierElements {
  ElementSet elements;        // the reference crossing, the period and the precession
  long long secondOrbit = 0;  // line 9's, greater than the reference orbit
};

// <designator>.DAT in the folder as the predictor reads it, with line 9's orbit number.
// nullopt, and not a word on the screen, when there is no such regular file, or it cannot
// be read, or does not read cleanly: the elements are then taken without it.
std::optional<EarlierElements> ReadEarlierElements(const std::string& folder,
                                                   const std::string& designator);
