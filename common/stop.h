// How a run stops early: the text to show and the exit status, carried up to the program's
// run function, which hands it to ReportStop. One rule for both programs.
#pragma once

#include "common/console.h"

#include <string>
#include <string_view>

struct ProgramStop {
  int status = 0;
  std::string message;  // written to the screen, line ends included, fit to its width
  // Written after the message as it stands, never broken however long the name in it:
  // NODEFIT's "Runtime error NNN at PLACE.", the line a script reads the stop by.
  std::string reportLine = {};
};

// "Cannot <verb> NAME: reason.\n", the name as ShownName shows it.
std::string CannotText(std::string_view verb, std::string_view name, std::string_view reason);

// Writes the stop once, the message's lines fit to the screen (FitLines) and then the
// report line, to the screen; when the screen cannot take it (closed, full, or failed
// already) to standard error as well, so that it is never lost. Returns its status.
int ReportStop(Console& console, const ProgramStop& stop);

// ReportStop for a text fixed in the program, which needs no memory to be written: the
// report of a memory shortage.
int ReportFixedStop(Console& console, int status, std::string_view message) noexcept;
