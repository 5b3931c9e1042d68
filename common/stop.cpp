#include "common/stop.h"

#include "common/element_file.h"

std::string CannotText(std::string_view verb, std::string_view name, std::string_view reason) {
  std::string text = "Cannot ";
  text += verb;
  text += ' ';
  text += PrintableText(name, 300);
  text += ": ";
  text += reason;
  text += ".\n";
  return text;
}
