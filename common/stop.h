// How a run stops early: the text to show and the exit status, carried up to the program's
// run function, which writes the text and returns the status.
#pragma once

#include <string>
#include <string_view>

struct ProgramStop {
  int status = 0;
  std::string message;  // written to the screen as it stands, line ends included
};

// "Cannot <verb> NAME: reason.\n", the name's control and non-ASCII bytes escaped.
std::string CannotText(std::string_view verb, std::string_view name, std::string_view reason);
