#include "predictor/screen.h"

#include "common/stop.h"

#include <cstring>
#include <string>

void ShowNowOrStop(Console& console, std::string_view unshown) {
  int error = FlushScreen(console);
  if (error == 0) return;
  std::string text(unshown);
  if (!text.empty() && !text.ends_with('\n')) text += '\n';
  throw ProgramStop{1, text + CannotText("write", "the screen", std::strerror(error))};
}

void StopForNoStation(const Console& console) {
  if (console.readError)
    throw ProgramStop{
        1, "\n" + CannotText("read", "standard input", std::strerror(console.readError))};
  throw ProgramStop{1, "\nEnd of input: the station position was not entered.\n"};
}
