#include "common/process.h"

#include "common/text.h"

#include <new>
#include <ostream>

std::string CannotText(std::string_view verb, std::string_view name, std::string_view reason) {
  return "Cannot " + std::string(verb) + ' ' + ShownName(name) + ": " + std::string(reason) + ".\n";
}

int ReportStop(Console& console, const ProgramStop& stop) {
  try {
    std::string text = FitLines(stop.message) + stop.reportLine;
    console.held.reserve(console.held.size() + text.size());  // one write with what is held
    return ReportFixedStop(console, stop.status, text);
  } catch (const std::bad_alloc&) {
    // Too short of memory to break the lines: the message as it stands.
    ReportFixedStop(console, stop.status, stop.message);
    return ReportFixedStop(console, stop.status, stop.reportLine);
  }
}

int ReportFixedStop(Console& console, int status, std::string_view message) noexcept {
  if (SendNow(console, message) != 0 && console.err) {
    *console.err << console.unshown << message << std::flush;
    console.unshown.clear();  // given once, however many parts the report comes in
  }
  return status;
}
