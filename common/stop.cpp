#include "common/stop.h"

#include "common/printable_text.h"

#include <ostream>

std::string CannotText(std::string_view verb, std::string_view name, std::string_view reason) {
  std::string text = "Cannot ";
  text += verb;
  text += ' ';
  text += ShownName(name);
  text += ": ";
  text += reason;
  text += ".\n";
  return text;
}

int ReportStop(Console& console, const ProgramStop& stop) {
  if (console.out) console.out << stop.message << std::flush;
  if (!console.out && console.err) *console.err << stop.message << std::flush;
  return stop.status;
}
