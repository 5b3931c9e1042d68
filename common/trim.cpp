/*
 * Narrows the caller's view without copying characters.
 */
#include "common/trim.h"

std::string_view TrimBlanks(std::string_view text) {
  size_t first = text.find_first_not_of(" \t");
  // Past this check, last is always found.
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}
