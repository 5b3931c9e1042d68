/*
 * Turns a failed screen or keyboard into a thrown ProgramStop, so ShowOrStop returns only once the
 * text is shown.
 */
#include "predictor/screen.h"

#include "common/stop.h"

#include <cstring>
#include <string>

void ShowOrStop(Console& console, std::string_view text, std::string_view unshown) {
  int error = ShowNow(console, text);
  if (error == 0) return;
  std::string kept(unshown);
  // Keeps the reason on its own line after the carried text; empty text adds no blank line.
  if (!kept.empty() && !kept.ends_with('\n')) kept += '\n';
  throw ProgramStop{1, kept + CannotText("write", "the screen", std::strerror(error))};
}

void StopForNoStation(const Console& console) {
  if (console.readError)
    throw ProgramStop{
        1, "\n" + CannotText("read", "standard input", std::strerror(console.readError))};
  throw ProgramStop{1, "\nEnd of input: the station position was not entered.\n"};
}
